#include "platform/sheet/SheetRows.h"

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
