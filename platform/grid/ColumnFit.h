#pragma once

#include <QVector>

class DataGrid;

// Widths that share `available` pixels in proportion to the design widths, none below its
// minimum (what its caption and texts need): a column that would get less keeps its minimum
// and the others share the rest. When the minimums alone need more than there is, each
// column gets at least its minimum and the widths add up to more than `available` (the view
// scrolls). Otherwise they add up to `available` exactly, the last column taking what the
// rounding left.
QVector<int> FitColumnWidths(const QVector<int> &design, const QVector<int> &minimum, int available);

// The width column c of the grid needs to draw the texts of its first rows whole, in the
// fonts they are drawn with, selected or not; 0 when they are empty.
int CellTextWidth(const DataGrid &grid, int c);
