/*
 * Sends requests through a real HttpClient to a TestServer and checks both ends of the exchange:
 * the server's journal shows what went over the wire, the ServerReply or MemTable shows what came
 * back. SetUp points the shared session at the server, and the requests take their base URL,
 * account id and operator id from there. A test that needs another address changes the session or
 * calls the client directly. The cases cover fixed headers, a client kept over several requests,
 * large bodies, failures and paged table loads.
 */
#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/json/JsonReader.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpCookieStore.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so the server, its journal and the client start
// fresh, while session() is shared and has to be set again every time.
class Protocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with the
        // address of a server that did not start.
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        session().SrvBaseUrl = server.baseUrl();
        session().AccountID = 1;
        session().OpID = 1;
    }

    // Declared before the client, so it is destroyed after it: the server is still there while the
    // client shuts down.
    TestServer server;
    HttpClient client;
};

TEST_F(Protocol, SendsExactlyTheFiveFixedHeaders)
{
    // Without a session cookie the header list below can be compared whole.
    server.setAutoSessions(false); // no login yet: no cookie
    ServerReply reply = ServerRequest(Endpoint::AA_LinkSrv, ServerRequest::Envelope::LinkSrv)
                            .text(QStringLiteral("cltpwd"), QStringLiteral("test-code"))
                            .post(client);
    QString status;
    ASSERT_TRUE(reply.readText(QStringLiteral("linkstatus"), status));
    EXPECT_EQ(status, QStringLiteral("ok"));

    // The journal records in order of arrival, so last() must be read before another request is
    // sent.
    const RequestJournal::Entry e = server.journal().last();
    EXPECT_EQ(e.method, QByteArray("POST"));
    QList<QByteArray> names;
    for (const auto &h : e.headers)
        names << h.first.toLower();
    // The order of the headers is not part of the check, but the set is: one extra name, such as a
    // user-agent, makes the lists differ. Besides the five fixed headers only content-length and
    // host may appear.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QList<QByteArray>{"accept", "accept-charset", "accept-encoding", "accept-language",
                                        "content-length", "content-type", "host"}));
    EXPECT_EQ(e.header("Accept"), QByteArray("application/json;"));
    EXPECT_EQ(e.header("Accept-Charset"), QByteArray("UTF-8"));
    EXPECT_EQ(e.header("Accept-Encoding"), QByteArray("UTF-8"));
    EXPECT_EQ(e.header("Accept-Language"), QByteArray("zh-CN"));
    EXPECT_EQ(e.header("Content-Type"), QByteArray("application/json;UTF-8;"));
    // The journal keeps the password masked, so the body can prove its shape but not the value;
    // secretIs checks the value on the next line. This envelope holds loginflag without accountid
    // and opid, although the session has both.
    EXPECT_EQ(e.body, QByteArray(R"({"loginflag":"0","cltpwd":"******"})"));
    EXPECT_TRUE(e.secretIs(QStringLiteral("cltpwd"), QStringLiteral("test-code")));
}

