/*
 * A table view that refits its columns whenever the widths, the model or the view size change, all
 * through fitColumns. Key presses are tried in turn: Enter moves on, TypedKeyEditor may take the
 * key, and the base class gets the rest.
 */
#include "shell/FittedGridView.h"

#include "platform/grid/ColumnFit.h"
#include "platform/grid/TypedKeyEditor.h"

#include <QHeaderView>
#include <QKeyEvent>

FittedGridView::FittedGridView(QWidget *parent) : QTableView(parent)
{
    setSortingEnabled(false);
    setWordWrap(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabKeyNavigation(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setFixedWidth(35);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Together with word wrap this makes each row as high as its wrapped text.
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void FittedGridView::setDesignWidths(QVector<int> widths)
{
    m_widths = std::move(widths);
    fitColumns();
}

void FittedGridView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    // A reset can change the number of columns and their captions, so the widths are worked out
    // again.
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &FittedGridView::fitColumns);
    fitColumns();
}

void FittedGridView::postEditor()
{
    if (state() != EditingState)
        return;
    // indexWidget also returns the open editor of an index. The commit has to come before the
    // close, which discards the editor.
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void FittedGridView::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that fitColumns measures the viewport after its own handling.
    QTableView::resizeEvent(event);
    fitColumns();
}

void FittedGridView::fitColumns()
{
    if (!model() || m_widths.isEmpty())
        return;
    // Design widths and model columns may differ in number; only the columns that have both are
    // fitted, the others keep their width.
    const int columns = std::min(int(m_widths.size()), model()->columnCount());
    const int available = viewport()->width();
    if (columns <= 0 || available <= 0)
        return;
    // In proportion to the design widths, none narrower than its caption: where the
    // captions need more than the window has, the grid scrolls sideways.
    QVector<int> minimum;
    for (int c = 0; c < columns; ++c)
        minimum.append(std::max(20, horizontalHeader()->sectionSizeHint(c)));
    const QVector<int> widths = FitColumnWidths(m_widths.mid(0, columns), minimum, available);
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, widths[c]);
}

void FittedGridView::keyPressEvent(QKeyEvent *event)
{
    // While a cell is being edited, Enter isn't taken here but passed on below.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        moveToNextCell();
        event->accept();
        return;
    }
    if (TypedKeyEditor::start(this, event, state() == EditingState))
        return;
    QTableView::keyPressEvent(event);
}

void FittedGridView::moveToNextCell()
{
    if (!model())
        return;
    QModelIndex cur = currentIndex();
    const int rows = model()->rowCount();
    const int cols = model()->columnCount();
    if (rows == 0 || cols == 0)
        return;
    int r = cur.isValid() ? cur.row() : 0;
    int c = cur.isValid() ? cur.column() + 1 : 0;
    // With 5 rows and 3 columns, (1,2) goes to (2,0). In the last row (4,2) goes back to (4,0),
    // since the row is capped.
    if (c >= cols) {
        c = 0;
        r = std::min(r + 1, rows - 1);
    }
    setCurrentIndex(model()->index(r, c));
}
