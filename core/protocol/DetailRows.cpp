/*
 * Looks for a blank cell in one column and sets the read-only flag across a whole table, without
 * changing any cell value.
 */
#include "core/protocol/DetailRows.h"

#include "platform/data/MemTable.h"

QString CheckEmptyDetailRows(const QString &caption, const MemTable &table, const QString &column)
{
    const int col = table.fieldIndex(column);
    if (col < 0)
        return QString();
    for (int r = 0; r < table.rowCount(); ++r) {
        // A text of spaces counts as filled, since nothing is trimmed.
        if (table.value(r, col).toString().isEmpty())
            return caption + QString::fromUtf16(u"：第(") + QString::number(r + 1) +
                   QString::fromUtf16(u")行为空，请删除！");
    }
    return QString();
}

void SetFieldsReadOnly(MemTable &table, bool readOnly)
{
    for (int c = 0; c < table.columnCount(); ++c)
        table.setColumnReadOnly(c, readOnly);
}
