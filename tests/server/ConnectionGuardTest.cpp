#include "core/ServerReply.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

// Requests that break the rules of HTTP as the server takes it, sent byte by byte on a
// socket: each is answered with its status and a message in words and its connection
// closed, within the request time-out at most; none holds the server.
namespace {

const QByteArray kGuardLinkBody = R"({"loginflag":"0","cltpwd":"test-code"})";

QByteArray guardLinkHead(const QByteArray &headers)
{
    return "POST /ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// The msg of a raw reply's JSON body.
QString guardMsg(const QByteArray &reply)
{
    const qsizetype body = reply.indexOf("\r\n\r\n");
    if (body < 0)
        return {};
    ServerReply parsed = ServerReply::fromBody(reply.mid(body + 4));
    QString msg;
    parsed.readText(QStringLiteral("msg"), msg);
    return msg;
}

struct GuardCase
{
    const char *name;
    QByteArray sent;
    const char *status; // the reply's status line begins so; empty: closed without a reply
    const char *msg;    // a part of the reply's msg
};

class ConnectionGuardTest : public ::testing::Test
{
protected:
    static ServerSettings guarded()
    {
        ServerSettings s = TestServer::defaultSettings();
        s.requestTimeoutMs = 700; // --request-timeout 700
        s.maxBodyBytes = 4096;    // --max-body 4096
        return s;
    }
    // What the server wrote back until it closed the connection (or 5 s passed).
    QByteArray exchange(const QByteArray &sent, qint64 *ms)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        EXPECT_TRUE(socket.waitForConnected(5000));
        QElapsedTimer t;
        t.start();
        socket.write(sent);
        socket.flush();
        QByteArray reply;
        while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < 5000) {
            socket.waitForReadyRead(100);
            reply += socket.readAll();
        }
        reply += socket.readAll();
        *ms = t.elapsed();
        return reply;
    }
    bool linkAnswers()
    {
        const HttpClient::Result r = server.postWithoutSession(QStringLiteral("AA_LinkSrv/"), kGuardLinkBody);
        return r.body.contains("\"linkstatus\":\"ok\"");
    }

    TestServer server{guarded()};
};

TEST_F(ConnectionGuardTest, RefusesWhatBreaksTheRulesAndClosesTheConnectionInTime)
{
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const QByteArray length = QByteArray::number(kGuardLinkBody.size());
    const GuardCase cases[] = {
        {"two lengths that disagree",
         guardLinkHead("Content-Length: " + length + "\r\nContent-Length: 5\r\n") + kGuardLinkBody,
         "HTTP/1.1 400", "互相矛盾"},
        {"one header with two lengths",
         guardLinkHead("Content-Length: " + length + ", 99\r\n") + kGuardLinkBody, "HTTP/1.1 400",
         "互相矛盾"},
        // The HTTP parser would not read the body as one length, written twice, says.
        {"one length written twice",
         guardLinkHead("Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n") +
             kGuardLinkBody,
         "HTTP/1.1 400", "重复"},
        {"one length listed twice",
         guardLinkHead("Content-Length: " + length + ", " + length + "\r\n") + kGuardLinkBody, "HTTP/1.1 400",
         "重复"},
        {"a length that is no number", guardLinkHead("Content-Length: 1e3\r\n") + kGuardLinkBody,
         "HTTP/1.1 400", "内容长度无效"},
        {"a body in chunks", guardLinkHead("Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n",
         "HTTP/1.1 411", "内容长度"},
        {"a body above the limit", guardLinkHead("Content-Length: 5000\r\n"), "HTTP/1.1 413", "限制"},
        {"headers beyond 64 KB", guardLinkHead("X-Pad: " + QByteArray(70 * 1024, 'p') + "\r\n"),
         "HTTP/1.1 431", "请求头太长"},
        {"a body shorter than its length",
         guardLinkHead("Content-Length: " + QByteArray::number(kGuardLinkBody.size() + 10) + "\r\n") +
             kGuardLinkBody,
         "HTTP/1.1 408", "请求超时"},
        {"headers that never end", "POST /ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/ HTTP/1.1\r\nHost: 1",
         "HTTP/1.1 408", "请求超时"},
        {"a connection that sends nothing", QByteArray(), "", ""},
    };
    for (const GuardCase &c : cases) {
        qint64 ms = 0;
        const QByteArray reply = exchange(c.sent, &ms);
        EXPECT_TRUE(reply.startsWith(c.status)) << c.name << ": " << reply.left(200).constData();
        EXPECT_TRUE(guardMsg(reply).contains(QString::fromUtf8(c.msg)))
            << c.name << ": " << guardMsg(reply).toStdString();
        EXPECT_LT(ms, 700 + 1500) << c.name << ": the connection was held";
        EXPECT_TRUE(linkAnswers()) << c.name;
    }
}

} // namespace
