/*
 * Draws a page's paper with its shadow, margins and border from two rectangles that setGeometry()
 * supplies.
 */
#include "platform/report/DesignerPageItem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

DesignerPageItem::DesignerPageItem(ReportPage *page) : m_page(page)
{
    setFlag(ItemIsSelectable, true);
    setZValue(0);
}

void DesignerPageItem::setGeometry(const QRectF &paper, const QRectF &content)
{
    if (paper == m_paper && content == m_content)
        return;
    prepareGeometryChange();
    m_paper = paper;
    m_content = content;
}

QRectF DesignerPageItem::boundingRect() const
{
    // The shadow lies 4 units to the right and below, and one more leaves room for the outline.
    return m_paper.adjusted(-1, -1, 5, 5);
}

void DesignerPageItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Painted back to front: the white paper must cover all of the shadow but its offset strip.
    p->fillRect(m_paper.translated(4, 4), QColor(0, 0, 0, 60));
    p->fillRect(m_paper, Qt::white);
    QPen margin(QColor(0x9a, 0xb8, 0xd8), 0, Qt::DashLine);
    p->setPen(margin);
    p->setBrush(Qt::NoBrush);
    p->drawRect(m_content);
    p->setPen(QPen(isSelected() ? QColor(0x20, 0x70, 0xd0) : QColor(0x60, 0x60, 0x60), 0));
    p->drawRect(m_paper);
}
