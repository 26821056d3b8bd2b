/*
 * Decodes the flattened picture of a Photoshop document in a single forward pass. PsdCursor walks
 * the header, the palette, the skipped sections and the image data, and remembers a failed read,
 * so a group of reads needs one check at its end. Sizes are checked against the data that is left
 * before the image is allocated. The rows are then merged channel by channel into 32-bit pixels,
 * with psdUnpackRow() expanding the packed ones. A failure at any step leaves through psdFail().
 */
#include "attachments/PsdReader.h"

#include <vector>

namespace {
enum PsdColourMode
{
    PsdBitmap = 0,
    PsdGrey = 1,
    PsdIndexed = 2,
    PsdRgb = 3,
    PsdCmyk = 4,
};

// Big-endian reads that fail past the end instead of reading beyond it.
class PsdCursor
{
public:
    explicit PsdCursor(const QByteArray &data) : m_data(data) {}
    bool ok() const { return m_ok; }
    qint64 pos() const { return m_pos; }
    qint64 left() const { return m_data.size() - m_pos; }
    // Takes 1 to 8 bytes, most significant first: 01 02 gives 258. After a failure this and later
    // reads return 0 and leave the position alone, so a 0 means something only while ok() holds.
    quint64 be(int bytes)
    {
        if (!m_ok || left() < bytes) {
            m_ok = false;
            return 0;
        }
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | quint8(m_data[m_pos++]);
        return v;
    }
    bool skip(quint64 n)
    {
        // Compared as unsigned, before the cast: a huge 64-bit length taken from the file would
        // turn negative as qint64 and move the cursor backwards.
        if (!m_ok || quint64(left()) < n)
            return m_ok = false;
        m_pos += qint64(n);
        return true;
    }
    const uchar *here() const { return reinterpret_cast<const uchar *>(m_data.constData()) + m_pos; }

private:
    const QByteArray &m_data;
    qint64 m_pos = 0;
    bool m_ok = true;
};

QImage psdFail(QString *error, const QString &why)
{
    // The caller may pass no error string; the null image returned lets a check fail in one
    // statement.
    if (error)
        *error = why;
    return {};
}

// One row of PackBits data into exactly `out.size()` bytes.
bool psdUnpackRow(const uchar *src, qint64 srcLen, uchar *out, qint64 outLen)
{
    qint64 i = 0, o = 0;
    while (o < outLen) {
        if (i >= srcLen)
            return false;
        // The control byte is signed. 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats the
        // next byte 1 - n times, and -128 does nothing. So FD 07 01 20 30 gives 07 four times,
        // then 20 30: six bytes. A run that would pass the end of either buffer fails the row.
        const int n = qint8(src[i++]);
        if (n >= 0) {
            const qint64 count = n + 1;
            if (i + count > srcLen || o + count > outLen)
                return false;
            std::copy(src + i, src + i + count, out + o);
            i += count;
            o += count;
        } else if (n != -128) {
            const qint64 count = 1 - n;
            if (i >= srcLen || o + count > outLen)
                return false;
            std::fill(out + o, out + o + count, src[i++]);
            o += count;
        }
    }
    return true;
}
} // namespace

