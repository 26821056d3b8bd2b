#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstring>

// A picture kept in the program as its pixels, so that showing it takes no decoding: "DPIX",
// then width, height and QImage format as 32-bit numbers in the machine's order, then the
// rows, 4 bytes a pixel. Written when the program is built, read by the same program only.
class PictureFile
{
public:
    static QByteArray encode(const QImage &image)
    {
        if (image.isNull() || image.depth() != 32)
            return {};
        const std::uint32_t header[4] = {kMagic, std::uint32_t(image.width()), std::uint32_t(image.height()),
                                         std::uint32_t(image.format())};
        QByteArray out(reinterpret_cast<const char *>(header), sizeof header);
        for (int y = 0; y < image.height(); ++y)
            out.append(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(image.width()) * 4);
        return out;
    }

    // A null image when the bytes hold no such picture.
    static QImage decode(const uchar *data, qsizetype size)
    {
        std::uint32_t header[4];
        if (!data || size < qsizetype(sizeof header))
            return {};
        std::memcpy(header, data, sizeof header);
        const auto format = QImage::Format(header[3]);
        if (header[0] != kMagic || header[1] == 0 || header[2] == 0 || header[1] > 4096 || header[2] > 4096 ||
            (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
            size != qsizetype(sizeof header) + qsizetype(header[1]) * header[2] * 4)
            return {};
        QImage image(static_cast<int>(header[1]), static_cast<int>(header[2]), format);
        const qsizetype row = qsizetype(header[1]) * 4;
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), data + sizeof header + y * row, size_t(row));
        return image;
    }

private:
    static constexpr std::uint32_t kMagic = 0x58495044; // "DPIX"
};
