#include "core/protocol/DeltaPack.h"

#include "core/numbers/NumberText.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/SharedUtils.h"
#include "platform/data/MemTable.h"
#include "platform/json/JsonValue.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

const QString kNull = QStringLiteral("null");

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Fixed notation with "." whatever the locale, as the project's number writer gives it; a
// value SQL cannot hold is null.
QString numberText(double v)
{
    return std::isfinite(v) ? NumberText::plain(v) : kNull;
}

QString numberText(qint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString dateTimeText(const QVariant &v)
{
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        return kNull;
    return QuotedText(dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// Columns of a delivery-note line that hold ids of other records; 0 there means none.
bool isLineReference(const QString &name)
{
    static const QStringList names = {QStringLiteral("goodsmodalid"),  QStringLiteral("pareaid"),
                                      QStringLiteral("unitid"),        QStringLiteral("storeid"),
                                      QStringLiteral("packingtypeid"), QStringLiteral("deliverytypeid"),
                                      QStringLiteral("c_opid"),        QStringLiteral("goodsid")};
    return names.contains(name, Qt::CaseInsensitive);
}

// The SQL form of one non-skipped value, chosen by the column's kind.
QString sqlValue(const MemColumn &column, const QVariant &v, bool reference)
{
    if (isNullValue(v))
        return kNull;
    switch (column.kind) {
    case FieldKind::Boolean:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? QuotedText(d.toString(QStringLiteral("yyyy-MM-dd"))) : kNull;
    }
    // The server's time-stamp columns take the date alone.
    case FieldKind::TimeStamp: {
        const QDate d = v.toDateTime().date();
        return d.isValid() ? QuotedText(d.toString(QStringLiteral("yyyy-MM-dd"))) : kNull;
    }
    case FieldKind::DateTime:
        return dateTimeText(v);
    case FieldKind::Time: {
        const QTime t = v.toTime();
        return t.isValid() ? QuotedText(t.toString(QStringLiteral("hh:mm:ss"))) : kNull;
    }
    case FieldKind::Integer:
    case FieldKind::AutoInc:
    case FieldKind::LargeInt: {
        const qint64 n = v.toLongLong();
        return reference && n == 0 ? kNull : numberText(n);
    }
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
    case FieldKind::FMTBcd: {
        const double d = v.toDouble();
        return reference && d == 0.0 ? kNull : numberText(d);
    }
    default:
        // Text of every kind, and anything else that is not a number: quoted, so no value
        // ever stands in a fragment unquoted unless it is a number we wrote ourselves.
        return QuotedText(v.toString());
    }
}

bool isSkippedColumn(const MemColumn &column)
{
    // Joined display columns of the view ("by_") and binary columns are never written.
    return column.name.contains(QLatin1String("by_"), Qt::CaseInsensitive) ||
           column.kind == FieldKind::Bytes || column.kind == FieldKind::Blob;
}

JsonValue stringArray(const QStringList &rows, qsizetype from, qsizetype count)
{
    JsonValue a = JsonValue::array();
    for (qsizetype i = from; i < from + count; ++i)
        a.append(JsonValue(rows.at(i)));
    return a;
}

} // namespace

void DeltaPack::clearRows()
{
    m_insertRows.clear();
    m_editRows.clear();
    m_deleteRows.clear();
    m_insertCount = m_editCount = m_deleteCount = 0;
}

bool DeltaPack::PackDelta(const MemTable &table, const QString &keyColumn, QString *error)
{
    clearRows();
    std::vector<MemTable::Change> changes = table.pendingChanges();
    if (changes.empty())
        return true;
    // Rows in the order the table shows them, not the order they were made in: the server
    // numbers new rows as they come, and a note's lines are read and printed in that order.
    QHash<int, int> shownAt;
    for (int r = 0; r < table.rowCount(); ++r)
        shownAt.insert(table.storageRow(r), r);
    std::stable_sort(changes.begin(), changes.end(),
                     [&shownAt](const MemTable::Change &a, const MemTable::Change &b) {
                         return shownAt.value(a.storageRow, INT_MAX) < shownAt.value(b.storageRow, INT_MAX);
                     });
    const int keyCol = table.fieldIndex(keyColumn);
    if (keyCol < 0) {
        if (error)
            *error = QStringLiteral("Field '%1' not found").arg(keyColumn);
        return false;
    }
    const bool lineTable = keyColumn.compare(QLatin1String("saledetailid"), Qt::CaseInsensitive) == 0;
    const int columnCount = table.columnCount();
    std::vector<bool> reference(size_t(columnCount), false);
    for (int c = 0; c < columnCount; ++c)
        reference[size_t(c)] =
            lineTable && isNumberKind(table.column(c).kind) && isLineReference(table.column(c).name);
    const QString keyZero = keyColumn + QStringLiteral("=0");

    for (const MemTable::Change &change : changes) {
        const int r = change.storageRow;
        switch (change.state) {
        case MemTable::RowState::Inserted: {
            QString names;
            QString values;
            // Column 0 is the table's key, which the server assigns.
            for (int c = 1; c < columnCount; ++c) {
                const MemColumn &column = table.column(c);
                if (isSkippedColumn(column))
                    continue;
                const QVariant v = table.storedValue(r, c);
                if (isNullValue(v) && column.kind != FieldKind::TimeStamp)
                    continue;
                names += column.name + QLatin1Char(',');
                values += sqlValue(column, v, reference[size_t(c)]) + QLatin1Char(',');
            }
            names.chop(1);
            values.chop(1);
            m_insertRows << names << values << keyZero << QString() << keyColumn;
            ++m_insertCount;
            break;
        }
        case MemTable::RowState::Modified: {
            QString set;
            for (int c = 1; c < columnCount; ++c) {
                const MemColumn &column = table.column(c);
                if (isSkippedColumn(column))
                    continue;
                const QVariant v = table.storedValue(r, c);
                // A value set to NULL is left out: the server keeps what it stored.
                if (isNullValue(v) && column.kind != FieldKind::TimeStamp)
                    continue;
                set += column.name + QLatin1Char('=') + sqlValue(column, v, reference[size_t(c)]) +
                       QLatin1Char(',');
            }
            // Nothing the server could apply (only display or binary columns changed): an
            // empty SET list would only fail the whole save.
            if (set.isEmpty())
                break;
            set.chop(1);
            // The key as the server knows it, even if the row's key cell was edited.
            const QString keyCondition =
                keyColumn + QLatin1Char('=') + numberText(table.originalValue(r, keyCol).toLongLong());
            m_editRows << set << keyCondition << keyZero << keyCondition;
            ++m_editCount;
            break;
        }
        case MemTable::RowState::Deleted:
            m_deleteRows << keyColumn + QLatin1Char('=') +
                                numberText(table.originalValue(r, keyCol).toLongLong());
            ++m_deleteCount;
            break;
        default:
            break;
        }
    }
    return true;
}

bool DeltaPack::PackDeltaJson(const MemTable &table, JsonValue &request, int tableNo,
                              const QString &serverTable, const QString &keyColumn, QString *error)
{
    if (!PackDelta(table, keyColumn, error))
        return false;
    const QString n = QString::number(tableNo);
    request.insert(QStringLiteral("detailtbname") + n, JsonValue(serverTable));
    request.insert(QStringLiteral("insertcnt") + n, JsonValue::number(m_insertCount));
    for (int i = 0; i < m_insertCount; ++i)
        request.insert(QStringLiteral("insertdata") + QString::number(m_insertKeyNo++),
                       stringArray(m_insertRows, qsizetype(i) * 5, 5));
    request.insert(QStringLiteral("editcnt") + n, JsonValue::number(m_editCount));
    for (int i = 0; i < m_editCount; ++i)
        request.insert(QStringLiteral("editdata") + QString::number(m_editKeyNo++),
                       stringArray(m_editRows, qsizetype(i) * 4, 4));
    request.insert(QStringLiteral("delcnt") + n, JsonValue::number(m_deleteCount));
    for (int i = 0; i < m_deleteCount; ++i)
        request.insert(QStringLiteral("deldata") + QString::number(m_deleteKeyNo++),
                       stringArray(m_deleteRows, i, 1));
    return true;
}

bool DeltaPack::PackDeltaJson(const MemTable &table, ServerRequest &request, int tableNo,
                              const QString &serverTable, const QString &keyColumn, QString *error)
{
    return PackDeltaJson(table, request.body(), tableNo, serverTable, keyColumn, error);
}

void DeltaPack::ResetDeltaPack()
{
    m_insertKeyNo = m_editKeyNo = m_deleteKeyNo = 0;
    clearRows();
}
