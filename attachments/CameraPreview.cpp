/*
 * Paints an image scaled about the widget's centre, with an optional notice on top. The setters
 * only store their value and request a repaint; paintEvent works the geometry out afresh from
 * image, zoom and widget size.
 */
#include "attachments/CameraPreview.h"

#include <QPainter>

CameraPreview::CameraPreview(QWidget *parent) : QWidget(parent)
{
    // Qt fills the widget with the palette's Window colour before paintEvent, which therefore
    // draws no background itself.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    setPalette(p);
}

void CameraPreview::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void CameraPreview::resizeImage(const QSize &size)
{
    QImage resized(size, QImage::Format_RGB888);
    resized.fill(Qt::black);
    if (!m_image.isNull()) {
        QPainter p(&resized);
        p.drawImage(0, 0, m_image);
    }
    setImage(resized);
}

void CameraPreview::setZoom(double percent)
{
    m_zoom = percent;
    update();
}

void CameraPreview::setNotice(const QString &text)
{
    m_notice = text;
    update();
}

void CameraPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_image.isNull()) {
        // Only the part inside the widget is drawn, so a large zoom stays cheap.
        const QSizeF shown = QSizeF(m_image.size()) * (m_zoom / 100.0);
        const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        const QRectF visible = target.intersected(QRectF(rect()));
        if (!visible.isEmpty()) {
            const double f = m_zoom / 100.0;
            // Maps the visible part back to image pixels. An 800x600 image at 200% in a 400x300
            // widget has its target at (-600, -450), so the source is 200x150 pixels from (300,
            // 225).
            const QRectF source((visible.left() - target.left()) / f, (visible.top() - target.top()) / f,
                                visible.width() / f, visible.height() / f);
            p.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 400);
            p.drawImage(visible, m_image, source);
        }
    }
    if (!m_notice.isEmpty()) {
        p.setPen(Qt::white);
        QFont f = font();
        f.setPointSize(12);
        p.setFont(f);
        p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, m_notice);
    }
}
