/*
 * Draws a ring of sectors with a fading tail. A timer advances the frame and asks for a repaint,
 * and painting derives the opacity of each sector from that frame. Whether the timer runs is the
 * record of whether the ring animates.
 */
#include "platform/widgets/ActivityIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

ActivityIndicator::ActivityIndicator(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kSectors;
        update();
    });
}

void ActivityIndicator::setAnimate(bool on)
{
    if (on)
        m_timer->start();
    else
        m_timer->stop();
    // Stopping needs this repaint too: no further tick comes to replace the fading tail with the
    // even, dim ring.
    update();
}

bool ActivityIndicator::animate() const
{
    return m_timer->isActive();
}

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0 - 1;
    const qreal inner = outer * 0.55;
    for (int i = 0; i < kSectors; ++i) {
        // Adding kSectors keeps the remainder from going negative. At frame 2, sector 2 has age 0
        // and full opacity, sector 1 has age 1 and about 0.92, and sector 3 has age 11, whose 0.08
        // is raised to 0.15.
        const int age = (m_frame - i + kSectors) % kSectors;
        QColor c = Qt::white;
        c.setAlphaF(animate() ? std::max(0.15, 1.0 - age / qreal(kSectors)) : 0.3);
        p.save();
        p.rotate(i * 360.0 / kSectors);
        QPainterPath sector;
        sector.moveTo(inner, 0);
        // A sector covers 24 of its 30 degrees, which leaves a gap of 6; the second arc runs back
        // along the inner radius.
        sector.arcTo(QRectF(-outer, -outer, 2 * outer, 2 * outer), 0, -360.0 / kSectors + 6);
        sector.arcTo(QRectF(-inner, -inner, 2 * inner, 2 * inner), -360.0 / kSectors + 6, 360.0 / kSectors - 6);
        sector.closeSubpath();
        p.fillPath(sector, c);
        p.restore();
    }
}
