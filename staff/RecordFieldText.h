#pragma once

#include <QString>

class MemTable;

// A field of a record's current row as the edit forms compare and show it: dates as
// "yyyy-MM-dd", times as "yyyy-MM-dd hh:mm:ss", anything else as its text, "" for null or
// a field the record lacks.
QString RecordFieldText(const MemTable &record, const QString &column);
// A flag field: set when it holds a number other than 0, true or the text "1".
bool RecordFieldFlag(const MemTable &record, const QString &column);
