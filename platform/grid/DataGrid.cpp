/*
 * Joins a GridModel to a table view that shows data, group and group footer rows, with an
 * indicator at the left, a footer strip below and a delegate per column. Table rows and display
 * rows are numbered differently, and the model translates: painting and input work in display
 * rows, the table's cursor in table rows. After a change of table or columns the columns get their
 * delegates and widths first, and only then are they widened to their texts. The current cell and
 * the table's cursor follow each other, except while beginUpdate holds the model frozen.
 */
#include "platform/grid/DataGrid.h"

#include "platform/data/MemTable.h"
#include "platform/grid/ColumnFit.h"
#include "platform/grid/GridColumnDelegate.h"
#include "platform/grid/GridDelegateFactory.h"
#include "platform/grid/GridFooter.h"
#include "platform/grid/GridIndicatorHeader.h"
#include "platform/grid/TypedKeyEditor.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <deque>
#include <utility>

namespace {
constexpr int kRowHeight = 22;
constexpr int kGroupIndent = 16;
// The rows whose texts a column is widened to: enough to see at first sight, few enough
// that a report of a hundred thousand lines opens at once.
constexpr int kWidenSampleRows = 1000;
// Six whole digits with the column's decimals, the figures at their widest.
constexpr double kWidestNumber = 888888.888888888;
// Measured for a column that sets neither a display format nor decimal places, and so gives no
// rule for cutting the longer fraction above.
constexpr double kWidestPlainNumber = 888888.88;

// The metrics of the few fonts a grid draws its texts in, made once for a widening.
class GridWidenMetrics
{
public:
    // Searches the fonts seen so far one by one, which is quick for a handful, and builds the
    // metrics only for a font that is new.
    const QFontMetrics &of(const QFont &font)
    {
        for (const auto &[f, m] : m_fonts)
            if (f == font)
                return m;
        return m_fonts.emplace_back(font, QFontMetrics(font)).second;
    }

private:
    // A deque, because adding at its end leaves the earlier elements where they are, so references
    // handed out by of() stay good.
    std::deque<std::pair<QFont, QFontMetrics>> m_fonts;
};
} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent), m_model(new GridModel(this)), m_indicator(new GridIndicatorHeader(this)),
      m_footer(new GridFooter(this))
{
    setVerticalHeader(m_indicator);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    horizontalHeader()->setHighlightSections(false);
    // Section -1 means unsorted. It is set before sorting is enabled, because
    // setSortingEnabled(true) sorts at once by whatever section the indicator points to.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorClearable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setSortingEnabled(true);
    m_footer->hide();

    // The corner cell is the indicator's header cell.
    m_corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    // The view gives no access to its corner button, hence the search among its direct children.
    // The pointer may be null, so later uses have to allow for that.
    if (m_corner)
        m_corner->installEventFilter(this);

    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A negative number means that no table row stands behind the display row, and a double
        // click there activates nothing.
        const int tr = m_model->tableRow(index.row());
        if (tr >= 0)
            Q_EMIT tableRowActivated(tr);
    });
    // The footer is a widget of its own outside the viewport, so scrolling, resizing or moving
    // columns does not repaint it by itself.
    auto repaintFooter = [this] {
        if (m_footer->isVisible())
            m_footer->update();
    };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, repaintFooter);
    // The setColumnWidth calls in this class run with m_sizingColumns raised. A resize that comes
    // while it is down counts as made by hand, and widenColumnsToText then leaves that column
    // alone.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c) {
        if (!m_sizingColumns)
            m_sizedByHand.insert(c);
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, repaintFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    connect(m_model, &QAbstractItemModel::dataChanged, this, repaintFooter);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int, int) {
        if (o == Qt::Horizontal && m_footer->isVisible())
            m_footer->update();
        if (o == Qt::Vertical)
            m_indicator->viewport()->update();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, repaintFooter] {
        // The indicator's width depends on the number of rows and takes room from the viewport, so
        // it is settled before the columns are fitted to what is left.
        updateIndicatorWidth();
        repaintFooter();
        // Fitted columns make room for the texts they now hold.
        fitColumns();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, repaintFooter);
    updateIndicatorWidth();
}

DataGrid::~DataGrid() = default;

// --- Table and columns -----------------------------------------------------------------------

void DataGrid::setTable(MemTable *table)
{
    m_model->setTable(table);
    // Has to come before the widening, because applyColumn puts the column back to its design
    // width and would undo it.
    for (int c = 0; c < m_model->columnCount(); ++c)
        applyColumn(c);
    widenWhenRowsShow();
    syncToTableCursor();
}

MemTable *DataGrid::table() const
{
    return m_model->table();
}

