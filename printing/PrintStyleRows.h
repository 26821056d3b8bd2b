#pragma once

#include "printing/PrintCfgTable.h"

class MemTable;

// The print-style list window shows its styles in a memory table with the columns of
// printcfg; the style editor appends to it and edits its current row. These keep the table
// and the rows of printcfg alike.
void SetupStyleTable(MemTable &table);
PrintStyle StyleFromRow(const MemTable &table, int row);
void PutStyleRow(MemTable &table, int row, const PrintStyle &style);
void AppendStyleRow(MemTable &table, const PrintStyle &style);
int FindStyleRow(const MemTable &table, int recId); // -1 when absent
