/*
 * Sends requests to the fixture's test server and checks which of them a session cookie lets
 * through. A login's cookie lands in the store of the client that posted it, and later reads
 * succeed only when that cookie and the ids in the request body agree. Refusals show up either as
 * the msg text of a raw reply or as a table that stays closed. Several tests share the fixture's
 * session state and its cookie store, so they switch automatic sessions off and empty the store
 * before the first login.
 */
#include "core/protocol/BillRequests.h"
#include "core/protocol/Endpoints.h"
#include "platform/net/HttpCookieStore.h"
#include "server/endpoints/ServerEndpoints.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/store/SessionStore.h"
#include "tests/integration/EndpointFixture.h"

#include <QScopeGuard>
#include <QSet>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Two routes lead to the same switch: one compiler family defines a macro for AddressSanitizer,
// the other answers through __has_feature. That query sits in an #if of its own because a
// preprocessor without __has_feature could not parse it on the #elif line.
#define DELIVERY_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define DELIVERY_LEAK_CHECK 1
#endif
#endif

// Login sessions end to end: the login hands out the cookie, every client of the
// session carries it, and the server answers only what the session's operator may ask.
namespace {

// Compared character for character, and the same text is expected for a missing session, an
// unknown token and ids that do not fit the session.
const QString kExpired = QStringLiteral("登录已失效，请重新登录！");

QString msgOf(const HttpClient::Result &r)
{
    ServerReply reply = ServerReply::fromBody(r.body);
    // The result of readText is ignored, so this start value is what keeps a reply without msg
    // apart from one with an empty msg, which the tests take as success.
    QString msg = QStringLiteral("<missing>");
    reply.readText(QStringLiteral("msg"), msg);
    return msg;
}

class Sessions : public EndpointFixture
{
protected:
    // The login as the dialog sends it, on a client of its own.
    ServerReply login(HttpClient &on, int status, int oldOp, int newOp, const QString &password)
    {
        // Status 1 goes with a first login, where both operators are the same, and 2 with a change
        // from oldOp to newOp. The remaining fields come from the shared session state.
        ServerRequest r(Endpoint::XT_LoginUser, ServerRequest::Envelope::Operator);
        r.text(QStringLiteral("loginguid"), session().LoginGuid)
            .number(QStringLiteral("loginstatus"), status)
            .number(QStringLiteral("oldopid"), oldOp)
            .number(QStringLiteral("newopid"), newOp)
            .text(QStringLiteral("pwd"), password)
            .text(QStringLiteral("loginclt"), session().LoginClt)
            .text(QStringLiteral("loginmachine"), session().LoginMachine);
        // The client matters to the caller: the cookie of the reply goes to the store which that
        // client uses.
        return r.post(on);
    }
    // The rows of aa_unit through a client made after the login, as a new window makes one.
    int unitsThroughANewClient()
    {
        // Nothing is set on this client by hand, so a read that works proves that the cookie
        // reached it through the shared cookie source.
        HttpClient fresh;
        MemTable units;
        SrvGetPackData(units, fresh, 0, QStringLiteral("aa_unit"), QStringLiteral("*"),
                       QStringLiteral("unitid asc"), 1, QString());
        // -1 means the read was refused and is distinct from 0, an open table without rows.
        return units.isActive() ? units.rowCount() : -1;
    }
    QByteArray body(qint64 accountId, qint64 opId, const QByteArray &more = {})
    {
        // The ids are written as bare JSON numbers, and more must begin with its own comma. For
        // example, body(1, 2) gives {"loginflag":"0","accountid":1,"opid":2}.
        return "{\"loginflag\":\"0\",\"accountid\":" + QByteArray::number(accountId) +
               ",\"opid\":" + QByteArray::number(opId) + more + "}";
    }
};

TEST_F(Sessions, EveryEndpointButTheLinkTestTheLoginListsAndTheLoginNeedsASession)
{
    SqlTranslator sql;
    SqlAuthorizer authorizer;
    // This instance only supplies the names and their access kind; the requests themselves go to
    // the fixture's server.
    ServerEndpoints endpoints(*db, sql, authorizer, server.settings());
    QSet<QString> open;
    for (const QString &name : endpoints.names()) {
        if (endpoints.find(name)->access() == EndpointHandler::Access::Public) {
            open.insert(name);
            continue;
        }
        // The ids are valid ones, so a refusal below comes from the session and not from the body.
        const QByteArray request = body(DemoData::kAccountSetId, DemoData::kAdminId);
        EXPECT_EQ(msgOf(server.postWithoutSession(name + u'/', request)), kExpired) << name.toStdString();
        // A token the server never gave counts as none.
        auto forged = std::make_shared<HttpCookieStore>();
        forged->set(QStringLiteral("127.0.0.1"), "/ZQVSrv/", SessionStore::cookieName(),
                    "x" + QByteArray(42, 'A'));
        EXPECT_EQ(msgOf(server.postWith(forged, name + u'/', request)), kExpired) << name.toStdString();
    }
    // Compares the whole set, so an endpoint that becomes public fails here until it is added on
    // purpose.
    EXPECT_EQ(open, (QSet<QString>{"AA_LinkSrv", "AA_GetLoginData", "XT_LoginUser"}));
    // The three open names alone would satisfy the comparison above; a list of 20 means that at
    // least 17 went through both refusals.
    EXPECT_GE(endpoints.names().size(), 20);
}

TEST_F(Sessions, ARequestInTheNameOfAnotherOperatorOrAccountSetIsRefused)
{
    const auto asOperator = server.sessionFor(DemoData::kAccountSetId, DemoData::kOperatorId);
    const QByteArray read =
        ",\"flag\":0,\"tablename\":\"aa_unit\",\"fldname\":\"*\",\"sort\":\"\",\"curpage\":1,"
        "\"condition\":\"\"";
    struct Case
    {
        const char *name;
        QByteArray body;
        bool refused;
    };
    // The accepted rows use the same read as the refused ones, which pins each refusal on the ids.
    // Ids sent as text count like numbers as long as they match.
    const Case cases[] = {
        {"his own ids", body(1, DemoData::kOperatorId, read), false},
        {"his own ids as text", "{\"loginflag\":\"0\",\"accountid\":\"1\",\"opid\":\"2\"" + read + "}",
         false},
        {"the administrator's opid", body(1, DemoData::kAdminId, read), true},
        {"another account set", body(2, DemoData::kOperatorId, read), true},
        {"an opid that is no number",
         "{\"loginflag\":\"0\",\"accountid\":1,\"opid\":\"2 or 1=1\"" + read + "}", true},
    };
    for (const Case &c : cases) {
        const QString msg = msgOf(server.postWith(asOperator, QStringLiteral("AA_GetPackData/"), c.body));
        if (c.refused)
            EXPECT_EQ(msg, kExpired) << c.name;
        else
            EXPECT_EQ(msg, QString()) << c.name;
    }
    // Without an opid the operator keys of the password change stand for it.
    const QByteArray pwd =
        "{\"loginflag\":\"0\",\"accountid\":1,\"editflag\":0,\"oldpwd\":\"\",\"newpwd\":\"\","
        "\"oldopid\":1,\"newopid\":1,\"op\":\"x\"}";
    EXPECT_EQ(msgOf(server.postWith(asOperator, QStringLiteral("XT_LoginPWD/"), pwd)), kExpired);
    // The reply alone does not show what happened to the data, so the stored row is looked at too.
    EXPECT_FALSE(scalar(QStringLiteral("select pwdhash from aa_staff where staffid = 1")).isNull());
}

TEST_F(Sessions, TheLoginsCookieTravelsWithEveryClientAndALaterLoginReplacesIt)
{
    // Done before anything else, so that a cookie can only come from the logins made below.
    server.setAutoSessions(false);
    session().Cookies->clear();
    EXPECT_EQ(unitsThroughANewClient(), -1); // no login yet: refused, the table stays closed

    HttpClient loginClient;
    QString result;
    ASSERT_TRUE(login(loginClient, 1, DemoData::kAdminId, DemoData::kAdminId, server.settings().adminPassword)
                    .readText(QStringLiteral("myresult"), result));
    EXPECT_EQ(result, QStringLiteral("0"));
    const QByteArray adminToken = session().Cookies->value(SessionStore::cookieName());
    // Stops the test here, because an empty token would make the later comparison with the
    // operator's token meaningless.
    ASSERT_FALSE(adminToken.isEmpty());
    const int units = unitsThroughANewClient();
    EXPECT_GT(units, 0);
    const RequestJournal::Entry read =
        server.journal().forEndpoint(QStringLiteral("AA_GetPackData")).constLast();
    // The journal keeps the cookie's name, never the token.
    EXPECT_EQ(read.header("Cookie"), SessionStore::cookieName() + "=******");

    // A change of operator (mode 2) replaces the cookie for every client.
    ASSERT_TRUE(
        login(loginClient, 2, DemoData::kAdminId, DemoData::kOperatorId, server.settings().operatorPassword)
            .readText(QStringLiteral("myresult"), result));
    EXPECT_EQ(result, QStringLiteral("0"));
    const QByteArray operatorToken = session().Cookies->value(SessionStore::cookieName());
    EXPECT_FALSE(operatorToken.isEmpty());
    EXPECT_NE(operatorToken, adminToken);
    // The cookie now belongs to the operator while the request body is still filled with the
    // administrator's id, and that mismatch is refused until actAs brings the two together.
    EXPECT_EQ(unitsThroughANewClient(), -1); // the session state still says the administrator
    actAs(DemoData::kOperatorId, server.settings().operatorName);
    EXPECT_EQ(unitsThroughANewClient(), units);
    // The replaced session is over.
    auto old = std::make_shared<HttpCookieStore>();
    // The old token goes into a separate store, which leaves the operator's cookie in the shared
    // one for the logout below.
    old->set(QStringLiteral("127.0.0.1"), "/ZQVSrv/", SessionStore::cookieName(), adminToken);
    EXPECT_EQ(msgOf(server.postWith(old, QStringLiteral("XT_GetUserInfo/"), "{\"loginflag\":\"0\"}")),
              kExpired);

    // The logout ends it and takes the cookie away.
    HttpClient exitClient;
    SrvLoginUser(exitClient);
    EXPECT_TRUE(session().Cookies->value(SessionStore::cookieName()).isEmpty());
    EXPECT_EQ(unitsThroughANewClient(), -1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_log where opid = ? and opcontent = '退出系统'"),
                    {DemoData::kOperatorId}),
              1);
}

