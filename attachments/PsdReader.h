#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Reads the composite image a Photoshop document (.psd, and its large form .psb) keeps
// after its layers: 8- or 16-bit RGB, greyscale, indexed, CMYK and 1-bit bitmap
// documents, raw or PackBits compressed, with an alpha channel where there is one.
// Anything else, or a damaged file, gives a null image and a reason.
class PsdReader
{
public:
    static bool isPsd(const QByteArray &bytes) { return bytes.startsWith("8BPS"); }
    static QImage read(const QByteArray &bytes, QString *error = nullptr);

    // The largest picture it decodes, in pixels, so that a damaged header cannot ask for
    // more memory than a real picture would need (50 megapixels: 200 MB as a picture).
    static constexpr qint64 kMaxPixels = 50LL * 1000 * 1000;
};