// Brings the view in line with the model's column c: its delegate, its width and whether it shows.
// The design width replaces the present one, and a width set by hand is forgotten.
void DataGrid::applyColumn(int c)
{
    const GridColumn &col = m_model->column(c);
    QAbstractItemDelegate *old = itemDelegateForColumn(c);
    setItemDelegateForColumn(c, CreateColumnDelegate(col, this));
    // The view does not own its column delegates, so the old one has to be deleted here, but only
    // if it is the grid's child. deleteLater() lets an event that still runs through it finish.
    if (old && old->parent() == this)
        old->deleteLater();
    m_sizingColumns = true;
    setColumnWidth(c, col.width);
    m_sizingColumns = false;
    m_sizedByHand.remove(c);
    setColumnHidden(c, !col.visible);
    if (m_fitColumns)
        fitColumns();
}

void DataGrid::setColumnsFitWidth(bool on)
{
    m_fitColumns = on;
    if (on)
        fitColumns();
}

// Shares the viewport's width among the visible columns. Does nothing outside fit mode, without
// visible columns, or while the viewport has no width yet.
void DataGrid::fitColumns()
{
    if (!m_fitColumns)
        return;
    // Screen order rather than model order, so the pixels left over by rounding go to the column
    // shown last.
    const std::vector<int> shown = visibleColumnsInOrder();
    const int available = viewport()->width();
    if (shown.empty() || available <= 0)
        return;
    // In proportion to the design widths, but never narrower than the caption needs, nor
    // than the column's texts need up to its design width.
    QVector<int> design;
    QVector<int> minimum;
    for (int c : shown) {
        // At least 1, since the shares are in proportion to this width and a column with 0 would
        // have none.
        const int width = std::max(1, m_model->column(c).width);
        const int caption = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sectionSizeHint(c);
        design.append(width);
        // With a design width of 120 and a caption needing 50, texts needing 200 give a minimum of
        // 120, and texts needing 70 give 70. The 8 keeps a column with neither caption nor texts
        // from vanishing.
        minimum.append(std::max({8, caption, std::min(width, CellTextWidth(*this, c))}));
    }
    const QVector<int> widths = FitColumnWidths(design, minimum, available);
    m_sizingColumns = true;
    for (size_t i = 0; i < shown.size(); ++i)
        setColumnWidth(shown[i], widths[int(i)]);
    m_sizingColumns = false;
    // updateGeometries compares this with the viewport's width to see whether the columns have to
    // be fitted again.
    m_fittedWidth = available;
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void DataGrid::setColumns(const QVector<GridColumn> &columns)
{
    m_model->setColumns(columns);
    for (int c = 0; c < m_model->columnCount(); ++c)
        applyColumn(c);
    m_widenPending = true;
    widenWhenRowsShow();
}

int DataGrid::addColumn(const GridColumn &column)
{
    // No delegate on column 0 means the columns have not been applied to the view yet, so the
    // whole set is. Otherwise only the new column is applied, and the others keep the widths and
    // delegates they have.
    const bool first = m_model->columnCount() == 0 || itemDelegateForColumn(0) == nullptr;
    const int c = m_model->addColumn(column);
    if (first) {
        for (int i = 0; i < m_model->columnCount(); ++i)
            applyColumn(i);
    } else {
        applyColumn(c);
    }
    m_widenPending = true;
    widenWhenRowsShow();
    return c;
}

void DataGrid::clearColumns()
{
    m_sizedByHand.clear();
    // Delegates are bound to a column number, not to the column itself. One left behind would
    // serve whatever column takes that number next, and addColumn would take the columns as
    // already applied.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        QAbstractItemDelegate *d = itemDelegateForColumn(c);
        setItemDelegateForColumn(c, nullptr);
        if (d && d->parent() == this)
            d->deleteLater();
    }
    m_model->clearColumns();
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    layoutFooter();
}

int DataGrid::gridColumnCount() const
{
    return m_model->columnCount();
}

const GridColumn &DataGrid::gridColumn(int c) const
{
    return m_model->column(c);
}

int DataGrid::columnIndex(const QString &fieldName) const
{
    return m_model->columnIndex(fieldName);
}

void DataGrid::setColumnReadOnly(int c, bool readOnly)
{
    m_model->setColumnReadOnly(c, readOnly);
}

// Takes ownership of the delegate; null gives the column back to the view's default one. With c
// out of range it returns before that, and the delegate stays the caller's. A later applyColumn,
// as from setTable, replaces a delegate set here.
void DataGrid::setColumnDelegate(int c, QAbstractItemDelegate *delegate)
{
    if (c < 0 || c >= m_model->columnCount())
        return;
    QAbstractItemDelegate *old = itemDelegateForColumn(c);
    if (delegate)
        delegate->setParent(this);
    setItemDelegateForColumn(c, delegate);
    // Setting the same delegate again must not delete it, hence the comparison with the new one.
    if (old && old != delegate && old->parent() == this)
        old->deleteLater();
}

