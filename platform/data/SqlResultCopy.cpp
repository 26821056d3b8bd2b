/*
 * Loads the rows of an executed select into a local table, column for column. The result's field
 * types, or the caller's list of yes/no names, first fix the kind of each table column; each row
 * is then appended and its values converted to those kinds. Both steps match columns by position.
 * A failed fetch closes the table again, so a partly filled one is not left open.
 */
#include "platform/data/SqlResultCopy.h"

#include "platform/data/MemTable.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Text columns of a local table carry no declared length; they hold short texts.
constexpr int kLocalTextSize = 255;

// Unsigned 32-bit fields go to Int64 because values above 2147483647 would not fit in Int32. A
// type not listed, such as a string, becomes text.
FieldDataType dataTypeOf(const QSqlField &field)
{
    switch (field.metaType().id()) {
    case QMetaType::Bool:
        return FieldDataType::Boolean;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldDataType::Int32;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldDataType::Int64;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldDataType::Double;
    case QMetaType::QByteArray:
        return FieldDataType::Blob;
    case QMetaType::QDate:
        return FieldDataType::Date;
    case QMetaType::QTime:
        return FieldDataType::Time;
    case QMetaType::QDateTime:
        return FieldDataType::DateTime;
    default:
        return FieldDataType::WideString;
    }
}

// Fills one cell of the row that addLoadedRow has just begun. The column's kind picks the
// conversion, not the type the driver returned; a number column takes null, not zero, when the
// value does not convert.
void putValue(MemTable &table, int col, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        table.setLoadedNull(col);
        return;
    }
    bool ok = true;
    switch (table.column(col).kind) {
    case FieldKind::Boolean: {
        // Yes/no values: -1 (Access's yes), 1 and true are yes; a text that is no number
        // counts by its truth value.
        const qint64 n = v.toLongLong(&ok);
        table.setLoadedInt(col, ok ? (n != 0 ? 1 : 0) : (v.toBool() ? 1 : 0));
        return;
    }
    case FieldKind::Integer:
    case FieldKind::LargeInt: {
        const qint64 n = v.toLongLong(&ok);
        if (ok)
            table.setLoadedInt(col, n);
        else
            table.setLoadedNull(col);
        return;
    }
    case FieldKind::Float: {
        const double d = v.toDouble(&ok);
        if (ok)
            table.setLoadedFloat(col, d);
        else
            table.setLoadedNull(col);
        return;
    }
    case FieldKind::Date:
        // Dates are held as Julian day numbers: 2000-01-01 becomes 2451545.
        table.setLoadedInt(col, v.toDate().toJulianDay());
        return;
    case FieldKind::Time:
        // Times are held as milliseconds since midnight: 01:30 becomes 5400000.
        table.setLoadedInt(col, v.toTime().msecsSinceStartOfDay());
        return;
    case FieldKind::DateTime:
        table.setLoadedInt(col, MemTable::dateTimeToStored(v.toDateTime()));
        return;
    case FieldKind::Blob:
        table.setLoadedBytes(col, v.toByteArray());
        return;
    default:
        table.setLoadedText(col, v.toString());
        return;
    }
}

} // namespace

bool CopySqlResult(QSqlQuery &query, MemTable &table, const QStringList &booleanColumns, QString *error)
{
    table.close();
    if (!query.isActive() || !query.isSelect()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    const QSqlRecord record = query.record();
    QVector<MemColumn> columns;
    columns.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const bool yesNo = booleanColumns.contains(field.name(), Qt::CaseInsensitive);
        const FieldDataType type = yesNo ? FieldDataType::Boolean : dataTypeOf(field);
        MemColumn c =
            MemColumn::make(field.name(), type, type == FieldDataType::WideString ? kLocalTextSize : 0);
        // putValue stores null for missing values and for numbers that do not convert, whatever
        // the source column allowed.
        c.allowNull = true;
        columns.append(c);
    }
    table.setColumns(columns);
    table.open();
    // Reading goes on from the query's present position, so rows the caller has already stepped
    // past are not copied.
    while (query.next()) {
        table.addLoadedRow();
        for (int c = 0; c < columns.size(); ++c)
            putValue(table, c, query.value(c));
    }
    // next() returns false both at the end of the rows and on a failed fetch; the error tells the
    // two apart.
    if (query.lastError().isValid()) {
        if (error)
            *error = query.lastError().text();
        table.close();
        return false;
    }
    table.first();
    return true;
}
