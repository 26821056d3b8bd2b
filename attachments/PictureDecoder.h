#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture from a file's bytes, whatever its format: what Qt's image readers recognise,
// and Photoshop documents through their composite image. A null image when the bytes
// hold no readable picture.
class PictureDecoder
{
public:
    static QImage decode(const QByteArray &bytes);
    // What the operator is told where bytes held no readable picture.
    static QString damagedNotice();
};
