#pragma once

#include <QGraphicsItem>

class ReportBand;

// A band: its caption strip and its body with the grid. The body's bottom edge drags to
// change the band's height.
class DesignerBandItem : public QGraphicsItem
{
public:
    explicit DesignerBandItem(ReportBand *band);

    ReportBand *band() const { return m_band; }
    void setGeometry(const QRectF &body, const QString &caption); // scene px; the caption lies above
    QRectF body() const { return m_body; }
    static QString kindCaption(int kind); // Chinese name of a band kind

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool onBottomEdge(const QPointF &pos) const;

    ReportBand *m_band;
    QRectF m_body;
    QString m_caption;
    bool m_resizing = false;
    double m_liveHeight = 0;
};
