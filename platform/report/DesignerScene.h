#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QRectF>
#include <QVector>

class DesignerBandItem;
class DesignerObjectItem;
class DesignerPageItem;
class ReportBand;
class ReportElement;
class ReportObject;
class ReportPage;
class ReportTemplate;

// The template drawn to scale: one scene unit is a pixel at 96 dpi (the view zooms). Pages
// stand one below the other; each band shows a caption strip above its body, and the
// objects lie on the band bodies. The items follow the template on sync(); what the
// mouse changes is handed back as signals for the designer to record as undo steps.
class DesignerScene : public QGraphicsScene
{
    Q_OBJECT
public:
    static constexpr double kCaptionPx = 16; // height of a band's caption strip
    static constexpr double kPageGapPx = 40;

    struct ObjectMove
    {
        ReportObject *object = nullptr;
        ReportBand *from = nullptr;
        ReportBand *to = nullptr;
        double left = 0; // millimetres in the target band
        double top = 0;
    };

    explicit DesignerScene(QObject *parent = nullptr);
    ~DesignerScene() override;

    void setReport(ReportTemplate *report);
    ReportTemplate *report() const { return m_report; }
    void sync(); // items follow the template: new ones made, gone ones dropped

    void setGridMm(double mm) { m_gridMm = mm > 0 ? mm : 1; }
    double gridMm() const { return m_gridMm; }
    void setSnapToGrid(bool on) { m_snap = on; }
    bool snapToGrid() const { return m_snap; }
    double snapMm(double mm) const; // to the grid when snapping, else to 0.01 mm
    void setZoom(double zoom) { m_zoom = zoom; }
    double zoom() const { return m_zoom; }

    ReportBand *bandOf(const ReportObject *object) const { return m_bandOfObject.value(object); }
    ReportPage *pageOf(const ReportBand *band) const { return m_pageOfBand.value(band); }
    QRectF bandBody(const ReportBand *band) const { return m_bodies.value(band); } // scene px
    ReportBand *bandAt(const QPointF &scenePos, const ReportPage *page = nullptr) const;
    QGraphicsItem *itemOf(const ReportElement *element) const { return m_items.value(element); }

    QVector<ReportElement *> selectedElements() const; // objects first, in template order
    void selectElements(const QVector<ReportElement *> &elements);

    // Called by the items when a drag ends.
    void finishResize(DesignerObjectItem *item, const QRectF &sceneRect);
    void finishBandResize(DesignerBandItem *item, double heightPx);

signals:
    void objectsMoved(const QVector<DesignerScene::ObjectMove> &moves);
    void objectResized(ReportObject *object, const QRectF &rectMm);
    void bandResized(ReportBand *band, double heightMm);
    void textDropped(const QPointF &scenePos, const QString &text); // a field dragged from the data tree

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;

private:
    ReportTemplate *m_report = nullptr;
    double m_gridMm = 1;
    bool m_snap = true;
    double m_zoom = 1;
    QHash<const ReportElement *, QGraphicsItem *> m_items;
    QHash<const ReportObject *, ReportBand *> m_bandOfObject;
    QHash<const ReportBand *, ReportPage *> m_pageOfBand;
    QHash<const ReportBand *, QRectF> m_bodies;
    QVector<ReportElement *> m_order; // every element, in template order
};
