/*
 * Checks how the pending changes of a MemTable become the insertdata, editdata and deldata entries
 * of a save request. The tests build tables with makeTable, change them, pack them and compare the
 * packed text. PackDelta fills the row lists of one table; PackDeltaJson also writes them into a
 * body under numbered keys. A DeltaPack carries its key numbers on from table to table until
 * ResetDeltaPack, so one save packs its tables in turn with the same object and resets it at the
 * end.
 */
#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <limits>
#include <string>
#include <thread>

namespace {

using DeltaRow = QVector<QVariant>;

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Values are set by column position, so a row must follow the order of the columns; a shorter row
// leaves the trailing fields unset. Only what a test changes after this call is packed.
MemTable makeTable(const QVector<MemColumn> &columns, const QVector<DeltaRow> &loaded = {})
{
    MemTable t;
    t.setColumns(columns);
    t.open();
    for (const DeltaRow &row : loaded) {
        t.append();
        for (int c = 0; c < row.size(); ++c)
            t.setFieldValue(c, row[c]);
        t.post();
    }
    t.commitChanges(); // rows as loaded from the server: nothing pending
    return t;
}

// No commit follows the post, so the row stays pending as an insert. Most callers leave the key
// null, because the server assigns it.
void appendRow(MemTable &t, const DeltaRow &row)
{
    t.append();
    for (int c = 0; c < row.size(); ++c)
        t.setFieldValue(c, row[c]);
    t.post();
}

// The row is counted from 0 as in setValue, while setRecNo counts from 1: row 2 is record 3.
// Deleted rows no longer count, so a deletion moves the rows behind it up by one.
void deleteVisibleRow(MemTable &t, int row)
{
    t.setRecNo(row + 1);
    t.deleteRow();
}

// A delivery-note line table: key, references, a joined display column, a number, a remark.
QVector<MemColumn> lineColumns()
{
    // The order matters, since tests address cells by position: column 3 is qty and column 4 is
    // remark in the setValue calls below.
    return {MemColumn::make(s("saledetailid"), FieldDataType::Int32),
            MemColumn::make(s("goodsid"), FieldDataType::Int32),
            MemColumn::make(s("by_goodsname"), FieldDataType::WideString, 50),
            MemColumn::make(s("qty"), FieldDataType::Double),
            MemColumn::make(s("remark"), FieldDataType::WideString, 200),
            MemColumn::make(s("storeid"), FieldDataType::Int32)};
}

QByteArray json(const JsonValue &v)
{
    return JsonWriter::write(v);
}

// Keeps the order of the members, so a test can check the sequence of the keys and not just their
// presence.
QStringList keysOf(const JsonValue &object)
{
    QStringList keys;
    for (const JsonValue::Member &m : object.members())
        keys << m.key;
    return keys;
}

TEST(DeltaPack, OneDetailTableWithInsertEditAndDeleteGolden)
{
    // These reach the golden text as accountid 3 and opid 12, so the test sets them itself rather
    // than rely on what ran before it.
    session().AccountID = 3;
    session().OpID = 12;
    // Row 11 stays untouched and must not appear in the request. Row 12 is edited, row 13 is
    // deleted, and a fourth row without a key is appended.
    MemTable lines = makeTable(lineColumns(), {{11, 5, s("钢板"), 2.5, s("a"), 3},
                                               {12, 6, s("螺丝"), 10.0, QVariant(), 0},
                                               {13, 7, s("x"), 1.0, s("c"), 3}});
    lines.setValue(1, 3, 12.75);
    lines.setValue(1, 4, s("It's fine"));
    deleteVisibleRow(lines, 2);
    appendRow(lines, {QVariant(), 8, s("新"), 3.0, QVariant(), 0});

    ServerRequest request(Endpoint::AA_EditBill);
    request.text(s("modalflag"), s("1"));
    DeltaPack pack;
    ASSERT_TRUE(pack.PackDeltaJson(lines, request, 0, s("ss_saledetail"), s("saledetailid")));

    // An insert is packed as five strings: column list, value list, key=0, an empty string and the
    // key name. An edit takes four: the assignments, the key condition, key=0 and the key
    // condition again. A delete is its key condition alone. The joined by_goodsname is missing
    // throughout, the null remark of the new row is left out, and storeid 0 becomes null.
    EXPECT_EQ(
        request.serialize(),
        QByteArray(R"({"loginflag":"0","accountid":3,"opid":12,"modalflag":"1",)"
                   R"("detailtbname0":"ss_saledetail","insertcnt0":1,)"
                   R"("insertdata0":["goodsid,qty,storeid","8,3,null","saledetailid=0","","saledetailid"],)"
                   R"("editcnt0":1,"editdata0":["goodsid=6,qty=12.75,remark='It''s fine',storeid=null",)"
                   R"("saledetailid=12","saledetailid=0","saledetailid=12"],)"
                   R"("delcnt0":1,"deldata0":["saledetailid=13"]})"));
    // One insertdata key has been used, so the number stands at 1, the suffix that the next
    // table's first insert would get.
    EXPECT_EQ(pack.InsertKeyNo(), 1);
    EXPECT_EQ(pack.EditKeyNo(), 1);
    EXPECT_EQ(pack.DeleteKeyNo(), 1);
    EXPECT_EQ(lines.changeCount(), 3) << "packing leaves the changes pending";
}

// The first table has two inserts and an edit, the second one insert, one edit and one delete. The
// data keys count rows over both tables: insertdata0 to insertdata2, editdata0 and editdata1,
// deldata0. The table name and the counts carry the table index passed in, 0 or 1.
TEST(DeltaPack, KeyNumbersRunOnAcrossDetailTablesAndRestartAfterReset)
{
    const QVector<MemColumn> columns = {MemColumn::make(s("accountsetid"), FieldDataType::Int32),
                                        MemColumn::make(s("cfgkey"), FieldDataType::WideString, 50)};
    MemTable first = makeTable(columns, {{1, s("k1")}});
    appendRow(first, {QVariant(), s("a")});
    appendRow(first, {QVariant(), s("b")});
    first.setValue(0, 1, s("k1x"));
    MemTable second = makeTable(columns, {{7, s("k7")}, {8, s("k8")}});
    appendRow(second, {QVariant(), s("c")});
    second.setValue(0, 1, s("k7x"));
    deleteVisibleRow(second, 1);

    DeltaPack pack;
    JsonValue body = JsonValue::object();
    ASSERT_TRUE(pack.PackDeltaJson(first, body, 0, s("xt_accountset"), s("accountsetid")));
    ASSERT_TRUE(pack.PackDeltaJson(second, body, 1, s("xt_billconfig"), s("accountsetid")));
    // delcnt0 is followed by no data because the first table deletes nothing; deldata0 therefore
    // belongs to the second table, next to delcnt1.
    EXPECT_EQ(keysOf(body), QStringList({"detailtbname0", "insertcnt0", "insertdata0", "insertdata1",
                                         "editcnt0", "editdata0", "delcnt0", "detailtbname1", "insertcnt1",
                                         "insertdata2", "editcnt1", "editdata1", "delcnt1", "deldata0"}));
    EXPECT_EQ(json(*body.find(s("insertdata2"))),
              QByteArray(R"(["cfgkey","'c'","accountsetid=0","","accountsetid"])"));
    // The first 20 bytes reach just into the key condition, which is enough to show that the
    // assignments hold cfgkey and nothing else.
    EXPECT_EQ(json(*body.find(s("editdata1"))).left(20), QByteArray(R"(["cfgkey='k7x'","acc)"));
    EXPECT_EQ(body.find(s("insertcnt1"))->text(), s("1"))
        << "the count is the table's own, not the request's";
    // The lists describe the last packed table only.
    EXPECT_EQ(pack.InsertRows().size(), 5);
    // Had the two inserts of the first table stayed in the list, its size would be 15 and not 5.
    EXPECT_EQ(pack.DeleteRows(), QStringList({"accountsetid=8"}));

    pack.ResetDeltaPack();
    EXPECT_TRUE(pack.InsertRows().isEmpty());
    JsonValue next = JsonValue::object();
    // Packing did not commit anything, so the second table can be packed again. Its insert and
    // delete now take number 0; without the reset they would have become insertdata3 and deldata1.
    ASSERT_TRUE(pack.PackDeltaJson(second, next, 0, s("xt_billconfig"), s("accountsetid")));
    EXPECT_NE(next.find(s("insertdata0")), nullptr);
    EXPECT_NE(next.find(s("deldata0")), nullptr);
}

TEST(DeltaPack, TableWithoutChangesAddsZeroCountsAndNoData)
{
    MemTable lines = makeTable(lineColumns(), {{11, 5, s("x"), 1.0, s("r"), 3}});
    // A row inserted and then deleted before the save never reaches the server.
    appendRow(lines, {QVariant(), 9, s("y"), 2.0, s("gone"), 1});
    deleteVisibleRow(lines, 1);

    DeltaPack pack;
    JsonValue body = JsonValue::object();
    ASSERT_TRUE(pack.PackDeltaJson(lines, body, 0, s("ss_saledetail"), s("saledetailid")));
    // The three counts are written even when they are 0, while the data keys are missing
    // altogether instead of holding empty arrays.
    EXPECT_EQ(json(body),
              QByteArray(R"({"detailtbname0":"ss_saledetail","insertcnt0":0,"editcnt0":0,"delcnt0":0})"));
    EXPECT_EQ(pack.InsertKeyNo() + pack.EditKeyNo() + pack.DeleteKeyNo(), 0);
}

// An insert stays an insert however it is edited before the save, as the server has no row to
// update yet. Values are read when packing, so 1.0 and 'first' leave no trace.
TEST(DeltaPack, RowInsertedThenEditedPacksOnceAsInsertWithLatestValues)
{
    MemTable lines = makeTable(lineColumns());
    appendRow(lines, {QVariant(), 5, s("x"), 1.0, s("first"), 2});
    lines.setValue(0, 3, 4.5);
    lines.setValue(0, 4, s("second"));

    DeltaPack pack;
    ASSERT_TRUE(pack.PackDelta(lines, s("saledetailid")));
    EXPECT_EQ(pack.InsertCount(), 1);
    EXPECT_EQ(pack.EditCount(), 0);
    EXPECT_EQ(pack.InsertRows(), QStringList({"goodsid,qty,remark,storeid", "5,4.5,'second',2",
                                              "saledetailid=0", "", "saledetailid"}));
}

// An edited row is packed whole: companyid appears although just price and remark were changed.
// Nulls are left out both when they were loaded, like note, and when an edit set them, like
// remark.
TEST(DeltaPack, ChangedRowWritesEveryColumnButLeavesNullsOut)
{
    const QVector<MemColumn> columns = {MemColumn::make(s("goodspriceid"), FieldDataType::Int32),
                                        MemColumn::make(s("companyid"), FieldDataType::Int32),
                                        MemColumn::make(s("price"), FieldDataType::Currency),
                                        MemColumn::make(s("remark"), FieldDataType::WideString, 100),
                                        MemColumn::make(s("note"), FieldDataType::WideString, 100)};
    MemTable prices = makeTable(columns, {{40, 0, 9.5, s("old remark"), QVariant()}});
    prices.setValue(0, 2, 9.75);
    prices.setValue(0, 3, QVariant()); // the user cleared the remark

    DeltaPack pack;
    ASSERT_TRUE(pack.PackDelta(prices, s("goodspriceid")));
    // companyid 0 stays 0 outside delivery-note lines; the cleared remark is not written,
    // so the server keeps the remark it has.
    EXPECT_EQ(pack.EditRows(), QStringList({"companyid=0,price=9.75", "goodspriceid=40",
                                            "goodspriceid=0", "goodspriceid=40"}));
}

// Conditions are built from the key as it was loaded. The first row's key cell now holds 99, yet
// its condition reads id=21, and the 99 is not written anywhere. The second row was edited to 98
// and then deleted, which gives one delete for 22 and no edit.
TEST(DeltaPack, KeyConditionsUseTheKeyTheServerKnows)
{
    const QVector<MemColumn> columns = {MemColumn::make(s("id"), FieldDataType::Int32),
                                        MemColumn::make(s("name"), FieldDataType::WideString, 20)};
    MemTable t = makeTable(columns, {{21, s("a")}, {22, s("b")}});
    t.setValue(0, 0, 99); // key cell edited
    t.setValue(1, 0, 98);
    deleteVisibleRow(t, 1); // edited, then deleted

    DeltaPack pack;
    ASSERT_TRUE(pack.PackDelta(t, s("id")));
    EXPECT_EQ(pack.EditRows(), QStringList({"name='a'", "id=21", "id=0", "id=21"}));
    EXPECT_EQ(pack.DeleteRows(), QStringList({"id=22"}));
}

// Of the six columns just name gets through. The by_ mark counts at the start of a column name or
// inside it and in either case, as BY_CODE and unit_by_name show; the blob and byte string columns
// drop out by their type.
TEST(DeltaPack, DisplayBinaryAndKeyColumnsAreNeverWritten)
{
    const QVector<MemColumn> columns = {MemColumn::make(s("rowid"), FieldDataType::Int32),
                                        MemColumn::make(s("name"), FieldDataType::WideString, 20),
                                        MemColumn::make(s("unit_by_name"), FieldDataType::WideString, 20),
                                        MemColumn::make(s("BY_CODE"), FieldDataType::WideString, 20),
                                        MemColumn::make(s("picture"), FieldDataType::Blob),
                                        MemColumn::make(s("raw"), FieldDataType::ByteString)};
    MemTable t = makeTable(columns, {{1, s("a"), s("u"), s("c"), QByteArray("\x01"), QByteArray("\x02")}});
    // The key is filled with 77 on purpose: an insert has to leave it out even when the cell holds
    // a value.
    appendRow(t, {77, s("n"), s("u"), s("c"), QByteArray("\x03"), QByteArray("\x04")});
    t.setValue(0, 1, s("a2"));

    DeltaPack pack;
    ASSERT_TRUE(pack.PackDelta(t, s("rowid")));
    EXPECT_EQ(pack.InsertRows().mid(0, 2), QStringList({"name", "'n'"}))
        << "the key is the server's to assign";
    EXPECT_EQ(pack.EditRows().first(), s("name='a2'"));

    // A change in a display column alone still writes every column that passes the skips.
    MemTable shown = makeTable(columns, {{1, s("a"), s("u"), s("c"), QVariant(), QVariant()}});
    shown.setValue(0, 2, s("u2"));
    // The pack is used again without a reset. PackDelta replaces the row lists on each call, so
    // first() is the row of this table and not the one packed before.
    ASSERT_TRUE(pack.PackDelta(shown, s("rowid")));
    EXPECT_EQ(pack.EditRows().first(), s("name='a'"));

    // A row with nothing the server could apply is left out: an empty SET list would only
    // fail the whole save.
    MemTable onlyDisplay = makeTable({columns[0], columns[2]}, {{1, s("u")}});
    onlyDisplay.setValue(0, 1, s("u2"));
    ASSERT_TRUE(pack.PackDelta(onlyDisplay, s("rowid")));
    EXPECT_EQ(pack.EditCount(), 0);
    EXPECT_TRUE(pack.EditRows().isEmpty());
}

// Each case goes through an insert and an edit, since the two write the value in different places
// but must agree on zero or null.
TEST(DeltaPack, ZeroReferencesOfDeliveryNoteLinesAreNull)
{
    struct Case
    {
        const char *key;
        const char *column;
        FieldDataType type;
        QVariant value;
        // Expected as the insert's value and, behind the column name and an equals sign, as the
        // edit's assignment.
        const char *expected;
    };
    // A zero becomes null where the key column is saledetailid, in either case of letters, and the
    // column is one of the references. qty keeps its 0 under the same key, storeid keeps it under
    // chargedetailid, and a reference of 4 is written as it is.
    const Case cases[] = {
        {"saledetailid", "storeid", FieldDataType::Int32, 0, "null"},
        {"saledetailid", "goodsid", FieldDataType::Int32, 0, "null"},
        {"SaleDetailID", "c_opid", FieldDataType::Int32, 0, "null"},
        {"saledetailid", "goodsmodalid", FieldDataType::Double, 0.0, "null"},
        {"saledetailid", "storeid", FieldDataType::Int32, 4, "4"},
        {"saledetailid", "qty", FieldDataType::Int32, 0, "0"},
        {"chargedetailid", "storeid", FieldDataType::Int32, 0, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.column);
        MemTable t =
            makeTable({MemColumn::make(s(c.key), FieldDataType::Int32), MemColumn::make(s(c.column), c.type)},
                      {{1, 9}});
        appendRow(t, {QVariant(), c.value});
        // The loaded row holds 9, which no case uses, so this is a real change each time. The
        // appended row comes after it, which leaves index 0 to the loaded one.
        t.setValue(0, 1, c.value);
        DeltaPack pack;
        ASSERT_TRUE(pack.PackDelta(t, s(c.key)));
        // Asserted and not just expected, because at(1) below needs the list to be filled.
        ASSERT_EQ(pack.InsertRows().size(), 5);
        EXPECT_EQ(pack.InsertRows().at(1), s(c.expected));
        EXPECT_EQ(pack.EditRows().at(0), s(c.column) + '=' + s(c.expected));
    }
}

// The test program's locale set to German for C and for Qt, restored afterwards.
class GermanLocale
{
public:
    // The initializer takes a copy of the default QLocale before the body replaces it.
    GermanLocale() : m_qt(QLocale())
    {
        // A null locale only asks for the current setting. The string returned may be overwritten
        // by a later setlocale, so it is copied before the loop below makes one.
        const char *current = std::setlocale(LC_ALL, nullptr);
        m_c = current ? current : "C";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Systems name the locale differently, so the names are tried until one is accepted. If
        // none is, the C locale stays as it was and m_cSet is false, while the Qt default is
        // German either way.
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if ((m_cSet = std::setlocale(LC_ALL, name) != nullptr))
                break;
    }
    // Both settings hold for the whole process. Restoring them here also covers an ASSERT that
    // leaves the test early.
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, m_c.c_str());
        QLocale::setDefault(m_qt);
    }
    // Lets a test leave out its check of the C library on a machine without a German locale.
    bool cLocaleSet() const { return m_cSet; }

private:
    QLocale m_qt;
    std::string m_c;
    bool m_cSet = false;
};

