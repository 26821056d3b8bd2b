#pragma once

#include <QString>

class MemTable;

// Checks and switches a save applies to its detail tables before it packs them.

// caption + "：第(" + row + ")行为空，请删除！" for the first shown row (counted from 1, deleted
// rows not counted) whose value in the column reads as the empty text; the empty text when
// every row has a value or the table has no such column. Reads posted values only.
QString CheckEmptyDetailRows(const QString &caption, const MemTable &table, const QString &column);

// Sets the read-only flag of every column of the table.
void SetFieldsReadOnly(MemTable &table, bool readOnly);
