/*
 * Posts print, style upload and style list requests to the server and compares the answers with
 * queries run directly on the database. A print request names a bill kind and a dataset index from
 * 0 to 4; a statement picks its notes by an SQL condition, the other kinds by the bill's id.
 * Fetching dataset 0 of a real delivery note or receipt also raises its printqty, so tests read
 * that counter first and compare afterwards. The upload test runs the whole way: upload, list,
 * replace, download.
 */
#include "core/protocol/BillRequests.h"
#include "core/protocol/Endpoints.h"
#include "platform/net/Base64.h"
#include "server/sql/ServerClock.h"
#include "tests/integration/EndpointFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The print datasets of the four bill kinds, the style upload and the style list.
namespace {

// The values go out as flag1 of the print request, so they are part of the protocol and must match
// what the server expects. Sale and Label both print a row of ss_sale and share its print counter.
enum Kind
{
    Sale = 0,
    Statement = 1,
    Label = 2,
    Charge = 3,
};

// Wraps the print and upload requests, so that a test states only the fields it varies.
class PrintEndpointsTest : public EndpointFixture
{
protected:
    // Returns the raw reply, for tests that look at msg or datacontent; dataset() is the shorter
    // way when only the rows matter. The index is counted from 0, and a statement passes 0 as tbid
    // together with a condition.
    ServerReply print(int kind, int index, qint64 tbid, const QString &condition = {})
    {
        return post(ServerRequest(Endpoint::PR_Print)
                        .number(QStringLiteral("flag"), 0)
                        .number(QStringLiteral("flag1"), kind)
                        .number(QStringLiteral("flag2"), index)
                        .number(QStringLiteral("tbid"), tbid)
                        .text(QStringLiteral("condition"), condition));
    }
    MemTable dataset(int kind, int index, qint64 tbid, const QString &condition = {})
    {
        return table(print(kind, index, tbid, condition));
    }
    // Fixes all fields but the file name, the template and qty. The numbers travel as text, which
    // is what lets a test send a qty such as "two". The template bytes are Base64 encoded because
    // the request field holds text.
    ServerReply upload(const QString &file, const QByteArray &data, const QString &qty = QStringLiteral("2"))
    {
        return post(ServerRequest(Endpoint::PR_File)
                        .text(QStringLiteral("stylename"), QString::fromUtf16(u"新样式"))
                        .text(QStringLiteral("defaultname"), QString::fromUtf16(u"送货单"))
                        .text(QStringLiteral("mydefinename"), QString::fromUtf16(u"我的送货单"))
                        .text(QStringLiteral("printfile"), file)
                        .text(QStringLiteral("flag1"), QStringLiteral("0"))
                        .text(QStringLiteral("flag2"), QStringLiteral("0"))
                        .text(QStringLiteral("qty"), qty)
                        .text(QStringLiteral("curno"), QStringLiteral("3"))
                        .text(QStringLiteral("defaultstyle"), QStringLiteral("-1"))
                        .text(QStringLiteral("remark"), QStringLiteral("r"))
                        .text(QStringLiteral("filedata"), QString::fromLatin1(Base64::encodeLines(data)))
                        .text(QStringLiteral("postop"), session().OpName));
    }
};

TEST_F(PrintEndpointsTest, DeliveryNoteHeaderCarriesTheChineseColumnsAndCountsThePrint)
{
    const qint64 id = 2;
    // Read before any print, because the test checks the increase and not an absolute number.
    const int printed = scalar(QStringLiteral("select printqty from ss_sale where saleid = ?"), {id}).toInt();
    // Each pass fetches dataset 0 once, so the two kinds together add 2 to the counter of the same
    // note: from 5, say, to 7.
    for (int kind : {Sale, Label}) {
        MemTable head = dataset(kind, 0, id);
        ASSERT_EQ(head.rowCount(), 1) << kind;
        const QStringList columns = columnNames(head);
        for (const char16_t *c : {u"单据编号", u"送货日期", u"客户名称"})
            EXPECT_TRUE(columns.contains(QString::fromUtf16(c))) << kind;
        EXPECT_TRUE(columns.contains(QStringLiteral("factamt")));
        EXPECT_EQ(head.fieldValue(QString::fromUtf16(u"单据编号")).toString(),
                  scalar(QStringLiteral("select billcode from ss_sale where saleid = ?"), {id}).toString());
        EXPECT_EQ(
            head.fieldValue(QString::fromUtf16(u"客户名称")).toString(),
            scalar(QStringLiteral("select by_companyname from v_ss_sale where saleid = ?"), {id}).toString());
        EXPECT_EQ(head.fieldValue(QString::fromUtf16(u"送货日期")).toDate(), QDate(2023, 8, 2));
    }
    EXPECT_EQ(scalar(QStringLiteral("select printqty from ss_sale where saleid = ?"), {id}).toInt(),
              printed + 2);
    // Both kinds must log the same text, so a label print counts as a delivery note print here.
    // The 2 is an absolute count, so the log must hold no such entry for this note beforehand.
    EXPECT_EQ(count(QStringLiteral(
                        "select count(*) from xt_log where billid = ? and logflag = 2 and opcontent = ?"),
                    {id, QString::fromUtf16(u"打印送货单")}),
              2);

    // The remaining datasets of a note are, in order, its lines, the registered user, the customer
    // and the receipt lines that refer to it.
    EXPECT_EQ(dataset(Sale, 1, id).rowCount(),
              count(QStringLiteral("select count(*) from ss_saledetail where saleid = ?"), {id}));
    EXPECT_EQ(dataset(Sale, 2, id).fieldValue(QStringLiteral("reg_name")).toString(),
              scalar(QStringLiteral("select reg_name from xt_userinfo")).toString());
    EXPECT_EQ(dataset(Sale, 3, id).fieldValue(QStringLiteral("companyid")).toInt(),
              scalar(QStringLiteral("select companyid from ss_sale where saleid = ?"), {id}).toInt());
    EXPECT_EQ(dataset(Sale, 4, id).rowCount(),
              count(QStringLiteral("select count(*) from ss_chargedetail where referbillid = ?"), {id}));
    // Dataset 1 and the others count nothing.
    EXPECT_EQ(scalar(QStringLiteral("select printqty from ss_sale where saleid = ?"), {id}).toInt(),
              printed + 2);
}

// An id of 0 with no condition must give active tables that have their columns but no rows, and
// must leave no trace in the log.
TEST_F(PrintEndpointsTest, DesigningAStyleGetsTheColumnsWithoutRows)
{
    for (int kind : {Sale, Statement, Label, Charge})
        for (int index : {0, 1}) {
            MemTable t = dataset(kind, index, 0);
            ASSERT_TRUE(t.isActive()) << kind << " " << index;
            EXPECT_EQ(t.rowCount(), 0) << kind << " " << index;
            // Guards against a placeholder table: the real columns must be there, since they are
            // all that this call delivers.
            EXPECT_GT(t.columnCount(), 3) << kind << " " << index;
        }
    // Searches the whole log for texts that begin with the word for printing, whatever bill they
    // name.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_log where opcontent like ?"),
                    {QString::fromUtf16(u"打印%")}),
              0);
}

