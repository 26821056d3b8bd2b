/*
 * Paints the dialog pictures with QPainter. A banner is built in two layers: the background,
 * shared through QPixmapCache, and the two texts drawn on a copy of it. Both layers take the box
 * position from bannerBox, so the texts keep their distance from the box.
 */
#include "shell/DialogArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {

// The delivery box the titles stand under.
QRectF bannerBox(const QSize &size)
{
    return QRectF(size.width() / 2.0 - 45, size.height() * 0.28, 90, 70);
}

// The banner without its texts, the same in each dialog: drawn once a run.
QPixmap bannerBackground(const QSize &size)
{
    // The size is part of the key, so banners of different sizes don't replace each other. The
    // cache may drop an entry, and the background is then drawn again.
    const QString key = QStringLiteral("DialogArt/banner/%1x%2").arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(22, 96, 170));
    g.setColorAt(1, QColor(12, 52, 110));
    p.fillRect(pixmap.rect(), g);
    // A few soft rings for depth.
    p.setPen(Qt::NoPen);
    // The discs share one centre and shrink by 40 px in radius while their alpha climbs 14, 20,
    // 26, 32, so the overlap brightens inwards.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(QColor(255, 255, 255, 14 + 6 * i));
        const int r = size.width() - 40 * i;
        p.drawEllipse(QPoint(size.width() / 5, size.height() - 60), r, r);
    }
    // A delivery box.
    const QRectF box = bannerBox(size);
    p.setBrush(QColor(245, 190, 90));
    p.setPen(QPen(QColor(160, 110, 40), 2));
    p.drawRect(box);
    p.drawLine(box.topLeft() + QPointF(0, 18), box.topRight() + QPointF(0, 18));
    p.setBrush(QColor(200, 140, 60));
    p.drawRect(QRectF(box.center().x() - 10, box.top(), 20, 18));
    p.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

QPixmap DialogArt::banner(const QSize &size, const QString &title, const QString &subtitle)
{
    // The pixmap is implicitly shared with the cache; painting on it detaches it, so the cached
    // background stays without text.
    QPixmap pixmap = bannerBackground(size);
    const QRectF box = bannerBox(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    QFont big = p.font();
    big.setPixelSize(24);
    big.setBold(true);
    p.setFont(big);
    // For a 300 x 400 banner the box ends at y 182, the title starts at 212 and the subtitle at
    // 254.
    p.drawText(QRect(10, int(box.bottom()) + 30, size.width() - 20, 40), Qt::AlignCenter, title);
    QFont small = p.font();
    small.setPixelSize(13);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRect(10, int(box.bottom()) + 72, size.width() - 20, 24), Qt::AlignCenter, subtitle);
    return pixmap;
}

QPixmap DialogArt::emblem(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(22, 96, 170));
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    // The pen grows with the picture, 4 px at side 48, and the tick's points are fractions of side
    // too, so the proportions hold.
    p.setPen(QPen(Qt::white, side / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(side * 0.28, side * 0.52);
    tick.lineTo(side * 0.45, side * 0.68);
    tick.lineTo(side * 0.74, side * 0.36);
    p.drawPath(tick);
    return pixmap;
}
