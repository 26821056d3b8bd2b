#pragma once

#include "platform/grid/GridColumn.h"

#include <QString>

class DataGrid;
class QAction;
class QMenu;
class QWidget;

// The parts the list windows of subsystem 7 share.
namespace ListWindowParts {
// A read-only list grid: whole rows selected, several at a time, row numbers in a 35-pixel
// indicator (with row check boxes when asked), cells that wrap, no column moving, the shared
// styles, and a context menu the window pops up itself.
void SetupListGrid(DataGrid *grid, const QVector<GridColumn> &columns, bool rowChecks);

// The grid's menu: 刷新 (F5, on the whole window), a separator and 导出数据 under the export
// item's object name.
struct RefreshExportMenu
{
    QMenu *menu = nullptr;
    QAction *refresh = nullptr;
    QAction *exportRows = nullptr;
};
RefreshExportMenu MakeRefreshExportMenu(QWidget *window, DataGrid *grid, const char *exportName);
} // namespace ListWindowParts
