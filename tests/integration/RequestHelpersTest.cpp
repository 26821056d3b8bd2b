/*
 * Checks what the client's shared request functions make of good, refusing and broken replies.
 * SetUp() points the session at a server started for the test, the functions send it real
 * requests, and its journal then shows what arrived and how often. A canned reply covers one
 * endpoint only, so a read back after a canned insert or update still gets real rows. The outcome
 * of a call can show in its return value, the message argument, the MemTable passed in and the
 * session's page and row counts.
 */
#include "core/protocol/BillRequests.h"
#include "core/protocol/RecordRequests.h"
#include "core/runtime/Clock.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/json/JsonReader.h"
#include "platform/net/Base64.h"
#include "platform/net/HttpClient.h"
#include "server/sql/PayloadWriter.h"
#include "tests/support/ErrorLogLines.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The shared request helpers against the reference server; replies of a given shape are
// canned on the server, so each helper's handling of them goes over real HTTP.
namespace {

// An answer that is not JSON at all, sent with status 500, as from a server that failed before it
// could reply in its own form.
const char kHtml500[] = "<html><head><title>500</title></head><body>Internal Server Error</body></html>";

// The members are the inside of one JSON object without its braces: "msg":"" becomes
// {"result":[{"msg":""}]}. Nothing is escaped here, so the caller must pass valid JSON text.
QByteArray result(const QByteArray &members)
{
    return "{\"result\":[{" + members + "}]}";
}

// The row is written by the server's own PayloadWriter, so the client's reader is tried on what
// the server really produces. The bytes still need Base64 before they go into a reply.
QByteArray oneRowPayload()
{
    return PayloadWriter::write(QStringLiteral("r"),
                                {{QStringLiteral("goodsid"), QStringLiteral("Int32")},
                                 {QStringLiteral("name"), QStringLiteral("WideString"), 40}},
                                {{7, QString::fromUtf16(u"报表行")}});
}

// googletest makes a new object of this class for each test, so the server, client and folder
// start afresh. The session is shared, though: SetUp() sets five of its fields, and whatever else
// a test writes there stays for later tests in the same process.
class RequestHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp() also skips the test body, so no test runs against a server
        // that did not start.
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        Session &s = session();
        s.SrvBaseUrl = server.baseUrl();
        s.AccountID = 1;
        s.OpID = 2;
        s.OpName = QString::fromUtf16(u"张三");
        // Files written under AppDir land in a temporary folder that QTemporaryDir removes
        // together with the fixture.
        s.AppDir = appDir.path();
    }

    // The body of the last request to an endpoint, as the server received it.
    JsonValue lastBody(const QString &endpoint)
    {
        // An endpoint without requests, or a body that does not parse, gives an empty value, so
        // the tests look up keys only after a request that should have arrived.
        const auto entries = server.journal().forEndpoint(endpoint);
        if (entries.isEmpty())
            return {};
        return JsonReader::parseUtf8(entries.last().body).value_or(JsonValue());
    }
    // Keeps the members in their order, so comparing with an expected list checks the order as
    // well as the names, and an extra or missing key fails too.
    static QStringList keys(const JsonValue &o)
    {
        QStringList k;
        for (const auto &m : o.members())
            k << m.key;
        return k;
    }
    // Counts from the start of the server or the last clearing of the journal, not from the last
    // call.
    qsizetype requests(const QString &endpoint) { return server.journal().forEndpoint(endpoint).size(); }

    TestServer server;
    HttpClient client;
    QTemporaryDir appDir;
};

