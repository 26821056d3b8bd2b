#pragma once

#include <QStringList>
#include <QVector>

// One sheet as cell texts, row by row from the sheet's first row. A row holds its cells up
// to its last one that is not empty; rows and columns beyond the last text are not there.
struct SheetRows
{
    QVector<QStringList> rows; // rows[0] is the sheet's row 1
    int columnCount = 0;       // the widest row

    int rowCount() const { return int(rows.size()); }
    // The text of a cell; empty beyond the row's end.
    QString cell(int row, int column) const;
    // The first row as column names, columnCount of them: an empty name becomes "F" and the
    // column's number ("F1" for the first column).
    QStringList columnNames() const;
};
