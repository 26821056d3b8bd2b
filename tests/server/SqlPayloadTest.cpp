/*
 * Checks how query results become the payload stream: the mapping of declared column types, the
 * columns of an empty result, and the values of the rows. The two larger tests run the same select
 * twice and compare two ways of writing it, first against a stream built from Qt's driver values
 * and then whole against Base64 made on the way. Each database lives in memory under its own
 * connection name and is removed once its queries are gone.
 */
#include "server/sql/SqlPayload.h"
#include "platform/json/JsonValue.h"
#include "platform/net/Base64.h"
#include "server/sql/PayloadWriter.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {
struct PayloadTypeCase
{
    const char *declared;
    const char *dataType;
    // Text types fill only size, and decimal only precision and scale; the fields that do not
    // apply are 0.
    int size;
    int precision;
    int scale;
};

void PrintTo(const PayloadTypeCase &c, std::ostream *os)
{
    *os << c.declared << " -> " << c.dataType;
}

class ServerSqlPayloadTypes : public ::testing::TestWithParam<PayloadTypeCase>
{
};
} // namespace

TEST_P(ServerSqlPayloadTypes, MapsDeclaredTypes)
{
    const PayloadTypeCase &c = GetParam();
    const PayloadColumn col = SqlPayload::columnFor(QStringLiteral("c"), QString::fromLatin1(c.declared));
    EXPECT_EQ(col.dataType, QString::fromLatin1(c.dataType)) << c.declared;
    EXPECT_EQ(col.size, c.size) << c.declared;
    EXPECT_EQ(col.precision, c.precision) << c.declared;
    EXPECT_EQ(col.scale, c.scale) << c.declared;
}

// Letter case and a space before the bracket make no difference: "NVARCHAR (200)" gives WideString
// with size 200. "decimal(18, 4)" gives precision 18 and scale 4 with size 0, while a bare
// "numeric" is a Double. A column without a declared type becomes WideString of 255.
INSTANTIATE_TEST_SUITE_P(
    Types, ServerSqlPayloadTypes,
    ::testing::Values(PayloadTypeCase{"INTEGER", "Int32", 0, 0, 0}, PayloadTypeCase{"bigint", "Int64", 0, 0, 0},
                      PayloadTypeCase{"money", "Currency", 0, 0, 0}, PayloadTypeCase{"REAL", "Double", 0, 0, 0},
                      PayloadTypeCase{"float", "Double", 0, 0, 0}, PayloadTypeCase{"numeric", "Double", 0, 0, 0},
                      PayloadTypeCase{"decimal(18, 4)", "FmtBCD", 0, 18, 4},
                      PayloadTypeCase{"varchar(50)", "WideString", 50, 0, 0},
                      PayloadTypeCase{"NVARCHAR (200)", "WideString", 200, 0, 0},
                      PayloadTypeCase{"text", "WideMemo", 0, 0, 0}, PayloadTypeCase{"date", "Date", 0, 0, 0},
                      PayloadTypeCase{"DATETIME", "DateTime", 0, 0, 0}, PayloadTypeCase{"blob", "Blob", 0, 0, 0},
                      PayloadTypeCase{"boolean", "Boolean", 0, 0, 0}, PayloadTypeCase{"", "WideString", 255, 0, 0}));

TEST(ServerSqlPayload, AnEmptyResultStillCarriesItsColumns)
{
    // Declared outside the block because the query and database handles must be destroyed before
    // removeDatabase(), while the stream is still needed after it.
    QByteArray stream;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlpayload-test"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec(QStringLiteral("create table t (tid integer primary key, Name varchar(10), d date)")));
        // The condition is false for any row, so the column list has to come from the query's
        // description. twice is an expression with no declared type, which is why only its name is
        // checked below.
        ASSERT_TRUE(q.exec(QStringLiteral("select tid, Name, d, tid * 2 as twice from t where 1 = 0")));
        stream = SqlPayload::fromQuery(q, QStringLiteral("t"),
                                       {{"tid", "integer"}, {"name", "varchar(10)"}, {"d", "date"}});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sqlpayload-test"));

    // The column was created as Name and is expected as name: the payload writes names in lower
    // case, the form in which the type table is keyed.
    for (const char *column : {R"("Name":"tid","SourceName":"tid","DataType":"Int32")",
                               R"("Name":"name","SourceName":"name","DataType":"WideString","Size":10)",
                               R"("Name":"d","SourceName":"d","DataType":"Date")", R"("Name":"twice")"})
        EXPECT_TRUE(stream.contains(column)) << column;
    EXPECT_TRUE(stream.contains(R"("RowList":[])"));
}

