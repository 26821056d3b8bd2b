/*
 * Looks up cells of a sheet and makes names for its columns and cells.
 */
#include "platform/sheet/SheetRows.h"

#include <algorithm>

QString SheetRows::cell(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0)
        return {};
    const QStringList &r = rows.at(row);
    return column < r.size() ? r.at(column) : QString();
}

QStringList SheetRows::columnNames() const
{
    QStringList names;
    names.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        const QString name = cell(0, c);
        names << (name.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : name);
    }
    return names;
}

QStringList SheetRows::cleanedCellsOfRow(int row) const
{
    QVector<int> columns;
    for (const Cell &c : cleanedCells)
        if (c.row == row && !columns.contains(c.column))
            columns << c.column;
    // Sorted as numbers before they become names, because as text "AA1" would come before "B1".
    std::sort(columns.begin(), columns.end());
    QStringList names;
    for (int c : columns)
        names << cellName(row, c);
    return names;
}

QString SheetRows::cellName(int row, int column)
{
    QString letters;
    // Letters count from 1 with no zero digit, hence the c - 1: column 27 starts as c = 28, gives
    // "B", goes on with 27 / 26 = 1, gives "A", and ends as "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}
