#pragma once

#include <QString>

// What an attachment row takes from a file on this computer: the server's file name, the
// display name, the type and size texts, whether it is a picture, and whether its size
// is within the upload limit. The size is the file's 64-bit length; nothing is read.
struct AttachmentFileRow
{
    QString path;        // full path
    QString serverName;  // NewGuidText + the lower-case extension
    QString displayName; // the file name with its extension
    QString fileType;    // the lower-case extension with its dot; empty without one
    qint64 sizeKb = 0;   // bytes div 1024
    QString sizeText;    // sizeKb + "K"
    bool picture = false;
    bool withinLimit = false;

    // False when the file does not exist (or is no file).
    static bool describe(const QString &path, AttachmentFileRow &row);
    // A picture by its extension (dot included, any case): a substring of the picture list.
    static bool isPictureType(const QString &fileType);
};
