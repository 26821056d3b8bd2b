/*
 * Checks the text that PayloadWriter::write makes from columns and rows of QVariant cells. The
 * plain tests compare a whole small stream or look for pieces of its column descriptions. The
 * table of value cases runs through one parameterized test, which sends each value through
 * valuesOf as a one-cell table and compares what comes back. The locale test uses the same helper,
 * so both depend on the row's layout staying as valuesOf expects it.
 */
#include "server/sql/PayloadWriter.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// The values object of the only row of a one-column table.
QByteArray valuesOf(const QString &dataType, const QVariant &value)
{
    const QByteArray s =
        PayloadWriter::write(QStringLiteral("t"), {{QStringLiteral("v"), dataType}}, {{value}});
    // The marker is 12 bytes long, so start is the byte just after the opening brace of the values
    // object.
    const qsizetype start = s.indexOf(R"("Original":{)") + 12;
    // The first "}}" closes the values object and then its row. A GUID's own brace is followed by
    // a quote, so it does not end the search early. An empty object has "}}" right at start, which
    // gives length 0 and so the "" that left-out values expect.
    return s.mid(start, s.indexOf("}}", start) - start);
}

struct ValueCase
{
    const char *dataType;
    QVariant value;
    const char *expected; // the values object's text; "" when the value is left out
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueCase. The type name tells apart values that print alike, such as 3.0 and the text 3.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.dataType << " " << c.value.typeName() << " " << c.value.toString().toStdString();
}

class ServerPayloadWriterValues : public ::testing::TestWithParam<ValueCase>
{
};
} // namespace

TEST(ServerPayloadWriter, WritesTheExactStreamOfASmallTable)
{
    // Being not nullable, id must come out without AllowNull and OAllowNull, while name carries
    // both.
    PayloadColumn id{QStringLiteral("id"), QStringLiteral("Int32")};
    id.allowNull = false;
    const PayloadColumn name{QStringLiteral("name"), QStringLiteral("WideString"), 20};
    const QString text =
        QStringLiteral("A\"\\/é中") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("\t\x7F");

    // A null is left out of its row in either column, whereas the empty string is kept as "".
    const QByteArray stream = PayloadWriter::write(
        QStringLiteral("t"), {id, name}, {{1, text}, {2, QVariant()}, {QVariant(), QStringLiteral("")}});

    // Compared byte for byte, so the order of keys counts as well as their values.
    const QByteArray expected =
        R"({"FDBS":{"Version":16,"Manager":{"TableList":[{"class":"Table","Name":"t","SourceName":"t","ColumnList":[)"
        R"({"class":"Column","Name":"id","SourceName":"id","DataType":"Int32","Searchable":true,"OInUpdate":true,)"
        R"("OInWhere":true,"OriginColName":"id"},)"
        R"({"class":"Column","Name":"name","SourceName":"name","DataType":"WideString","Size":20,"Searchable":true,)"
        R"("AllowNull":true,"OAllowNull":true,"OInUpdate":true,"OInWhere":true,"OriginColName":"name"}],)"
        R"("ConstraintList":[],"ViewList":[],"RowList":[)"
        R"({"RowID":0,"Original":{"id":1,"name":"A\"\\/\u00E9\u4E2D\uD83D\uDE00\u0009\u007F"}},)"
        R"({"RowID":1,"Original":{"id":2}},)"
        R"({"RowID":2,"Original":{"name":""}}]}],"RelationList":[]}}})";
    EXPECT_EQ(stream, expected);
}

// With no rows a reader still gets the columns, followed by an empty RowList.
TEST(ServerPayloadWriter, WritesTheColumnListOfAnEmptyTable)
{
    const QByteArray stream = PayloadWriter::write(
        QStringLiteral("v_aa_goodslist"), {{QStringLiteral("goodsid"), QStringLiteral("Int32")}}, {});
    EXPECT_TRUE(stream.contains(R"("ColumnList":[{"class":"Column","Name":"goodsid")"));
    EXPECT_TRUE(stream.endsWith(R"("RowList":[]}],"RelationList":[]}}})"));
}

TEST(ServerPayloadWriter, WritesSizesOfDecimalAndBlobColumns)
{
    PayloadColumn amount{QStringLiteral("amt"), QStringLiteral("FmtBCD")};
    amount.precision = 18;
    amount.scale = 4;
    const QByteArray stream = PayloadWriter::write(
        QStringLiteral("t"), {amount, {QStringLiteral("pic"), QStringLiteral("Blob")}}, {});
    EXPECT_TRUE(stream.contains(
        R"("DataType":"FmtBCD","Precision":18,"Scale":4,"Searchable":true,"AllowNull":true,)"));
    EXPECT_TRUE(stream.contains(R"("DataType":"Blob","Searchable":true,"AllowNull":true,"BlobData":true,)"));
}

