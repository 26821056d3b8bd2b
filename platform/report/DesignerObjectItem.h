#pragma once

#include <QGraphicsItem>
#include <QImage>

#include <optional>

class ReportObject;
class ReportPage;

// An object on a band, drawn as it will print with its expressions as written (bar codes
// with sample data). Moves with the mouse, snapping to the grid; a single selected object
// shows eight handles that resize it.
class DesignerObjectItem : public QGraphicsItem
{
public:
    DesignerObjectItem(ReportObject *object, ReportPage *page);

    ReportObject *object() const { return m_object; }
    void setGeometry(const QRectF &sceneRect, const QPointF &bandOrigin);
    QPointF modelPos() const { return m_modelPos; }
    QPointF bandOrigin() const { return m_bandOrigin; }
    void setBaseDir(const QString &dir) { m_baseDir = dir; }
    void refresh(); // the object's look changed

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    double handleSize() const;
    int handleAt(const QPointF &pos) const; // -1: none
    QRectF handleRect(int handle) const;
    void paintObject(QPainter &p) const;
    void place(const QPointF &pos);

    ReportObject *m_object;
    ReportPage *m_page;
    QRectF m_rect; // local, at (0, 0)
    QPointF m_modelPos;
    QPointF m_bandOrigin;
    QString m_baseDir;
    int m_handle = -1;
    bool m_placing = false;
    QRectF m_startRect; // scene, when a resize began
    QPointF m_startMouse;
    mutable std::optional<QImage> m_picture;
};