TEST_F(RequestHelpers, EmptyPayloadLeavesTheTableClosedAndCountsZero)
{
    // The first read gets the server's real reply and opens the table; without it the closing
    // below could not be told from a table that was never opened.
    MemTable t;
    SrvGetPackData(t, client, 1, QStringLiteral("v_aa_goodslist"), QStringLiteral("*"), QStringLiteral("goodsid asc"),
                   1, QStringLiteral("1=1"));
    ASSERT_TRUE(t.isActive());
    // The reply claims page 5 and 9 rows next to empty content. The content decides: both session
    // values must end as 0, not as 5 and 9.
    server.setCannedReply(QStringLiteral("AA_GetPackData"), result(R"("datacontent":"","datapage":5,"datacount":9)"));
    SrvGetPackData(t, client, 1, QStringLiteral("v_aa_goodslist"), QStringLiteral("*"), QStringLiteral("goodsid asc"),
                   1, QStringLiteral("1=1"));
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(session().DataPage, 0);
    EXPECT_EQ(session().DataCount, 0);
}

TEST_F(RequestHelpers, FailedReadAfterAGoodOneLeavesTheTableClosed)
{
    MemTable t;
    SrvGetPackData(t, client, 1, QStringLiteral("v_aa_goodslist"), QStringLiteral("*"), QStringLiteral("goodsid asc"),
                   1, QStringLiteral("1=1"));
    ASSERT_EQ(t.rowCount(), 100);
    // A failed read must not leave the 100 rows of the earlier one behind, or the caller would
    // show them as the answer to the new request.
    server.setCannedReply(QStringLiteral("AA_GetPackData"), kHtml500, 500);
    SrvGetPackData(t, client, 1, QStringLiteral("v_aa_goodslist"), QStringLiteral("*"), QStringLiteral("goodsid asc"),
                   1, QStringLiteral("1=1"));
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(session().DataCount, 0);
}

TEST_F(RequestHelpers, CountMissingAfterTheRowsKeepsTheRows)
{
    MemTable t;
    // The reply has a datacount of 1 but no datapage. The rows are loaded before the counts are
    // looked at, so they stay, while the 1 does not reach the session.
    server.setCannedReply(QStringLiteral("AA_GetPackData"),
                          result(R"("datacontent":")" + Base64::encode(oneRowPayload()) + R"(","datacount":1)"));
    SrvGetPackData(t, client, 1, QStringLiteral("v_aa_goodslist"), QStringLiteral("*"), QString(), 1, QString());
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(session().DataPage, 0);
    EXPECT_EQ(session().DataCount, 0); // read after the missing datapage: not read
}