TEST_F(Sessions, AWrongPasswordGivesNoSession)
{
    server.setAutoSessions(false);
    session().Cookies->clear();
    HttpClient loginClient;
    QString msg;
    ASSERT_TRUE(login(loginClient, 1, DemoData::kAdminId, DemoData::kAdminId, QStringLiteral("nope"))
                    .readText(QStringLiteral("msg"), msg));
    EXPECT_EQ(msg, QStringLiteral("密码错误，请重新输入！"));
    EXPECT_TRUE(session().Cookies->value(SessionStore::cookieName()).isEmpty());
    EXPECT_EQ(unitsThroughANewClient(), -1);
}

TEST_F(Sessions, ALogoutWithoutASessionLogsNobodyOut)
{
    // Counts the whole table, so a log row written for any operator would show up in the
    // comparison at the end.
    const int logs = int(count(QStringLiteral("select count(*) from xt_log")));
    const QByteArray logout =
        "{\"loginflag\":\"0\",\"accountid\":1,\"loginguid\":\"g\",\"loginstatus\":\"-1\","
        "\"oldopid\":1,\"newopid\":1,\"pwd\":\"\",\"loginclt\":\"\",\"loginmachine\":\"\"}";
    // The login endpoint is open without a session, hence the empty msg; the unchanged log shows
    // that the request had no effect there.
    EXPECT_EQ(msgOf(server.postWithoutSession(QStringLiteral("XT_LoginUser/"), logout)), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from xt_log")), logs);
}

// A client on cookies of its own (no store given, no source) and one on a store it is
// given: each logs in once and carries the session through many requests. Under
// AddressSanitizer the requests must leave nothing behind that LeakSanitizer counts.
TEST_F(Sessions, AClientCarriesItsCookiesThroughManyRequestsAndLeavesNoLeak)
{
    server.setAutoSessions(false);
    session().Cookies->clear();
    const HttpClient::CookieSource source = HttpClient::cookieSource();
    // The cookie source is shared by all clients, so it must be put back even when an ASSERT
    // leaves the test early. The guard holds its own copy of the old source.
    const auto restore = qScopeGuard([source] { HttpClient::setCookieSource(source); });
    HttpClient::setCookieSource({});
    EXPECT_EQ(unitsThroughANewClient(), -1); // without the login's cookie: refused

    const struct
    {
        const char *name;
        std::shared_ptr<HttpCookieStore> store;
    } cases[] = {{"own cookies", nullptr}, {"a given store", std::make_shared<HttpCookieStore>()}};
    constexpr int kRequests = 60;
    for (const auto &c : cases) {
        // One client serves the login and all 60 reads of a case, and is destroyed before the leak
        // check runs.
        HttpClient client;
        if (c.store)
            client.setCookieStore(c.store);
        QString result;
        ASSERT_TRUE(login(client, 1, DemoData::kAdminId, DemoData::kAdminId, server.settings().adminPassword)
                        .readText(QStringLiteral("myresult"), result))
            << c.name;
        EXPECT_EQ(result, QStringLiteral("0")) << c.name;
        int carried = 0;
        for (int i = 0; i < kRequests; ++i) {
            // A new table each round keeps rows of an earlier read from counting as success for a
            // later one.
            MemTable units;
            SrvGetPackData(units, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"),
                           QStringLiteral("unitid asc"), 1, QString());
            if (units.isActive() && units.rowCount() > 0)
                ++carried;
        }
        EXPECT_EQ(carried, kRequests) << c.name;
        if (c.store) {
            EXPECT_FALSE(c.store->value(SessionStore::cookieName()).isEmpty());
        }
    }
    EXPECT_TRUE(session().Cookies->value(SessionStore::cookieName()).isEmpty()); // neither used it
#ifdef DELIVERY_LEAK_CHECK
    // The recoverable check returns a nonzero value when it finds leaks instead of ending the
    // process, so the result can be an ordinary expectation.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

} // namespace
