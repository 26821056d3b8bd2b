/*
 * Derives the values of an attachment row from a file's path and metadata, and tells pictures by
 * their extension.
 */
#include "attachments/AttachmentFileRow.h"

#include "core/session/MachineIdentity.h"
#include "core/session/SharedUtils.h"

#include <QFileInfo>

bool AttachmentFileRow::isPictureType(const QString &fileType)
{
    static const QString pictures =
        QStringLiteral("*.png_old;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff");
    // The empty test comes first because every string contains the empty one.
    return !fileType.isEmpty() && pictures.contains(fileType.toLower());
}

bool AttachmentFileRow::describe(const QString &path, AttachmentFileRow &row)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    row.path = info.absoluteFilePath();
    row.displayName = info.fileName();
    // The extension is what follows the last dot of the name; ".bashrc" has none.
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at index 0 does not count: "a.tar.GZ" gives ".gz", "notes" gives an empty type.
    row.fileType = dot > 0 ? name.mid(dot).toLower() : QString();
    row.serverName = NewGuidText() + row.fileType;
    // Rounded down: 2047 bytes give 1 and the text "1K".
    row.sizeKb = info.size() / 1024;
    row.sizeText = QString::number(row.sizeKb) + u'K';
    row.picture = isPictureType(row.fileType);
    row.withinLimit = UploadSizeOk(row.sizeKb);
    return true;
}
