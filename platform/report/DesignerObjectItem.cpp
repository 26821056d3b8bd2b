/*
 * Shows one report object in the designer and turns mouse drags into proposed positions and sizes.
 * setGeometry() brings in the model's box in scene pixels; m_rect holds its size at (0, 0) and the
 * item's position holds its corner. Plain moves go through QGraphicsItem and are snapped in
 * itemChange(), while a drag on a handle is worked out in mouseMoveEvent(). Neither writes to the
 * object: a finished resize is handed to DesignerScene::finishResize(), and m_modelPos keeps the
 * last position given by the model.
 */
#include "platform/report/DesignerObjectItem.h"

#include "platform/report/BarcodeRenderer.h"
#include "platform/report/DesignerScene.h"
#include "platform/report/MemoLayout.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/ReportCheckBox.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportShape.h"
#include "platform/report/ReportUnits.h"

#include <QCursor>
#include <QDir>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

using ReportUnits::mmToPx;
using ReportUnits::pxToMm;

namespace {
// Data a symbol accepts, for a bar code whose text is an expression.
QString sampleData(ReportBarcode::Symbology s)
{
    // The digits leave out the check digit: 12 of 13 for EAN-13, 7 of 8 for EAN-8 and 11 of 12 for
    // UPC-A.
    switch (s) {
    case ReportBarcode::Symbology::Ean13:
        return QStringLiteral("690123456789");
    case ReportBarcode::Symbology::Ean8:
        return QStringLiteral("1234567");
    case ReportBarcode::Symbology::UpcA:
        return QStringLiteral("01234567890");
    default:
        return QStringLiteral("123456789012");
    }
}

void placeholder(QPainter &p, const QRectF &r, const QString &text)
{
    p.save();
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DashLine));
    p.setBrush(QColor(0xf4, 0xf4, 0xf4));
    p.drawRect(r);
    p.setPen(QColor(0x70, 0x70, 0x70));
    QFont f = p.font();
    // The text takes 60% of the box height, held between 6 and 12 pixels: a height of 15 gives 9,
    // 40 gives 12 and 5 gives 6.
    f.setPixelSize(qMax(6, qMin(12, int(r.height() * 0.6))));
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}
} // namespace

DesignerObjectItem::DesignerObjectItem(ReportObject *object, ReportPage *page)
    : m_object(object), m_page(page)
{
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
}

void DesignerObjectItem::setGeometry(const QRectF &sceneRect, const QPointF &bandOrigin)
{
    const QRectF local(0, 0, sceneRect.width(), sceneRect.height());
    if (local != m_rect) {
        // The scene must hear of the change while boundingRect() still returns the old box, or its
        // index and repainting go stale.
        prepareGeometryChange();
        m_rect = local;
    }
    m_bandOrigin = bandOrigin;
    m_modelPos = sceneRect.topLeft();
    place(m_modelPos);
}

// setPos() calls itemChange() before it returns, so m_placing needs to be set just around it to
// keep the position from being snapped.
void DesignerObjectItem::place(const QPointF &pos)
{
    // The model's own position stands as it is, on the grid or not.
    m_placing = true;
    if (this->pos() != pos)
        setPos(pos);
    m_placing = false;
}

void DesignerObjectItem::refresh()
{
    // Drops the cached image, so the next paint loads it again. setBaseDir() does not do this by
    // itself.
    m_picture.reset();
    update();
}

double DesignerObjectItem::handleSize() const
{
    auto *s = qobject_cast<DesignerScene *>(scene());
    // Dividing by the zoom keeps handles the same size on screen: at zoom 2 they are 3.5 scene
    // units wide.
    return 7 / (s ? s->zoom() : 1);
}

