#include "platform/widgets/FramelessDialog.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QRgb kUnpainted = qRgb(255, 0, 255);

// The dialog drawn into an image of a colour no pixel of it has, for the region alone and in
// its place.
QImage renderRegion(FramelessDialog &dialog, const QRegion &region)
{
    QImage image(dialog.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(kUnpainted);
    dialog.render(&image, region.boundingRect().topLeft(), region);
    return image;
}

TEST(FramelessDialog, ItsEdgeIsDrawnWhereverARepaintReachesIt)
{
    FramelessDialog dialog;
    dialog.resize(200, 150);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage whole = renderRegion(dialog, QRegion(dialog.rect()));
    const QRgb edge = dialog.palette().color(QPalette::Mid).rgb();
    // The sides are whole pixels of the edge colour; the corners are rounded off.
    for (const QPoint p : {QPoint(100, 0), QPoint(100, 149), QPoint(0, 75), QPoint(199, 75)})
        EXPECT_EQ(whole.pixel(p), edge) << p.x() << "," << p.y();
    EXPECT_EQ(whole.pixel(0, 0), kUnpainted); // outside the window's rounded corner
    EXPECT_NE(whole.pixel(2, 2), dialog.palette().color(QPalette::Window).rgb()); // on the curve

    // A repaint of a corner alone or of one side alone draws that part as a whole one does.
    const QRect parts[] = {QRect(190, 2, 6, 6), QRect(1, 140, 6, 6), QRect(60, 0, 40, 1),
                           QRect(199, 20, 1, 30)};
    for (const QRect &part : parts) {
        const QImage repainted = renderRegion(dialog, QRegion(part));
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                ASSERT_EQ(repainted.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    }
}

} // namespace
