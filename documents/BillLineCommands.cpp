#include "documents/BillLineCommands.h"

#include "core/MessageSink.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"

#include <QAction>
#include <QMenu>

void ShowPostedBillLines(DataGrid *grid, const MemTable &lines)
{
    if (grid->isUpdating())
        return;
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
    while (!lines.isEmpty() && lines.deleteRow()) {
    }
    grid->endUpdate();
}

QModelIndex FocusNewBillLine(DataGrid *grid, const MemTable &lines)
{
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
