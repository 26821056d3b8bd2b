#pragma once

#include <QGraphicsItem>

class ReportPage;

// The paper of a page with its margins; selecting it edits the page's properties.
class DesignerPageItem : public QGraphicsItem
{
public:
    explicit DesignerPageItem(ReportPage *page);

    ReportPage *page() const { return m_page; }
    void setGeometry(const QRectF &paper, const QRectF &content);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    ReportPage *m_page;
    QRectF m_paper;
    QRectF m_content;
};
