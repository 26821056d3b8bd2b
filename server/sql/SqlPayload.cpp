/*
 * Turns a query's result into a dataset stream or its Base64 text. Both public reads go through
 * write(), which first makes a column list from the record, taking each type from the declared
 * type where that says enough and from the driver otherwise. It then feeds the rows to a
 * PayloadWriter, straight from the SQLite statement when the query is forward-only and through
 * QVariants otherwise. Before each row it asks the thread's RequestLimits, if there are any,
 * whether to go on.
 */
#include "server/sql/SqlPayload.h"

#include "server/sql/PayloadWriter.h"
#include "server/sql/RequestLimits.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <cstring>
#include <optional>

namespace {
constexpr int kDefaultTextSize = 255;
}

namespace {
// The column a declared type makes, without its name; none when the type names no base
// type, so that the driver's type decides.
std::optional<PayloadColumn> columnOfDeclaredType(const QString &declaredType)
{
    PayloadColumn c;
    // Splits a type into its name and up to two numbers: "decimal(18,4)" gives "decimal", 18 and
    // 4. The name part takes letters and spaces only, so "int8" or "datetime2" does not match; the
    // whole text then serves as the name and both numbers are 0.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*([a-z ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"));
    const QRegularExpressionMatch m = form.match(declaredType.toLower());
    const QString base = m.hasMatch() ? m.captured(1) : declaredType.toLower().trimmed();
    const int first = m.captured(2).toInt();
    const int second = m.captured(3).toInt();

    auto is = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (base == QLatin1String(n))
                return true;
        return false;
    };

    if (base.isEmpty()) {
        return std::nullopt;
    } else if (is({"bigint", "int8"})) {
        // Must stand before the test for "int" below, which "bigint" would also pass and so become
        // a 32-bit column.
        c.dataType = QStringLiteral("Int64");
    } else if (is({"bool", "boolean", "bit"})) {
        c.dataType = QStringLiteral("Boolean");
    } else if (base.contains(QLatin1String("int"))) {
        c.dataType = QStringLiteral("Int32");
    } else if (is({"money", "smallmoney", "currency"})) {
        c.dataType = QStringLiteral("Currency");
    } else if (is({"decimal", "numeric"}) && first > 0) {
        // A decimal needs a stated precision to become FmtBCD; a bare "numeric" falls to the next
        // branch and becomes a Double. A scale left out is 0.
        c.dataType = QStringLiteral("FmtBCD");
        c.precision = first;
        c.scale = second;
    } else if (is({"real", "float", "double", "double precision", "numeric", "decimal"})) {
        c.dataType = QStringLiteral("Double");
    } else if (is({"datetime", "smalldatetime", "datetime2", "timestamp"})) {
        c.dataType = QStringLiteral("DateTime");
    } else if (is({"date"})) {
        c.dataType = QStringLiteral("Date");
    } else if (is({"time"})) {
        c.dataType = QStringLiteral("Time");
    } else if (is({"blob", "binary", "varbinary", "image"})) {
        c.dataType = QStringLiteral("Blob");
    } else if (is({"text", "ntext", "clob", "memo"}) && first == 0) {
        c.dataType = QStringLiteral("WideMemo"); // no length known: a memo holds any text
    } else {
        // char, varchar, nchar, nvarchar, text(n) and any other name with text affinity
        c.dataType = QStringLiteral("WideString");
        // "nvarchar(50)" gives 50, while "varchar" without a length gives 255.
        c.size = first > 0 ? first : kDefaultTextSize;
    }
    return c;
}

PayloadColumn columnOfDriverType(QMetaType fallback)
{
    PayloadColumn c;
    switch (fallback.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        c.dataType = QStringLiteral("Int32");
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        c.dataType = QStringLiteral("Int64");
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        c.dataType = QStringLiteral("Double");
        break;
    case QMetaType::Bool:
        c.dataType = QStringLiteral("Boolean");
        break;
    case QMetaType::QByteArray:
        c.dataType = QStringLiteral("Blob");
        break;
    default:
        c.dataType = QStringLiteral("WideString");
        c.size = kDefaultTextSize;
    }
    return c;
}
} // namespace