// One client keeps its handle's settings from one request to the next: each request must
// still go out as its own method, headers, cookie store and body say, whatever came before.
TEST_F(Protocol, EachRequestOfAKeptClientGoesOutAsItsOwnSettingsSay)
{
    // Keeps the server's own session cookie out, so that probe is the one cookie a request can
    // carry.
    server.setAutoSessions(false);
    const auto storeWith = [](const QByteArray &value) {
        auto store = std::make_shared<HttpCookieStore>();
        // The path "/" makes the cookie match both addresses used below, the service path and
        // /api/.
        store->set(QStringLiteral("127.0.0.1"), "/", "probe", value);
        return store;
    };
    const std::shared_ptr<HttpCookieStore> a = storeWith("a"), b = storeWith("b");
    const QByteArray link = R"({"loginflag":"0"})";
    // 327 bytes against the 17 of link, so a body length left over from the request before would
    // show.
    const QByteArray longer = R"({"loginflag":"0","note":")" + QByteArray(300, 'x') + "\"}";
    const QList<QByteArray> json = {"accept", "accept-charset", "accept-encoding", "accept-language",
                                    "content-type"};
    // The order of the steps matters, because each one changes something the handle could have
    // kept: POST to GET, JSON headers to none, store a to b and back, a body of 327 bytes to one
    // of 17.
    const struct
    {
        const char *name;
        bool post;
        bool jsonHeaders;
        std::shared_ptr<HttpCookieStore> store;
        QByteArray body;
        QList<QByteArray> names; // besides host and cookie; content-length with a body
        // Empty stands for no such header, which is how the journal answers for a name it does not
        // have.
        QByteArray contentType;
    } steps[] = {
        {"post", true, true, a, link, json, "application/json;UTF-8;"},
        {"get after a post", false, true, a, {}, json, "application/json;UTF-8;"},
        {"get, plain, another store", false, false, b, {}, {}, {}},
        // libcurl's own type for a body without one of ours, as before.
        {"post, plain", true, false, b, link, {"content-type"}, "application/x-www-form-urlencoded"},
        {"a longer post, the first store again", true, true, a, longer, json, "application/json;UTF-8;"},
        {"a shorter post", true, true, a, link, json, "application/json;UTF-8;"},
    };
    for (const auto &step : steps) {
        client.setJsonHeaders(step.jsonHeaders);
        client.setCookieStore(step.store);
        const HttpClient::Result r =
            step.post
                ? client.post(server.baseUrl() + "AA_LinkSrv/", step.body)
                : client.get(QStringLiteral("http://127.0.0.1:%1/api/getmywanip.php").arg(server.port()));
        ASSERT_TRUE(r.ok) << step.name << ": " << r.error.toStdString();
        const RequestJournal::Entry e = server.journal().last();
        EXPECT_EQ(e.method, QByteArray(step.post ? "POST" : "GET")) << step.name;
        QList<QByteArray> names = step.names;
        // Every step sends a cookie, since each has a store with a match for the host;
        // content-length joins only for a POST.
        names.append({"cookie", "host"});
        if (step.post)
            names << "content-length";
        std::sort(names.begin(), names.end());
        QList<QByteArray> sent;
        for (const auto &h : e.headers)
            sent << h.first.toLower();
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, names) << step.name;
        // The whole header is compared, so a value from the other store fails: after two steps
        // with store a, the third must send probe=b and nothing else.
        EXPECT_EQ(e.header("Cookie"), "probe=" + step.store->value("probe")) << step.name;
        EXPECT_EQ(e.header("Content-Type"), step.contentType) << step.name;
        EXPECT_EQ(e.body, step.body) << step.name;
        EXPECT_EQ(e.header("Accept"), QByteArray(step.jsonHeaders ? "application/json;" : "")) << step.name;
    }
}

TEST_F(Protocol, LargeBodyIsSentWithoutWaitingForContinue)
{
    ServerRequest r(Endpoint::AA_GetPackData);
    r.number(QStringLiteral("flag"), 1)
        .text(QStringLiteral("tablename"), QStringLiteral("v_aa_goodslist"))
        .text(QStringLiteral("fldname"), QStringLiteral("*"))
        .text(QStringLiteral("sort"), QStringLiteral("goodsid asc"))
        .number(QStringLiteral("curpage"), 1)
        .text(QStringLiteral("condition"), QStringLiteral("name like '%") + QString(3000, QChar(0x4E2D)) +
                                                QStringLiteral("%'"));
    EXPECT_TRUE(r.post(client).ok());
    EXPECT_TRUE(server.journal().last().header("Expect").isEmpty());
    // serialize() runs a second time here, so it must leave the request unchanged and give the
    // same bytes again.
    EXPECT_EQ(server.journal().last().body, r.serialize());
}

TEST_F(Protocol, StalledReplyFailsOnceWithoutRetry)
{
    client.setTimeouts(5000, 300);
    server.setStall(1, -1);
    ServerReply reply = ServerRequest(Endpoint::AA_LinkSrv, ServerRequest::Envelope::LinkSrv)
                            .text(QStringLiteral("cltpwd"), QStringLiteral("test-code"))
                            .post(client);
    EXPECT_FALSE(reply.ok());
    EXPECT_FALSE(reply.error().isEmpty());
    // The journal counts arrivals, so a silent retry would show up as a second entry even though
    // the caller sees a single failure.
    EXPECT_EQ(server.journal().forEndpoint(QStringLiteral("AA_LinkSrv")).size(), 1);

    // The client is usable again right after.
    EXPECT_TRUE(ServerRequest(Endpoint::AA_LinkSrv, ServerRequest::Envelope::LinkSrv).post(client).ok());
}

