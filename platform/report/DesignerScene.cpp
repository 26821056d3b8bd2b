/*
 * Mirrors a report template as graphics items and turns mouse gestures into millimetre values.
 * sync lays out pages, bands and objects from the template, reusing the item of each element that
 * is still there, and refills the lookup maps that hit tests and selection rely on. Gestures end
 * in signals and leave the template as it is, so the receiver has to apply the change and call
 * sync to bring items and maps back in line.
 */
#include "platform/report/DesignerScene.h"

#include "platform/report/DesignerBandItem.h"
#include "platform/report/DesignerObjectItem.h"
#include "platform/report/DesignerPageItem.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ReportUnits.h"

#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QSet>

#include <cmath>

using ReportUnits::mmToPx;
using ReportUnits::pxToMm;

DesignerScene::DesignerScene(QObject *parent) : QGraphicsScene(parent)
{
    setBackgroundBrush(QColor(0x8a, 0x94, 0xa0));
}

DesignerScene::~DesignerScene()
{
    // The base class deletes the items later; nobody may ask for them on the way.
    blockSignals(true);
    m_items.clear();
    m_order.clear();
}

// The maps are emptied before clear() deletes the items, so a slot that runs meanwhile finds no
// dangling item. Emptying m_items also keeps a new element at a reused address from inheriting an
// old item.
void DesignerScene::setReport(ReportTemplate *report)
{
    m_items.clear();
    m_order.clear();
    m_bandOfObject.clear();
    m_pageOfBand.clear();
    m_bodies.clear();
    clear();
    m_report = report;
    sync();
}

// With a 5 mm grid, 12.6 becomes round(2.52) * 5 = 15; without snapping, 12.3456 becomes 12.35.
// setGridMm keeps the divisor above zero.
double DesignerScene::snapMm(double mm) const
{
    if (m_snap)
        return std::round(mm / m_gridMm) * m_gridMm;
    return std::round(mm * 100) / 100;
}

// Walks the template once, placing items from top to bottom, then deletes the items whose element
// was not met. Call it after any change to the template, since the maps hold raw pointers to its
// elements.
void DesignerScene::sync()
{
    m_bandOfObject.clear();
    m_pageOfBand.clear();
    m_bodies.clear();
    m_order.clear();
    QSet<const ReportElement *> alive;
    if (!m_report) {
        m_items.clear();
        clear();
        return;
    }
    double y = 0;
    double widest = 0;
    for (const auto &pagePtr : m_report->pages) {
        ReportPage *page = pagePtr.get();
        alive.insert(page);
        m_order << page;
        auto *pageItem = static_cast<DesignerPageItem *>(m_items.value(page));
        if (!pageItem) {
            pageItem = new DesignerPageItem(page);
            addItem(pageItem);
            m_items.insert(page, pageItem);
        }
        const QSizeF paperMm = page->sizeMm();
        const double paperW = mmToPx(paperMm.width());
        const double paperH = mmToPx(paperMm.height());
        const double left = mmToPx(page->leftMargin);
        // Margins wider than the paper would give a negative width, so at least 10 px remain.
        const double width = qMax(10.0, paperW - mmToPx(page->leftMargin + page->rightMargin));
        double cursor = y + mmToPx(page->topMargin);
        for (const auto &bandPtr : page->bands) {
            ReportBand *band = bandPtr.get();
            alive.insert(band);
            m_order << band;
            m_pageOfBand.insert(band, page);
            auto *bandItem = static_cast<DesignerBandItem *>(m_items.value(band));
            if (!bandItem) {
                bandItem = new DesignerBandItem(band);
                addItem(bandItem);
                m_items.insert(band, bandItem);
            }
            // Captions take room that the printed page does not have. With a 10 mm top margin on
            // the first page, the first body starts at 37.8 + 16 = 53.8 px; if it is 20 mm high,
            // the next one starts at 53.8 + 75.6 + 16 = 145.4 px.
            cursor += kCaptionPx;
            const QRectF body(left, cursor, width, mmToPx(qMax(0.0, band->height)));
            m_bodies.insert(band, body);
            QString caption =
                DesignerBandItem::kindCaption(int(band->kind)) + QStringLiteral("：") + band->name;
            if (band->isDataBand() && !band->dataset.isEmpty())
                caption += QStringLiteral("（") + band->dataset + QStringLiteral("）");
            bandItem->setGeometry(body, caption);
            int z = 0;
            for (const auto &objectPtr : band->objects) {
                ReportObject *object = objectPtr.get();
                alive.insert(object);
                m_order << object;
                m_bandOfObject.insert(object, band);
                auto *item = static_cast<DesignerObjectItem *>(m_items.value(object));
                if (!item) {
                    item = new DesignerObjectItem(object, page);
                    addItem(item);
                    m_items.insert(object, item);
                }
                item->setBaseDir(m_report->baseDir);
                // Later objects of a band lie above earlier ones: 10, 11, 12 and so on.
                item->setZValue(10 + z++);
                item->setGeometry(QRectF(body.left() + mmToPx(object->left), body.top() + mmToPx(object->top),
                                         mmToPx(object->width), mmToPx(object->height)),
                                  body.topLeft());
                item->refresh();
            }
            cursor = body.bottom();
        }
        // The page grows past the paper when bands and captions need more room, while the margin
        // rectangle below keeps the paper's true height.
        const double pageH = qMax(paperH, cursor - y + mmToPx(page->bottomMargin));
        pageItem->setGeometry(QRectF(0, y, paperW, pageH),
                              QRectF(left, y + mmToPx(page->topMargin), width,
                                     paperH - mmToPx(page->topMargin + page->bottomMargin)));
        widest = qMax(widest, paperW);
        y += pageH + kPageGapPx;
    }
    // The keys are only compared, never dereferenced, because their elements may already be
    // deleted. m_order lists live elements by now, so a selection change raised by the removal
    // meets no dead one.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (!alive.contains(it.key())) {
            QGraphicsItem *item = it.value();
            removeItem(item);
            delete item;
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
    // y already includes the gap after the last page: one page of 1123 px gives y = 1163, and the
    // rectangle runs from -40 to 1163.
    setSceneRect(QRectF(-kPageGapPx, -kPageGapPx, widest + 2 * kPageGapPx, qMax(y, 100.0) + kPageGapPx));
    update();
}