// Gives the model's column numbers in the order they stand on the screen, without the hidden ones.
// With column 2 of three moved to the front and column 1 hidden, the result is 2, 0.
std::vector<int> DataGrid::visibleColumnsInOrder() const
{
    std::vector<int> cols;
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c >= 0 && !h->isSectionHidden(c))
            cols.push_back(c);
    }
    return cols;
}

// --- Update mode and rows --------------------------------------------------------------------

void DataGrid::beginUpdate()
{
    // Only the outermost call freezes the model; nested ones just count. Each call needs its
    // endUpdate, or refresh() keeps returning early and the grid stays frozen.
    if (m_updateDepth++ == 0)
        m_model->freeze();
    // New rows come: the columns follow their texts once they show.
    m_widenPending = true;
}

void DataGrid::endUpdate()
{
    // A surplus call is ignored, so the depth cannot fall below 0 and upset the next beginUpdate.
    if (m_updateDepth == 0)
        return;
    // The depth is already 0 when refresh() runs, which it needs, as it does nothing during an
    // update.
    if (--m_updateDepth == 0)
        refresh();
}

void DataGrid::refresh()
{
    if (m_updateDepth > 0)
        return;
    // Read before the thaw, which may change the columns, so that the change can be seen
    // afterwards.
    const int cols = m_model->columnCount();
    m_model->thaw();
    // Shown without columns of its own, the grid follows the table's new structure.
    if (m_model->columnCount() != cols || (cols > 0 && !itemDelegateForColumn(0)))
        for (int c = 0; c < m_model->columnCount(); ++c)
            applyColumn(c);
    widenWhenRowsShow();
    syncToTableCursor();
}

// Does one widening for a raised flag, and puts it off while the model is frozen or has no
// records. The flag stays up meanwhile, so a later call does the work; without rows there would be
// no texts to measure and the flag would be spent for nothing.
void DataGrid::widenWhenRowsShow()
{
    if (!m_widenPending || m_model->isFrozen() || m_model->recordCount() == 0)
        return;
    m_widenPending = false;
    widenColumnsToText();
}

int DataGrid::textPadding(int c) const
{
    // The margins either side of the text, and the grid line at the cell's right edge.
    int pad = 2 * GridColumnDelegate::kTextMargin + 1 + (showGrid() ? 1 : 0);
    // A picture beside the text needs room as well, counted at the largest side it may have, so
    // that the column does not depend on which pictures show.
    if (c >= 0 && c < m_model->columnCount() && m_model->column(c).editorKind == GridEditorKind::ImageCombo)
        pad += GridColumnDelegate::kMaxIconSide + GridColumnDelegate::kIconGap;
    return pad;
}

// An empty text needs 0 rather than the bare padding, so a column without texts asks for no width.
int DataGrid::widthForText(int c, const QString &text, const QFont &font) const
{
    return text.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(text) + textPadding(c);
}

// Widens the visible columns to the largest of their caption, the texts of their first rows and
// their footer text; a column is never made narrower here. Columns with widenToText off or sized
// by hand are passed over. In fit mode nothing happens, since fitColumns then decides the widths.
void DataGrid::widenColumnsToText()
{
    if (m_fitColumns || m_model->isFrozen())
        return;
    const QFont headerFont = horizontalHeader()->font();
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    const QFont footerFont = resolvedStyle(m_styles.footer, QPalette::Base).font;
    const QFont groupFont = resolvedStyle(m_styles.groupSummary, QPalette::Base).font;
    const QFont plainFont = resolvedStyle(m_styles.content, QPalette::Base).font;
    const QFont selectedFont = m_styles.selection.font.value_or(plainFont);
    const int rows = std::min(m_model->rowCount(), kWidenSampleRows);
    GridWidenMetrics metrics;
    for (int c : visibleColumnsInOrder()) {
        const GridColumn &col = m_model->column(c);
        if (!col.widenToText || m_sizedByHand.contains(c))
            continue;
        int need = metrics.of(headerFont).horizontalAdvance(col.caption) + headerMargin + 2;
        const int pad = textPadding(c);
        const auto widen = [&](const QString &text, const QFont &font) {
            if (!text.isEmpty())
                need = std::max(need, metrics.of(font).horizontalAdvance(text) + pad);
        };
        // Number columns are also measured with a wide sample number in the column's own format,
        // which leaves room for figures that the sampled rows do not show.
        if (col.editorKind == GridEditorKind::Currency || col.editorKind == GridEditorKind::Calculator) {
            const bool plain = col.displayFormat.isEmpty() && col.decimalPlaces < 0;
            const QString widest = m_model->valueText(c, plain ? kWidestPlainNumber : kWidestNumber);
            widen(widest, plainFont);
            widen(widest, selectedFont);
        }
        for (int r = 0; r < rows; ++r) {
            switch (m_model->rowType(r)) {
            case GridModel::RowType::Data: {
                const QModelIndex index = m_model->index(r, c);
                const QString text = m_model->data(index, Qt::DisplayRole).toString();
                if (text.isEmpty())
                    break;
                // Both looks are measured, since the selection may bring a wider font and the text
                // would be cut once the row is selected. cellStyle also calls the cell draw
                // handler, so the handler runs here outside of any painting.
                widen(text, cellStyle(index, false).font);
                widen(text, cellStyle(index, true).font);
                break;
            }
            case GridModel::RowType::GroupFooter:
                widen(m_model->groupFooterText(r, c), groupFont);
                break;
            default:
                break;
            }
        }
        if (m_footerVisible)
            widen(m_model->footerText(c), footerFont);
        // With a caption needing 70 and a text of 90 plus 8 of padding, need is 98: a column of 80
        // grows to 98, and one of 120 stays as it is.
        if (columnWidth(c) < need) {
            m_sizingColumns = true;
            setColumnWidth(c, need);
            m_sizingColumns = false;
        }
    }
}

