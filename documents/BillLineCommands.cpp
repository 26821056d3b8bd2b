/*
 * Keeps a bill's line table and its grid in step while lines are posted, added or deleted, and
 * asks before a delete. The commands work on the DataGrid and MemTable passed in and keep no state
 * of their own. WatchFreshBillLine is the lasting part: once connected, it reacts to row and focus
 * changes and lets FreshBillLine remove a line that was left untouched.
 */
#include "documents/BillLineCommands.h"

#include "core/runtime/MessageSink.h"
#include "documents/FreshBillLine.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

void ShowPostedBillLines(DataGrid *grid, const MemTable &lines)
{
    if (grid->isUpdating())
        return;
    // Equal counts are taken to mean the same rows, so only the values are announced; a differing
    // count means the grid's rows no longer match the table's.
    if (grid->recordCount() != lines.rowCount())
        grid->refresh();
    else
        grid->gridModel()->tableValuesChanged();
}

void ShowBillLinesAfterDelete(DataGrid *grid)
{
    if (!grid->isUpdating())
        grid->refresh();
}

void DeleteCurrentBillLine(QWidget *asker, DataGrid *grid, MemTable &lines)
{
    if (!lines.isActive() || lines.isEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除数据？"), asker))
        return;
    const int row = grid->currentTableRow();
    if (row < 0)
        return;
    // Table rows count from 0 and record numbers from 1, so row 3 is record 4.
    lines.setRecNo(row + 1);
    lines.deleteRow();
}

void DeleteAllBillLines(QWidget *asker, DataGrid *grid, MemTable &lines)
{
    if (!lines.isActive() || lines.isEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除数据？"), asker))
        return;
    grid->beginUpdate();
    lines.cancel();
    lines.first();
    // A refused delete ends the loop too; otherwise the table would stay non-empty and the loop
    // would not finish.
    while (!lines.isEmpty() && lines.deleteRow()) {
    }
    grid->endUpdate();
}

QModelIndex FocusNewBillLine(DataGrid *grid, const MemTable &lines)
{
    // The refresh comes first, because the stored line has to be in the grid before its row can be
    // made current.
    grid->refresh();
    grid->setCurrentTableRow(lines.currentRow());
    const std::vector<int> columns = grid->visibleColumnsInOrder();
    if (columns.empty())
        return {};
    grid->setFocus();
    const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), columns.front());
    grid->setCurrentIndex(cell);
    return cell;
}

QAction *AddBillLineAction(QWidget *editor, QMenu *menu, const char *name, const char16_t *text,
                           const QKeySequence &keys)
{
    QAction *a = menu->addAction(QString::fromUtf16(text));
    a->setObjectName(QLatin1String(name));
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    editor->addAction(a);
    return a;
}

void WatchFreshBillLine(QWidget *editor, DataGrid *grid, FreshBillLine *fresh, MemTable *lines)
{
    QPointer<DataGrid> g(grid);
    const auto check = [editor, g, fresh, lines] {
        const int row = fresh->row(*lines);
        if (!g || row < 0)
            return;
        QWidget *focus = QApplication::focusWidget();
        const bool inGrid = focus && (focus == g || g->isAncestorOf(focus));
        const bool inEditor = focus && editor->isAncestorOf(focus);
        const int current = g->currentTableRow();
        if (current == row && (inGrid || !inEditor))
            return; // still on it, or picking from a popup
        if (!fresh->dropIfUntouched(*lines))
            return;
        // Dropping row 2 moves the later rows up by one: current row 5 becomes 4, while current
        // row 1 stays 1.
        if (current >= 0 && current != row)
            g->setCurrentTableRow(current > row ? current - 1 : current);
    };
    // After the event that moved away has ended, so a cell being left has stored its value.
    const auto later = [editor, check] { QTimer::singleShot(0, editor, check); };
    QObject::connect(grid, &DataGrid::currentTableRowChanged, editor, later);
    QObject::connect(qApp, &QApplication::focusChanged, editor, [editor, later](QWidget *, QWidget *now) {
        if (now && editor->isAncestorOf(now))
            later();
    });
}
