/*
 * Draws one report band in the designer, with a caption strip above its body, grid dots and a
 * bottom line, and lets the user drag that bottom edge. setGeometry() supplies the body rectangle;
 * during a drag only m_liveHeight changes, and the release hands it to the scene's
 * finishBandResize(). Painting reads the band itself, so the band must exist for as long as the
 * item is painted.
 */
#include "platform/report/DesignerBandItem.h"

#include "platform/report/DesignerScene.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportUnits.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

DesignerBandItem::DesignerBandItem(ReportBand *band) : m_band(band)
{
    setFlag(ItemIsSelectable, true);
    setAcceptHoverEvents(true);
    setZValue(1);
}

QString DesignerBandItem::kindCaption(int kind)
{
    // The order must match the numeric band kinds; a kind outside the list gives an empty string.
    static const QStringList captions = {
        QStringLiteral("报表标题"), QStringLiteral("页眉"),     QStringLiteral("列标题"),
        QStringLiteral("主数据"),   QStringLiteral("分组头"),   QStringLiteral("分组尾"),
        QStringLiteral("数据尾"),   QStringLiteral("报表汇总"), QStringLiteral("页脚")};
    return captions.value(kind);
}

void DesignerBandItem::setGeometry(const QRectF &body, const QString &caption)
{
    if (body != m_body) {
        // Has to come before the rectangle changes, so that the scene still knows the old area to
        // repaint.
        prepareGeometryChange();
        m_body = body;
    }
    m_caption = caption;
    m_liveHeight = body.height();
    update();
}

QRectF DesignerBandItem::boundingRect() const
{
    QRectF r = m_body;
    r.setTop(r.top() - DesignerScene::kCaptionPx);
    // Covers the taller of the set and the dragged body. With a set height of 100, dragging to 150
    // enlarges the area, while dragging to 60 leaves it at 100 plus the caption.
    r.setHeight(qMax(r.height(), DesignerScene::kCaptionPx + m_liveHeight));
    return r.adjusted(-1, -1, 1, 4);
}

void DesignerBandItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF caption(m_body.left(), m_body.top() - DesignerScene::kCaptionPx, m_body.width(),
                         DesignerScene::kCaptionPx);
    p->fillRect(caption, isSelected() ? QColor(0x9c, 0xc8, 0xf0) : QColor(0xdc, 0xe6, 0xf2));
    p->setPen(QColor(0x30, 0x40, 0x58));
    QFont f = p->font();
    f.setPixelSize(11);
    p->setFont(f);
    p->drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, m_caption);

    const QRectF body(m_body.left(), m_body.top(), m_body.width(), m_liveHeight);
    if (!m_band->visible)
        p->fillRect(body, QColor(0xf0, 0xf0, 0xf0));
    auto *s = qobject_cast<DesignerScene *>(scene());
    const double step = ReportUnits::mmToPx(s ? s->gridMm() : 1);
    const double zoom = s ? s->zoom() : 1;
    // Grid dots, thinned out when they would crowd at small zoom.
    int every = 1;
    // Example: a step of 4 at zoom 0.25 is 1 pixel on screen, then 5 with every fifth dot, then 25
    // with every 25th, where it stops. Both step and zoom must be positive for the loop to end.
    while (step * every * zoom < 6)
        every *= 5;
    const double d = step * every;
    // Pen width 0 is cosmetic: one device pixel at any zoom.
    p->setPen(QPen(QColor(0xb8, 0xc0, 0xcc), 0));
    QVector<QPointF> dots;
    // The 0.01 keeps the last row and column when repeated additions overshoot by a rounding
    // error.
    for (double y = body.top(); y <= body.bottom() + 0.01; y += d)
        for (double x = body.left(); x <= body.right() + 0.01; x += d)
            dots << QPointF(x, y);
    p->drawPoints(dots.constData(), int(dots.size()));
    p->setPen(QPen(isSelected() ? QColor(0x20, 0x70, 0xd0) : QColor(0xa0, 0xa8, 0xb4), 0));
    p->drawLine(body.bottomLeft(), body.bottomRight());
}

bool DesignerBandItem::onBottomEdge(const QPointF &pos) const
{
    auto *s = qobject_cast<DesignerScene *>(scene());
    // Four pixels on screen at any zoom: at zoom 2 that is 2 scene units.
    const double tolerance = 4 / (s ? s->zoom() : 1);
    return std::fabs(pos.y() - m_body.bottom()) <= tolerance && pos.x() >= m_body.left() &&
           pos.x() <= m_body.right();
}

void DesignerBandItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(onBottomEdge(event->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    QGraphicsItem::hoverMoveEvent(event);
}

void DesignerBandItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onBottomEdge(event->pos())) {
        m_resizing = true;
        // Starts from the present height, so a click without movement reports it unchanged.
        m_liveHeight = m_body.height();
        // Accepting the press makes this item the mouse grabber, so the moves and the release come
        // here. The base class is skipped, and with it the selection change.
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void DesignerBandItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_resizing) {
        prepareGeometryChange();
        // Dragging above the body's top stops at height 0.
        m_liveHeight = qMax(0.0, event->pos().y() - m_body.top());
        update();
        return;
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void DesignerBandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_resizing) {
        // m_body keeps its old height here; the dragged one goes only to the scene, in pixels.
        m_resizing = false;
        if (auto *s = qobject_cast<DesignerScene *>(scene()))
            s->finishBandResize(this, m_liveHeight);
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
}