int DataGrid::recordCount() const
{
    return m_model->recordCount();
}

int DataGrid::currentTableRow() const
{
    return m_model->tableRow(currentIndex().row());
}

// Makes a table row current and scrolls to it, keeping the current column unless that is hidden or
// out of range; then the first visible one is taken. A table row that has no display row leaves
// the current cell where it is.
void DataGrid::setCurrentTableRow(int tableRow)
{
    const int dr = m_model->displayRowOfTableRow(tableRow);
    if (dr < 0)
        return;
    int col = currentIndex().isValid() ? currentIndex().column() : 0;
    if (col < 0 || col >= m_model->columnCount() || isColumnHidden(col)) {
        const std::vector<int> cols = visibleColumnsInOrder();
        col = cols.empty() ? 0 : cols.front();
    }
    const QModelIndex index = m_model->index(dr, col);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

// Moves the current cell to the table's current row. This comes back through currentChanged, which
// finds the cursor already on that row and so neither posts an edit nor moves it.
void DataGrid::syncToTableCursor()
{
    MemTable *t = table();
    if (!t || m_model->isFrozen() || t->isEmpty())
        return;
    setCurrentTableRow(t->currentRow());
}

bool DataGrid::isDisplayRowSelected(int displayRow) const
{
    return selectionModel() && displayRow >= 0 && selectionModel()->isRowSelected(displayRow, QModelIndex());
}

// Gives the selected table rows in display order. The selection's ranges come in no set order and
// may share rows, so the display rows are sorted and made unique first: ranges 5 to 6 and 2 to 5
// give 2, 3, 4, 5, 6. Those without a table row then drop out.
std::vector<int> DataGrid::selectedTableRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    std::vector<int> displayRows;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            displayRows.push_back(r);
    std::sort(displayRows.begin(), displayRows.end());
    displayRows.erase(std::unique(displayRows.begin(), displayRows.end()), displayRows.end());
    for (int dr : displayRows) {
        const int tr = m_model->tableRow(dr);
        if (tr >= 0)
            rows.push_back(tr);
    }
    return rows;
}

std::vector<int> DataGrid::tableRowsInOrder() const
{
    return m_model->tableRowsInOrder();
}

void DataGrid::focusFirstRow()
{
    if (m_model->rowCount() == 0)
        return;
    setFocus(Qt::OtherFocusReason);
    verticalScrollBar()->setValue(0);
    const std::vector<int> cols = visibleColumnsInOrder();
    // Display row 0, which in a grouped grid may be a group row rather than a record.
    const QModelIndex first = m_model->index(0, cols.empty() ? 0 : cols.front());
    setCurrentIndex(first);
    // Leaves the first row as the only one selected, whatever setCurrentIndex made of the earlier
    // selection.
    selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollToTop();
}

void DataGrid::postEditor()
{
    if (state() != QAbstractItemView::EditingState || !currentIndex().isValid())
        return;
    // indexWidget also finds an editor that is open on the cell. Its value has to be committed
    // before it is closed, as closing alone drops the text. NoHint keeps closeEditor from going on
    // to the next editable cell.
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    m_indicator->viewport()->update();
    const int tr = m_model->tableRow(current.row());
    MemTable *t = table();
    if (tr < 0 || !t || m_model->isFrozen())
        return;
    // A step to another column of the same row does not come in here, so a pending edit stays open
    // while its row is being filled in.
    if (t->currentRow() != tr) {
        // A pending edit belongs to the row it was made on.
        if (t->state() == MemTable::EditState::Edit || t->state() == MemTable::EditState::Insert)
            t->post();
        // Record numbers count from 1 and table rows from 0: table row 4 is record 5.
        t->setRecNo(tr + 1);
    }
    // Sent after the cursor has moved, so a receiver finds the table on the new row. Moving
    // between columns sends nothing.
    if (current.row() != previous.row())
        Q_EMIT currentTableRowChanged(tr);
}

