#include "attachments/PsdReader.h"
#include "attachments/PictureDecoder.h"
#include "tests/support/ResourceCap.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray psdDemo()
{
    QFile f(QStringLiteral(DELIVERY_SOURCE_DIR "/server/store/demo/poster.psd"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void be(QByteArray &out, quint64 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// A document with no resources and no layers whose image data is given as is.
QByteArray psd(int channels, int w, int h, int depth, int mode, int compression, const QByteArray &data,
               const QByteArray &palette = {})
{
    QByteArray o("8BPS");
    be(o, 1, 2);
    o.append(QByteArray(6, 0));
    be(o, channels, 2);
    be(o, h, 4);
    be(o, w, 4);
    be(o, depth, 2);
    be(o, mode, 2);
    be(o, palette.size(), 4);
    o.append(palette);
    be(o, 0, 4);
    be(o, 0, 4);
    be(o, compression, 2);
    o.append(data);
    return o;
}

TEST(PsdReader, TheDemoPosterShowsItsCompositeImage)
{
    const QByteArray bytes = psdDemo();
    ASSERT_FALSE(bytes.isEmpty());
    QString error;
    const QImage image = PsdReader::read(bytes, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(400, 300));
    // The yellow marker in the top right corner and the white text stand where they were drawn.
    EXPECT_EQ(image.pixel(360, 30), qRgb(255, 255, 0));
    EXPECT_EQ(PictureDecoder::decode(bytes).size(), QSize(400, 300));
}

TEST(PsdReader, RawAndPackedSamplesOfEachColourMode)
{
    const struct
    {
        const char *what;
        QByteArray file;
        QRgb first, last;
    } cases[] = {
        // RGB 2x1, raw planes: R R G G B B
        {"rgb raw", psd(3, 2, 1, 8, 3, 0, QByteArray("\xff\x00\x00\x80\x00\x40", 6)), qRgb(255, 0, 0),
         qRgb(0, 128, 64)},
        // RGB with alpha: the fourth channel
        {"rgba raw", psd(4, 1, 1, 8, 3, 0, QByteArray("\x10\x20\x30\x80", 4)), qRgba(0x10, 0x20, 0x30, 0x80),
         qRgba(0x10, 0x20, 0x30, 0x80)},
        // Greyscale 16-bit: the high bytes count
        {"grey 16", psd(1, 2, 1, 16, 1, 0, QByteArray("\x7f\xff\x01\x00", 4)), qRgb(0x7f, 0x7f, 0x7f),
         qRgb(1, 1, 1)},
        // CMYK stored inverted: no ink is white, full black ink is black
        {"cmyk", psd(4, 2, 1, 8, 4, 0, QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8)),
         qRgb(255, 255, 255), qRgb(0, 0, 0)},
        // Bitmap: a set bit is black
        {"bitmap", psd(1, 2, 1, 1, 0, 0, QByteArray("\x80", 1)), qRgb(0, 0, 0), qRgb(255, 255, 255)},
        // Indexed through the palette's planes
        {"indexed",
         psd(1, 2, 1, 8, 2, 0, QByteArray("\x00\x01", 2),
             [] {
                 QByteArray p(768, 0);
                 p[0] = char(10);   // red of colour 0
                 p[257] = char(20); // green of colour 1
                 return p;
             }()),
         qRgb(10, 0, 0), qRgb(0, 20, 0)},
        // Greyscale 4x1 packed: row table (one row, 3 bytes), then a run of four 0x33
        {"grey packbits", psd(1, 4, 1, 8, 1, 1, QByteArray("\x00\x02\xfd\x33", 4)), qRgb(0x33, 0x33, 0x33),
         qRgb(0x33, 0x33, 0x33)},
    };
    for (const auto &c : cases) {
        QString error;
        const QImage image = PsdReader::read(c.file, &error);
        ASSERT_FALSE(image.isNull()) << c.what << ": " << error.toStdString();
        EXPECT_EQ(image.pixel(0, 0), c.first) << c.what;
        EXPECT_EQ(image.pixel(image.width() - 1, 0), c.last) << c.what;
    }
}

TEST(PsdReader, DamagedDocumentsGiveNoPictureAndNoCrash)
{
    const QByteArray good = psdDemo();
    // Cut at every length up to the header's end, then through the sections and the data.
    for (qsizetype n = 0; n < good.size(); n += n < 64 ? 1 : 997) {
        QString error;
        EXPECT_TRUE(PsdReader::read(good.left(n), &error).isNull()) << n;
        EXPECT_FALSE(error.isEmpty()) << n;
    }
    const QByteArray bad[] = {
        psd(3, 100000, 100000, 8, 3, 0, {}),                            // far too large
        psd(3, 2, 1, 8, 3, 7, QByteArray(6, 0)),                        // unknown compression
        psd(3, 2, 1, 32, 3, 0, QByteArray(24, 0)),                      // 32-bit samples
        psd(2, 2, 1, 8, 3, 0, QByteArray(4, 0)),                        // RGB with two channels
        psd(1, 4, 1, 8, 1, 1, QByteArray("\x00\x02\xfc\x33", 4)),       // a run past the row's end
        psd(1, 2, 1, 8, 2, 0, QByteArray(2, 0), QByteArray(10, 0)),     // palette too short
        psd(1, 10000, 5001, 8, 1, 0, {}),                               // just past 50 megapixels
        psd(1, 10000, 5000, 8, 1, 0, QByteArray(1000, 0)),              // within, but data missing
        psd(1, 10000, 5000, 8, 1, 1, QByteArray(20000, 0)),             // row table cut short
        psd(1, 1 << 20, 1, 8, 1, 1, QByteArray("\x00\x02\x81\x00", 4)), // packed rows too short
    };
    for (const QByteArray &b : bad)
        EXPECT_TRUE(PsdReader::read(b).isNull());
    // Damaged bytes of any format decode to nothing.
    EXPECT_TRUE(PictureDecoder::decode(QByteArray("\x89PNG\r\n\x1a\n garbage", 17)).isNull());
    EXPECT_TRUE(PictureDecoder::decode(QByteArray()).isNull());
}

QString damagedFolder()
{
    return QStringLiteral(DELIVERY_SOURCE_DIR "/tests/data/damaged-files");
}

// Files of the regression set that once took gigabytes and seconds: each is refused with a
// reason, in a child process held to 200 MB more than the test holds and 1 s of processor
// time.
TEST(PsdReader, DamagedFilesAreRefusedWithin200MegabytesAndASecond)
{
    const QStringList files = QDir(damagedFolder()).entryList({QStringLiteral("psd-*.psd")}, QDir::Files);
    ASSERT_EQ(files.size(), 11);
    for (const QString &name : files) {
        QFile f(damagedFolder() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString outcome = ResourceCap::runCapped(
            [&bytes] {
                QString error;
                return PictureDecoder::decode(bytes).isNull() && PsdReader::read(bytes, &error).isNull() &&
                       !error.isEmpty();
            },
            200ll << 20, 1);
        EXPECT_TRUE(outcome.isEmpty()) << name.toStdString() << ": " << outcome.toStdString();
    }
}

// A real picture near the limit still shows, within the same bounds: the channels go
// straight into the picture, not into copies of their own.
TEST(PsdReader, ALargePackedPictureDecodesWithinTheBounds)
{
    const int w = 4000, h = 3000;
    QByteArray table, rows;
    for (int y = 0; y < h; ++y) {
        QByteArray row;
        for (int x = 0; x < w; x += 128)
            row.append(char(qint8(1 - qMin(128, w - x)))).append(char(y % 256));
        be(table, quint64(row.size()), 2);
        rows.append(row);
    }
    const QByteArray file = psd(1, w, h, 8, 1, 1, table + rows);
    const QString outcome = ResourceCap::runCapped(
        [&file] {
            const QImage image = PsdReader::read(file);
            return image.size() == QSize(4000, 3000) &&
                   image.pixel(3999, 2999) == qRgb(2999 % 256, 2999 % 256, 2999 % 256);
        },
        200ll << 20, 1);
    EXPECT_TRUE(outcome.isEmpty()) << outcome.toStdString();
}

} // namespace