TEST_F(RequestHelpers, InsertReadsTheNewRowBackByItsId)
{
    // Reading back hangs on reread being 1 and on mytbid giving a usable id, be it 25 or "25". The
    // message plays no part: the case with both a message and an id still reads. An id of 0, a
    // missing one or "a25" reads nothing.
    struct Case
    {
        const char *reply;
        int reread;
        const char16_t *message;
        bool readsBack;
    } cases[] = {
        {R"("msg":"","mytbid":25)", 1, u"", true},
        {R"("msg":"","mytbid":"25")", 1, u"", true},
        {R"("msg":"","mytbid":25)", 0, u"", false},
        {R"("msg":"","mytbid":0)", 1, u"", false},
        {R"("msg":"\u540D\u79F0\u91CD\u590D","mytbid":25)", 1, u"名称重复", true},
        {R"("msg":"\u5DF2\u5B58\u5728")", 1, u"已存在", false},
        {R"("msg":"x","mytbid":"a25")", 1, u"x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        server.setCannedReply(QStringLiteral("AA_Insert1"), result(c.reply));
        // The journal still holds the reads of earlier cases, so only the difference tells whether
        // this insert read anything.
        const qsizetype readsBefore = requests(QStringLiteral("AA_GetPackData"));
        // A new table for each case, so it is active only if this insert filled it.
        MemTable back;
        QString message;
        const QString returned = SrvInsert1(message, c.reread, back, client, QStringLiteral("aa_goods"),
                                            QStringLiteral("name"), QStringLiteral("'x'"), QStringLiteral("name='x'"),
                                            QString::fromUtf16(u"名称"), QStringLiteral("goodsid"), 0, 0, 0,
                                            QStringLiteral("v_aa_goodslist"));
        EXPECT_EQ(returned, QString::fromUtf16(c.message));
        EXPECT_EQ(message, returned);
        EXPECT_EQ(requests(QStringLiteral("AA_GetPackData")) - readsBefore, c.readsBack ? 1 : 0);
        // The read back is an ordinary AA_GetPackData request built from the insert's arguments:
        // the key name and the new id give goodsid=25, the key name gives the sort, and the last
        // argument is the view to read from.
        if (c.readsBack) {
            ASSERT_EQ(back.rowCount(), 1);
            EXPECT_EQ(back.fieldValue(QStringLiteral("goodsid")).toInt(), 25);
            const JsonValue read = lastBody(QStringLiteral("AA_GetPackData"));
            EXPECT_EQ(read.find(QStringLiteral("condition"))->text(), QStringLiteral("goodsid=25"));
            EXPECT_EQ(read.find(QStringLiteral("sort"))->text(), QStringLiteral("goodsid asc"));
            EXPECT_EQ(read.find(QStringLiteral("flag"))->text(), QStringLiteral("0"));
            EXPECT_EQ(read.find(QStringLiteral("tablename"))->text(), QStringLiteral("v_aa_goodslist"));
        } else {
            EXPECT_FALSE(back.isActive());
        }
    }
    EXPECT_EQ(keys(lastBody(QStringLiteral("AA_Insert1"))),
              QStringList({"loginflag", "accountid", "opid", "tbname", "fldname", "fldcontent", "condition", "repeat",
                           "tbid", "billflag", "billid", "referbillid"}));
}

TEST_F(RequestHelpers, FailedInsertReturnsTheFixedTextAndReadsNothing)
{
    // Here reread is 1, so it is the failure that keeps the row from being read. The text is the
    // client's own and takes nothing from the HTML page.
    server.setCannedReply(QStringLiteral("AA_Insert1"), kHtml500, 500);
    MemTable back;
    QString message;
    EXPECT_EQ(SrvInsert1(message, 1, back, client, QStringLiteral("aa_goods"), QStringLiteral("name"),
                         QStringLiteral("'x'"), QString(), QString(), QStringLiteral("goodsid"), 0, 0, 0,
                         QStringLiteral("v_aa_goodslist")),
              QStringLiteral("保存失败！"));
    EXPECT_EQ(requests(QStringLiteral("AA_GetPackData")), 0);
}

TEST_F(RequestHelpers, UpdateReadsBackOnlyOnSuccess)
{
    // Row 3 is loaded first as a marker: a refused update must leave it in the table, and only a
    // saved one may put row 5 in its place.
    MemTable back;
    SrvGetPackData(back, client, 0, QStringLiteral("v_aa_goodslist"), QStringLiteral("*"), QStringLiteral("goodsid asc"),
                   1, QStringLiteral("goodsid=3"));
    ASSERT_EQ(back.rowCount(), 1);

    QString message;
    // Unlike an insert, an update answered with a message reads nothing even when reread is 1, so
    // the caller keeps the row it had.
    server.setCannedReply(QStringLiteral("AA_Update1"), result(R"("msg":"\u540D\u79F0\u91CD\u590D")"));
    EXPECT_EQ(SrvUpdate1(message, 1, back, client, QStringLiteral("aa_goods"), QStringLiteral("name='y'"),
                         QStringLiteral("goodsid=5"), QStringLiteral("name='y'"), QStringLiteral("goodsid=5"),
                         QStringLiteral("v_aa_goodslist"), QStringLiteral("goodsid")),
              QString::fromUtf16(u"名称重复"));
    ASSERT_EQ(back.rowCount(), 1);
    EXPECT_EQ(back.fieldValue(QStringLiteral("goodsid")).toInt(), 3); // left as it was

    server.setCannedReply(QStringLiteral("AA_Update1"), result(R"("msg":"")"));
    EXPECT_EQ(SrvUpdate1(message, 1, back, client, QStringLiteral("aa_goods"), QStringLiteral("name='y'"),
                         QStringLiteral("goodsid=5"), QStringLiteral("name='y'"), QStringLiteral("goodsid=5"),
                         QStringLiteral("v_aa_goodslist"), QStringLiteral("goodsid")),
              QString());
    ASSERT_EQ(back.rowCount(), 1);
    EXPECT_EQ(back.fieldValue(QStringLiteral("goodsid")).toInt(), 5);
    EXPECT_EQ(lastBody(QStringLiteral("AA_GetPackData")).find(QStringLiteral("condition"))->text(),
              QStringLiteral("goodsid=5"));
    EXPECT_EQ(keys(lastBody(QStringLiteral("AA_Update1"))),
              QStringList({"loginflag", "accountid", "opid", "tbname", "fldcontent", "checkid", "checkfld",
                           "condition"}));

    // A reply that does not parse ends in the fixed text as well. The other arguments can be
    // empty, because the outcome does not depend on them.
    server.setCannedReply(QStringLiteral("AA_Update1"), "not json");
    EXPECT_EQ(SrvUpdate1(message, 0, back, client, QStringLiteral("aa_goods"), QString(), QString(), QString(),
                         QString(), QString(), QString()),
              QStringLiteral("保存失败！"));
}

TEST_F(RequestHelpers, DeleteAnsweredWithAnHtmlPageFails)
{
    // An empty msg is the sign of success, so a reply without a readable msg has to yield a text
    // of the helper's own, or the caller would take the record for deleted.
    QString message;
    server.setCannedReply(QStringLiteral("AA_Delete1"), kHtml500, 500);
    EXPECT_EQ(SrvDelete1(message, client, QStringLiteral("aa_goods"), QStringLiteral("goodsid=1")),
              QStringLiteral("删除失败！"));
    server.setCannedReply(QStringLiteral("AA_Delete1"), result(R"("msg":"")"));
    EXPECT_EQ(SrvDelete1(message, client, QStringLiteral("aa_goods"), QStringLiteral("goodsid=1")), QString());
    EXPECT_EQ(keys(lastBody(QStringLiteral("AA_Delete1"))),
              QStringList({"loginflag", "accountid", "opid", "tbname", "condition"}));
}

TEST_F(RequestHelpers, BillStateFailureTextsByOperation)
{
    // The proflag picks the failure text; 4 and 7 share the one for deleting.
    const std::pair<int, const char16_t *> texts[] = {{0, u"审核失败！"}, {1, u"反审核失败！"}, {2, u"作废失败！"},
                                                      {3, u"反作废失败！"}, {4, u"删除失败！"}, {7, u"删除失败！"}};
    for (const auto &[proflag, text] : texts) {
        server.setCannedReply(QStringLiteral("AA_YesNoDelBill"), kHtml500, 500);
        QString message;
        EXPECT_EQ(SrvYesNoDelBill(message, client, 0, proflag, 0, 12), QString::fromUtf16(text)) << proflag;
    }
    const JsonValue body = lastBody(QStringLiteral("AA_YesNoDelBill"));
    EXPECT_EQ(keys(body), QStringList({"loginflag", "accountid", "opid", "modalflag", "proflag", "billflag", "tbid"}));
    // The id 12 must go out as a JSON number, not as a string of digits.
    EXPECT_TRUE(body.find(QStringLiteral("tbid"))->isNumber());

    server.setCannedReply(QStringLiteral("AA_YesNoDelBill"), result(R"("msg":"")"));
    QString message;
    EXPECT_EQ(SrvYesNoDelBill(message, client, 0, 0, 0, 12), QString());
}

TEST_F(RequestHelpers, VoidThatTimesOutFailsOnce)
{
    // The canned reply is a success, so the failure text can come only from the timeout. One
    // request is the limit because a call that timed out may still have been carried out by the
    // server; the helper reports it and must not send it again.
    client.setTimeouts(5000, 300);
    server.setCannedReply(QStringLiteral("AA_YesNoDelBill"), result(R"("msg":"")"));
    server.setStall(1, -1);
    QString message;
    EXPECT_EQ(SrvYesNoDelBill(message, client, 0, 2, 0, 12), QStringLiteral("作废失败！"));
    EXPECT_EQ(requests(QStringLiteral("AA_YesNoDelBill")), 1);
}

TEST_F(RequestHelpers, ReportLoadsItsRowsOrStaysClosed)
{
    MemTable t;
    // encodeLines() separates its lines with CR LF. A raw line break is not allowed inside a JSON
    // string, so each becomes the escape \r\n, and the client has to pass over the breaks when it
    // decodes the content.
    server.setCannedReply(QStringLiteral("RE_Report"),
                          result(R"("datacontent":")" + Base64::encodeLines(oneRowPayload()).replace("\r\n", "\\r\\n") +
                                 R"(")"));
    SrvReport(t, client, 0, 0, 1, QStringLiteral("2023-08-01"), QStringLiteral("2023-08-31"), QStringLiteral("1=1"),
              QString(), QString(), QStringLiteral("billdate asc"));
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.fieldValue(QStringLiteral("name")).toString(), QString::fromUtf16(u"报表行"));
    EXPECT_EQ(keys(lastBody(QStringLiteral("RE_Report"))),
              QStringList({"loginflag", "accountid", "opid", "modalflag", "reportflag", "dateflag", "startdate",
                           "enddate", "condition1", "condition2", "condition3", "sort"}));

    // The table still holds the row of the first report, so finding it inactive shows that the
    // empty report closed it.
    server.setCannedReply(QStringLiteral("RE_Report"), result(R"("datacontent":"")"));
    SrvReport(t, client, 0, 0, 1, QString(), QString(), QString(), QString(), QString(), QString());
    EXPECT_FALSE(t.isActive());
}

