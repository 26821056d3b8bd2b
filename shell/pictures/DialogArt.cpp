/*
 * Paints two dialog pictures with QPainter and returns them as images. The banner is built from
 * the back forward: gradient, rings, box, then the two text lines, placed from the same bannerBox
 * the background used, so moving the box moves the text with it. The emblem is a disc with a tick,
 * scaled from its side length. Both use 32-bit formats that PictureFile can store and read back.
 */
#include "shell/pictures/DialogArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace {

// The delivery box the titles stand under.
QRectF bannerBox(const QSize &size)
{
    // Centred across, with the top at 28% of the height: a picture 400 high has the box from 112
    // to 182.
    return QRectF(size.width() / 2.0 - 45, size.height() * 0.28, 90, 70);
}

void paintBannerBackground(QPainter &p, const QSize &size)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(22, 96, 170));
    g.setColorAt(1, QColor(12, 52, 110));
    p.fillRect(QRect(QPoint(0, 0), size), g);
    // A few soft rings for depth: discs of translucent white, each inside the last, as one
    // radial fill whose stops are the discs' edges.
    const qreal outer = size.width();
    // Stops are fractions of the outer radius, the picture's width. The radii shrink by 40 a disc,
    // so the width must be at least 120 to keep the last one from going negative.
    QRadialGradient rings(QPointF(size.width() / 5.0, size.height() - 60.0), outer);
    const qreal edge = 1.0 / outer; // one pixel: the width of an antialiased edge
    qreal clear = 1.0;              // what shows of the background through the discs so far
    rings.setColorAt(1.0, QColor(255, 255, 255, 0));
    for (int i = 0; i < 4; ++i) {
        const qreal radius = (outer - 40 * i) / outer;
        const QColor outside = QColor::fromRgbF(1, 1, 1, float(1 - clear));
        // Stacked layers multiply what they let through: the first disc (14/255) leaves 0.945, the
        // second (20/255) leaves 0.945 x 0.922 = 0.871, so inside the second the single fill needs
        // an alpha of 0.129.
        clear *= 1 - (14 + 6 * i) / 255.0;
        const QColor inside = QColor::fromRgbF(1, 1, 1, float(1 - clear));
        rings.setColorAt(radius, outside);
        // Two stops one pixel apart make a soft edge instead of a slow blend across the ring.
        rings.setColorAt(std::max<qreal>(0, radius - edge), inside);
    }
    rings.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(1 - clear)));
    p.fillRect(QRect(QPoint(0, 0), size), rings);
    // A delivery box.
    const QRectF box = bannerBox(size);
    p.setBrush(QColor(245, 190, 90));
    p.setPen(QPen(QColor(160, 110, 40), 2));
    p.drawRect(box);
    p.drawLine(box.topLeft() + QPointF(0, 18), box.topRight() + QPointF(0, 18));
    p.setBrush(QColor(200, 140, 60));
    p.drawRect(QRectF(box.center().x() - 10, box.top(), 20, 18));
}

} // namespace

QImage DialogArt::banner(const QSize &size, const QString &title, const QString &subtitle)
{
    // The new image holds undefined pixels; the opaque gradient drawn first covers them all.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    paintBannerBackground(p, size);
    const QRectF box = bannerBox(size);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    QFont big = p.font();
    big.setPixelSize(24);
    big.setBold(true);
    p.setFont(big);
    p.drawText(QRect(10, int(box.bottom()) + 30, size.width() - 20, 40), Qt::AlignCenter, title);
    QFont small = p.font();
    small.setPixelSize(13);
    small.setBold(false);
    p.setFont(small);
    // The title's area ends 70 below the box, so this one starts 2 pixels under it.
    p.drawText(QRect(10, int(box.bottom()) + 72, size.width() - 20, 24), Qt::AlignCenter, subtitle);
    p.end();
    return image;
}

QImage DialogArt::emblem(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(22, 96, 170));
    // The inset of 1 keeps the antialiased rim inside the image.
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    // The stroke grows with the picture: 4 pixels at a side of 48.
    p.setPen(QPen(Qt::white, side / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(side * 0.28, side * 0.52);
    tick.lineTo(side * 0.45, side * 0.68);
    tick.lineTo(side * 0.74, side * 0.36);
    p.drawPath(tick);
    p.end();
    return image;
}
