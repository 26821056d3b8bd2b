#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The file-type icons of the program folder's Filetype/: "<type>.png" with the type in
// lower case and its dot (".pdf.png"), ".new.png" for any type without its own. The
// gallery shows them for attachments that are no pictures. Ours, drawn here: a sheet
// with a folded corner and a coloured band naming the type.
class FileTypeIcons
{
public:
    // The icon file for a type in a Filetype/ folder: its own when it exists (".ini" uses
    // ".txt.png"), else ".new.png" when that exists, else empty.
    static QString iconPath(const QString &folder, const QString &fileType);

    // The types that get an icon of their own, ".new" last.
    static const QStringList &types();
    static QImage draw(const QString &fileType);
    // Writes every icon that is missing into the folder (made when missing); false when
    // one could not be written.
    static bool writeAll(const QString &folder);
};
