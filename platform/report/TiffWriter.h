#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Baseline TIFF (RGB, 8 bits a sample, PackBits per row), written here because Qt's TIFF
// plugin is not part of the base packages.
class TiffWriter
{
public:
    static bool write(const QImage &image, double dpi, QByteArray *out, QString *error = nullptr);
    static QByteArray packBits(const uchar *data, int length);
};
