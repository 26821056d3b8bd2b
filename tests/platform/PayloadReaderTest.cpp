/*
 * Feeds PayloadReader::load with JSON streams built in memory and checks the MemTable that comes
 * out. Small helpers nest column and row fragments into a whole stream, so a test spells out just
 * the part it is about. The first tests cover values, rows, columns and versions; others load
 * large or successive lists, where memory, texts or columns could carry over from one to the next.
 * The rest hand in streams that are malformed, cut or damaged, after which the table must be
 * closed and without columns.
 */
#include "platform/data/PayloadReader.h"
#include "platform/data/MemTable.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "tests/support/QStringPrinter.h"
#include <climits>
#include <functional>
#include <vector>

// Readable failure messages for Qt values (found by argument-dependent lookup).
static void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << v.typeName() << "(" << qPrintable(v.toString()) << ")";
}

namespace {

// Joins the parts without escaping, so a name can carry JSON escapes or raw bytes as a test wants
// them. Further members start with their own comma and land behind Name and DataType, which
// matters because column members are read in a fixed order.
QByteArray column(const QByteArray &name, const QByteArray &type, const QByteArray &more = {})
{
    return R"({"class":"Column","Name":")" + name + R"(","DataType":")" + type + '"' + more + '}';
}

// Takes the members without their braces; an empty argument gives a row whose values object is
// empty. No state is written, so such a row loads as unchanged.
QByteArray row(const QByteArray &values)
{
    return R"({"Original":{)" + values + "}}";
}

// One table as the server writes it, with the given column and row objects.
QByteArray stream(const QByteArray &columns, const QByteArray &rows, int version = 16,
                  const QByteArray &rowListName = {})
{
    // An explicit name wins, which lets a test pair a version with the wrong list name. Otherwise
    // version 9 gives "TableRowList" and 10 or 16 gives "RowList".
    QByteArray rowList = rowListName;
    if (rowList.isEmpty())
        rowList = version > 9 ? "RowList" : "TableRowList";
    return R"({"FDBS":{"Version":)" + QByteArray::number(version) +
           R"(,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table","Name":"t","SourceID":1,)" +
           R"("TabID":0,"EnforceConstraints":false,"MinimumCapacity":50,"CheckNotNull":false,"ColumnList":[)" +
           columns + R"(],"ConstraintList":[],"ViewList":[],")" + rowList + R"(":[)" + rows +
           R"(]}],"RelationList":[],"UpdatesJournal":{"Changes":[]}}}})";
}

// One table of one column and one row, so the value under test is always at row 0, column 0.
QByteArray oneValue(const QByteArray &type, const QByteArray &json, int version = 16)
{
    return stream(column("v", type), row(R"("v":)" + json), version);
}

// QDateTime takes local time unless told otherwise, and two values compare by instant. Naming UTC
// keeps the expected values independent of the machine's time zone.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// A table that already holds something, to show what a load replaces.
void fill(MemTable &t)
{
    ASSERT_TRUE(PayloadReader::load(t, stream(column("old", "Int32"), row(R"("old":1)"))));
}