// --- Sorting and groups ----------------------------------------------------------------------

void DataGrid::clearSort()
{
    // The header's indicator and the model's order go together.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // With sorting enabled, a changed indicator already reaches the model through the view. This
    // clears an order that is still there afterwards, as when the indicator stood at -1 before.
    if (m_model->sortColumn() >= 0)
        m_model->clearSort();
}

void DataGrid::setGroupFields(const QStringList &fields)
{
    // Regrouping gives rows new display positions, so the current row is remembered by its table
    // row and looked up again afterwards.
    const int tr = currentTableRow();
    m_model->setGroupFields(fields);
    if (tr >= 0)
        setCurrentTableRow(tr);
}

QStringList DataGrid::groupFields() const
{
    return m_model->groupFields();
}

void DataGrid::expandAllGroups()
{
    const int tr = currentTableRow();
    m_model->expandAllGroups();
    if (tr >= 0)
        setCurrentTableRow(tr);
}

void DataGrid::collapseAllGroups()
{
    m_model->collapseAllGroups();
}

// Opens or closes the group whose heading is at displayRow; other rows are ignored. The group's
// number and the current column are read before the change, which may move rows or drop the
// current cell, and then the heading is made current at its new place.
void DataGrid::toggleGroup(int displayRow)
{
    const int g = m_model->groupOfRow(displayRow);
    if (g < 0 || m_model->rowType(displayRow) != GridModel::RowType::Group)
        return;
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    m_model->setGroupExpanded(displayRow, !m_model->isGroupExpanded(displayRow));
    const int at = m_model->displayRowOfGroup(g);
    if (at >= 0)
        setCurrentIndex(m_model->index(at, col));
}

// --- Summaries and footer --------------------------------------------------------------------

void DataGrid::addFooterSummary(const GridSummaryItem &item)
{
    m_model->addFooterSummary(item);
    setFooterVisible(true);
}

void DataGrid::addGroupSummary(const GridSummaryItem &item)
{
    m_model->addGroupSummary(item);
}

void DataGrid::clearSummaries()
{
    m_model->clearSummaries();
}

void DataGrid::setFooterVisible(bool visible)
{
    if (m_footerVisible == visible)
        return;
    m_footerVisible = visible;
    updateGeometries();
}

// 0 while the footer is off, which layoutFooter takes as no bottom margin and a hidden footer.
int DataGrid::footerHeight() const
{
    return m_footerVisible ? kRowHeight + 2 : 0;
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    layoutFooter();
    // A vertical scroll bar that comes or goes changes the width to share.
    if (m_fitColumns && !m_fitting && viewport()->width() != m_fittedWidth) {
        // New column widths make the view update its geometries again. The flag stops that call
        // from fitting once more, which could go on without end if a scroll bar came and went with
        // the widths.
        m_fitting = true;
        fitColumns();
        m_fitting = false;
    }
}

void DataGrid::layoutFooter()
{
    // The base lays the viewport out without a footer; the footer takes the bottom strip.
    // The viewport resize this causes comes back here with the margin already in place.
    if (m_layingOut)
        return;
    m_layingOut = true;
    const int fh = footerHeight();
    QMargins m = viewportMargins();
    // Set only when it differs, because new margins resize the viewport and start another round of
    // layout.
    if (m.bottom() != fh) {
        m.setBottom(fh);
        setViewportMargins(m);
    }
    if (fh > 0) {
        const QRect vg = viewport()->geometry();
        // The footer also runs below the indicator when that shows. With the indicator at 0 and a
        // viewport from 40 to 299, left is 0 and the width 299 + 1 - 0 = 300. The + 1 is needed
        // because right() and bottom() give the last pixel inside a QRect.
        const int left = verticalHeader()->isVisible() ? verticalHeader()->x() : vg.left();
        m_footer->setGeometry(left, vg.bottom() + 1, vg.right() + 1 - left, fh);
        m_footer->show();
        m_footer->raise();
        m_footer->update();
    } else {
        m_footer->hide();
    }
    m_layingOut = false;
}

// --- Row check boxes and indicator -----------------------------------------------------------

void DataGrid::setRowCheckBoxesVisible(bool visible)
{
    if (m_rowChecks == visible)
        return;
    m_rowChecks = visible;
    updateIndicatorWidth();
    m_indicator->viewport()->update();
}

void DataGrid::setRowChecked(int tableRow, bool checked)
{
    if (m_model->isRowChecked(tableRow) == checked)
        return;
    m_model->setRowChecked(tableRow, checked);
    // The model is asked again, since it may not have taken the change; the signal goes out only
    // if the state really is the new one.
    if (m_model->isRowChecked(tableRow) == checked)
        Q_EMIT rowCheckChanged(tableRow, checked);
}

bool DataGrid::isRowChecked(int tableRow) const
{
    return m_model->isRowChecked(tableRow);
}