TEST_F(Protocol, ConnectionRefusedIsAFailedRequest)
{
    // Nothing normally listens on port 1 of the loopback address, so the connection is refused at
    // once. The empty address after it must end the same way, as a reply that is not ok.
    session().SrvBaseUrl = QStringLiteral("http://127.0.0.1:1/ZQVSrv/9.2/TServerMethods1/");
    EXPECT_FALSE(ServerRequest(Endpoint::AA_LinkSrv, ServerRequest::Envelope::LinkSrv).post(client).ok());
    session().SrvBaseUrl.clear();
    EXPECT_FALSE(ServerRequest(Endpoint::AA_LinkSrv, ServerRequest::Envelope::LinkSrv).post(client).ok());
}

TEST_F(Protocol, ReadsAPageOfTheDemoGoodsIntoAMemoryTable)
{
    MemTable goods;
    SrvGetPackData(goods, client, 1, QStringLiteral("v_aa_goodslist"), QStringLiteral("*"),
                   QStringLiteral("goodsid asc"), 1, QStringLiteral("1=1"));
    ASSERT_TRUE(goods.isActive());
    EXPECT_EQ(goods.rowCount(), 100);
    // 169 rows at 100 to a page make two pages: the first holds goodsid 1 to 100, the second the
    // remaining 69, from 101 on. The call leaves both totals in the session.
    EXPECT_EQ(session().DataCount, 169);
    EXPECT_EQ(session().DataPage, 2);
    EXPECT_EQ(goods.recNo(), 1);
    EXPECT_EQ(goods.fieldValue(QStringLiteral("goodsid")).toInt(), 1);
    EXPECT_FALSE(goods.fieldValue(QStringLiteral("name")).toString().isEmpty());
    // Rows that come from the server do not count as edits.
    EXPECT_EQ(goods.changeCount(), 0);

    // Loads into the table already in use: the rows and columns of the first page must be
    // replaced, giving 69 rows and not 169, and two columns.
    SrvGetPackData(goods, client, 1, QStringLiteral("v_aa_goodslist"), QStringLiteral("goodsid,name"),
                   QStringLiteral("goodsid asc"), 2, QStringLiteral("1=1"));
    EXPECT_EQ(goods.rowCount(), 69);
    EXPECT_EQ(goods.columnCount(), 2);
    EXPECT_EQ(goods.fieldValue(QStringLiteral("goodsid")).toInt(), 101);

    // The body is pure ASCII, so Latin-1 turns each byte into one character.
    const auto body = JsonReader::parse(QString::fromLatin1(server.journal().last().body));
    ASSERT_TRUE(body);
    QStringList keys;
    for (const auto &m : body->members())
        keys << m.key;
    // The list comparison checks the order too: the envelope's three members come first, then the
    // fields of the call.
    EXPECT_EQ(keys, QStringList({"loginflag", "accountid", "opid", "flag", "tablename", "fldname", "sort",
                                 "curpage", "condition"}));
    // A quoted "1" would fail here: flag and curpage have to go out as JSON numbers.
    EXPECT_TRUE(body->find(QStringLiteral("flag"))->isNumber());
    EXPECT_TRUE(body->find(QStringLiteral("curpage"))->isNumber());
}

TEST_F(Protocol, AllRowsWithFlagZero)
{
    MemTable goods;
    SrvGetPackData(goods, client, 0, QStringLiteral("v_aa_goodslist"), QStringLiteral("goodsid"),
                   QStringLiteral("goodsid desc"), 1, QStringLiteral("goodsid>100"));
    // The condition leaves goodsid 101 to 169, which is 69 rows, and the descending sort puts 169
    // first. The value is read by position, as goodsid is the single column.
    EXPECT_EQ(goods.rowCount(), 69);
    EXPECT_EQ(goods.fieldValue(0).toInt(), 169);
}

} // namespace
