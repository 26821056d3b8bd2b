#pragma once

#include <QStringList>
#include <QVector>

// One sheet as cell texts, row by row from the sheet's first row. A row holds its cells up
// to its last one that is not empty; rows and columns beyond the last text are not there.
struct SheetRows
{
    struct Cell
    {
        int row = 0;
        int column = 0;
    };

    QVector<QStringList> rows; // rows[0] is the sheet's row 1
    int columnCount = 0;       // the widest row
    // Cells whose text held characters no text may hold (NUL, half of a surrogate pair),
    // cleaned as they were read; in the order read.
    QVector<Cell> cleanedCells;

    int rowCount() const { return int(rows.size()); }
    // The text of a cell; empty beyond the row's end.
    QString cell(int row, int column) const;
    // The first row as column names, columnCount of them: an empty name becomes "F" and the
    // column's number ("F1" for the first column).
    QStringList columnNames() const;
    // The names of the cleaned cells of one row ("B3"), in column order.
    QStringList cleanedCellsOfRow(int row) const;

    // "A1" for row 0, column 0.
    static QString cellName(int row, int column);
};
