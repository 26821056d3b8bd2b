/*
 * Paints the pixmap unscaled from the top left corner, skipping bands outside the dirty area, and
 * leaves a label without one to QLabel.
 */
#include "shell/BannerLabel.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

void BannerLabel::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap();
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    constexpr int kBand = 64;
    QPainter p(this);
    const QRect dirty = event->rect();
    for (int top = 0; top < picture.height(); top += kBand) {
        // 150 rows give bands of 64, 64 and 22.
        const QRect band(0, top, picture.width(), std::min(kBand, picture.height() - top));
        if (band.intersects(dirty))
            p.drawPixmap(band.topLeft(), picture, band);
    }
}