// Returns null above the first caption, below the last body and between pages. A null page
// searches all pages.
ReportBand *DesignerScene::bandAt(const QPointF &scenePos, const ReportPage *page) const
{
    for (auto it = m_bodies.cbegin(); it != m_bodies.cend(); ++it) {
        if (page && m_pageOfBand.value(it.key()) != page)
            continue;
        // The caption strip counts as part of the band, so a band of zero height can still be hit.
        // The wide sides also catch points beside the paper; pages stand below each other, so this
        // reaches no other page.
        if (it.value().adjusted(-10000, -kCaptionPx, 10000, 0).contains(scenePos))
            return const_cast<ReportBand *>(it.key());
    }
    return nullptr;
}

// The order follows the template, not the clicks: a selected page, band and two objects come back
// as both objects, then page, then band.
QVector<ReportElement *> DesignerScene::selectedElements() const
{
    QVector<ReportElement *> objects, others;
    for (ReportElement *e : m_order) {
        QGraphicsItem *item = m_items.value(e);
        if (!item || !item->isSelected())
            continue;
        const auto *object = dynamic_cast<const ReportObject *>(e);
        if (object && m_bandOfObject.contains(object) && dynamic_cast<DesignerObjectItem *>(item))
            objects << e;
        else
            others << e;
    }
    return objects + others;
}

// Replaces the selection and reports it once instead of once per item. Elements without an item
// are skipped.
void DesignerScene::selectElements(const QVector<ReportElement *> &elements)
{
    const QSignalBlocker block(this);
    clearSelection();
    for (ReportElement *e : elements)
        if (QGraphicsItem *item = m_items.value(e))
            item->setSelected(true);
    // The blocker is still in scope and would swallow the one signal that is wanted.
    blockSignals(false);
    emit selectionChanged();
}

// Position and size are snapped separately: on a 1 mm grid, a left edge 40 px from the band origin
// (10.58 mm) becomes 11 mm, and a width of 100 px (26.46 mm) becomes 26 mm.
void DesignerScene::finishResize(DesignerObjectItem *item, const QRectF &sceneRect)
{
    ReportObject *object = item->object();
    const QPointF origin = item->bandOrigin();
    const QRectF mm(snapMm(pxToMm(sceneRect.left() - origin.x())),
                    snapMm(pxToMm(sceneRect.top() - origin.y())), snapMm(pxToMm(sceneRect.width())),
                    snapMm(pxToMm(sceneRect.height())));
    emit objectResized(object, mm);
}

// A drag above the band's top edge ends at height 0.
void DesignerScene::finishBandResize(DesignerBandItem *item, double heightPx)
{
    emit bandResized(item->band(), qMax(0.0, snapMm(pxToMm(heightPx))));
}

// The base class finishes the drag first; then every object item whose position differs from its
// model position is reported, so dragging a selection gives one signal with all its moves.
void DesignerScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    QVector<ObjectMove> moves;
    for (ReportElement *e : std::as_const(m_order)) {
        auto *item = dynamic_cast<DesignerObjectItem *>(m_items.value(e));
        if (!item)
            continue;
        const QPointF d = item->pos() - item->modelPos();
        // Differences this small are rounding, as after a plain click.
        if (std::fabs(d.x()) < 0.01 && std::fabs(d.y()) < 0.01)
            continue;
        ReportObject *object = item->object();
        ReportBand *from = bandOf(object);
        const QRectF r = item->mapRectToScene(
            QRectF(QPointF(0, 0), QSizeF(mmToPx(object->width), mmToPx(object->height))));
        // The object's centre decides the target band, and only bands of its own page qualify.
        // Dropped outside them, it stays in its band with a position relative to that one.
        ReportBand *to = bandAt(r.center(), pageOf(from));
        if (!to)
            to = from;
        const QRectF body = bandBody(to);
        moves << ObjectMove{object, from, to, snapMm(pxToMm(r.left() - body.left())),
                            snapMm(pxToMm(r.top() - body.top()))};
    }
    // Sent after the loop, because a slot that calls sync rebuilds m_order.
    if (!moves.isEmpty())
        emit objectsMoved(moves);
}

// Only the content is tested here. The pointer may enter beside a band and reach one later, so
// dragMoveEvent judges the place.
void DesignerScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    event->setAccepted(event->mimeData()->hasText());
}

void DesignerScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    event->setAccepted(event->mimeData()->hasText() && bandAt(event->scenePos()));
}

// Tests text and place once more, then leaves it to the receiver to create something at the scene
// position.
void DesignerScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    if (!event->mimeData()->hasText() || !bandAt(event->scenePos())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit textDropped(event->scenePos(), event->mimeData()->text());
}
