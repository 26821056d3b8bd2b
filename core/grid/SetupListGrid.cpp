/*
 * Puts the settings common to list windows on one grid, which must not be null; the caller still
 * has to supply the columns.
 */
#include "core/grid/SetupListGrid.h"

#include "core/grid/GridNumericCell.h"
#include "core/grid/GridStyles.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"

#include <QHeaderView>

void SetupListGrid(DataGrid *grid, MemTable *rows)
{
    grid->setTable(rows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // This also affects the export: ExportGridToFile writes only the ticked rows of a grid that
    // shows these boxes.
    grid->setRowCheckBoxesVisible(true);
    grid->setIndicatorWidth(35);
    grid->setIndicatorDrawHandler(DrawRowNumberIndicator);
    grid->setCellDrawHandler(DrawNumericCell);
    grid->setWordWrap(true);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    ApplyGridStyles(grid);
}
