/*
 * Encodes a QImage as a single-frame GIF in memory. The image is reduced to a palette, and giflib
 * writes header, colour map and pixel lines through appendBytes into the caller's byte array. The
 * giflib calls must keep their order: version, screen, image, lines, close.
 */
#include "platform/report/GifWriter.h"

#include <gif_lib.h>

#include <vector>

namespace {

int appendBytes(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

} // namespace

bool GifWriter::write(const QImage &source, QByteArray *out, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (source.isNull())
        return fail(QStringLiteral("no image"));
    // GIF stores width and height in 16 bits.
    if (source.width() > 65535 || source.height() > 65535)
        return fail(QStringLiteral("the image is too large for GIF (%1 x %2)")
                        .arg(source.width())
                        .arg(source.height()));
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    QVector<QRgb> table = image.colorTable();
    // The map always has 256 entries, matching the 8 bits per pixel declared below; a palette of 2
    // colours leaves 254 black ones unused.
    std::vector<GifColorType> colors(256, GifColorType{0, 0, 0});
    for (int i = 0; i < table.size() && i < 256; ++i)
        colors[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                         GifByteType(qBlue(table[i]))};
    out->clear();
    int err = 0;
    GifFileType *gif = EGifOpen(out, appendBytes, &err);
    if (!gif)
        return fail(QString::fromLatin1(GifErrorString(err)));
    EGifSetGifVersion(gif, true);
    ColorMapObject *map = GifMakeMapObject(256, colors.data());
    bool ok = map && EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType *>(image.constScanLine(y)), image.width()) == GIF_OK;
    // Read before closing, because EGifCloseFile frees gif. Closing also runs after a failed step,
    // and the earlier error takes precedence in the message.
    const int writeError = gif->Error;
    if (EGifCloseFile(gif, &err) != GIF_OK)
        ok = false;
    if (map)
        GifFreeMapObject(map);
    if (!ok)
        return fail(QString::fromLatin1(GifErrorString(writeError ? writeError : err)));
    return true;
}