TEST_F(PrintEndpointsTest, ReceiptDatasets)
{
    // The lowest id is as good as any other; the test needs only a receipt that exists.
    const qint64 charge = scalar(QStringLiteral("select min(chargeid) from ss_charge")).toLongLong();
    const int printed =
        scalar(QStringLiteral("select printqty from ss_charge where chargeid = ?"), {charge}).toInt();
    MemTable head = dataset(Charge, 0, charge);
    ASSERT_EQ(head.rowCount(), 1);
    for (const char16_t *c : {u"单据编号", u"收款日期", u"客户名称"})
        EXPECT_TRUE(columnNames(head).contains(QString::fromUtf16(c)));
    MemTable lines = dataset(Charge, 1, charge);
    EXPECT_EQ(lines.rowCount(),
              count(QStringLiteral("select count(*) from ss_chargedetail where chargeid = ?"), {charge}));
    EXPECT_TRUE(columnNames(lines).contains(QStringLiteral("by_billcode")));
    // Datasets 0 and 1 were both fetched, yet the counter rises by 1, so only the header counts as
    // a print.
    EXPECT_EQ(scalar(QStringLiteral("select printqty from ss_charge where chargeid = ?"), {charge}).toInt(),
              printed + 1);
}

TEST_F(PrintEndpointsTest, StatementByTheReportCondition)
{
    // The server puts this text into its own queries, so it must use the alias b for ss_sale, as
    // the comparison queries below do.
    const QString condition = QStringLiteral(
        " b.billdate>='2023-08-01' and b.billdate<='2023-08-12' and b.billstate=1 and b.companyid=2");
    MemTable head = dataset(Statement, 0, 0, condition);
    ASSERT_EQ(head.rowCount(), 1);
    EXPECT_EQ(head.fieldValue(QString::fromUtf16(u"客户名称")).toString(),
              scalar(QStringLiteral("select name from aa_company where companyid = 2")).toString());
    for (const char *c : {"linkman", "phone", "adr"})
        EXPECT_TRUE(columnNames(head).contains(QLatin1String(c))) << c;
    // Works out the expected number without the endpoint; between includes both end dates, just as
    // >= and <= do in the condition.
    const qint64 lineCount =
        count(QStringLiteral("select count(*) from ss_saledetail a join ss_sale b on b.saleid = "
                             "a.saleid where b.companyid = 2 and b.billstate = 1 and b.billdate "
                             "between '2023-08-01' and '2023-08-12'"));
    // With no lines in the period, the comparison would hold for an empty dataset as well.
    ASSERT_GT(lineCount, 0);
    MemTable lines = dataset(Statement, 1, 0, condition);
    EXPECT_EQ(lines.rowCount(), lineCount);
    for (const char *c : {"billcode", "billdate", "name", "qty", "price", "amt", "unit_name", "goodsmodal"})
        EXPECT_TRUE(columnNames(lines).contains(QLatin1String(c))) << c;
    // Dataset 3 has one row per note, where dataset 1 has one per line: a note with three lines
    // gives three rows there and a single one here.
    EXPECT_EQ(
        dataset(Statement, 3, 0, condition).rowCount(),
        count(QStringLiteral("select count(*) from ss_sale b where b.companyid = 2 and b.billstate = 1 and "
                             "b.billdate between '2023-08-01' and '2023-08-12'")));
}