// The comma separates the values of a list, so a decimal comma would split 1234567.25 into two
// values. Numbers must therefore be written with a point whatever the locale says.
TEST(DeltaPack, EveryFieldKindHasItsSqlFormUnderAGermanLocale)
{
    GermanLocale german;
    // Proves that the German default is in force; without it the cases below would say nothing
    // about locales.
    ASSERT_EQ(QLocale().toString(1.5), s("1,5"));
    if (german.cLocaleSet()) {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }

    // The 250 milliseconds show that fractions are dropped: the date-time column ends in 09:30:05
    // and the time stamp column keeps just the date.
    const QDateTime morning(QDate(2023, 8, 7), QTime(9, 30, 5, 250), QTimeZone::utc());
    struct Case
    {
        const char *name;
        FieldDataType type;
        QVariant value;
        const char *columnList; // empty: the column is skipped
        const char *valueList;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so that case fails if the integer
    // passes through one. The sum 0.1 + 0.2 is 0.30000000000000004 at full precision and has to be
    // rounded to give 0.3. Infinity keeps its column and is written as null, whereas a null number
    // drops out with its column. A null time stamp differs from the other nulls: its column stays
    // and null is written.
    const Case cases[] = {
        {"wide text with a quote", FieldDataType::WideString, s("It's fine"), "v", "'It''s fine'"},
        {"narrow text", FieldDataType::AnsiString, s("a,b"), "v", "'a,b'"},
        {"memo", FieldDataType::WideMemo, s("x'; drop table t--"), "v", "'x''; drop table t--'"},
        {"empty text", FieldDataType::WideString, s(""), "v", "''"},
        {"guid", FieldDataType::GUID, s("{A}"), "v", "'{A}'"},
        {"integer", FieldDataType::Int32, -7, "v", "-7"},
        {"large integer", FieldDataType::Int64, qint64(9007199254740993LL), "v", "9007199254740993"},
        {"float", FieldDataType::Double, 1234567.25, "v", "1234567.25"},
        {"float shortest", FieldDataType::Double, 0.1, "v", "0.1"},
        {"float sum as typed", FieldDataType::Double, 0.1 + 0.2, "v", "0.3"},
        {"float large, no exponent", FieldDataType::Double, 1e20, "v", "100000000000000000000"},
        {"float small, no exponent", FieldDataType::Double, -1.5e-7, "v", "-0.00000015"},
        {"float negative zero", FieldDataType::Double, -0.0, "v", "0"},
        {"float not a number", FieldDataType::Double, std::numeric_limits<double>::infinity(), "v", "null"},
        {"currency", FieldDataType::Currency, 3.25, "v", "3.25"},
        {"decimal", FieldDataType::FmtBCD, 1000.5, "v", "1000.5"},
        {"date", FieldDataType::Date, QDate(2023, 8, 7), "v", "'2023-08-07'"},
        {"date-time", FieldDataType::DateTime, morning, "v", "'2023-08-07 09:30:05'"},
        {"time stamp as its date", FieldDataType::DateTimeStamp, morning, "v", "'2023-08-07'"},
        {"time", FieldDataType::Time, QTime(23, 5, 9), "v", "'23:05:09'"},
        {"boolean true", FieldDataType::Boolean, true, "v", "1"},
        {"boolean false", FieldDataType::Boolean, false, "v", "0"},
        {"NULL text", FieldDataType::WideString, QVariant(), "", ""},
        {"NULL number", FieldDataType::Double, QVariant(), "", ""},
        {"NULL date", FieldDataType::Date, QVariant(), "", ""},
        {"NULL time stamp", FieldDataType::DateTimeStamp, QVariant(), "v", "null"},
        {"blob", FieldDataType::Blob, QByteArray("\x01\x02"), "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t =
            makeTable({MemColumn::make(s("id"), FieldDataType::Int32), MemColumn::make(s("v"), c.type)});
        appendRow(t, {QVariant(), c.value});
        DeltaPack pack;
        ASSERT_TRUE(pack.PackDelta(t, s("id")));
        // The five strings are there even when v is skipped; the column and value lists are then
        // empty. An insert without values is thus still packed, unlike an edit without
        // assignments.
        ASSERT_EQ(pack.InsertRows().size(), 5);
        EXPECT_EQ(pack.InsertRows().at(0), s(c.columnList));
        EXPECT_EQ(pack.InsertRows().at(1), s(c.valueList));
    }
}

TEST(DeltaPack, MissingKeyColumnFailsWithoutAddingAnything)
{
    MemTable lines = makeTable(lineColumns(), {{11, 5, s("x"), 1.0, s("r"), 3}});
    DeltaPack pack;
    JsonValue body = JsonValue::object();
    QString error;
    // Without changes the key is never read.
    EXPECT_TRUE(pack.PackDeltaJson(lines, body, 0, s("ss_saledetail"), s("nosuchid"), &error));

    deleteVisibleRow(lines, 0);
    appendRow(lines, {QVariant(), 6, s("y"), 2.0, s("r"), 1});
    // A fresh body, because the successful call above already wrote a table name and counts into
    // the old one.
    body = JsonValue::object();
    // Both pending changes need the key column. The call fails as a whole: neither the table name
    // nor a count reaches the body, and the key numbers and counts stay at 0.
    EXPECT_FALSE(pack.PackDeltaJson(lines, body, 0, s("ss_saledetail"), s("nosuchid"), &error));
    EXPECT_TRUE(error.contains(s("nosuchid"))) << error.toStdString();
    EXPECT_EQ(body.size(), 0);
    EXPECT_EQ(pack.InsertKeyNo() + pack.DeleteKeyNo(), 0);
    EXPECT_EQ(pack.InsertCount() + pack.DeleteCount(), 0);
}

// Packs two detail tables into one request body, as a save does, and resets.
QByteArray packRequest(DeltaPack &pack, const MemTable &first, const MemTable &second)
{
    JsonValue body = JsonValue::object();
    pack.PackDeltaJson(first, body, 0, s("ss_saledetail"), s("saledetailid"));
    pack.PackDeltaJson(second, body, 1, s("ss_saledetail"), s("saledetailid"));
    // Without the reset the next call with the same pack would go on with higher data numbers, and
    // its text would differ from the first.
    pack.ResetDeltaPack();
    return json(body);
}

// The expected text is packed beforehand on a single thread. Each thread then has its own
// DeltaPack and its own tables, so a mismatch points to state shared between DeltaPack objects.
TEST(DeltaPack, TwoSavesOnTwoThreadsDoNotMixTheirChangeSets)
{
    struct Save
    {
        MemTable first;
        MemTable second;
        QByteArray expected;
    };
    Save saves[2];
    for (int i = 0; i < 2; ++i) {
        Save &save = saves[i];
        // Save 0 loads the keys 1 and 2, save 1 the keys 101 and 102. The loop below then appends
        // one row to the first table of save 0 and four to that of save 1.
        save.first = makeTable(lineColumns(), {{100 * i + 1, 5, s("x"), 1.0, s("r"), 3}});
        save.second = makeTable(lineColumns(), {{100 * i + 2, 6, s("y"), 2.0, s("q"), 3}});
        // Different numbers of rows per save, so a shared counter or list would show.
        for (int k = 0; k <= 3 * i; ++k)
            appendRow(save.first, {QVariant(), 10 * i + k, s("n"), 1.0, QString::number(i), 1});
        save.first.setValue(0, 4, QStringLiteral("edit%1").arg(i));
        // Just the second save deletes a row, so its deldata0 must not turn up in the text of the
        // first.
        if (i == 1)
            deleteVisibleRow(save.second, 0);
        appendRow(save.second, {QVariant(), 7, s("n"), 2.0, QString::number(i), 1});
        DeltaPack pack;
        save.expected = packRequest(pack, save.first, save.second);
    }
    // If both texts were equal, a mix-up between the threads could not be noticed.
    ASSERT_NE(saves[0].expected, saves[1].expected);

    std::atomic<int> mismatches{0};
    std::atomic<int> ready{0};
    auto run = [&](Save &save) {
        DeltaPack pack;
        // Each thread announces itself and spins until the other has started, so that the rounds
        // overlap. Otherwise the first thread might be done before the second begins.
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        // Mismatches are only counted here, in an atomic that both threads may raise, and checked
        // once both are joined.
        for (int n = 0; n < 2000; ++n)
            if (packRequest(pack, save.first, save.second) != save.expected)
                mismatches.fetch_add(1);
    };
    // std::thread copies its arguments, so std::ref is needed to hand run a reference. The saves
    // outlive both threads, which are joined before the test ends.
    std::thread a(run, std::ref(saves[0]));
    std::thread b(run, std::ref(saves[1]));
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