TEST(ServerPayloadWriter, NumbersIgnoreTheLocale)
{
    const QLocale before;
    // The default locale is process-wide, so it is put back before the check. German formatting
    // would turn the decimal point into a comma, which is not a JSON number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray values = valuesOf(QStringLiteral("Double"), 1234.5);
    QLocale::setDefault(before);
    EXPECT_EQ(values, R"("v":1234.5)");
}

TEST_P(ServerPayloadWriterValues, WritesTheValueForm)
{
    const ValueCase &c = GetParam();
    EXPECT_EQ(valuesOf(QString::fromLatin1(c.dataType), c.value), QByteArray(c.expected))
        << c.dataType << " " << c.value.toString().toStdString();
}

// Cases sit at the edges of each type. 9007199254740993 is 2^53 + 1, which a double cannot hold,
// so it shows that Int64 keeps its digits. Currency rounds to four decimals (12.34567 gives
// 12.3457), and 1e20 is written without an exponent. Milliseconds appear only when not zero,
// padded to three digits (.005). Text that does not convert, NaN and nulls are left out, but an
// empty blob is written as "".
INSTANTIATE_TEST_SUITE_P(
    AllTypes, ServerPayloadWriterValues,
    ::testing::Values(
        ValueCase{"Boolean", true, R"("v":true)"}, ValueCase{"Boolean", 0, R"("v":false)"},
        ValueCase{"SByte", -7, R"("v":-7)"}, ValueCase{"Int16", -300, R"("v":-300)"},
        ValueCase{"Int32", QStringLiteral("12"), R"("v":12)"}, ValueCase{"Int32", 3.0, R"("v":3)"},
        ValueCase{"Int32", QStringLiteral("abc"), ""},
        ValueCase{"Int64", qint64(9007199254740993), R"("v":9007199254740993)"},
        ValueCase{"Byte", 200, R"("v":200)"}, ValueCase{"UInt16", 65535, R"("v":65535)"},
        ValueCase{"UInt32", 4000000000u, R"("v":4000000000)"},
        ValueCase{"UInt64", std::numeric_limits<quint64>::max(), R"("v":18446744073709551615)"},
        ValueCase{"Single", 1.5, R"("v":1.5)"}, ValueCase{"Double", 0.1, R"("v":0.1)"},
        ValueCase{"Double", 1e20, R"("v":100000000000000000000)"}, ValueCase{"Double", -2.5, R"("v":-2.5)"},
        ValueCase{"Double", QStringLiteral("3.25"), R"("v":3.25)"},
        ValueCase{"Double", std::numeric_limits<double>::quiet_NaN(), ""},
        ValueCase{"Extended", 0.000001, R"("v":0.000001)"}, ValueCase{"Currency", 12.34567, R"("v":12.3457)"},
        ValueCase{"Currency", qint64(5), R"("v":5)"}, ValueCase{"BCD", 0.5, R"("v":0.5)"},
        ValueCase{"FmtBCD", QStringLiteral("12345678901234567.89"), R"("v":12345678901234567.89)"},
        ValueCase{"FmtBCD", QStringLiteral("1e5"), ""},
        ValueCase{"Date", QDate(2023, 8, 7), R"("v":"20230807")"},
        ValueCase{"Date", QStringLiteral("2023-08-07"), R"("v":"20230807")"},
        ValueCase{"Date", QStringLiteral("yesterday"), ""},
        ValueCase{"Time", QTime(9, 30, 0), R"("v":"093000")"},
        ValueCase{"Time", QTime(9, 30, 0, 250), R"("v":"093000.250")"},
        ValueCase{"DateTime", QStringLiteral("2023-08-07 09:30:00"), R"("v":"20230807T093000")"},
        ValueCase{"DateTime", QDateTime(QDate(2023, 8, 7), QTime(9, 30, 0, 250)),
                  R"("v":"20230807T093000.250")"},
        ValueCase{"DateTime", QStringLiteral("2023-08-07"), R"("v":"20230807")"},
        ValueCase{"DateTimeStamp", QStringLiteral("2023-08-07T23:59:59.005"), R"("v":"20230807T235959.005")"},
        ValueCase{"WideString", QStringLiteral("O'Brien"), R"("v":"O'Brien")"},
        ValueCase{"AnsiString", QStringLiteral("x/y"), R"("v":"x/y")"},
        ValueCase{"WideMemo", QStringLiteral("第一行\r\n第二行"),
                  R"("v":"\u7B2C\u4E00\u884C\u000D\u000A\u7B2C\u4E8C\u884C")"},
        ValueCase{"Blob", QByteArray("\x0A\x1B\xFF", 3), R"("v":"0A1BFF")"},
        ValueCase{"Blob", QByteArray(""), R"("v":"")"},
        ValueCase{"GUID", QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")),
                  R"("v":"{0F8FAD5B-D9CB-469F-A165-70867728950E}")"},
        ValueCase{"Int32", QVariant(), ""}, ValueCase{"WideString", QVariant(), ""}));
