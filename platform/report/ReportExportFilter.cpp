/*
 * Builds the filter text for a file dialog and creates the folder an export writes into.
 */
#include "platform/report/ReportExportFilter.h"

#include <QDir>
#include <QFileInfo>

QString ReportExportFilter::fileFilter() const
{
    return QStringLiteral("%1 (*%2)").arg(caption(), extension());
}

QString ReportExportFilter::ensureFolder(const QString &fileName)
{
    // A relative name is resolved against the current directory.
    const QFileInfo info(fileName);
    if (fileName.isEmpty())
        return QStringLiteral("no file name");
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
    return {};
}
