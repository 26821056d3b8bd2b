/*
 * Reads single fields, whole columns and first-row values out of a MemTable by column name, and
 * shapes amounts and dates for bills. Lookups by name share one helper that answers -1 for a
 * closed table or a missing column, which the readers turn into an empty text, 0 or a null
 * variant. BillRowText and BillRowNumber follow the table's current row, while BillLoadedValue and
 * BillLoadedText read row 0 wherever the current row stands.
 */
#include "documents/BillValues.h"

#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "platform/data/MemTable.h"

#include <QDate>

namespace {

const char *const kBillValuesDigitColumns[kBillDigitCount] = {
    "f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1", "bw1", "qw1", "yy1", "sy1", "by1", "qy1"};

int billValuesColumn(const MemTable &t, const char *field)
{
    return t.isActive() ? t.fieldIndex(QLatin1String(field)) : -1;
}

} // namespace

QString BillRowText(const MemTable &t, const char *field)
{
    const int c = billValuesColumn(t, field);
    return c < 0 || t.isEmpty() ? QString() : t.fieldValue(c).toString();
}

double BillRowNumber(const MemTable &t, const char *field)
{
    const int c = billValuesColumn(t, field);
    return c < 0 || t.isEmpty() ? 0.0 : t.fieldValue(c).toDouble();
}

double BillLineSum(const MemTable &lines, const char *field)
{
    const int c = billValuesColumn(lines, field);
    double sum = 0.0;
    if (c < 0)
        return sum;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QVariant v = lines.value(r, c);
        if (v.isNull())
            continue;
        // Text is trimmed and parsed as it stands; other types are first written as plain text, so
        // both kinds pass through the same parse.
        const QString text =
            v.typeId() == QMetaType::QString ? v.toString().trimmed() : NumberText::plain(v.toDouble());
        double back = 0.0;
        sum += NumberText::parse(text, back) ? back : 0.0;
    }
    return sum;
}

double BillRoundedAmount(double value)
{
    double back = 0.0;
    return NumberText::parse(FormatAmt(value), back) ? back : 0.0;
}

const char *BillDigitColumn(int position)
{
    // The position is not checked here, so it must lie within 0 to 13; position 2 gives "y1".
    return kBillValuesDigitColumns[position];
}

QString BillSqlDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QVariant BillLoadedValue(const MemTable &loaded, const char *column)
{
    const int c = billValuesColumn(loaded, column);
    return c < 0 || loaded.isEmpty() ? QVariant() : loaded.value(0, c);
}

QString BillLoadedText(const MemTable &loaded, const char *column)
{
    const QVariant v = BillLoadedValue(loaded, column);
    if (v.isNull())
        return QString();
    // A date with a time loses its time part here.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return BillSqlDate(v.toDate());
    return v.toString();
}