void DataGrid::setAllRowsChecked(bool checked)
{
    m_model->setAllRowsChecked(checked);
    m_indicator->viewport()->update();
}

std::vector<int> DataGrid::checkedTableRows() const
{
    std::vector<int> rows;
    // Spares the walk through the rows when nothing is checked.
    if (m_model->checkedCount() == 0)
        return rows;
    for (int tr : m_model->tableRowsInOrder())
        if (m_model->isRowChecked(tr))
            rows.push_back(tr);
    return rows;
}

void DataGrid::setIndicatorVisible(bool visible)
{
    verticalHeader()->setVisible(visible);
    updateGeometries();
}

bool DataGrid::isIndicatorVisible() const
{
    // Not isVisible(), which is also false while the grid itself is not on the screen.
    return !verticalHeader()->isHidden();
}

void DataGrid::setIndicatorWidth(int width)
{
    // 0, or a negative width turned into 0, stands for the automatic width that
    // updateIndicatorWidth works out.
    m_indicatorWidth = std::max(0, width);
    updateIndicatorWidth();
}

// The automatic width holds the row count's digits, at least two of them, plus 10, and is no less
// than 35. With digits 7 wide, 12345 rows give 5 * 7 + 10 = 45, while 50 rows are measured as 99,
// giving 24, and get 35. The check boxes' room is added to a fixed width too.
void DataGrid::updateIndicatorWidth()
{
    int w = m_indicatorWidth;
    if (w == 0) {
        const QString widest = QString::number(std::max(99, m_model->rowCount()));
        w = std::max(35, fontMetrics().horizontalAdvance(widest) + 10);
    }
    if (m_rowChecks)
        w += GridIndicatorHeader::kCheckWidth;
    // The minimum is compared as well, because a header that merely happens to be w wide is not
    // fixed at that width yet.
    if (m_indicator->width() != w || m_indicator->minimumWidth() != w) {
        m_indicator->setFixedWidth(w);
        updateGeometries();
    }
}

void DataGrid::setIndicatorDrawHandler(IndicatorDrawHandler handler)
{
    m_indicatorHandler = std::move(handler);
    m_indicator->viewport()->update();
    // The corner is a widget apart from the indicator's viewport and needs its own repaint to show
    // the new handler's drawing.
    if (m_corner)
        m_corner->update();
}

// --- Cells and styles ------------------------------------------------------------------------

void DataGrid::setCellDrawHandler(CellDrawHandler handler)
{
    m_cellHandler = std::move(handler);
    viewport()->update();
}

// Fills the parts a style leaves unset from the grid's font and palette, so the caller gets a
// complete style. The caller picks the palette role for the background, such as Base for cells and
// Button for the header.
GridCellStyle DataGrid::resolvedStyle(const GridStyle &style, QPalette::ColorRole background) const
{
    GridCellStyle s;
    s.font = style.font.value_or(font());
    s.text = style.text.value_or(palette().color(QPalette::Text));
    s.background = style.background.value_or(palette().color(background));
    return s;
}

GridDataCell DataGrid::dataCell(const QModelIndex &index, bool selected) const
{
    GridDataCell cell;
    cell.grid = this;
    cell.displayRow = index.row();
    cell.column = index.column();
    cell.tableRow = m_model->tableRow(index.row());
    if (index.column() >= 0 && index.column() < m_model->columnCount())
        cell.fieldName = m_model->column(index.column()).fieldName;
    cell.value = index.data(GridModel::RawValueRole);
    cell.selected = selected;
    return cell;
}

// Builds a cell's look in layers, where the later ones win: content style, even or odd row,
// selection, then the draw handler. An unselected cell in row 3 takes the odd rows' background if
// one is set, yet keeps the content font if contentOdd has none. Rows count from 0 in display
// order, group rows included. The handler is asked for data rows only.
GridCellStyle DataGrid::cellStyle(const QModelIndex &index, bool selected) const
{
    GridCellStyle s = resolvedStyle(m_styles.content, QPalette::Base);
    const GridStyle &alt = index.row() % 2 == 0 ? m_styles.contentEven : m_styles.contentOdd;
    if (alt.background)
        s.background = *alt.background;
    if (alt.text)
        s.text = *alt.text;
    if (alt.font)
        s.font = *alt.font;
    if (selected) {
        // A selected cell takes both colours from the selection or, failing that, from the
        // palette, so colours of the row style do not show through; the font changes only if the
        // selection sets one.
        s.background = m_styles.selection.background.value_or(palette().color(QPalette::Highlight));
        s.text = m_styles.selection.text.value_or(palette().color(QPalette::HighlightedText));
        if (m_styles.selection.font)
            s.font = *m_styles.selection.font;
    }
    if (m_cellHandler && m_model->rowType(index.row()) == GridModel::RowType::Data)
        m_cellHandler(s, dataCell(index, selected));
    return s;
}

