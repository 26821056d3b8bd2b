/*
 * Checks the pictures built into the program and the PictureFile format. The first two tests load
 * pictures by name through StartPictures and look at their sizes and pixels; the last encodes a
 * small image, damages the bytes and expects decode to answer with a null image.
 */
#include "shell/StartPictures.h"
#include "shell/pictures/PictureFile.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Counts distinct pixel values by putting each into a set.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST(StartPictures, EveryPictureIsInTheProgramAtItsSize)
{
    const struct
    {
        QString name;
        QSize size;
    } pictures[] = {
        {StartPictures::kConCfgBanner, {250, 518}},
        {StartPictures::kLoginBanner, {250, 518}},
        {StartPictures::kEmblem, {56, 56}},
    };
    for (const auto &p : pictures) {
        const QImage image = StartPictures::pixmap(p.name).toImage();
        EXPECT_EQ(image.size(), p.size) << p.name.toStdString();
        // A blank or single-colour picture could have the right size, so more than 10 colours are
        // asked for.
        EXPECT_GT(colourCount(image), 10) << p.name.toStdString();
    }
    const struct
    {
        QString name;
        qsizetype count;
    } lists[] = {
        {StartPictures::kBillStatus, 10}, {StartPictures::kPrintStatus, 2}, {StartPictures::kBillSource, 2}};
    for (const auto &l : lists) {
        const QList<QPixmap> list = StartPictures::list(l.name);
        ASSERT_EQ(list.size(), l.count) << l.name.toStdString();
        for (const QPixmap &p : list)
            EXPECT_EQ(p.size(), QSize(24, 24)) << l.name.toStdString();
    }
    // An unknown name gives a null pixmap, not a substitute picture.
    EXPECT_TRUE(StartPictures::pixmap(QStringLiteral("no-such-picture")).isNull());
}

// Each dialog has its own title under the same picture.
TEST(StartPictures, TheTwoBannersDifferOnlyBelowTheBox)
{
    const QImage conCfg = StartPictures::pixmap(StartPictures::kConCfgBanner).toImage();
    const QImage login = StartPictures::pixmap(StartPictures::kLoginBanner).toImage();
    ASSERT_EQ(conCfg.size(), login.size());
    // Rows 0 to 199 must match exactly and rows 280 to 319 must differ; the rows between and below
    // are not compared.
    EXPECT_EQ(conCfg.copy(0, 0, 250, 200), login.copy(0, 0, 250, 200));
    EXPECT_NE(conCfg.copy(0, 280, 250, 40), login.copy(0, 280, 250, 40));
}

TEST(StartPictures, BytesThatHoldNoPictureGiveNone)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray good = PictureFile::encode(image);
    // The undamaged bytes must come back as the same image first, so that each null below is due
    // to the damage.
    ASSERT_EQ(PictureFile::decode(reinterpret_cast<const uchar *>(good.constData()), good.size()), image);

    QByteArray badMagic = good;
    badMagic[0] = 'X';
    QByteArray badFormat = good;
    badFormat[12] = char(QImage::Format_Indexed8);
    QByteArray hugeWidth = good;
    hugeWidth[4] = char(0xff);
    hugeWidth[5] = char(0xff);
    // The length must fit exactly: one byte too few is refused just like one byte too many.
    const QByteArray cases[] = {QByteArray(), good.left(15), good.left(good.size() - 1), good + "x", badMagic,
                                badFormat,    hugeWidth};
    for (const QByteArray &bytes : cases)
        EXPECT_TRUE(
            PictureFile::decode(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()).isNull())
            << bytes.size();
    // Encoding refuses as well: an image format it does not take gives empty bytes.
    EXPECT_TRUE(PictureFile::encode(QImage(2, 2, QImage::Format_Indexed8)).isEmpty());
}

} // namespace