TEST(PayloadReader, ValueFormsOfEveryDataType)
{
    struct Case
    {
        QByteArray type;
        QByteArray json;
        QVariant expected;
        // The rule for fractions of a second changes at 16, so a case names a version just where
        // it wants the older reading.
        int version = 16;
    };
    // Several rows sit on a limit. 9007199254740993 is 2^53 + 1, which a double would round to
    // 9007199254740992. 4294967295 does not fit an int and so comes back as qint64. The time
    // "-013000" is minus one hour thirty, 90 * 60 * 1000 = 5400000 milliseconds below zero; a
    // QTime cannot be negative, so the number itself is expected.
    const std::vector<Case> cases = {
        {"Boolean", "true", QVariant(true)},
        {"Boolean", "false", QVariant(false)},
        {"SByte", "-128", QVariant(-128)},
        {"Int16", "32767", QVariant(32767)},
        {"Int32", "-2147483648", QVariant(int(-2147483647 - 1))},
        {"Byte", "255", QVariant(255)},
        {"UInt16", "65535", QVariant(65535)},
        {"Int64", "9007199254740993", QVariant(qint64(9007199254740993LL))}, // not a double
        {"UInt32", "4294967295", QVariant(qint64(4294967295LL))},
        {"UInt64", "12345", QVariant(qint64(12345))},
        {"Single", "1.5", QVariant(1.5)},
        {"Double", "-0.125", QVariant(-0.125)},
        {"Extended", "1e3", QVariant(1000.0)},
        {"Currency", "1234.5678", QVariant(1234.5678)},
        {"BCD", "0.1", QVariant(0.1)},
        {"FmtBCD", "99999999.99", QVariant(99999999.99)},
        {"Date", R"("20230807")", QVariant(QDate(2023, 8, 7))},
        {"Date", R"("20240229")", QVariant(QDate(2024, 2, 29))},
        {"Date", R"("00010101")", QVariant(QDate(1, 1, 1))},
        {"Date", R"("99991231")", QVariant(QDate(9999, 12, 31))},
        {"Time", R"("093000")", QVariant(QTime(9, 30))},
        {"Time", R"("093000.250")", QVariant(QTime(9, 30, 0, 250))},
        {"Time", R"("093000.250")", QVariant(QTime(9, 30)), 15}, // no fractions before 16
        {"Time", R"("-013000")", QVariant(qint64(-5400000))},
        {"DateTime", R"("20230807")", QVariant(utc(2023, 8, 7))},
        {"DateTime", R"("20230807T093000")", QVariant(utc(2023, 8, 7, 9, 30))},
        {"DateTime", R"("20230807T093000.250")", QVariant(utc(2023, 8, 7, 9, 30, 0, 250))},
        {"DateTime", R"("20230807T093000.250")", QVariant(utc(2023, 8, 7, 9, 30)), 15},
        {"DateTimeStamp", R"("19991231T235959.999")", QVariant(utc(1999, 12, 31, 23, 59, 59, 999))},
        {"TimeIntervalFull", R"("P1Y2M3DT4H5M6S7F")", QVariant(QStringLiteral("P1Y2M3DT4H5M6S7F"))},
        {"TimeIntervalYM", R"("-P1Y2M")", QVariant(QStringLiteral("-P1Y2M"))},
        {"TimeIntervalDS", R"("P3DT4H")", QVariant(QStringLiteral("P3DT4H"))},
        {"AnsiString", R"("abc")", QVariant(QStringLiteral("abc"))},
        {"Memo", R"("line1\r\nline2")", QVariant(QStringLiteral("line1\r\nline2"))},
        {"HMemo", R"("x")", QVariant(QStringLiteral("x"))},
        {"WideString", R"("\u4E2D\u6587")", QVariant(QString::fromUtf8("中文"))},
        {"WideMemo", R"("a\tb")", QVariant(QStringLiteral("a\tb"))},
        {"XML", R"("<a\/>")", QVariant(QStringLiteral("<a/>"))},
        {"WideHMemo", R"("")", QVariant(QStringLiteral(""))},
        {"ByteString", R"("0A1B")", QVariant(QByteArray("\x0A\x1B", 2))},
        {"Blob", R"("0a1bFF")", QVariant(QByteArray("\x0A\x1B\xFF", 3))},
        {"HBlob", R"("")", QVariant(QByteArray(""))},
        {"HBFile", R"("00")", QVariant(QByteArray("\0", 1))},
        {"GUID", R"("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}")",
         QVariant(QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"))},
        // Type names in any case.
        {"int32", "7", QVariant(7)},
        {"WIDESTRING", R"("x")", QVariant(QStringLiteral("x"))},
        {"dateTime", R"("20230807")", QVariant(utc(2023, 8, 7))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " " + c.json.toStdString() + " v" + std::to_string(c.version));
        MemTable t;
        QString error;
        ASSERT_TRUE(PayloadReader::load(t, oneValue(c.type, c.json, c.version), &error)) << qPrintable(error);
        ASSERT_EQ(t.rowCount(), 1);
        // This matters most for the empty texts and the empty blob in the list: empty is a value
        // and must not turn into NULL.
        EXPECT_FALSE(t.isNull(0, 0));
        const QVariant v = t.value(0, 0);
        // Compared apart from the value, because QVariant's equality converts between number
        // types: an int 7 equals a qint64 7.
        EXPECT_EQ(v.typeId(), c.expected.typeId());
        EXPECT_EQ(v, c.expected);
    }
}

TEST(PayloadReader, TextEscapesAndUtf8)
{
    struct Case
    {
        QByteArray json;
        QString expected;
    };
    // In the raw literals the escapes reach the reader as written, while in the plain ones the
    // compiler has already turned the characters into UTF-8 bytes. So both ways of writing the
    // same text are read. U+FEFF is dropped only at the very start of a stream; inside a text it
    // is a character like others.
    const std::vector<Case> cases = {
        {R"("plain")", QStringLiteral("plain")},
        {R"("\"\\\/\b\f\n\r\t")", QStringLiteral("\"\\/\b\f\n\r\t")},
        {R"("\u00e9\u00E9\u0041")", QString::fromUtf8("ééA")},
        {"\"中文é\"", QString::fromUtf8("中文é")},
        {R"("a\uD83D\uDE00b")", QString::fromUtf8("a😀b")},
        {"\"a😀b\"", QString::fromUtf8("a😀b")},
        {"\"\xEF\xBB\xBFx\\n\xEF\xBB\xBF\"",
         QStringView(u"\uFEFFx\n\uFEFF").toString()}, // no byte-order mark here
        {R"("\ud83d\ude00\uD7FF\uE000\u0001")", QString::fromUtf16(u"\U0001F600\uD7FF\uE000\u0001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        MemTable t;
        ASSERT_TRUE(PayloadReader::load(t, oneValue("WideString", c.json)));
        EXPECT_EQ(t.value(0, 0).toString(), c.expected);
    }
    // A surrogate pair is one character, not two.
    MemTable t;
    ASSERT_TRUE(PayloadReader::load(t, oneValue("WideString", R"("\uD83D\uDE00")")));
    // The halves combine as (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) + 0x10000 = 0x1F600. Two
    // separately decoded halves would give a list of two entries.
    EXPECT_EQ(t.value(0, 0).toString().toUcs4(), QList<uint>{0x1F600});
}

TEST(PayloadReader, MissingAndNullMembersAreNull)
{
    const QByteArray columns = column("a", "Int32") + ',' + column("b", "WideString") + ',' +
                               column("c", "Boolean") + ',' + column("d", "Date");
    // An invalid QVariant marks the cells that are expected to be NULL.
    const QVariant null;
    const QVariant day(QDate(2023, 8, 7));
    struct Case
    {
        QByteArray row;
        QVariantList expected;
    };
    // The columns are matched in one forward pass: a member can only find a column behind the last
    // one found. In {"a":5,"a":6,"b":"w"} the second "a" is therefore skipped and 5 stays. An
    // unknown member does not move the pass on, so "b" is still found after "zz".
    const std::vector<Case> cases = {
        {row(R"("a":1,"b":"x","c":true,"d":"20230807")"), {1, "x", true, day}},
        {row(R"("a":2)"), {2, null, null, null}},
        {row(R"("a":null,"b":null,"c":null,"d":"20230807")"), {null, null, null, day}},
        {row(""), {null, null, null, null}},
        {R"({"RowID":5})", {null, null, null, null}},
        // Out of order: "b" is read, "a" behind it is no longer expected.
        {row(R"("b":"x","a":1)"), {null, "x", null, null}},
        // Unknown members go with their whole value, brackets in strings included.
        {row(R"("a":3,"zz":{"q":["]}",{"r":[1,2]}],"s":"\"}"},"b":"y")"), {3, "y", null, null}},
        // Names compare without regard to case.
        {row(R"("A":4,"B":"z")"), {4, "z", null, null}},
        {row(R"("a":5,"a":6,"b":"w")"), {5, "w", null, null}},
    };
    QByteArray rows;
    // All the rows go into one table, so a value left over from the row before would show up where
    // NULL is expected.
    for (const Case &c : cases)
        rows += (rows.isEmpty() ? "" : ",") + c.row;
    MemTable t;
    QString error;
    ASSERT_TRUE(PayloadReader::load(t, stream(columns, rows), &error)) << qPrintable(error);
    ASSERT_EQ(t.rowCount(), int(cases.size()));
    for (int r = 0; r < t.rowCount(); ++r) {
        SCOPED_TRACE(cases[size_t(r)].row.toStdString());
        for (int c = 0; c < 4; ++c) {
            const QVariant &want = cases[size_t(r)].expected[c];
            // NULL is asked for separately from the value, so a zero or an empty text in its place
            // is noticed.
            EXPECT_EQ(t.isNull(r, c), !want.isValid()) << "column " << c;
            if (want.isValid()) {
                EXPECT_EQ(t.value(r, c), want) << "column " << c;
            }
        }
    }
}

TEST(PayloadReader, RowsLoadInOrderEachInTheStateGiven)
{
    using S = MemTable::RowState;
    const QByteArray columns = column("a", "Int32") + ',' + column("b", "WideString");
    // Seven rows, each with another mixture of state and value objects. State names are matched
    // without regard to case, as "inserted" shows, and a null state counts as none.
    const QByteArray rows = row(R"("a":1,"b":"one")") + ',' +
                            R"({"RowState":"Modified","Original":{"a":2,"b":"old"},"Current":{"a":20}},)" +
                            R"({"RowState":"inserted","Current":{"a":3,"b":"three"}},)" +
                            R"({"Original":{"a":4},"Proposed":{"a":40,"b":"p"}},)" +
                            R"({"RowState":"Deleted","Original":{"a":5,"b":"gone"}},)" +
                            R"({"RowState":"Detached","RowPriorState":"Inserted","Original":{"a":6}},)" +
                            R"({"RowID":7,"RowState":null,"Original":{"a":7}})";
    MemTable t;
    ASSERT_TRUE(PayloadReader::load(t, stream(columns, rows)));
    EXPECT_TRUE(t.isActive());
    // The deleted row is pending, not shown.
    ASSERT_EQ(t.rowCount(), 6);
    // An invalid b means NULL, and the entries follow the shown rows, so the deleted one with a =
    // 5 has none.
    struct Expected
    {
        QVariant a;
        QVariant b;
        S state;
    };
    const Expected expected[] = {{1, QStringLiteral("one"), S::Unchanged},
                                 {20, QVariant(), S::Modified}, // "Current" replaces "Original" whole
                                 {3, QStringLiteral("three"), S::Inserted},
                                 {4, QVariant(), S::Unchanged}, // "Proposed" is not read
                                 {6, QVariant(), S::Unchanged}, // any other state name: unchanged
                                 {7, QVariant(), S::Unchanged}};
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t.value(r, 0), expected[r].a);
        EXPECT_EQ(t.isNull(r, 1), !expected[r].b.isValid());
        if (expected[r].b.isValid()) {
            EXPECT_EQ(t.value(r, 1), expected[r].b);
        }
        EXPECT_EQ(t.rowState(r), expected[r].state);
    }
    // The modified row keeps its values before the edit; the deleted row its own.
    EXPECT_EQ(t.originalValue(t.storageRow(1), 0), QVariant(2));
    EXPECT_EQ(t.originalValue(t.storageRow(1), 1), QVariant(QStringLiteral("old")));
    // One modified, one inserted and one deleted row. The list gives them in the order of the
    // stream.
    EXPECT_EQ(t.changeCount(), 3);
    const std::vector<MemTable::Change> changes = t.pendingChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].state, S::Modified);
    EXPECT_EQ(changes[1].state, S::Inserted);
    EXPECT_EQ(changes[2].state, S::Deleted);
    // The deleted row is not among the shown ones, so its text is reached through the storage row
    // that the change carries.
    EXPECT_EQ(t.storedValue(changes[2].storageRow, 1), QVariant(QStringLiteral("gone")));
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.fieldValue(QStringLiteral("B")), QVariant(QStringLiteral("one")));

    // Once committed, the table holds the shown rows as loaded.
    t.commitChanges();
    EXPECT_EQ(t.changeCount(), 0);
    // The commit drops the deleted row for good, but that one was not counted before either, so
    // the number of shown rows stays six.
    EXPECT_EQ(t.rowCount(), 6);
}