TEST_F(PrintEndpointsTest, EveryKindAnswersAllFiveDatasets)
{
    const qint64 note = 2;
    const qint64 charge = scalar(QStringLiteral("select min(chargeid) from ss_charge")).toLongLong();
    const QString condition = QStringLiteral(" b.billstate=1 and b.companyid=2");
    // Notes and receipts are chosen by tbid and leave the condition empty; the statement does the
    // reverse.
    const struct
    {
        int kind;
        qint64 tbid;
        QString condition;
    } bills[] = {{Sale, note, {}}, {Label, note, {}}, {Charge, charge, {}}, {Statement, 0, condition}};
    for (const auto &bill : bills) {
        // Four bills with five indexes each make 20 requests. The reply is kept, as both its msg
        // and its table are checked.
        for (int index = 0; index < 5; ++index) {
            ServerReply r = print(bill.kind, index, bill.tbid, bill.condition);
            ASSERT_TRUE(r.ok()) << bill.kind << " " << index;
            EXPECT_EQ(key(r, "msg"), QString()) << bill.kind << " " << index;
            EXPECT_TRUE(table(r).isActive()) << bill.kind << " " << index;
        }
    }
    // A receipt's fifth dataset is the notes it collects for; a statement's the receipt lines
    // of its notes.
    EXPECT_EQ(
        dataset(Charge, 4, charge).rowCount(),
        count(QStringLiteral("select count(distinct referbillid) from ss_chargedetail where chargeid = ? "
                             "and referbilltype = 0"),
              {charge}));
    EXPECT_TRUE(columnNames(dataset(Charge, 4, charge)).contains(QStringLiteral("billcode")));
    // There is no distinct here, unlike in the receipt's count: two receipt lines for the same
    // note are two rows in the statement, but one note in the receipt's dataset.
    const qint64 receiptLines = count(
        QStringLiteral("select count(*) from ss_chargedetail d join ss_sale b on b.saleid = d.referbillid "
                       "where d.referbilltype = 0 and b.billstate = 1 and b.companyid = 2"));
    ASSERT_GT(receiptLines, 0);
    EXPECT_EQ(dataset(Statement, 4, 0, condition).rowCount(), receiptLines);
}

TEST_F(PrintEndpointsTest, Refusals)
{
    // Taken first, to show at the end that the delete inside the first condition never ran.
    const qint64 notes = count(QStringLiteral("select count(*) from ss_sale"));
    // Three statement conditions that must not be run, then an index just past the last one, 4,
    // for three kinds, and a kind outside the enum.
    struct Case
    {
        int kind;
        int index;
        const char *condition;
    } cases[] = {
        {Statement, 0, "1=1; delete from ss_sale"},
        {Statement, 1, "b.nosuchcolumn=1"},
        {Statement, 1, "1=1 union select * from aa_staff"},
        {Sale, 5, ""},
        {Charge, 5, ""},
        {Statement, 5, ""},
        {9, 0, ""},
    };
    for (const Case &c : cases) {
        ServerReply r = print(c.kind, c.index, 1, QLatin1String(c.condition));
        // A refusal is still a successful reply: the reason stands in msg, and datacontent stays
        // empty.
        ASSERT_TRUE(r.ok()) << c.condition;
        EXPECT_EQ(key(r, "datacontent"), QString()) << c.kind << " " << c.condition;
        EXPECT_FALSE(key(r, "msg").isEmpty()) << c.kind << " " << c.condition;
    }
    // The message counts from 1 and the request from 0, so index 5 is reported as the sixth
    // dataset.
    EXPECT_EQ(key(print(Sale, 5, 1), "msg"), QString::fromUtf16(u"没有第6个打印数据集！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_sale")), notes);
}

