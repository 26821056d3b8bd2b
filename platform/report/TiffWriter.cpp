/*
 * Turns an image into a TIFF file in memory. write converts the image to RGB, packs each row with
 * packBits as a strip of its own, and appends the strips, then the value tables, then the
 * directory. Offsets are noted as the buffer grows, so whatever the directory points at has to be
 * appended before it; the header's directory offset is filled in once that place is known.
 */
#include "platform/report/TiffWriter.h"

#include <QtEndian>

#include <cmath>

namespace {

void put16(QByteArray &b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

} // namespace

// Runs of 2 to 128 equal bytes become a count byte of 1 - run and the byte itself; other stretches
// of up to 128 bytes become length - 1 and their bytes. AA AA AA BB CC gives FE AA 01 BB CC.
QByteArray TiffWriter::packBits(const uchar *data, int length)
{
    QByteArray out;
    int i = 0;
    while (i < length) {
        int run = 1;
        while (i + run < length && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 2) {
            out.append(char(1 - run));
            out.append(char(data[i]));
            i += run;
            continue;
        }
        int lit = 1;
        // A literal stretch stops just before two equal bytes, so that they can start a run.
        while (i + lit < length && lit < 128 && !(i + lit + 1 < length && data[i + lit] == data[i + lit + 1]))
            ++lit;
        out.append(char(lit - 1));
        out.append(reinterpret_cast<const char *>(data + i), lit);
        i += lit;
    }
    return out;
}

bool TiffWriter::write(const QImage &source, double dpi, QByteArray *out, QString *error)
{
    if (source.isNull()) {
        if (error)
            *error = QStringLiteral("no image");
        return false;
    }
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const quint32 w = quint32(image.width()), h = quint32(image.height());
    // Header, then the strips (one a row), then the tables and the directory.
    QByteArray b;
    b.append("II", 2);
    put16(b, 42);
    put32(b, 0); // directory offset, set below
    QVector<quint32> offsets, counts;
    offsets.reserve(int(h));
    counts.reserve(int(h));
    for (quint32 y = 0; y < h; ++y) {
        const QByteArray row = packBits(image.constScanLine(int(y)), int(w * 3));
        offsets << quint32(b.size());
        counts << quint32(row.size());
        b += row;
        // The pad byte keeps the next strip, and after the last row the tables and the directory,
        // at even offsets. It is not counted in the strip's length.
        if (b.size() & 1)
            b.append('\0');
    }
    const quint32 bitsOffset = quint32(b.size());
    put16(b, 8);
    put16(b, 8);
    put16(b, 8);
    const quint32 resOffset = quint32(b.size());
    const quint32 res = quint32(std::lround(dpi));
    put32(b, res);
    put32(b, 1);
    const quint32 offsetsOffset = quint32(b.size());
    for (quint32 o : offsets)
        put32(b, o);
    const quint32 countsOffset = quint32(b.size());
    for (quint32 c : counts)
        put32(b, c);

    const quint32 ifd = quint32(b.size());
    qToLittleEndian(ifd, b.data() + 4);
    struct Entry
    {
        quint16 tag, type;
        quint32 count, value;
    };
    // A value of four bytes or less stands in the entry itself, so a one-row image stores its only
    // strip offset and length there instead of the place of a table.
    const bool many = h > 1;
    const Entry entries[] = {
        {256, 4, 1, w},
        {257, 4, 1, h},
        {258, 3, 3, bitsOffset},
        {259, 3, 1, 32773}, // PackBits
        {262, 3, 1, 2},     // RGB
        {273, 4, h, many ? offsetsOffset : offsets.value(0)},
        {277, 3, 1, 3},
        {278, 4, 1, 1},
        {279, 4, h, many ? countsOffset : counts.value(0)},
        {282, 5, 1, resOffset},
        {283, 5, 1, resOffset},
        {296, 3, 1, 2}, // inches
    };
    put16(b, quint16(std::size(entries)));
    for (const Entry &e : entries) {
        put16(b, e.tag);
        put16(b, e.type);
        put32(b, e.count);
        if (e.type == 3 && e.count == 1) {
            put16(b, quint16(e.value));
            put16(b, 0);
        } else {
            put32(b, e.value);
        }
    }
    put32(b, 0);
    *out = b;
    return true;
}