// Rows in the server's own shape ({"RowID":n,"Original":{...}} with the names as written) and
// near misses of it read as any row does: names differing only in case go to the first
// such column, a member out of its order is skipped, and a name that only begins like
// another's is not taken for it.
TEST(PayloadReader, RowsInTheServersShapeAndNearMissesReadAlike)
{
    using S = MemTable::RowState;
    // The names are picked to be confused: "a" is the beginning of "ab", and "B" and "b" differ
    // only in case.
    const QByteArray columns = column("ab", "Int32") + ',' + column("a", "Int32") + ',' +
                               column("B", "Int32") + ',' + column("b", "Int32");
    struct Case
    {
        QByteArray row;
        QVariant ab, a, B, b;
        S state;
    };
    const QVariant null;
    // The rows show where the order of members decides. In the second, "a" passes over "ab", then
    // "b" meets "B" before "b", so 4 lands in B and b stays NULL. In the fifth, the state stands
    // behind the values and is no longer read, so the row loads as unchanged. In the last,
    // "Current" replaces the original values whole, so a is NULL again.
    const Case cases[] = {
        {R"({"RowID":0,"Original":{"ab":1,"a":2,"B":3,"b":4}})", 1, 2, 3, 4, S::Unchanged},
        {R"({"RowID":1,"Original":{"a":2,"b":4}})", null, 2, 4, null, S::Unchanged}, // "b" is "B"'s first
        {R"({"RowID":2,"Original":{"ab":1,"B":3}})", 1, null, 3, null, S::Unchanged},
        {R"({"RowID":3,"Original":{"a" : 2 , "ab":1}})", null, 2, null, null, S::Unchanged}, // out of order
        {R"({"RowID":4,"Original":{"ab":1},"RowState":"Modified"})", 1, null, null, null, S::Unchanged},
        {R"({"RowID":-5,"RowState":"Inserted","Original":{"a":2}})", null, 2, null, null, S::Inserted},
        {R"({"RowID":6.5,"Original":{"a":2}})", null, 2, null, null, S::Unchanged},
        {R"({"RowID":7,"Current":{"ab":9}})", 9, null, null, null, S::Unchanged},
        {R"({"RowID":8 ,"Original":{"a":2}})", null, 2, null, null, S::Unchanged},
        {R"({"RowID":9,"Original":{"a":2},"Current":{"b":5}})", null, null, 5, null, S::Unchanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        MemTable t;
        ASSERT_TRUE(PayloadReader::load(t, stream(columns, c.row)));
        ASSERT_EQ(t.rowCount(), 1);
        EXPECT_EQ(t.value(0, 0), c.ab);
        EXPECT_EQ(t.value(0, 1), c.a);
        EXPECT_EQ(t.value(0, 2), c.B);
        EXPECT_EQ(t.value(0, 3), c.b);
        EXPECT_EQ(t.rowState(0), c.state);
    }
    // Cut anywhere in the server's shape, the stream fails whole.
    const QByteArray whole = stream(columns, cases[0].row);
    const qsizetype rowAt = whole.indexOf(R"({"RowID")");
    // Tries each length from just before the row up to one byte short of its closing brace.
    for (qsizetype n = rowAt; n < rowAt + cases[0].row.size(); ++n) {
        MemTable t;
        EXPECT_FALSE(PayloadReader::load(t, whole.left(n))) << n;
    }
}

// A large table's stores come from a block that the table before it may have written all
// over: what it holds is its own rows, its NULLs NULL.
TEST(PayloadReader, ATableLoadedAfterALargerOneHasGoneHoldsOnlyItsOwn)
{
    const QByteArray columns =
        column("a", "Int32") + ',' + column("b", "WideString") + ',' + column("c", "Double");
    // With gaps, odd rows are given no a and no c. Row 3 is then only "odd3", while row 4 has 4,
    // "row4" and 4.5. Those gaps are where an earlier table's values could shine through.
    const auto rows = [](int count, bool gaps) {
        QByteArray out;
        for (int r = 0; r < count; ++r) {
            if (r)
                out += ',';
            const QByteArray n = QByteArray::number(r);
            if (gaps && r % 2)
                out += row(R"("b":"odd)" + n + '"');
            else
                out += row(R"("a":)" + n + R"(,"b":"row)" + n + R"(","c":)" + n + ".5");
        }
        return out;
    };
    constexpr int kRows = 150000; // stores of several megabytes: a block of their own
    {
        MemTable before;
        // Longer than the table to come and without gaps, so each place the second load uses could
        // hold an old value. It is destroyed at the end of this scope, which frees its memory for
        // reuse before the next load.
        ASSERT_TRUE(PayloadReader::load(before, stream(columns, rows(kRows + 20000, false))));
    }
    MemTable t;
    ASSERT_TRUE(PayloadReader::load(t, stream(columns, rows(kRows, true))));
    ASSERT_EQ(t.rowCount(), kRows);
    for (int r = 0; r < kRows; ++r) {
        const bool odd = r % 2;
        // All checks of a row are joined in one condition and the loop ends at the first miss;
        // separate expectations could report hundreds of thousands of failures.
        if (t.isNull(r, 0) != odd || t.isNull(r, 2) != odd ||
            t.value(r, 1) !=
                QVariant((odd ? QStringLiteral("odd") : QStringLiteral("row")) + QString::number(r)) ||
            (!odd && (t.value(r, 0) != QVariant(r) || t.value(r, 2) != QVariant(r + 0.5)))) {
            ADD_FAILURE() << "row " << r;
            break;
        }
    }
}

TEST(PayloadReader, ServerRowsWithoutStateHaveNoPendingChanges)
{
    MemTable t;
    ASSERT_TRUE(PayloadReader::load(
        t, stream(column("a", "Int32"), row(R"("a":1)") + ',' + row(R"("a":2)") + ',' + row(R"("a":3)"))));
    EXPECT_EQ(t.rowCount(), 3);
    // The helper's stream does register updates and carries an empty journal, but neither makes a
    // change out of a row without a state.
    EXPECT_EQ(t.changeCount(), 0);
}

// Member names that must be decoded (an escape, bytes from 0x80 up) of growing length, so
// that decoding each grows the reader's scratch buffer; run under AddressSanitizer too.
TEST(PayloadReader, DecodedMemberNamesOfGrowingLength)
{
    QByteArray columns;
    QByteArray values;
    QStringList names;
    QByteArray wire; // the row member's name: "é" as an escape, "名称" as UTF-8 bytes
    for (int i = 0; i < 12; ++i) {
        // Each name is the one before with two more characters, alternately "né" and "名称": first
        // "né", then "né名称", then "né名称né", up to 24 characters for the twelfth.
        const QString part = i % 2 ? QStringLiteral("名称") : QStringLiteral("n\u00e9");
        names.append((names.isEmpty() ? QString() : names.last()) + part);
        // In the rows the "é" is written as an escape, while the column list has it as UTF-8
        // bytes. The two spellings match only after decoding.
        wire += i % 2 ? part.toUtf8() : QByteArray("n\\u00e9");
        if (!columns.isEmpty()) {
            columns += ',';
            values += ',';
        }
        columns += column(names.last().toUtf8(), "Int32");
        // The value is the column's own index, so a name that was decoded wrongly shows as a
        // missing or misplaced number.
        values += '"' + wire + "\":" + QByteArray::number(i);
    }
    MemTable t;
    QString error;
    ASSERT_TRUE(PayloadReader::load(t, stream(columns, row(values)), &error)) << error.toStdString();
    ASSERT_EQ(t.rowCount(), 1);
    ASSERT_EQ(t.columnCount(), 12);
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(t.column(c).name, names[c]);
        EXPECT_EQ(t.value(0, c), QVariant(c)) << c;
    }
}

