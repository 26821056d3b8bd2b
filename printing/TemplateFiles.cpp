/*
 * Copies template files and turns a style's file name into its path. The copy reads the whole
 * source into memory before it opens the target. Refusal shows in the result: false with an
 * optional message, or an empty path.
 */
#include "printing/TemplateFiles.h"

#include "core/protocol/BillRequests.h"
#include "printing/PrintCfgTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool CopyTemplateFile(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = in.errorString();
        return false;
    }
    in.close();
    // QSaveFile does not create folders, so the target's folder has to exist before the open.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

QString StyleTemplatePath(const QString &printFile)
{
    if (!IsPlainFileName(printFile))
        return {};
    return PrintCfgTable::templatePath(printFile);
}
