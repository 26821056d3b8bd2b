#include "shell/FittedGridView.h"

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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setFixedWidth(35);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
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
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &FittedGridView::fitColumns);
    fitColumns();
}

void FittedGridView::postEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void FittedGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void FittedGridView::fitColumns()
{
    if (!model() || m_widths.isEmpty())
        return;
    const int columns = std::min(int(m_widths.size()), model()->columnCount());
    int total = 0;
    for (int c = 0; c < columns; ++c)
        total += m_widths[c];
    const int available = viewport()->width();
    if (total <= 0 || available <= 0)
        return;
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        // The last column takes what rounding left over.
        const int w = c == columns - 1 ? available - used : m_widths[c] * available / total;
        setColumnWidth(c, std::max(w, 20));
        used += w;
    }
}

void FittedGridView::keyPressEvent(QKeyEvent *event)
{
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
    if (c >= cols) {
        c = 0;
        r = std::min(r + 1, rows - 1);
    }
    setCurrentIndex(model()->index(r, c));
}