void DataGrid::setStyles(const GridStyleSet &styles)
{
    m_styles = styles;
    QPalette pal = viewport()->palette();
    if (styles.background.background)
        pal.setColor(QPalette::Base, *styles.background.background);
    viewport()->setPalette(pal);
    // The grid's own font follows along, because resolvedStyle falls back to it and the
    // indicator's automatic width is measured in it.
    if (styles.content.font)
        setFont(*styles.content.font);
    viewport()->update();
    m_indicator->viewport()->update();
    m_footer->update();
}

void DataGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

// --- Painting and input ----------------------------------------------------------------------

void DataGrid::paintEvent(QPaintEvent *event)
{
    // The cells are painted first and the group rows over them, as a group's heading runs across
    // the columns and a cell's delegate paints only its own cell.
    QTableView::paintEvent(event);
    QPainter p(viewport());
    if (m_model->isGrouped())
        paintGroupRows(p, event->rect());
    // Held back while the model is frozen, so the text does not show during an update that is
    // still bringing rows.
    if (m_model->recordCount() == 0 && !m_model->isFrozen() && !m_emptyText.isEmpty()) {
        const GridCellStyle s = resolvedStyle(m_styles.background, QPalette::Base);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.setFont(s.font);
        p.drawText(viewport()->rect().adjusted(4, 8, -4, 0), Qt::AlignHCenter | Qt::AlignTop, m_emptyText);
    }
}

void DataGrid::paintGroupRows(QPainter &p, const QRect &exposed)
{
    // rowAt gives -1 below the last row. At the top of the exposed part this means there is no row
    // to paint; at the bottom it means painting goes on to the last row.
    const int first = rowAt(exposed.top());
    if (first < 0)
        return;
    int last = rowAt(exposed.bottom());
    if (last < 0)
        last = m_model->rowCount() - 1;
    const GridCellStyle gs = resolvedStyle(m_styles.group, QPalette::Base);
    const int width = viewport()->width();
    for (int r = first; r <= last; ++r) {
        if (m_model->rowType(r) != GridModel::RowType::Group)
            continue;
        const QRect band(0, rowViewportPosition(r), width, rowHeight(r));
        const bool selected = isDisplayRowSelected(r);
        p.fillRect(band, selected
                             ? m_styles.selection.background.value_or(palette().color(QPalette::Highlight))
                             : gs.background);
        // At level 2 and not scrolled this is 2 * 16 + 4 = 36: the box covers 36 to 44 and the
        // text starts at 52. Scrolled 20 to the right, the box starts at 16. mousePressEvent
        // repeats this formula to find the box, so the two have to change together.
        const int indent = m_model->groupLevel(r) * kGroupIndent + 4 - horizontalOffset();
        const QRect box(indent, band.center().y() - 4, 9, 9);
        p.setPen(palette().color(QPalette::Dark));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        // The upright stroke turns the minus sign into a plus while the group is closed.
        if (!m_model->isGroupExpanded(r))
            p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
        p.setFont(gs.font);
        p.setPen(selected ? m_styles.selection.text.value_or(gs.text) : gs.text);
        p.drawText(band.adjusted(indent + 16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   m_model->groupText(r));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(band.bottomLeft(), band.bottomRight());
    }
}

void DataGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int r = rowAt(pos.y());
    if (r >= 0 && m_model->rowType(r) == GridModel::RowType::Group && event->button() == Qt::LeftButton) {
        const int indent = m_model->groupLevel(r) * kGroupIndent + 4 - horizontalOffset();
        // The box is 9 wide, and the click may miss it a little: at level 1, unscrolled, it covers
        // 20 to 28 and clicks from 18 to 32 count. A click elsewhere on the heading goes to the
        // base class and selects as usual.
        if (pos.x() >= indent - 2 && pos.x() <= indent + 12) {
            toggleGroup(r);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int r = rowAt(event->position().toPoint().y());
    if (r >= 0 && m_model->rowType(r) == GridModel::RowType::Group) {
        // The event ends here, so the base class does not send doubleClicked for a group row or
        // try to edit it.
        toggleGroup(r);
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

// Gives keys a meaning of the grid's own while no editor is open, depending on the type of the
// current row; whatever is not used up goes to the base class.
void DataGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && state() != QAbstractItemView::EditingState) {
        const GridModel::RowType type = m_model->rowType(cur.row());
        if (type == GridModel::RowType::Group) {
            const bool expanded = m_model->isGroupExpanded(cur.row());
            const int key = event->key();
            // Right on an open group and Left on a closed one are not taken here, so they still
            // move the current cell.
            if ((key == Qt::Key_Plus || key == Qt::Key_Right) && !expanded) {
                toggleGroup(cur.row());
                return;
            }
            if ((key == Qt::Key_Minus || key == Qt::Key_Left) && expanded) {
                toggleGroup(cur.row());
                return;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                toggleGroup(cur.row());
                return;
            }
        } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                   event->modifiers() == Qt::NoModifier && type == GridModel::RowType::Data &&
                   m_enterMovesToNextCell) {
            moveToNextEditableCell();
            event->accept();
            return;
        } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                   event->modifiers() == Qt::NoModifier && type == GridModel::RowType::Data) {
            const int tr = m_model->tableRow(cur.row());
            if (tr >= 0)
                Q_EMIT tableRowActivated(tr);
            event->accept();
            // A cell with a check box of its own keeps Space for that box; elsewhere the key ticks
            // the row.
            return;
        } else if (event->key() == Qt::Key_Space && m_rowChecks && type == GridModel::RowType::Data &&
                   !(m_model->flags(cur) & Qt::ItemIsUserCheckable)) {
            const int tr = m_model->tableRow(cur.row());
            setRowChecked(tr, !isRowChecked(tr));
            return;
        }
        // Comes after the grid's own keys, so that starting an editor cannot take Enter or Space
        // away from them.
        if (type == GridModel::RowType::Data && TypedKeyEditor::start(this, event, false))
            return;
    }
    QTableView::keyPressEvent(event);
}

