/*
 * Keeps a table's first row and first two columns in place by laying three extra table views into
 * the margins of the main one. All four views share one model, and applyParts hides in each the
 * rows and columns that belong to the others. Scrolling runs one way, from the main view to the
 * top and left parts. Mouse presses and the menu key end in signals; nothing here changes the
 * model, so the listener decides what a press does.
 */
#include "staff/RightsGridView.h"

#include "core/grid/RightsGridDelegate.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace {
// Applied to the main view and to each fixed part, because equal row heights and per-pixel
// scrolling are what let a scroll bar value mean the same offset in all of them.
void hideHeaders(QTableView *view)
{
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->verticalHeader()->setMinimumSectionSize(RightsGridView::kRowHeight);
    view->verticalHeader()->setDefaultSectionSize(RightsGridView::kRowHeight);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setMinimumSectionSize(10);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
}

} // namespace

RightsGridView::RightsGridView(QWidget *parent) : QTableView(parent)
{
    hideHeaders(this);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setItemDelegate(new RightsGridDelegate(this));
    // Set before the parts are made, since makeFixedPart copies the tooltip.
    setToolTip(QStringLiteral("单击右键批量处理"));
    m_corner = makeFixedPart("StringGrid1Corner");
    m_top = makeFixedPart("StringGrid1Top");
    m_left = makeFixedPart("StringGrid1Left");
    // The top part follows sideways movement and the left part follows vertical movement. The
    // corner needs no connection because it does not scroll.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_top->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_left->verticalScrollBar(),
            &QScrollBar::setValue);
}

// The part is a child of the view itself, not of its viewport, so it can lie in the margins. It
// takes no focus, which leaves the keyboard with the main view, and its mouse events pass through
// eventFilter first.
QTableView *RightsGridView::makeFixedPart(const char *name)
{
    auto *part = new QTableView(this);
    part->setObjectName(QLatin1String(name));
    hideHeaders(part);
    part->setFocusPolicy(Qt::NoFocus);
    part->setSelectionMode(QAbstractItemView::NoSelection);
    part->setFrameShape(QFrame::NoFrame);
    part->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    part->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    part->setShowGrid(true);
    part->setItemDelegate(new RightsGridDelegate(part));
    part->viewport()->installEventFilter(this);
    part->setToolTip(toolTip());
    return part;
}

void RightsGridView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    for (QTableView *part : {m_corner, m_top, m_left})
        part->setModel(model);
    // Connected after the views have taken the model, so their headers have already handled a
    // reset or column change when applyParts sets the hidden sections.
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &RightsGridView::applyParts);
        connect(model, &QAbstractItemModel::columnsInserted, this, &RightsGridView::applyParts);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &RightsGridView::applyParts);
    }
    applyParts();
}

void RightsGridView::setGridColumnWidth(int column, int width)
{
    // A width given to a hidden column is kept for when it is shown, so every view can take every
    // width.
    setColumnWidth(column, width);
    for (QTableView *part : {m_corner, m_top, m_left})
        part->setColumnWidth(column, width);
    layoutParts();
}

// Measured on m_left because the main view hides these columns and would report 0 for them. The
// result is 0 without a model.
int RightsGridView::fixedWidth() const
{
    int w = 0;
    for (int c = 0; c < kFixedColumns && model() && c < model()->columnCount(); ++c)
        w += m_left->columnWidth(c);
    return w;
}

int RightsGridView::fixedHeight() const
{
    return kRowHeight;
}

