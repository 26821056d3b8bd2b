#pragma once

#include "platform/grid/GridColumn.h"

#include <QVector>

class MemTable;

// The twenty-column delivery-note lines of the grid benchmarks.
void FillGridBenchTable(MemTable &table, int rows);
QVector<GridColumn> GridBenchColumns();