// The tables turn a handle number into a column and a row: handle 4 has column 2 and row 1, the
// middle of the right edge. The cursor and drag tables below use the same numbering, so they must
// change together.
QRectF DesignerObjectItem::handleRect(int handle) const
{
    const QRectF r = m_rect.normalized();
    const double xs[3] = {r.left(), r.center().x(), r.right()};
    const double ys[3] = {r.top(), r.center().y(), r.bottom()};
    // 0 1 2 / 3 . 4 / 5 6 7
    static const int col[8] = {0, 1, 2, 0, 2, 0, 1, 2};
    static const int row[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    const double h = handleSize();
    return QRectF(xs[col[handle]] - h / 2, ys[row[handle]] - h / 2, h, h);
}

// Only the sole selected item offers handles. In a box so small that they overlap, the lowest
// number wins.
int DesignerObjectItem::handleAt(const QPointF &pos) const
{
    if (!isSelected())
        return -1;
    auto *s = scene();
    if (s && s->selectedItems().size() != 1)
        return -1;
    for (int i = 0; i < 8; ++i)
        if (handleRect(i).contains(pos))
            return i;
    return -1;
}

QRectF DesignerObjectItem::boundingRect() const
{
    const double h = handleSize();
    // Handles reach half their size beyond the box; a full handle size also leaves room for their
    // outlines.
    return m_rect.normalized().adjusted(-h, -h, h, h);
}

QPainterPath DesignerObjectItem::shape() const
{
    QPainterPath path;
    // Widens the box by 3 units at zoom 1, so that a line with no height can still be hit with the
    // mouse.
    const double grip = 3 / (scene() ? qobject_cast<DesignerScene *>(scene())->zoom() : 1);
    path.addRect(m_rect.normalized().adjusted(-grip, -grip, grip, grip));
    if (isSelected())
        for (int i = 0; i < 8; ++i)
            path.addRect(handleRect(i));
    return path;
}

void DesignerObjectItem::paintObject(QPainter &p) const
{
    // Not normalized on purpose: a line runs from topLeft() to bottomRight(), so a negative height
    // keeps its upward slope.
    const QRectF r = m_rect;
    const QString pageFamily = m_page ? m_page->fontFamily : QStringLiteral("Arial");
    const double pageSize = m_page ? m_page->fontSize : 13;
    if (const auto *m = dynamic_cast<const ReportMemo *>(m_object)) {
        MemoCommand c;
        c.rect = r;
        c.background = m->background;
        c.frame = m->frame;
        c.font = m->font.toQFont(pageFamily, pageSize);
        c.color = m->font.color;
        c.clip = true;
        const MemoLayout layout(c.font);
        MemoLayout::Result res = layout.layout(m->text, r.width(), int(m->hAlign), m->wordWrap, m->paddingX,
                                               m->paddingY, m->lineSpacing);
        // Free space shifts the lines down: a box of 40 with text of 10, centred, gives 30 free
        // and a shift of 15. Text taller than the box makes it negative, so centred text runs over
        // equally at both ends.
        const double free = r.height() - res.height;
        const double dy = m->vAlign == ReportMemo::VAlign::Center   ? free / 2
                          : m->vAlign == ReportMemo::VAlign::Bottom ? free
                                                                    : 0;
        c.lines = std::move(res.lines);
        for (DrawTextLine &l : c.lines)
            l.baseline += QPointF(r.left(), r.top() + dy);
        PageRenderer::renderCommand(p, c);
    } else if (const auto *l = dynamic_cast<const ReportLine *>(m_object)) {
        PageRenderer::renderCommand(
            p, LineCommand{r.topLeft(), r.bottomRight(), l->color, l->lineWidth, l->style});
    } else if (const auto *s = dynamic_cast<const ReportShape *>(m_object)) {
        PageRenderer::renderCommand(p, ShapeCommand{r, int(s->kind), s->color, s->lineWidth, s->style,
                                                    s->fill, mmToPx(s->cornerRadius)});
    } else if (const auto *pic = dynamic_cast<const ReportPicture *>(m_object)) {
        // A failed load is cached as a null image too, so a missing file is not tried again on
        // every paint. A file takes precedence over embedded data, and a picture bound to a field
        // loads nothing and shows the field's name.
        if (!m_picture) {
            QImage image;
            if (pic->field.isEmpty()) {
                if (!pic->file.isEmpty())
                    image.load(QDir(m_baseDir).absoluteFilePath(pic->file));
                else if (!pic->imageData.isEmpty())
                    image.loadFromData(QByteArray::fromBase64(pic->imageData.toLatin1()));
            }
            m_picture = image;
        }
        if (m_picture->isNull()) {
            placeholder(p, r, pic->field.isEmpty() ? QStringLiteral("图片") : pic->field);
        } else {
            ImageCommand c;
            c.box = r;
            c.image = *m_picture;
            c.frame = pic->frame;
            c.target = r;
            // A 200x100 image in a 100x100 box becomes 100x50 with KeepAspect. A fit other than
            // that and Stretch keeps the image's own size; both are centred on the box.
            if (pic->fit != ReportPicture::Fit::Stretch) {
                QSizeF size = c.image.size();
                if (pic->fit == ReportPicture::Fit::KeepAspect)
                    size.scale(r.size(), Qt::KeepAspectRatio);
                c.target = QRectF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                                  size.width(), size.height());
            }
            PageRenderer::renderCommand(p, c);
        }
        if (pic->frame.any())
            PageRenderer::drawFrame(p, r, pic->frame);
    } else if (const auto *b = dynamic_cast<const ReportBarcode *>(m_object)) {
        // An expression has no value at design time and could not be encoded, so any text with a
        // bracket, or none at all, is replaced by sample digits.
        const QString data = b->text.contains(u'[') || b->text.isEmpty() ? sampleData(b->symbology) : b->text;
        const double aspect = r.width() > 0 ? r.height() / r.width() : 0;
        const BarcodeRenderer::Symbol symbol =
            BarcodeRenderer::encode(b->symbology, data, b->showText, aspect);
        if (!symbol.error.isEmpty()) {
            placeholder(p, r, b->text);
        } else {
            QFont font(b->fontFamily.isEmpty() ? pageFamily : b->fontFamily);
            PageRenderer::renderCommand(p, BarcodeRenderer::place(symbol, r, b->color, font, b->fontSize));
        }
    } else if (const auto *c = dynamic_cast<const ReportCheckBox *>(m_object)) {
        PageRenderer::renderCommand(p, CheckCommand{r, true, int(c->mark), true, c->color, c->lineWidth});
    } else if (const auto *rt = dynamic_cast<const ReportRichText *>(m_object)) {
        RichTextCommand c;
        c.rect = r;
        c.html = rt->html;
        c.font = ReportFont{rt->fontFamily, rt->fontSize}.toQFont(pageFamily, pageSize);
        c.frame = rt->frame;
        PageRenderer::renderCommand(p, c);
    }
}

void DesignerObjectItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    p->save();
    p->setRenderHint(QPainter::TextAntialiasing, true);
    // Hidden objects are drawn faint rather than left out, so they can still be edited. The
    // restore below ends the opacity before the outline and handles are drawn.
    if (!m_object->visible)
        p->setOpacity(0.4);
    paintObject(*p);
    p->restore();
    // The box itself, so that empty and frameless objects can be found.
    p->setBrush(Qt::NoBrush);
    if (isSelected()) {
        p->setPen(QPen(QColor(0x20, 0x70, 0xd0), 0, Qt::DashLine));
        p->drawRect(m_rect.normalized());
        auto *s = scene();
        if (s && s->selectedItems().size() == 1) {
            p->setPen(QPen(QColor(0x10, 0x40, 0x90), 0));
            p->setBrush(Qt::white);
            for (int i = 0; i < 8; ++i)
                p->drawRect(handleRect(i));
        }
    } else if (!dynamic_cast<const ReportLine *>(m_object)) {
        p->setPen(QPen(QColor(0xc0, 0xc8, 0xd4), 0, Qt::DotLine));
        p->drawRect(m_rect.normalized());
    }
}

QVariant DesignerObjectItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Snaps only moves by the user or other callers of setPos(): place() sets m_placing, and
    // during a resize the edges are already snapped.
    if (change == ItemPositionChange && m_handle < 0 && !m_placing) {
        auto *s = qobject_cast<DesignerScene *>(scene());
        if (s && s->snapToGrid()) {
            // Snap the position within the band the object came from.
            const QPointF p = value.toPointF() - m_bandOrigin;
            return QVariant(m_bandOrigin +
                            QPointF(mmToPx(s->snapMm(pxToMm(p.x()))), mmToPx(s->snapMm(pxToMm(p.y())))));
        }
    }
    if (change == ItemSelectedHasChanged)
        prepareGeometryChange(); // the handles come and go
    return QGraphicsItem::itemChange(change, value);
}

void DesignerObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,  Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor,   Qt::SizeHorCursor,  Qt::SizeBDiagCursor,
                                              Qt::SizeVerCursor,   Qt::SizeFDiagCursor};
    const int h = handleAt(event->pos());
    setCursor(h >= 0 ? shapes[h] : Qt::SizeAllCursor);
    QGraphicsItem::hoverMoveEvent(event);
}

void DesignerObjectItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_handle = event->button() == Qt::LeftButton ? handleAt(event->pos()) : -1;
    // The base class is not called here, so pressing a handle starts neither a move nor a change
    // of selection.
    if (m_handle >= 0) {
        m_startRect = mapRectToScene(m_rect);
        m_startMouse = event->scenePos();
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void DesignerObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_handle < 0) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    auto *s = qobject_cast<DesignerScene *>(scene());
    const QPointF d = event->scenePos() - m_startMouse;
    // Each step starts from the box at the press, not from the last step, so rounding to the grid
    // does not add up.
    QRectF r = m_startRect;
    // Signs tell which edges follow the mouse: handle 0 has -1, -1 and moves left and top; handle
    // 4 has 1, 0 and moves only the right edge.
    static const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const auto snapX = [&](double x) {
        return s ? m_bandOrigin.x() + mmToPx(s->snapMm(pxToMm(x - m_bandOrigin.x()))) : x;
    };
    const auto snapY = [&](double y) {
        return s ? m_bandOrigin.y() + mmToPx(s->snapMm(pxToMm(y - m_bandOrigin.y()))) : y;
    };
    // An edge stops at the opposite one: with left 10 and right 50, a drag by 60 asks for 70 but
    // gets 50, so the width ends at 0 and the box does not turn over.
    if (dx[m_handle] < 0)
        r.setLeft(qMin(snapX(r.left() + d.x()), r.right()));
    if (dx[m_handle] > 0)
        r.setRight(qMax(snapX(r.right() + d.x()), r.left()));
    if (dy[m_handle] < 0)
        r.setTop(qMin(snapY(r.top() + d.y()), r.bottom()));
    if (dy[m_handle] > 0)
        r.setBottom(qMax(snapY(r.bottom() + d.y()), r.top()));
    prepareGeometryChange();
    m_rect = QRectF(0, 0, r.width(), r.height());
    place(r.topLeft());
    update();
}

void DesignerObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_handle < 0) {
        QGraphicsItem::mouseReleaseEvent(event);
        return;
    }
    m_handle = -1;
    // Must be read before m_rect is reset below, as it is the only record of the dragged box.
    const QRectF r = mapRectToScene(m_rect);
    // The item goes back to the model's box until the designer has recorded the change.
    prepareGeometryChange();
    m_rect = QRectF(0, 0, mmToPx(m_object->width), mmToPx(m_object->height));
    place(m_modelPos);
    // Comes last, when the item shows the model's state again, since the scene may set new
    // geometry from here.
    if (auto *s = qobject_cast<DesignerScene *>(scene()))
        s->finishResize(this, r);
}