// Splits the cells among the four views: cell (row 0, column 1) shows in the corner, (0, 5) in the
// top part, (3, 1) in the left part and (3, 5) in the main view. It must run again whenever the
// model's columns change.
void RightsGridView::applyParts()
{
    QAbstractItemModel *m = model();
    const int rows = m ? m->rowCount() : 0;
    const int columns = m ? m->columnCount() : 0;
    for (int r = 0; r < rows; ++r) {
        const bool fixedRow = r < kFixedRows;
        setRowHidden(r, fixedRow);
        m_top->setRowHidden(r, !fixedRow);
        m_corner->setRowHidden(r, !fixedRow);
        m_left->setRowHidden(r, fixedRow);
    }
    for (int c = 0; c < columns; ++c) {
        const bool fixedColumn = c < kFixedColumns;
        setColumnHidden(c, fixedColumn);
        m_top->setColumnHidden(c, fixedColumn);
        m_corner->setColumnHidden(c, !fixedColumn);
        m_left->setColumnHidden(c, !fixedColumn);
        // Widths survive a reset: each part keeps what it was given.
        const int width = columnWidth(c) > 0 ? columnWidth(c) : m_left->columnWidth(c);
        // A hidden column reports width 0, so for columns 0 and 1 the width comes from m_left and
        // for later ones from the main view. A width of 0 is not passed on.
        if (width > 0)
            for (QTableView *part : {m_corner, m_top, m_left})
                part->setColumnWidth(c, width);
    }
    layoutParts();
}

void RightsGridView::layoutParts()
{
    const int w = fixedWidth();
    const int h = fixedHeight();
    // The margins come first because the viewport geometry read next depends on them. With fixed
    // columns of 40 and 160 pixels the viewport moves 200 right and 20 down, and the corner fills
    // that 200 by 20 gap.
    setViewportMargins(w, h, 0, 0);
    const QRect vp = viewport()->geometry();
    m_corner->setGeometry(vp.left() - w, vp.top() - h, w, h);
    m_top->setGeometry(vp.left(), vp.top() - h, vp.width(), h);
    m_left->setGeometry(vp.left() - w, vp.top(), w, vp.height());
    // A scroll bar clamps its value to its range, which can change with the part's size, so the
    // offsets are copied again after the parts are placed.
    m_top->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_left->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void RightsGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Comes after the base class, whose own layout can alter the viewport the parts are placed
    // around.
    layoutParts();
}

void RightsGridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    m_top->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_left->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void RightsGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // An invalid index is not reported, so listeners keep the last real cell. The signal passes
    // the column first, unlike Qt's row-first indexes.
    if (current.isValid())
        Q_EMIT cellSelected(current.column(), current.row());
}

void RightsGridView::mousePressEvent(QMouseEvent *event)
{
    // The base class is skipped for the right button, which keeps the current cell and selection
    // for the batch menu to work on.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        Q_EMIT cellPressed(Qt::RightButton);
        Q_EMIT batchMenuRequested(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    // The base class moves the current cell first, so cellSelected goes out before cellPressed and
    // a listener acts on the new cell. Pressing the current cell again sends only cellPressed.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid())
        return; // a press beside the cells
    Q_EMIT cellPressed(event->button());
}

void RightsGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like the first: it toggles again.
    mousePressEvent(event);
}

void RightsGridView::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse's menu came with the press; the menu key opens it at the selected cell.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        event->accept();
        return;
    }
    // Without a current cell the rectangle is invalid and the menu opens at the viewport's top
    // left corner.
    const QRect cell = visualRect(currentIndex());
    const QPoint at = cell.isValid() ? cell.bottomLeft() : QPoint(0, 0);
    Q_EMIT batchMenuRequested(viewport()->mapToGlobal(at));
    event->accept();
}

bool RightsGridView::eventFilter(QObject *watched, QEvent *event)
{
    const bool fixedPart =
        watched == m_corner->viewport() || watched == m_top->viewport() || watched == m_left->viewport();
    if (!fixedPart)
        return QTableView::eventFilter(watched, event);
    // Presses on the fixed cells: the right button asks for the batch menu as it does on the
    // operation cells; the left one selects nothing there.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            setFocus(Qt::MouseFocusReason);
            Q_EMIT cellPressed(Qt::RightButton);
            Q_EMIT batchMenuRequested(mouse->globalPosition().toPoint());
        }
        // Returning true keeps the press from the part, whichever button it was.
        return true;
    }
    // The menu was already requested on the press, so these are swallowed.
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
        return true;
    default:
        return QTableView::eventFilter(watched, event);
    }
}