TEST_F(PrintEndpointsTest, UploadedStyleIsListedAndDownloads)
{
    // The server stamps uploads with its own clock; fixing it makes postdatetime a value the test
    // can state in advance.
    ServerClock::setFixed(QDateTime(QDate(2023, 8, 14), QTime(11, 22, 33)));
    const QByteArray first = QByteArrayLiteral("<Report name=\"a\"/>");
    ServerReply r = upload(QStringLiteral("Sale_3.fr3"), first);
    // The reply must consist of exactly these two keys.
    EXPECT_EQ(keys(r), (QStringList{"msg", "postdatetime"}));
    EXPECT_EQ(key(r, "msg"), QString());
    EXPECT_EQ(key(r, "postdatetime"), QStringLiteral("2023-08-14 11:22:33"));

    MemTable list = table(post(ServerRequest(Endpoint::PR_Warn)));
    // Names as the client's style table has them; its fields are found without regard to case.
    const QStringList names = {"stylename", "DefaultName",   "MydefineName", "PrintFile",    "curno",
                               "flag1",     "flag2",         "qty",          "defaultstyle", "remark",
                               "postop",    "postaccountid", "postdatetime"};
    ASSERT_EQ(list.columnCount(), names.size());
    // Checks order as well as presence: each name must be found at its own position in the list.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(list.fieldIndex(names[i]), i) << names[i].toStdString();
    ASSERT_EQ(list.rowCount(), count(QStringLiteral("select count(*) from xt_printcfg")));
    bool found = false;
    // Searches by file name, since other styles may be listed too and their order is not part of
    // the test.
    for (list.first(); !list.eof(); list.next())
        if (list.fieldValue(QStringLiteral("PrintFile")).toString() == u"Sale_3.fr3") {
            found = true;
            // The upload sent -1 as text, and it must come back as the same number.
            EXPECT_EQ(list.fieldValue(QStringLiteral("defaultstyle")).toInt(), -1);
            EXPECT_EQ(list.fieldValue(QStringLiteral("postop")).toString(), session().OpName);
            EXPECT_EQ(list.fieldValue(QStringLiteral("postdatetime")).toDateTime(),
                      QDateTime(QDate(2023, 8, 14), QTime(11, 22, 33)));
        }
    EXPECT_TRUE(found);

    // A new upload of the same file replaces the style and its template.
    ServerClock::setFixed(QDateTime(QDate(2023, 8, 15), QTime(8, 0)));
    const QByteArray second = QByteArrayLiteral("<Report name=\"b\"/>");
    EXPECT_EQ(key(upload(QStringLiteral("Sale_3.fr3"), second), "postdatetime"),
              QStringLiteral("2023-08-15 08:00:00"));
    // The fixed time is not tied to this test object, so it has to be lifted before other tests
    // use the clock.
    ServerClock::reset();
    // One row means that the second upload took the place of the first and was not added beside
    // it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_printcfg where PrintFile = 'Sale_3.fr3'")), 1);

    QTemporaryDir app;
    // SrvGetFile stores the file in the Print folder below AppDir, so pointing AppDir at a
    // temporary folder keeps the download out of any real installation.
    session().AppDir = app.path();
    // The folder is created up front, so the download finds its target in place.
    QDir(app.path()).mkpath(QStringLiteral("Print"));
    ASSERT_TRUE(SrvGetFile(client, QStringLiteral("Sale_3.fr3")));
    QFile file(QDir(app.path()).filePath(QStringLiteral("Print/Sale_3.fr3")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The templates differ in a single letter, so an old copy served by mistake would be noticed.
    EXPECT_EQ(file.readAll(), second);
    EXPECT_FALSE(SrvGetFile(client, QStringLiteral("Missing.fr3")));
}

// Every upload here must be turned down with a text in msg, and none may leave a row in
// xt_printcfg.
TEST_F(PrintEndpointsTest, UploadRefusals)
{
    const qint64 styles = count(QStringLiteral("select count(*) from xt_printcfg"));
    // A file name that climbs out of its folder is refused, and so is the next one, which begins
    // with a drive letter.
    EXPECT_FALSE(key(upload(QStringLiteral("../x.fr3"), "x"), "msg").isEmpty());
    EXPECT_FALSE(key(upload(QStringLiteral("C:x.fr3"), "x"), "msg").isEmpty());
    EXPECT_EQ(key(upload(QStringLiteral("x.fr3"), {}), "msg"), QString::fromUtf16(u"样式文件为空！"));
    // File name and template are acceptable here, so the refusal can only come from the qty, which
    // is not a number.
    EXPECT_FALSE(key(upload(QStringLiteral("x.fr3"), "x", QStringLiteral("two")), "msg").isEmpty());
    // A refused upload gets no stamp: postdatetime is empty, where an accepted one carries the
    // server's time.
    EXPECT_EQ(key(upload(QStringLiteral("x.fr3"), {}), "postdatetime"), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_printcfg")), styles);
}

} // namespace
