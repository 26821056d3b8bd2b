#pragma once

#include <QString>
#include <QVariant>

class MemTable;
class QDate;

// The small readings and writings both bill editors and both bill headers share.

// A field of the table's current row; "" (0) when the table is closed, empty or without it.
QString BillRowText(const MemTable &t, const char *field);
double BillRowNumber(const MemTable &t, const char *field);

// The sum of one column of a bill's lines as the footer shows it: every value's text read
// back as a number, an empty or unreadable one as 0; 0 when the column is missing.
double BillLineSum(const MemTable &lines, const char *field);
// An amount rounded as the amount format writes it (point_amt), read back.
double BillRoundedAmount(double value);

// The amount digit columns, from f1 (分) at position 0 to qy1 (仟亿) at position 13.
constexpr int kBillDigitCount = 14;
const char *BillDigitColumn(int position);

// A date as a bill's SQL fragments write it: yyyy-MM-dd.
QString BillSqlDate(const QDate &date);
// A column of the first row a bill was loaded with; null when there is none.
QVariant BillLoadedValue(const MemTable &loaded, const char *column);
// The same as its text, dates written as BillSqlDate.
QString BillLoadedText(const MemTable &loaded, const char *column);