TEST_F(RequestHelpers, TemplateDownloadReplacesOnlyWithContent)
{
    // The helper is given a bare file name and works in the Print folder under AppDir, so the old
    // template is put at the path it will write to.
    const QString path = appDir.path() + QStringLiteral("/Print/style1.fr3");
    QDir().mkpath(appDir.path() + QStringLiteral("/Print"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old template");
    // Closing writes out what QFile has buffered, so the old text is in the file before the helper
    // runs.
    old.close();

    // Empty content counts as no file: the result is false and the template already there must
    // keep its text.
    server.setCannedReply(QStringLiteral("AA_GetFile"), result(R"("filecontent":"")"));
    EXPECT_FALSE(SrvGetFile(client, QStringLiteral("style1.fr3")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old template"));
    // QFile::open() fails on an object that is already open, so this close is needed for the
    // second reading. It also leaves the file free while the helper replaces it.
    f.close();
    const JsonValue body = lastBody(QStringLiteral("AA_GetFile"));
    EXPECT_EQ(keys(body), QStringList({"loginflag", "accountid", "opid", "fileflag", "fileuid"}));
    EXPECT_EQ(body.find(QStringLiteral("fileflag"))->text(), QStringLiteral("2"));

    server.setCannedReply(QStringLiteral("AA_GetFile"),
                          result(R"("filecontent":")" + Base64::encode("new template") + R"(")"));
    EXPECT_TRUE(SrvGetFile(client, QStringLiteral("style1.fr3")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new template"));
}

TEST_F(RequestHelpers, TemplateNameThatLeavesThePrintFolderIsRefused)
{
    // The names cover a parent path, a subfolder with either slash, the bare parent, a drive
    // letter and an empty name. The canned reply has content each time, so a false result cannot
    // be put down to an empty reply.
    for (const char *name : {"../x.fr3", "a/b.fr3", "a\\b.fr3", "..", "C:x.fr3", ""}) {
        server.setCannedReply(QStringLiteral("AA_GetFile"), result(R"("filecontent":"eA==")"));
        EXPECT_FALSE(SrvGetFile(client, QString::fromLatin1(name))) << name;
    }
    // The name is refused before a request is sent. The file is looked for directly in AppDir
    // because that is where ../x.fr3 would land when taken from the Print folder.
    EXPECT_EQ(requests(QStringLiteral("AA_GetFile")), 0);
    EXPECT_FALSE(QFile::exists(appDir.path() + QStringLiteral("/x.fr3")));
}

TEST_F(RequestHelpers, LogoutSendsItsKeysAndEndsSilentlyWithoutAServer)
{
    Session &s = session();
    // SrvLoginUser() is passed nothing but the client, so these values have to be in the session
    // before the call; SetUp() does not set them.
    s.LoginGuid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    s.LoginClt = QStringLiteral("127.0.0.1:6092");
    s.LoginMachine = QStringLiteral("PCabc");
    SrvLoginUser(client);
    const JsonValue body = lastBody(QStringLiteral("XT_LoginUser"));
    EXPECT_EQ(keys(body), QStringList({"loginflag", "accountid", "loginguid", "loginstatus", "oldopid", "newopid",
                                       "pwd", "loginclt", "loginmachine"}));
    // The status goes out as the text "-1" and not as a number, so its type is checked as well as
    // its content.
    EXPECT_TRUE(body.find(QStringLiteral("loginstatus"))->isString());
    EXPECT_EQ(body.find(QStringLiteral("loginstatus"))->text(), QStringLiteral("-1"));
    EXPECT_EQ(body.find(QStringLiteral("newopid"))->text(), QStringLiteral("2"));

    // A server that does not answer in time: one request, no retry, nothing logged, the
    // session as it was.
    client.setTimeouts(5000, 300);
    // Drops the first logout from the journal, so that the count of 1 below is the stalled request
    // alone.
    server.journal().clear();
    server.setStall(1, -1);
    SrvLoginUser(client);
    EXPECT_EQ(requests(QStringLiteral("XT_LoginUser")), 1);
    EXPECT_TRUE(ErrorLogLines(Clock::today()).isEmpty());
    EXPECT_EQ(s.LoginGuid, QStringLiteral("{11111111-2222-3333-4444-555555555555}"));

    // No server at all: it returns all the same, and logs nothing either.
    s.SrvBaseUrl = QStringLiteral("http://127.0.0.1:1/ZQVSrv/9.2/TServerMethods1/");
    // This call goes to an address other than the test server's, so the count stays at the 1 of
    // the stalled request. The next SetUp() sets the base address again.
    SrvLoginUser(client);
    EXPECT_EQ(requests(QStringLiteral("XT_LoginUser")), 1);
    EXPECT_TRUE(ErrorLogLines(Clock::today()).isEmpty());
}

TEST_F(RequestHelpers, PasswordFailureTextsByEditFlag)
{
    // Flags 0 and 1 share the text for a reset, while 2 has the one for a change of password.
    const std::pair<int, const char16_t *> texts[] = {{0, u"重置密码失败！"}, {1, u"重置密码失败！"}, {2, u"修改密码失败！"}};
    for (const auto &[editflag, text] : texts) {
        // This reply parses as JSON but has no result member, which must count as a failure just
        // as an unreadable one does.
        server.setCannedReply(QStringLiteral("XT_LoginPWD"), "{\"x\":[]}");
        QString message;
        EXPECT_EQ(SrvLoginPWD(message, client, editflag, QStringLiteral("a"), QStringLiteral("b"), 5),
                  QString::fromUtf16(text));
    }
    const JsonValue body = lastBody(QStringLiteral("XT_LoginPWD"));
    EXPECT_EQ(keys(body), QStringList({"loginflag", "accountid", "editflag", "oldpwd", "newpwd", "oldopid", "newopid", "op"}));
    // The operator's name is not an argument of the call; it comes from the session's OpName, set
    // in SetUp().
    EXPECT_EQ(body.find(QStringLiteral("op"))->text(), QString::fromUtf16(u"张三"));
    server.setCannedReply(QStringLiteral("XT_LoginPWD"), result(R"("msg":"")"));
    QString message;
    EXPECT_EQ(SrvLoginPWD(message, client, 2, QStringLiteral("a"), QStringLiteral("b"), 2), QString());
}

} // namespace
