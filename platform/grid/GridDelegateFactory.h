#pragma once

#include "platform/grid/GridColumn.h"

class DataGrid;
class QAbstractItemDelegate;

// The delegate of a column's editor kind, owned by the grid. Popup columns get a
// PopupColumnDelegate, which the window gives its picker panel; kinds outside the list
// draw as text.
QAbstractItemDelegate *CreateColumnDelegate(const GridColumn &column, DataGrid *grid);
