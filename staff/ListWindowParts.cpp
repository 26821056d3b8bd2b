/*
 * Sets up the list grids and their context menus for windows that show rows without editing them.
 * SetupListGrid sets the grid to emit customContextMenuRequested, and MakeRefreshExportMenu
 * connects that signal to a popup, so a grid needs both calls for its menu to open.
 */
#include "staff/ListWindowParts.h"

#include "core/grid/GridStyles.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"

#include <QHeaderView>
#include <QMenu>

void ListWindowParts::SetupListGrid(DataGrid *grid, const QVector<GridColumn> &columns, bool rowChecks)
{
    // Works on a copy, so the caller's column definitions keep their own read-only and alignment
    // settings.
    QVector<GridColumn> shown = columns;
    for (GridColumn &c : shown) {
        c.readOnly = true;
        c.headerAlignment = Qt::AlignCenter;
    }
    grid->setColumns(shown);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setRowCheckBoxesVisible(rowChecks);
    grid->setIndicatorWidth(35);
    grid->setIndicatorDrawHandler(DrawRowNumberIndicator);
    grid->setSortingEnabled(true);
    grid->setWordWrap(true);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    ApplyGridStyles(grid);
}

ListWindowParts::RefreshExportMenu ListWindowParts::MakeRefreshExportMenu(QWidget *window, DataGrid *grid,
                                                                          const char *exportName)
{
    RefreshExportMenu m;
    m.menu = new QMenu(window);
    m.menu->setObjectName(QStringLiteral("AutoResfreshPop1"));
    m.refresh = AddRefreshAction(m.menu, window, "N6");
    m.menu->addSeparator();
    m.exportRows = m.menu->addAction(QStringLiteral("导出数据"));
    m.exportRows->setObjectName(QLatin1String(exportName));
    QMenu *menu = m.menu;
    // The menu is the connection's context object, so the lambda is disconnected once the menu is
    // destroyed. The position arrives in viewport coordinates and is therefore mapped through the
    // viewport, not the grid.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint &at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
    return m;
}