TEST(PayloadReader, ColumnMembersInTheirOrder)
{
    struct Case
    {
        // The whole column object as the stream has it, since some cases need an order of members
        // that the helper does not write.
        QByteArray column;
        int version;
        std::function<void(const MemColumn &)> check;
    };
    // Column members are read in one fixed order, as row values are: once a member has been read,
    // those that belong before it are passed over and keep their defaults. Unknown members are
    // skipped with their whole value and do not move the position.
    const std::vector<Case> cases = {
        // AllowNull written before Searchable is read; Searchable then keeps its default.
        {column("x", "Int32", R"(,"AllowNull":true,"Searchable":true)"), 16,
         [](const MemColumn &c) { EXPECT_TRUE(c.allowNull); }},
        // The member passed over keeps its default even when it follows.
        {column("x", "WideString", R"(,"FixedLen":true,"AllowNull":true)"), 16,
         [](const MemColumn &c) {
             EXPECT_TRUE(c.fixedLen);
             // AllowNull belongs before FixedLen, so by the time it comes it is already behind the
             // reader.
             EXPECT_FALSE(c.allowNull);
         }},
        {R"({"class":"Column","Size":40,"Name":"x","DataType":"WideString"})", 16,
         [](const MemColumn &c) {
             EXPECT_EQ(c.size, 40);
             // Size belongs after Name and DataType, so reading it first leaves both behind. The
             // column is still accepted, with no name and an unknown type, rather than refused.
             EXPECT_EQ(c.name, QString());
             EXPECT_EQ(c.dataType, FieldDataType::Unknown);
         }},
        // A member already passed is not read again.
        {column("x", "WideString", R"(,"Size":10,"Size":20)"), 16,
         [](const MemColumn &c) { EXPECT_EQ(c.size, 10); }},
        {column("x", "WideString", R"(,"Foo":{"a":[1,{"b":"}]"}]},"Size":12,"Bar":null)"), 16,
         [](const MemColumn &c) { EXPECT_EQ(c.size, 12); }},
        {R"({"class":"Column","NAME":"x","datatype":"fmtbcd","PRECISION":18,"scale":4})", 16,
         [](const MemColumn &c) {
             // Member names and the type name are both written in another case than usual here.
             EXPECT_EQ(c.name, QStringLiteral("x"));
             EXPECT_EQ(c.dataType, FieldDataType::FmtBCD);
             EXPECT_EQ(c.precision, 18);
             EXPECT_EQ(c.scale, 4);
         }},
        {column("x", "Int32"), 16, [](const MemColumn &c) { EXPECT_EQ(c.caption, QStringLiteral("x")); }},
        {column("x", "Int32", R"(,"Caption":"\u540D\u79F0")"), 16,
         [](const MemColumn &c) { EXPECT_EQ(c.caption, QString::fromUtf8("名称")); }},
        {column("x", "Int32", R"(,"OAllowNull":true,"OReadOnly":true)"), 16,
         [](const MemColumn &c) {
             // The spellings with a leading O set the same two attributes.
             EXPECT_TRUE(c.allowNull);
             EXPECT_TRUE(c.readOnly);
         }},
        {column("x", "Int32", R"(,"AllowNull":null)"), 16,
         [](const MemColumn &c) { EXPECT_FALSE(c.allowNull); }},
        {column("x", "Int32", R"(,"OriginTabName":"goods","OriginColName":"name","OriginName":"a.b")"), 16,
         [](const MemColumn &c) {
             // In this version the origin comes from its two separate members, and "OriginName" is
             // ignored: "a.b" appears nowhere.
             EXPECT_EQ(c.originTable, QStringLiteral("goods"));
             EXPECT_EQ(c.originColumn, QStringLiteral("name"));
         }},
        // Version 1 streams name the origin in one member.
        {column("x", "Int32", R"(,"OriginTabName":"t","OriginName":"goods.name")"), 1,
         [](const MemColumn &c) {
             // Here it is the other way round: "goods.name" is split at the dot, and the table
             // name "t" given in "OriginTabName" does not count.
             EXPECT_EQ(c.originTable, QStringLiteral("goods"));
             EXPECT_EQ(c.originColumn, QStringLiteral("name"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        MemTable t;
        QString error;
        // No rows are given; a table with columns alone is a complete load.
        ASSERT_TRUE(PayloadReader::load(t, stream(c.column, {}, c.version), &error)) << qPrintable(error);
        ASSERT_EQ(t.columnCount(), 1);
        c.check(t.column(0));
    }
}

TEST(PayloadReader, FieldKindsFollowTypeAndAttributes)
{
    struct Case
    {
        QByteArray type;
        QByteArray more;
        FieldKind kind;
    };
    // For texts the size decides between a plain and a memo kind. The limit lies between two
    // neighbouring cases: 32767 is still a String, 32768 is already a Memo. FixedLen picks the
    // fixed kind, even when no size is given.
    const std::vector<Case> cases = {
        {"WideString", R"(,"Size":50)", FieldKind::WideString},
        {"WideString", R"(,"Size":10,"FixedLen":true)", FieldKind::FixedWideChar},
        {"WideString", R"(,"Size":40000)", FieldKind::WideMemo},
        {"AnsiString", R"(,"Size":32767)", FieldKind::String},
        {"AnsiString", R"(,"Size":32768)", FieldKind::Memo},
        {"AnsiString", R"(,"FixedLen":true)", FieldKind::FixedChar},
        {"Int32", "", FieldKind::Integer},
        {"Int32", R"(,"AutoInc":true)", FieldKind::AutoInc},
        {"Int32", R"(,"AutoIncrement":true)", FieldKind::AutoInc},
        {"Int64", "", FieldKind::LargeInt},
        {"Currency", "", FieldKind::Currency},
        {"DateTimeStamp", "", FieldKind::TimeStamp},
        {"Blob", "", FieldKind::Blob},
        {"GUID", "", FieldKind::Guid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString() + c.more.toStdString());
        MemTable t;
        ASSERT_TRUE(PayloadReader::load(t, stream(column("x", c.type, c.more), {})));
        EXPECT_EQ(t.column(0).kind, c.kind);
    }
}

TEST(PayloadReader, RowListNameByVersion)
{
    struct Case
    {
        int version;
        QByteArray listName;
        int rows;
    };
    // The name changes between versions 9 and 10. Under the other version's name the list is an
    // unknown member, so the load succeeds but finds no rows.
    const std::vector<Case> cases = {
        {9, "TableRowList", 1}, {9, "RowList", 0}, {10, "RowList", 1}, {10, "TableRowList", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.listName.toStdString());
        MemTable t;
        ASSERT_TRUE(
            PayloadReader::load(t, stream(column("a", "Int32"), row(R"("a":1)"), c.version, c.listName)));
        EXPECT_EQ(t.rowCount(), c.rows);
    }
}

TEST(PayloadReader, JournalIsAMemberOnlyWithRegisteredUpdates)
{
    // Written before the table list, a journal that belongs there passes the list over.
    struct Case
    {
        const char *registry;
        int columns;
    };
    for (const Case c : {Case{"true", 0}, Case{"false", 1}}) {
        SCOPED_TRACE(c.registry);
        // The members of the manager are read in order too, and the journal comes after the table
        // list. With registered updates the early journal is read, which puts the list behind the
        // reader: zero columns. Without them the journal is an unknown member, and the list behind
        // it is still read.
        const QByteArray s =
            R"({"FDBS":{"Manager":{"UpdatesRegistry":)" + QByteArray(c.registry) +
            R"(,"UpdatesJournal":{"Changes":[]},"TableList":[{"class":"Table","ColumnList":[)" +
            column("a", "Int32") + "]}]}}}";
        MemTable t;
        // A stream in which no table is read is accepted, not refused.
        ASSERT_TRUE(PayloadReader::load(t, s));
        EXPECT_EQ(t.columnCount(), c.columns);
    }
}

TEST(PayloadReader, AcceptedStreamShapes)
{
    // The value has milliseconds, so each shape also shows that the stream was read as a version
    // with fractions.
    const QByteArray plain = oneValue("DateTime", R"("20230807T093000.250")");
    struct Case
    {
        const char *what;
        QByteArray stream;
    };
    // The white space is added by plain text replacement. That works because the one value has no
    // comma, colon or brace in it; another value could be changed by it.
    const std::vector<Case> cases = {
        {"byte-order mark", "\xEF\xBB\xBF" + plain},
        {"white space", QByteArray(plain).replace(",", " ,\r\n\t ").replace(":", " : ").replace("{", "{ ")},
        {"unknown members everywhere",
         R"({"X":[{"y":null}],"FDBS":{"Build":"a\"b","Version":16,"Manager":{"Zz":1,"TableList":[{"class":"Table",)"
         R"("Whatever":{"k":[true,false,-1.5e3]},"ColumnList":[{"class":"Column","Name":"v","DataType":"DateTime",)"
         R"("Extra":[]}],"RowList":[{"Tag":"t","Original":{"v":"20230807T093000.250"},"Note":"n"}],"After":1}]},)"
         R"("Trailer":{}},"End":"\u0041"})"},
        // Without "Version" the stream is of the current version, with fractions.
        {"no version",
         R"({"FDBS":{"Manager":{"TableList":[{"class":"Table","ColumnList":[{"class":"Column","Name":"v",)"
         R"("DataType":"DateTime"}],"RowList":[{"Original":{"v":"20230807T093000.250"}}]}]}}})"},
        // The journal comes with registered updates; a second table is not the client's.
        {"journal and second table",
         R"({"FDBS":{"Version":16,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table",)"
         R"("ColumnList":[{"class":"Column","Name":"v","DataType":"DateTime"}],"RowList":[{"Original":)"
         R"({"v":"20230807T093000.250"}}]},{"class":"Table","ColumnList":[]}],"RelationList":[],)"
         R"("UpdatesJournal":{"SavePoint":0,"Changes":[{"TabID":0,"RowID":0,"ChangeNumber":1}]}}}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemTable t;
        QString error;
        ASSERT_TRUE(PayloadReader::load(t, c.stream, &error)) << qPrintable(error);
        ASSERT_EQ(t.rowCount(), 1);
        EXPECT_EQ(t.value(0, 0), QVariant(utc(2023, 8, 7, 9, 30, 0, 250)));
    }
}

// Repeated texts share one string; texts that look alike to the sharing (same length,
// same first and last eight bytes) stay apart, and an edit of one cell leaves the others.
TEST(PayloadReader, RepeatedTextsReadAsTheyStandAndStayApartOnEdit)
{
    // The first two texts have 17 bytes and differ only in the ninth, which is the case a
    // comparison of length and both ends cannot tell apart. The last one holds JSON escapes and
    // reads as "q" with its quotes.
    const QByteArray texts[] = {"AAAAAAAAxBBBBBBBB",
                                "AAAAAAAAyBBBBBBBB",
                                R"(\u4E0A\u6D77)",
                                "AAAAAAAAxBBBBBBBB",
                                "",
                                R"(\u4E0A\u6D77)",
                                "AAAAAAAAyBBBBBBBB",
                                "short",
                                "short",
                                "\\\"q\\\""};
    const QString expected[] = {"AAAAAAAAxBBBBBBBB",
                                "AAAAAAAAyBBBBBBBB",
                                QString::fromUtf16(u"上海"),
                                "AAAAAAAAxBBBBBBBB",
                                "",
                                QString::fromUtf16(u"上海"),
                                "AAAAAAAAyBBBBBBBB",
                                "short",
                                "short",
                                "\"q\""};
    QByteArray rows;
    // The same text goes into both columns of a row, so repeats occur across columns as well as
    // down the rows.
    for (const QByteArray &t : texts)
        rows += (rows.isEmpty() ? "" : ",") + row(R"("t":")" + t + R"(","n":")" + t + '"');
    MemTable table;
    ASSERT_TRUE(PayloadReader::load(
        table, stream(column("t", "WideString") + ',' + column("n", "WideString"), rows)));
    ASSERT_EQ(table.rowCount(), int(std::size(texts)));
    for (int r = 0; r < table.rowCount(); ++r) {
        EXPECT_EQ(table.value(r, 0).toString(), expected[r]) << r;
        EXPECT_EQ(table.value(r, 1).toString(), expected[r]) << r;
        EXPECT_FALSE(table.isNull(r, 0)) << r;
    }
    // The text of this cell also stands in the other column of its row and in both columns of row
    // 3. The checks below make sure that those keep the old one.
    ASSERT_TRUE(table.setValue(0, 0, QStringLiteral("changed")));
    EXPECT_EQ(table.value(0, 0).toString(), QStringLiteral("changed"));
    EXPECT_EQ(table.value(0, 1).toString(), expected[0]);
    EXPECT_EQ(table.value(3, 0).toString(), expected[3]);
}

// A row's current values replace its original ones whole: a text they drop or replace is
// not what a later row with the same text holds.
TEST(PayloadReader, RepeatedTextsAfterARowsCurrentValuesReadAsTheyStand)
{
    struct Case
    {
        QByteArray row;
        QVariant expected; // invalid: NULL
    };
    const Case cases[] = {
        {R"({"RowState":"Modified","Original":{"t":"same"},"Current":{}})", QVariant()},
        {R"({"Original":{"t":"same"}})", QStringLiteral("same")},
        {R"({"Original":{"t":"other"},"Current":{"t":"same"}})", QStringLiteral("same")},
        {R"({"Original":{"t":"other"}})", QStringLiteral("other")},
        {R"({"Original":{"t":"same"},"Current":{"t":"\u0073ame"}})", QStringLiteral("same")},
        {R"({"Original":{"t":"same"}})", QStringLiteral("same")},
    };
    QByteArray rows;
    for (const Case &c : cases)
        rows += (rows.isEmpty() ? "" : ",") + c.row;
    MemTable t;
    ASSERT_TRUE(PayloadReader::load(t, stream(column("t", "WideString"), rows)));
    ASSERT_EQ(t.rowCount(), int(std::size(cases)));
    for (int r = 0; r < t.rowCount(); ++r) {
        SCOPED_TRACE(cases[r].row.toStdString());
        EXPECT_EQ(t.isNull(r, 0), !cases[r].expected.isValid());
        if (cases[r].expected.isValid()) {
            EXPECT_EQ(t.value(r, 0), cases[r].expected);
        }
    }
    // Because the first row is marked as modified, its original text is kept beside the NULL that
    // replaced it.
    EXPECT_EQ(t.originalValue(t.storageRow(0), 0), QVariant(QStringLiteral("same")));
}

// The texts of a large list, copied out of the table: each copy stays as it was read after
// the table has gone and another list was loaded into it, each ends in a terminator for the
// C-string readers, and changing one copy changes no other text.
TEST(PayloadReader, CopiedTextsOutliveTheTableAndChangeAlone)
{
    // The changes touch the end, the front, the middle and a single character, and also grow,
    // shorten and reallocate. A copy that still shares its characters has to get storage of its
    // own before any of them writes.
    const std::function<void(QString &)> changes[] = {
        [](QString &s) { s.append(QStringLiteral("!+")); },
        [](QString &s) { s.prepend(QLatin1Char('<')); },
        [](QString &s) { s.insert(s.size() / 2, QStringLiteral("mid")); },
        [](QString &s) { s.resize(s.size() + 40, QLatin1Char('.')); },
        [](QString &s) {
            // An empty string has no first character to write to, and every fifth text is empty.
            if (!s.isEmpty())
                s[0] = QLatin1Char('Z');
        },
        [](QString &s) { s.chop(1); },
        [](QString &s) { s.squeeze(); },
        [](QString &s) { s.replace(QLatin1Char('a'), QStringLiteral("AA")); },
    };
    // Short, escaped, beyond ASCII, up to and past 128 bytes, empty: enough rows that the
    // texts fill more than one block of their own.
    using Text = std::pair<QByteArray, QString>; // as written, as read
    // Depends on the row number alone, so the expected text can be worked out again at any time
    // instead of being stored with the rows.
    const auto textOf = [](int r) -> Text {
        switch (r % 5) {
        case 0:
            return Text("BC" + QByteArray::number(r), "BC" + QString::number(r));
        case 1:
            return Text(R"(\u8054\u7CFB\u4EBA)" + QByteArray::number(r),
                        QString::fromUtf16(u"联系人") + QString::number(r));
        case 2:
            // Gives 127, 128 or 129 characters: row 12 has 127, row 7 has 128 and row 2 has 129.
            return Text(QByteArray(127 + r % 3, 'a'), QString(127 + r % 3, QLatin1Char('a')));
        case 3:
            return Text("\xE5\x9C\xB0\\\"" + QByteArray::number(r),
                        QString::fromUtf16(u"地\"") + QString::number(r));
        default:
            return Text("", "");
        }
    };
    constexpr int kRows = 400;
    QByteArray rows;
    for (int r = 0; r < kRows; ++r)
        rows += (rows.isEmpty() ? "" : ",") +
                row(R"("t":")" + textOf(r).first + R"(","u":")" + textOf(r + 1).first + '"');
    std::vector<QString> copies, twins, expected;
    {
        MemTable table;
        ASSERT_TRUE(PayloadReader::load(
            table, stream(column("t", "WideString") + ',' + column("u", "WideString"), rows)));
        ASSERT_EQ(table.rowCount(), kRows);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < 2; ++c) {
                // Column u holds the text of the next row, so cell (r, c) is the text for r + c,
                // and nearly each text stands in two cells.
                const QString &cell = table.storedText(table.storageRow(r), c);
                ASSERT_EQ(cell, textOf(r + c).second) << r << ' ' << c;
                EXPECT_EQ(cell.utf16()[cell.size()], 0) << r << ' ' << c;
                // Copying a QString only shares its characters, so these entries go on using
                // whatever storage the table's text had.
                copies.push_back(cell);
                // A second copy of the same cell, taken by way of value and never changed. It is
                // the witness that changing the first copy does not reach others.
                twins.push_back(table.value(r, c).toString());
                expected.push_back(textOf(r + c).second);
            }
        table.close();
        // Loads something else into the closed table, so that storage given back too early would
        // be written over before the copies are read again.
        ASSERT_TRUE(PayloadReader::load(table, stream(column("t", "WideString"), row(R"("t":"xxxxxxxx")"))));
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        // Built from pointer and length, which copies the characters; a plain copy would share
        // them with the expected text.
        QString own(expected[i].constData(), expected[i].size()); // a string of its own
        // The same change is made to an ordinary string and to the copied one, and the results
        // must agree. With 8 changes and 5 kinds of text, 20 rows go through all 40 pairs, and
        // there are 400 rows.
        changes[i % std::size(changes)](own);
        changes[i % std::size(changes)](copies[i]);
        EXPECT_EQ(copies[i], own) << i;
        EXPECT_EQ(copies[i].utf16()[copies[i].size()], 0) << i;
        EXPECT_EQ(twins[i], expected[i]) << i;
        EXPECT_EQ(twins[i].utf16()[twins[i].size()], 0) << i;
    }
}

// The lists one thread reads in a row, as a window pages through a query: each holds the
// columns its own stream describes, whether they stand in the same bytes as the last list's,
// in a stream of another version, or differ in one more column, a type or a name's case.
TEST(PayloadReader, ListsReadInARowHoldTheirOwnColumns)
{
    // "OriginName" is only read in version 1 streams, so the same column bytes give the origin
    // table "tab" there and none in version 16. This shows up columns carried over from a list of
    // another version.
    const QByteArray a = column("a", "Int32", R"(,"OriginName":"tab.col")");
    const QByteArray b = column("b", "WideString");
    struct Case
    {
        const char *what;
        QByteArray stream;
        QStringList names;
        QString originTable; // of the first column
        QVariant last;       // the first row's last value
    };
    const Case cases[] = {
        {"first", stream(a + ',' + b, row(R"("a":1,"b":"x")")), {"a", "b"}, {}, QStringLiteral("x")},
        {"same columns", stream(a + ',' + b, row(R"("a":2,"b":"y")")), {"a", "b"}, {}, QStringLiteral("y")},
        {"same columns, version 1",
         stream(a + ',' + b, row(R"("a":3,"b":"z")"), 1),
         {"a", "b"},
         "tab",
         QStringLiteral("z")},
        {"same columns again",
         stream(a + ',' + b, row(R"("a":4,"b":"w")")),
         {"a", "b"},
         {},
         QStringLiteral("w")},
        {"one more column",
         stream(a + ',' + b + ',' + column("c", "Int64"), row(R"("a":5,"b":"v","c":7)")),
         {"a", "b", "c"},
         {},
         QVariant(qint64(7))},
        {"another type",
         stream(a + ',' + column("b", "Int32"), row(R"("a":6,"b":8)")),
         {"a", "b"},
         {},
         QVariant(8)},
        {"a name in another case",
         stream(a + ',' + column("B", "WideString"), row(R"("a":7,"B":"u")")),
         {"a", "B"},
         {},
         QStringLiteral("u")},
        {"the first columns",
         stream(a + ',' + b, row(R"("a":8,"b":"t")")),
         {"a", "b"},
         {},
         QStringLiteral("t")},
    };
    // One table takes all the lists in turn on one thread, so that anything kept from one load to
    // the next gets its chance to be wrong.
    MemTable t;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        ASSERT_TRUE(PayloadReader::load(t, c.stream, &error)) << qPrintable(error);
        QStringList names;
        for (const MemColumn &m : t.columns())
            names << m.name;
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(t.column(0).originTable, c.originTable);
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(t.fieldIndex(names[i].toUpper()), i);
        ASSERT_EQ(t.rowCount(), 1);
        EXPECT_EQ(t.value(0, t.columnCount() - 1), c.last);
    }
    // The same columns with the rest of the stream cut off: refused, as any cut stream.
    const QByteArray whole = stream(a + ',' + b, row(R"("a":9,"b":"s")"));
    // The cut falls right behind the column list, whose bytes are the same as those read just
    // before. Knowing the columns already must not make up for the missing rest.
    const qsizetype cut = whole.indexOf("\"ConstraintList\"");
    ASSERT_GT(cut, 0);
    EXPECT_FALSE(PayloadReader::load(t, whole.left(cut)));
    EXPECT_FALSE(t.isActive());
}

TEST(PayloadReader, ColumnNamesMatchAcrossEscapes)
{
    // The server writes non-ASCII names as escapes; a values object may spell them either way.
    const QByteArray columns = column(R"(\u540D\u79F0)", "WideString") + ',' + column("GoodsID", "Int32");
    const QByteArray rows = row("\"名称\":\"a\",\"goods\\u0049d\":7") + ',' + row(R"("\u540d\u79f0":"b")");
    MemTable t;
    ASSERT_TRUE(PayloadReader::load(t, stream(columns, rows)));
    EXPECT_EQ(t.column(0).name, QString::fromUtf8("名称"));
    EXPECT_EQ(t.value(0, 0), QVariant(QStringLiteral("a")));
    EXPECT_EQ(t.value(0, 1), QVariant(7));
    EXPECT_EQ(t.value(1, 0), QVariant(QStringLiteral("b")));
}

TEST(PayloadReader, RejectsMalformedStreamsAndLeavesTableClosed)
{
    // Most cases put their one mistake into an otherwise whole stream with these columns, so the
    // refusal can be laid to that mistake.
    const QByteArray twoColumns = column("a", "Int32") + ',' + column("b", "WideString");
    struct Case
    {
        const char *what;
        QByteArray stream;
    };
    // Where a raw NUL is wanted, the byte array is given its length, as a C string would end at
    // it. In the last case the brackets are balanced, so it is the depth of 5000 and nothing else
    // that must be refused.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"no opening brace", R"([{"FDBS":{}}])"},
        {"only a byte-order mark", "\xEF\xBB\xBF"},
        {"no FDBS", R"({"Other":{}})"},
        {"FDBS not an object", R"({"FDBS":[]})"},
        {"text after the stream", stream(twoColumns, {}) + "x"},
        {"invalid escape", stream(twoColumns, row(R"("b":"a\xb")"))},
        {"bad \\u escape", stream(twoColumns, row(R"("b":"\u12G4")"))},
        {"invalid escape in a skipped member", stream(twoColumns, row(R"("zz":"\q","a":1)"))},
        {"invalid escape in a member name", stream(twoColumns, row(R"("\a":1)"))},
        // Text no Unicode string holds: a NUL, half of a surrogate pair.
        {"escaped NUL in a text", stream(twoColumns, row(R"("b":"x\u0000y")"))},
        {"NUL in a text", stream(twoColumns, row(QByteArray("\"b\":\"x\0y\"", 9)))},
        {"NUL in a column name", stream(column(QByteArray("a\0", 2), "Int32"), {})},
        {"escaped NUL in a skipped member's name", stream(twoColumns, row(R"("\u0000":1,"a":1)"))},
        {"lone high surrogate", stream(twoColumns, row(R"("b":"\uD83Dx")"))},
        {"lone high surrogate in lower case", stream(twoColumns, row(R"("b":"\ud83dx")"))},
        {"lone high surrogate at the text's end", stream(twoColumns, row(R"("b":"\uD83D")"))},
        {"two high surrogates", stream(twoColumns, row(R"("b":"\uD83D\uD83D")"))},
        {"high surrogate before an escape of another kind", stream(twoColumns, row(R"("b":"\uD83D\n")"))},
        {"lone low surrogate", stream(twoColumns, row(R"("b":"\uDE00\uD83D")"))},
        {"lone low surrogate in a column name", stream(column(R"(\uDE00)", "Int32"), {})},
        {"table element of another class",
         R"({"FDBS":{"Manager":{"TableList":[{"class":"Column","Name":"t"}]}}})"},
        {"column element of another class", stream(R"({"class":"Table","Name":"a"})", {})},
        {"element without class", stream(R"({"Name":"a","DataType":"Int32"})", {})},
        {"element not an object", stream(R"("a")", {})},
        {"unknown data type", stream(column("a", "Int128"), {})},
        {"text for a number", stream(twoColumns, row(R"("a":"1")"))},
        {"number for a text", stream(twoColumns, row(R"("b":1)"))},
        {"number for a boolean", oneValue("Boolean", "1")},
        {"bad number", stream(twoColumns, row(R"("a":1-2)"))},
        {"month 13", oneValue("Date", R"("20231301")")},
        {"February 30", oneValue("Date", R"("20230230")")},
        {"short date", oneValue("Date", R"("2023087")")},
        {"date-time with a space", oneValue("DateTime", R"("20230807 093000")")},
        {"hour 24", oneValue("DateTime", R"("20230807T240000")")},
        {"short time", oneValue("Time", R"("0930")")},
        {"odd hex digits", oneValue("Blob", R"("0A1")")},
        {"not hex", oneValue("Blob", R"("0G")")},
        {"row not an object", stream(twoColumns, "[1]")},
        {"trailing comma", stream(twoColumns, row(R"("a":1,)"))},
        {"missing colon", stream(twoColumns, row(R"("a" 1)"))},
        {"nesting too deep",
         stream(twoColumns, row(R"("zz":)" + QByteArray(5000, '[') + QByteArray(5000, ']')))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemTable t;
        // Starts from a table that is open and has a row, so the checks below show that a refused
        // stream also takes away what was there.
        fill(t);
        QString error;
        EXPECT_FALSE(PayloadReader::load(t, c.stream, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(t.isActive());
        EXPECT_EQ(t.columnCount(), 0);
        EXPECT_EQ(t.rowCount(), 0);
    }
}

TEST(PayloadReader, EveryTruncationFails)
{
    const QByteArray columns = column("a", "Int32") + ',' + column("b", "WideString") + ',' +
                               column("c", "DateTime") + ',' + column("d", "Blob") + ',' +
                               column("e", "Boolean", R"(,"AllowNull":true)");
    // Holds something of each kind that a cut can split: the byte-order mark, escapes, a surrogate
    // pair, a character of three bytes, a negative number, hex digits, literals and a nested
    // member that is skipped.
    const QByteArray full =
        "\xEF\xBB\xBF" +
        stream(columns, row(R"("a":-12,"b":"x\u4E2D\"y\uD83D\uDE00","c":"20230807T093000.250",)"
                            R"("d":"0A1B","e":false)") +
                            ',' + row(R"("a":null,"zz":[1,{"q":"\\"}],"b":"中")"));
    MemTable t;
    // The whole stream has to load first; otherwise the failures below could come from something
    // other than the cut.
    ASSERT_TRUE(PayloadReader::load(t, full));
    ASSERT_EQ(t.rowCount(), 2);
    for (qsizetype n = 0; n < full.size(); ++n) {
        // An exact-size copy, so a read past the end is a read past the allocation.
        const std::vector<char> cut(full.begin(), full.begin() + n);
        // Filled anew for each length, since the failed load before has emptied the table.
        fill(t);
        ASSERT_FALSE(PayloadReader::load(t, QByteArrayView(cut.data(), qsizetype(cut.size()))))
            << "length " << n;
        ASSERT_FALSE(t.isActive());
        ASSERT_EQ(t.columnCount(), 0);
    }
}

// The string scan reads sixteen bytes, then eight, then one at a time: a text that ends
// within sixteen bytes of the stream's end is read by the shorter steps, which must stop at
// its end as the longer one does, and at a NUL too. Each stream is an exact-size copy, so a
// read past its end is one past the allocation.
TEST(PayloadReader, TextsEndingNearTheStreamsEnd)
{
    // A complete stream, to which the last member is added below.
    const QByteArray head = stream(column("a", "Int32"), row(R"("a":1)"));
    const auto load = [](const QByteArray &s, QString *error) {
        const std::vector<char> exact(s.begin(), s.end());
        MemTable t;
        return PayloadReader::load(t, QByteArrayView(exact.data(), qsizetype(exact.size())), error);
    };
    // Around a run of plain bytes: an escape after it, one before it, a character of two bytes.
    const std::pair<QByteArray, QByteArray> around[] = {
        {"", ""}, {"", R"(\n)"}, {R"(\u4E2D)", ""}, {"", "\xC3\xA9"}};
    // Up to 40 plain bytes is enough for two steps of sixteen and one of eight, and the lengths
    // between leave each possible rest for the single steps.
    for (int n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        for (const auto &[before, after] : around) {
            const QByteArray text = before + QByteArray(n, 'x') + after;
            // The root object's last member, which the client passes over, ends the stream.
            const auto withLast = [&](const QByteArray &last) {
                // Takes off the root object's closing brace and opens the text of a new last
                // member. The caller adds the closing quote and brace, or leaves them out to cut
                // the text.
                return head.chopped(1) + ",\"Z\":\"" + last;
            };
            QString error;
            EXPECT_TRUE(load(withLast(text + "\"}"), &error)) << qPrintable(error);
            // A NUL anywhere among the plain bytes, or the text cut, is refused.
            for (qsizetype at = before.size(); at <= before.size() + n; ++at) {
                QByteArray withNul = text;
                withNul.insert(at, '\0');
                EXPECT_FALSE(load(withLast(withNul + "\"}"), &error)) << at;
                // The message is checked as well, because a scan that ran past the NUL could still
                // fail for some other reason.
                EXPECT_TRUE(error.contains(QStringLiteral("NUL in string"))) << qPrintable(error);
            }
            EXPECT_FALSE(load(withLast(text), &error));
            EXPECT_TRUE(error.contains(QStringLiteral("unterminated string"))) << qPrintable(error);
        }
    }
}

// Nothing the stream claims is taken on trust: sizes, capacities and counts that the bytes do
// not hold are read as what they are, and the rows are the row objects there are.
TEST(PayloadReader, ClaimedSizesAndCountsBeyondTheBytes)
{
    // An object with 5001 members named "RowID", put where the reader skips it.
    QByteArray manyRowIds = R"("Zz":{)";
    for (int i = 0; i < 5000; ++i)
        manyRowIds += R"("RowID":1,)";
    manyRowIds += R"("RowID":1})";
    struct Case
    {
        const char *what;
        QByteArray stream;
        int rows;
        int size;
    };
    const QByteArray values = row(R"("a":1)");
    const QByteArray table = R"({"FDBS":{"Manager":{"TableList":[{"class":"Table",)";
    // A size too large for an int is held at the nearest limit, INT_MAX or INT_MIN, and does not
    // wrap around or fail the load. Where the column gives no size, 0 is expected, whatever the
    // table says of its inline size.
    const std::vector<Case> cases = {
        {"column size beyond every whole number",
         stream(column("a", "Int32", R"(,"Precision":99999999999999999999,"Size":99999999999999999999)"),
                values),
         1, INT_MAX},
        {"negative column size", stream(column("a", "Int32", R"(,"Size":-99999999999999999999)"), values), 1,
         INT_MIN},
        {"capacity and inline size beyond every whole number",
         table + R"("MinimumCapacity":99999999999999999999,"InlineDataSize":2147483647,"ColumnList":[)" +
             column("a", "Int32") + R"(],"RowList":[)" + values + "]}]}}}",
         1, 0},
        // The rows are counted ahead by their "RowID" names to size the stores; names that
        // are no row's only make the count high.
        {"row identifiers that are no rows",
         table + R"("ColumnList":[)" + column("a", "Int32") + R"(],"RowList":[)" + values + "]," +
             manyRowIds + "}]}}}",
         1, 0},
        {"row identifiers in a skipped member of a row",
         table + R"("ColumnList":[)" + column("a", "Int32") + R"(],"RowList":[{"Original":{"a":1},)" +
             manyRowIds + "}]}]}}}",
         1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemTable t;
        QString error;
        ASSERT_TRUE(PayloadReader::load(t, c.stream, &error)) << qPrintable(error);
        // One row each time, even with 5001 more identifiers in the stream or a huge claimed
        // capacity.
        ASSERT_EQ(t.rowCount(), c.rows);
        EXPECT_EQ(t.value(0, 0), QVariant(1));
        EXPECT_EQ(t.column(0).size, c.size);
    }
}

TEST(PayloadReader, DamagedStreamsNeverLeaveHalfLoadedTables)
{
    const QByteArray columns = column("a", "Int32") + ',' + column("b", "WideString") + ',' +
                               column("c", "Date") + ',' + column("d", "ByteString");
    const QByteArray good =
        stream(columns, row(R"("a":5,"b":"\u4E2Dx","c":"20230807","d":"FF")") + ',' + row(R"("b":"\/")"));
    for (qsizetype i = 0; i < good.size(); ++i) {
        // Quotes, a backslash, brackets and separators break the structure; 0, n and u can change
        // a number, a literal or an escape; the last byte begins a two-byte UTF-8 character whose
        // second byte is then missing.
        for (char ch : QByteArray("\"\\{}[],:0nu\xC3")) {
            QByteArray bad = good;
            bad[i] = ch;
            MemTable t;
            // Either outcome is right, as some replacements leave a valid stream: "a":5 becomes
            // "a":0, or a byte is replaced by itself. What is checked is that the answer and the
            // table agree, open on success, closed and without columns on failure.
            if (PayloadReader::load(t, bad)) {
                EXPECT_TRUE(t.isActive());
            } else {
                EXPECT_FALSE(t.isActive());
                EXPECT_EQ(t.columnCount(), 0);
            }
        }
    }
}

} // namespace
