#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// GIF files through giflib (Qt reads GIF but does not write it): the image reduced to 256
// colours, written as one GIF89a frame.
class GifWriter
{
public:
    static bool write(const QImage &image, QByteArray *out, QString *error = nullptr);
};
