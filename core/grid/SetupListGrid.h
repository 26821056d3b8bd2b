#pragma once

class DataGrid;
class MemTable;

// The paged list grid of a list window over `rows`: read-only, whole rows selected, several
// at a time and by their check boxes, row numbers in a 35-pixel indicator, the program's
// number cells, cells that wrap, no column moving, the shared styles, and a context menu
// the window pops up itself. Its columns come from the operator's column settings.
void SetupListGrid(DataGrid *grid, MemTable *rows);