PayloadColumn SqlPayload::columnFor(const QString &name, const QString &declaredType, QMetaType fallback)
{
    // Every read writes the column list again, and reading a type costs more than writing
    // its column: each thread keeps what each declared type made.
    thread_local QHash<QString, std::optional<PayloadColumn>> known;
    auto it = known.constFind(declaredType);
    if (it == known.cend()) {
        // Emptied whole at 1024 types to bound its memory, and before the insert, so that `it`
        // stays valid afterwards.
        if (known.size() >= 1024)
            known.clear();
        it = known.insert(declaredType, columnOfDeclaredType(declaredType));
    }
    // The cache also keeps "no type" answers. The driver's type is applied after the lookup
    // because it is not part of the key and may differ between columns with the same declared
    // type.
    PayloadColumn c = it->has_value() ? **it : columnOfDriverType(fallback);
    c.name = name;
    return c;
}

QByteArray SqlPayload::fromQuery(QSqlQuery &query, const QString &tableName,
                                 const QHash<QString, QString> &declaredTypes, int *rowCount)
{
    return write(query, tableName, declaredTypes, rowCount, PayloadWriter::Output::Stream);
}

QByteArray SqlPayload::base64JsonFromQuery(QSqlQuery &query, const QString &tableName,
                                           const QHash<QString, QString> &declaredTypes)
{
    return write(query, tableName, declaredTypes, nullptr, PayloadWriter::Output::Base64Json);
}

QByteArray SqlPayload::write(QSqlQuery &query, const QString &tableName,
                             const QHash<QString, QString> &declaredTypes, int *rowCount,
                             PayloadWriter::Output output)
{
    const QSqlRecord record = query.record();
    QList<PayloadColumn> columns;
    for (int i = 0; i < record.count(); ++i) {
        // The lookup uses the lower-case name, so the keys of declaredTypes must be lower case. A
        // column missing there, such as a computed one, yields an empty type and so takes the
        // driver's.
        const QString name = record.fieldName(i).toLower();
        columns.append(columnFor(name, declaredTypes.value(name), record.field(i).metaType()));
    }
    PayloadWriter writer(tableName, columns, output);
    RequestLimits *limits = RequestLimits::current();
    // The driver has stepped to the first row and holds it; the rows are written from
    // SQLite's own values, the driver's next() taking only that first row, which the
    // statement still stands on.
    const QVariant handle = query.isForwardOnly() && query.result() ? query.result()->handle() : QVariant();
    // The type name is checked before the cast below, since the variant's bytes are read as a
    // statement pointer. Any other handle, or a query that is not forward-only, takes the QVariant
    // loop further down.
    if (handle.isValid() && std::strcmp(handle.typeName(), "sqlite3_stmt*") == 0) {
        sqlite3_stmt *statement = *static_cast<sqlite3_stmt *const *>(handle.constData());
        bool row = statement && query.next();
        while (row) {
            // The size passed is that of the stream before this row, so a table can go past the
            // byte cap by its last row. On refusal the stream is still closed properly, and the
            // breach stays in the limits for the caller to find.
            if (limits && !limits->addRow(writer.size()))
                break;
            writer.addRow(statement);
            // Steps SQLite directly, so after the first row the QSqlQuery no longer follows the
            // position and must not be read further. A statement interrupted by the time budget
            // ends the loop just as the last row does; only the breach in RequestLimits tells them
            // apart.
            row = sqlite3_step(statement) == SQLITE_ROW;
        }
        if (rowCount)
            *rowCount = writer.rowCount();
        return writer.finish();
    }
    QVariantList values;
    values.reserve(columns.size());
    while (query.next()) {
        // Past a cap the table stops; the request then fails with the limit's words.
        if (limits && !limits->addRow(writer.size()))
            break;
        values.clear();
        // NULL goes in as an invalid QVariant, so that the driver's typed null or default value
        // never reaches the writer.
        for (int i = 0; i < columns.size(); ++i)
            values.append(query.isNull(i) ? QVariant() : query.value(i));
        writer.addRow(values);
    }
    // Counts the rows written, without the one a cap refused.
    if (rowCount)
        *rowCount = writer.rowCount();
    return writer.finish();
}
