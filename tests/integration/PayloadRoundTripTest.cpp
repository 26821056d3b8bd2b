/*
 * Writes a small table to a byte stream with PayloadWriter, loads it into a MemTable with
 * PayloadReader and compares the two, with no server or database involved. The first test sends
 * one column per listed data type, with a row of values and a row of nulls; the position in the
 * case list ties each column to its expected kind and value. The second sends columns without
 * rows.
 */
#include "platform/data/MemTable.h"
#include "platform/data/PayloadReader.h"
#include "server/sql/PayloadWriter.h"

#include <QDateTime>

#include <gtest/gtest.h>

// The server's writer and the client's reader share nothing but the format: what one
// writes, the other must read back value for value.
namespace {

// One column of the round trip: the type name given to the writer, the value sent and the kind the
// reader must assign.
struct TypeCase
{
    const char *dataType;
    QVariant value;
    FieldKind kind;
};

TEST(PayloadRoundTrip, EveryDataTypeReadsBackAsWritten)
{
    const QDateTime stamp(QDate(2023, 8, 7), QTime(9, 30, 0, 250));
    // Some values sit where a lossy conversion shows. 9007199254740993 is 2^53 + 1, which a double
    // would round to 9007199254740992; 4000000000 is above the signed 32-bit limit of 2147483647,
    // so UInt32 must come back as LargeInt. The blob gives its length because it starts with a
    // zero byte.
    const TypeCase cases[] = {
        {"Boolean", true, FieldKind::Boolean},
        {"SByte", -5, FieldKind::Integer},
        {"Int16", -32000, FieldKind::Integer},
        {"Int32", 2023080701, FieldKind::Integer},
        {"Int64", Q_INT64_C(9007199254740993), FieldKind::LargeInt},
        {"Byte", 250, FieldKind::Integer},
        {"UInt16", 65000, FieldKind::Integer},
        {"UInt32", Q_INT64_C(4000000000), FieldKind::LargeInt},
        {"Single", 0.5, FieldKind::Float},
        {"Double", 1234.5678, FieldKind::Float},
        {"Extended", -0.001, FieldKind::Float},
        {"Currency", 12345.6789, FieldKind::Currency},
        {"BCD", 99.95, FieldKind::BCD},
        {"FmtBCD", 1000100.25, FieldKind::FMTBcd},
        {"Date", QDate(2023, 8, 7), FieldKind::Date},
        {"Time", QTime(23, 59, 58, 125), FieldKind::Time},
        {"DateTime", stamp, FieldKind::DateTime},
        {"DateTimeStamp", stamp, FieldKind::TimeStamp},
        {"AnsiString", QStringLiteral("plain"), FieldKind::String},
        {"WideString", QString::fromUtf16(u"螺丝钉 \"M6\" / 😀 \\ \t"), FieldKind::WideString},
        {"Memo", QStringLiteral("line1\r\nline2"), FieldKind::Memo},
        {"WideMemo", QString::fromUtf16(u"备注\n第二行"), FieldKind::WideMemo},
        {"Blob", QByteArray("\x00\x0A\x1B\xFF", 4), FieldKind::Blob},
        {"GUID", QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"), FieldKind::Guid},
    };
    QList<PayloadColumn> columns;
    QVariantList row;
    QVariantList nulls;
    for (const TypeCase &c : cases) {
        PayloadColumn col;
        col.name = QStringLiteral("c_") + QString::fromLatin1(c.dataType).toLower();
        col.dataType = QString::fromLatin1(c.dataType);
        col.size = 100;
        col.precision = 18;
        col.scale = 4;
        columns << col;
        row << c.value;
        nulls << QVariant();
    }
    const QByteArray stream = PayloadWriter::write(QStringLiteral("t"), columns, {row, nulls});
    // Chinese text, the emoji and the byte 0xFF must all arrive encoded as ASCII. The cast matters
    // where char is signed: 0xFF would be -1 there and pass the check.
    for (char ch : stream)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80);

    MemTable table;
    QString error;
    ASSERT_TRUE(PayloadReader::load(table, stream, &error)) << error.toStdString();
    ASSERT_EQ(table.columnCount(), int(std::size(cases)));
    ASSERT_EQ(table.rowCount(), 2);
    // Freshly loaded rows must not count as edits.
    EXPECT_EQ(table.changeCount(), 0);
    for (int c = 0; c < table.columnCount(); ++c) {
        const TypeCase &tc = cases[c];
        SCOPED_TRACE(tc.dataType);
        EXPECT_EQ(table.column(c).name, columns[c].name);
        EXPECT_EQ(table.column(c).kind, tc.kind);
        const QVariant got = table.value(0, c);
        switch (tc.kind) {
        case FieldKind::Float:
        case FieldKind::Currency:
        case FieldKind::BCD:
        case FieldKind::FMTBcd:
            EXPECT_DOUBLE_EQ(got.toDouble(), tc.value.toDouble());
            break;
        case FieldKind::DateTime:
        case FieldKind::TimeStamp:
            // Comparing date and time apart leaves the time zone out, while the 250 ms in stamp
            // must survive.
            EXPECT_EQ(got.toDateTime().date(), stamp.date());
            EXPECT_EQ(got.toDateTime().time(), stamp.time());
            break;
        case FieldKind::Integer:
        case FieldKind::LargeInt:
            EXPECT_EQ(got.toLongLong(), tc.value.toLongLong());
            break;
        default:
            EXPECT_EQ(got, tc.value);
        }
        EXPECT_TRUE(table.isNull(1, c));
    }
}

TEST(PayloadRoundTrip, EmptyResultKeepsItsColumns)
{
    const QByteArray stream = PayloadWriter::write(
        QStringLiteral("t"), {{QStringLiteral("goodsid"), QStringLiteral("Int32")}, {QStringLiteral("name"), QStringLiteral("WideString"), 50}}, {});
    MemTable table;
    ASSERT_TRUE(PayloadReader::load(table, stream));
    EXPECT_TRUE(table.isActive());
    EXPECT_TRUE(table.isEmpty());
    // The index also shows that the columns keep the order they were written in.
    EXPECT_EQ(table.fieldIndex(QStringLiteral("name")), 1);
}

} // namespace