QImage PsdReader::read(const QByteArray &bytes, QString *error)
{
    PsdCursor in(bytes);
    if (!isPsd(bytes) || !in.skip(4))
        return psdFail(error, QStringLiteral("not a Photoshop document"));
    const quint64 version = in.be(2);
    if (version != 1 && version != 2)
        return psdFail(error, QStringLiteral("unknown version"));
    // The large form has wider fields further on: 8 bytes instead of 4 for the layer section's
    // length, and 4 instead of 2 for each packed row length.
    const bool large = version == 2;
    in.skip(6);
    const int channels = int(in.be(2));
    const qint64 height = qint64(in.be(4));
    const qint64 width = qint64(in.be(4));
    const int depth = int(in.be(2));
    const int mode = int(in.be(2));
    if (!in.ok())
        return psdFail(error, QStringLiteral("header cut short"));
    // Each side first, so that the product cannot overflow.
    if (channels < 1 || channels > 56 || width < 1 || height < 1 || width > kMaxPixels ||
        height > kMaxPixels || width * height > kMaxPixels)
        return psdFail(error, QStringLiteral("bad size or channel count"));
    const bool supportedDepth = depth == 8 || depth == 16 || (depth == 1 && mode == PsdBitmap);
    if (!supportedDepth)
        return psdFail(error, QStringLiteral("unsupported bit depth %1").arg(depth));
    int colourChannels = 0;
    switch (mode) {
    case PsdBitmap:
    case PsdGrey:
    case PsdIndexed:
        colourChannels = 1;
        break;
    case PsdRgb:
        colourChannels = 3;
        break;
    case PsdCmyk:
        colourChannels = 4;
        break;
    default:
        return psdFail(error, QStringLiteral("unsupported colour mode %1").arg(mode));
    }
    if (channels < colourChannels)
        return psdFail(error, QStringLiteral("too few channels"));
    // The first channel after the colour ones is taken as alpha, and further ones are ignored: an
    // RGB document with five channels uses four. Bitmap and indexed documents use just their
    // single channel.
    const bool alpha = channels > colourChannels && mode != PsdBitmap && mode != PsdIndexed;

    // Colour mode data (the palette of an indexed document), resources, layers.
    const quint64 paletteLength = in.be(4);
    QVector<QRgb> palette;
    if (mode == PsdIndexed) {
        // The palette is stored as 256 reds, then 256 greens, then 256 blues, so 768 bytes must be
        // there before entry i is gathered from p[i], p[256 + i] and p[512 + i].
        if (paletteLength < 768 || quint64(in.left()) < paletteLength)
            return psdFail(error, QStringLiteral("palette missing"));
        const uchar *p = in.here();
        for (int i = 0; i < 256; ++i)
            palette.append(qRgb(p[i], p[256 + i], p[512 + i]));
    }
    // The palette was read through here(), which does not move the cursor, so its section is
    // skipped for indexed documents too. A failed skip makes the reads after it fail as well, and
    // the check below catches them together.
    in.skip(paletteLength);
    in.skip(in.be(4));
    in.skip(in.be(large ? 8 : 4));
    const quint64 compression = in.be(2);
    if (!in.ok())
        return psdFail(error, QStringLiteral("sections cut short"));
    if (compression > 1)
        return psdFail(error, QStringLiteral("unsupported compression %1").arg(compression));

    // Every size below is bounded by the picture limit, so none of the products overflows;
    // and the data the file holds must be able to fill the picture before it is allocated.
    const qint64 rowBytes = depth == 1 ? (width + 7) / 8 : width * (depth / 8);
    const int used = colourChannels + (alpha ? 1 : 0);
    std::vector<qint64> counts; // packed row lengths of the used channels
    if (compression == 0) {
        // Dividing what is left, instead of multiplying the sizes, gives the same answer without a
        // large product.
        if (in.left() / used / height < rowBytes)
            return psdFail(error, QStringLiteral("image data cut short"));
    } else {
        const int countBytes = large ? 4 : 2;
        if (in.left() / countBytes / channels < height)
            return psdFail(error, QStringLiteral("row table cut short"));
        // The table lists the row lengths of every channel before any pixel data. Those of the
        // used channels come first and are kept; the rest must still be skipped to reach the first
        // packed row.
        counts.resize(size_t(used * height));
        qint64 total = 0;
        for (qint64 &n : counts) {
            n = qint64(in.be(countBytes));
            total += n;
        }
        in.skip(quint64((channels - used) * height * countBytes));
        // A packed run yields at most 128 bytes from 2.
        const qint64 leastRow = 2 * ((rowBytes + 127) / 128);
        if (total > in.left() || in.left() / used / height < leastRow)
            return psdFail(error, QStringLiteral("compressed data damaged"));
    }

    QImage image(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return psdFail(error, QStringLiteral("out of memory"));
    // Opaque black is the starting point because the colour channels below carry over the parts of
    // a pixel they do not set, alpha included.
    image.fill(qRgba(0, 0, 0, 255));
    std::vector<uchar> packed(compression == 1 ? size_t(rowBytes) : 0);
    const int step = depth == 16 ? 2 : 1; // the high byte of a 16-bit sample
    // The channels come one after the other, each row by row; each lands in its place in
    // the picture (CMYK's black scales the three inks before it, stored inverted: 255 is
    // no ink).
    for (int c = 0; c < used; ++c) {
        for (qint64 y = 0; y < height; ++y) {
            const uchar *row = in.here();
            if (compression == 0) {
                in.skip(quint64(rowBytes));
            } else {
                const qint64 n = counts[size_t(c * height + y)];
                // The row lengths together were found to fit in the remaining data, so each row's
                // source stays inside the buffer without a check of its own.
                if (!psdUnpackRow(in.here(), n, packed.data(), rowBytes))
                    return psdFail(error, QStringLiteral("compressed data damaged"));
                in.skip(quint64(n));
                row = packed.data();
            }
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
            for (qint64 x = 0; x < width; ++x) {
                const QRgb p = line[x];
                // A bitmap row holds eight pixels to a byte, so indexing it by pixel would run
                // past its end; the bits are picked out further down.
                const int s = mode == PsdBitmap ? 0 : row[x * step];
                if (c == colourChannels) {
                    line[x] = qRgba(qRed(p), qGreen(p), qBlue(p), s);
                    continue;
                }
                switch (mode) {
                case PsdBitmap:
                    // The highest bit is the leftmost pixel and a set bit is black: x = 10 tests
                    // byte 1 with the mask 0x20.
                    line[x] = (row[x / 8] & (0x80 >> (x % 8))) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                    break;
                case PsdGrey:
                    line[x] = qRgb(s, s, s);
                    break;
                case PsdIndexed:
                    line[x] = palette.value(s);
                    break;
                case PsdRgb:
                // Black has to come last, since it scales values already in place: a red of 200
                // with a black sample of 128 becomes 200 * 128 / 255 = 100.
                case PsdCmyk:
                    if (c == 0)
                        line[x] = qRgba(s, qGreen(p), qBlue(p), qAlpha(p));
                    else if (c == 1)
                        line[x] = qRgba(qRed(p), s, qBlue(p), qAlpha(p));
                    else if (c == 2)
                        line[x] = qRgba(qRed(p), qGreen(p), s, qAlpha(p));
                    else
                        line[x] =
                            qRgba(qRed(p) * s / 255, qGreen(p) * s / 255, qBlue(p) * s / 255, qAlpha(p));
                    break;
                }
            }
        }
    }
    return image;
}
