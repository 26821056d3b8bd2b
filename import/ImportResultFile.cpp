/*
 * Builds the whole text in memory and commits it through QSaveFile, so a failed write leaves the
 * old file.
 */
#include "import/ImportResultFile.h"

#include <QSaveFile>

bool ImportResultFile::write(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return file.write(bytes) == bytes.size() && file.commit();
}
