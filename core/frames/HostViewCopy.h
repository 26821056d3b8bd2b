#pragma once

class DataGrid;
class MemTable;

// The last step of every successful record save: the row read back from the server goes
// into the caller's grid. With editCurrent the grid's current row takes it, otherwise it
// is appended; each field of the grid's table, in field order, takes the field of the same
// name of the record's current row, and the first field the record lacks ends the copying.
// The grid shows the row afterwards and makes it current. Nothing happens without a grid
// table or without a record row. UI thread.
void CopyRowToHostView(DataGrid *hostView, const MemTable &record, bool editCurrent);