namespace {
// The stream as the rows' values come from Qt's driver, one QVariant a cell: what the
// payload was written from before it read SQLite's values itself.
QByteArray payloadThroughDriverValues(QSqlQuery &q, const QHash<QString, QString> &types)
{
    // Taken before the first row is read, since the columns are needed even without rows. A name
    // missing from types yields an empty declared type, and the driver's own type for the field is
    // passed along for that case.
    const QSqlRecord record = q.record();
    QList<PayloadColumn> columns;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i).toLower();
        columns.append(SqlPayload::columnFor(name, types.value(name), record.field(i).metaType()));
    }
    QList<QVariantList> rows;
    // NULL cells become an invalid QVariant, so that they carry no type of the driver's into the
    // writer.
    while (q.next()) {
        QVariantList values;
        for (int i = 0; i < record.count(); ++i)
            values.append(q.isNull(i) ? QVariant() : q.value(i));
        rows.append(values);
    }
    return PayloadWriter::write(QStringLiteral("t"), columns, rows);
}
} // namespace

// Each declared type against every kind of value SQLite may hold in it, the awkward ones
// too (texts in number columns, numbers in text columns, dates of other shapes, characters
// outside the BMP, control characters, bytes that are not UTF-8): reading SQLite's values
// straight gives the bytes the driver's values gave.
TEST(ServerSqlPayload, ReadingSqliteValuesGivesTheBytesOfTheDriversValues)
{
    // One table serves twice, as the column definitions of the create statement and as the types
    // given to both writers. The hash has no fixed order, which does no harm because a row holds
    // the same value in each column.
    const QHash<QString, QString> types = {
        {"i", "integer"},       {"b", "bigint"},      {"m", "money"}, {"r", "real"},
        {"n", "decimal(18,6)"}, {"v", "varchar(50)"}, {"t", "text"},  {"d", "date"},
        {"dt", "datetime"},     {"tm", "time"},       {"bl", "blob"}, {"f", "boolean"},
    };
    // These are SQL expressions, not texts: quotes inside make a string, x'..' a blob.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. '2023-02-30' is a day that does
    // not exist. The casts give text that is not valid UTF-8: C3 is cut short, EDA080 encodes a
    // surrogate, and F4908080 lies above U+10FFFF.
    const char *values[] = {
        "null",
        "0",
        "-0.0",
        "1",
        "-7",
        "9007199254740993",
        "2.5",
        "0.1 + 0.2",
        "1e300",
        "-1e-7",
        "123456789.123456",
        "1e16 + 0.5",
        "9.223372036854775807e18",
        "'12'",
        "' 12 '",
        "'12x'",
        "''",
        "'1.50'",
        "'+3'",
        "'true'",
        "'2023-08-01'",
        "'2023-08-01 10:20:30'",
        "'2023-08-01 10:20:30.000'",
        "'2023-08-01 10:20:30.045'",
        "'2023-08-01T23:59:59'",
        "'2023-02-30'",
        "'0000-01-01'",
        "'2023-08-01 24:00:00'",
        "' 2023-08-01'",
        "'2023-8-1'",
        "'10:20'",
        "'10:20:30'",
        "'2023-08-01 10:20'",
        "'送货单 “甲”\\/'",
        "'tab\tand\nline'",
        "'😀 smile'",
        "char(0) || 'x'",
        "char(127)",
        "cast(x'C3' as text)",
        "cast(x'EDA080' as text)",
        "cast(x'F4908080' as text)",
        "x'00FF10'",
        "'{1ab2c3d4-0000-0000-0000-000000000000}'",
    };
    QByteArray fast, slow;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlpayload-values"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        QStringList columns;
        for (auto it = types.cbegin(); it != types.cend(); ++it)
            columns.append(it.key() + u' ' + it.value());
        ASSERT_TRUE(q.exec(QStringLiteral("create table t (") + columns.join(u',') + u')'));
        // One row for each value, with the value repeated in each column. SQLite then applies the
        // column's affinity, so '12' is stored as a number under integer and stays text under
        // varchar.
        for (const char *value : values) {
            QStringList same;
            for (qsizetype i = 0; i < types.size(); ++i)
                same.append(QString::fromUtf8(value));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into t values (") + same.join(u',') + u')'))
                << value << q.lastError().text().toStdString();
        }
        // e, w and k are expressions without an entry in types, so both ways must settle their
        // type without a declaration.
        const QString select =
            QStringLiteral("select t.*, i + 0.5 as e, v || '' as w, 1 as k from t order by rowid");
        QSqlQuery a(db);
        a.setForwardOnly(true);
        ASSERT_TRUE(a.exec(select));
        int rows = 0;
        fast = SqlPayload::fromQuery(a, QStringLiteral("t"), types, &rows);
        EXPECT_EQ(rows, int(std::size(values)));
        // A forward-only query cannot be rewound, so the second way needs a query of its own;
        // order by rowid gives both the same sequence.
        QSqlQuery b(db);
        b.setForwardOnly(true);
        ASSERT_TRUE(b.exec(select));
        slow = payloadThroughDriverValues(b, types);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sqlpayload-values"));
    ASSERT_FALSE(fast.isEmpty());
    // The first difference, with its surroundings, says which value went wrong.
    qsizetype at = 0;
    // Stops at the first differing byte or at the end of the shorter stream. The message then
    // shows up to 80 bytes before that place and 160 in all.
    while (at < fast.size() && at < slow.size() && fast[at] == slow[at])
        ++at;
    EXPECT_EQ(fast, slow) << "differs at " << at << ": "
                          << fast.mid(std::max<qsizetype>(0, at - 80), 160).constData()
                          << "\nexpected: " << slow.mid(std::max<qsizetype>(0, at - 80), 160).constData();
}

// A read encoded as its rows come, over many pieces, is the Base64 of the stream the same
// read writes whole, in the written form of a JSON string.
TEST(ServerSqlPayload, AReadEncodedAsItIsMadeIsTheBase64OfItsStream)
{
    QByteArray stream, written;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlpayload-encoded"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table t (i integer, v varchar(200), m money)")));
        // Rows of every length around the pieces the writer encodes, to some 400 KB.
        ASSERT_TRUE(q.exec(QStringLiteral(
            "with recursive n(k) as (select 1 union all select k + 1 from n where k < 3000) "
            "insert into t select k, substr(hex(randomblob(100)), 1, k % 173) || '送/货', k / 7.0 from n")));
        // k % 173 gives text of 0 to 172 characters out of the 200 that hex() makes of 100 bytes,
        // so row ends fall at shifting places. The added text brings a slash and multi-byte
        // characters.
        const QString select = QStringLiteral("select * from t order by i");
        const QHash<QString, QString> types = {{"i", "integer"}, {"v", "varchar(200)"}, {"m", "money"}};
        QSqlQuery a(db);
        a.setForwardOnly(true);
        ASSERT_TRUE(a.exec(select));
        stream = SqlPayload::fromQuery(a, QStringLiteral("t"), types);
        QSqlQuery b(db);
        b.setForwardOnly(true);
        ASSERT_TRUE(b.exec(select));
        written = SqlPayload::base64JsonFromQuery(b, QStringLiteral("t"), types);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sqlpayload-encoded"));
    // Guards the test itself: a short stream might fit in one piece and would say nothing about
    // how pieces join.
    ASSERT_GT(stream.size(), 300 * 1024);
    // The slash belongs to the Base64 alphabet, and the written JSON form escapes it as \/. The
    // next check goes the other way: reading the escapes back and decoding must give the stream
    // again.
    EXPECT_EQ(written, Base64::encode(stream).replace("/", "\\/"));
    EXPECT_EQ(Base64::decode(JsonValue::writtenAscii(written).text()), stream);
}