bool DataGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Read before the base class opens the editor, since afterwards the state is the same either
    // way. In an editor that was open already, selecting the text would let the next key wipe out
    // what has been typed.
    const bool wasEditing = state() == EditingState;
    if (!QTableView::edit(index, trigger, event))
        return false;
    // An editor opened by the keyboard or by code (Enter onto the next cell) shows its value
    // selected, so that what is typed next replaces it; a click places the caret.
    const bool keepCaret =
        trigger == DoubleClicked || trigger == SelectedClicked || (trigger == AnyKeyPressed && event);
    if (!wasEditing && !keepCaret)
        if (QWidget *editor = indexWidget(index))
            TypedKeyEditor::selectText(editor);
    return true;
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // An editor ends with SubmitModelCache when Enter or Return closed it.
    if (m_enterMovesToNextCell && hint == QAbstractItemDelegate::SubmitModelCache)
        moveToNextEditableCell();
}

// Looks to the right of the current cell in screen order, then through the rows below from their
// first visible column, for a data cell that can be edited or ticked. With the columns shown as 2,
// 0, 1 and the current cell in column 0 of row 4, it tries column 1 of row 4, then 2, 0 and 1 of
// row 5.
void DataGrid::moveToNextEditableCell()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    const std::vector<int> order = visibleColumnsInOrder();
    const auto editable = [this](const QModelIndex &i) {
        return m_model->rowType(i.row()) == GridModel::RowType::Data &&
               (m_model->flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    };
    auto at = std::find(order.begin(), order.end(), cur.column());
    int row = cur.row();
    // A current column that is hidden is not in the order; the search then begins at the first
    // visible column of the same row.
    size_t next = at == order.end() ? 0 : size_t(at - order.begin()) + 1;
    for (int steps = 0; row < m_model->rowCount() && steps < m_model->rowCount() * int(order.size()) + 1;
         ++steps) {
        if (next >= order.size()) {
            next = 0;
            ++row;
            if (row >= m_model->rowCount())
                return; // the last cell: the focus stays
        }
        const QModelIndex candidate = m_model->index(row, order[next]);
        if (editable(candidate)) {
            setCurrentIndex(candidate);
            return;
        }
        ++next;
    }
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the button from painting over the handler's drawing. Without a handler
    // the corner is drawn as the style does it.
    if (watched == m_corner && event->type() == QEvent::Paint && m_indicatorHandler) {
        paintCorner(m_corner);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void DataGrid::paintCorner(QAbstractButton *corner)
{
    QPainter p(corner);
    const GridCellStyle hs = resolvedStyle(m_styles.header, QPalette::Button);
    // The header's brush, pen and font are set before the handler is called, so it can draw in the
    // header's look without setting them.
    p.setBrush(hs.background);
    p.setPen(Qt::NoPen);
    p.setFont(hs.font);
    GridIndicatorCell cell;
    cell.kind = GridIndicatorCell::Kind::Header;
    // The indicator's width includes the check boxes' room when they show. The handler's cell
    // leaves that out and is never wider than the corner.
    cell.bounds = QRect(0, 0,
                        std::min(corner->width(),
                                 m_indicator->width() - (m_rowChecks ? GridIndicatorHeader::kCheckWidth : 0)),
                        corner->height());
    bool done = false;
    m_indicatorHandler(this, &p, cell, done);
    // A handler that leaves done false gets the plain background, which covers what it drew in the
    // cell. The border lines below are drawn in both cases.
    if (!done)
        p.fillRect(cell.bounds, hs.background);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(corner->rect().topRight(), corner->rect().bottomRight());
    p.drawLine(corner->rect().bottomLeft(), corner->rect().bottomRight());
}
