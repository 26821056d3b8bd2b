#include "server/net/ConnectionGuard.h"
#include "core/protocol/ServerReply.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <memory>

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
        {"a length with a sign", guardLinkHead("Content-Length: +" + length + "\r\n") + kGuardLinkBody,
         "HTTP/1.1 400", "内容长度无效"},
        {"a length list that ends in a comma",
         guardLinkHead("content-length: " + length + ",\r\n") + kGuardLinkBody, "HTTP/1.1 400",
         "内容长度无效"},
        {"a body in chunks, named in small letters",
         guardLinkHead("transfer-ENCODING : chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 411",
         "内容长度"},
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

// The time-out of a kept connection runs from its last reply: one that asks again and again
// within it is never cut off, however long it lasts in all, and is closed a time-out after
// it stopped asking, not sooner.
TEST_F(ConnectionGuardTest, AKeptConnectionIsClosedATimeOutAfterItsLastReply)
{
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const QByteArray request =
        guardLinkHead("Content-Length: " + QByteArray::number(kGuardLinkBody.size()) + "\r\n") +
        kGuardLinkBody;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    QElapsedTimer sinceReply;
    for (int i = 0; i < 6; ++i) { // 6 × 300 ms: far past the 700 ms time-out in all
        if (i > 0)
            QThread::msleep(300);
        socket.write(request);
        QByteArray reply;
        while (!reply.contains("linkstatus") && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        sinceReply.start();
        ASSERT_TRUE(reply.startsWith("HTTP/1.1 200")) << i << ": " << reply.left(200).constData();
        ASSERT_EQ(socket.state(), QAbstractSocket::ConnectedState) << i;
    }
    while (socket.state() == QAbstractSocket::ConnectedState && sinceReply.elapsed() < 5000)
        socket.waitForDisconnected(100);
    const qint64 ms = sinceReply.elapsed();
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_GE(ms, 650) << "closed before its time-out";
    EXPECT_LT(ms, 700 + 1500) << "held past its time-out";
}

// Runs the loop until `done` holds; false if it never came (the socket is stuck).
template <typename Done> bool guardPump(Done done)
{
    QTimer wake; // WaitForMoreEvents would otherwise sleep through the deadline
    wake.start(50);
    const QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The status ("HTTP/1.1 431") the guard answers `sent` with when its server side has read each piece
// (split at `cuts`) before the next is written; empty when it lets every byte through.
QByteArray guardVerdict(const QByteArray &sent, const QList<qsizetype> &cuts)
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost))
        return "<no listener>";
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    if (!guardPump([&] { return listener.hasPendingConnections(); }))
        return "<no connection>";
    std::unique_ptr<QTcpSocket> server(listener.nextPendingConnection());
    ConnectionGuard::Limits limits;
    limits.maxBodyBytes = 4096;
    limits.timeoutMs = 600000; // no time-out here: only the bytes decide
    auto *guard = new ConnectionGuard(server.get(), limits);
    qsizetype taken = 0; // by the reader behind the guard, as the HTTP parser takes them
    QObject::connect(server.get(), &QTcpSocket::readyRead, server.get(),
                     [&] { taken += server->readAll().size(); });
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    ends.append(sent.size());
    for (const qsizetype to : std::as_const(ends)) {
        client.write(sent.mid(from, to - from));
        from = to;
        if (!guardPump([&] { return taken == to || guard->isRefused(); }))
            return "<stuck>";
        if (guard->isRefused())
            break;
    }
    if (!guard->isRefused())
        return {};
    QByteArray reply;
    guardPump([&] {
        reply += client.readAll();
        return reply.contains("\r\n") || client.state() == QAbstractSocket::UnconnectedState;
    });
    return reply.left(reply.indexOf("\r\n")).split(' ').mid(0, 2).join(' '); // "HTTP/1.1 431"
}

// The guard's answer is the rule the bytes break, never how the reads happened to split
// them: a head split before its 64 KB were in was once let through to the parser.
TEST(ConnectionGuardChunking, TheAnswerDependsOnTheBytesAloneNotOnHowTheyArrive)
{
    const ConnectionGuard::Limits limits;
    // A head of exactly `size` bytes, its empty line included.
    const auto headOf = [&](qsizetype size) {
        const qsizetype rest = size - guardLinkHead("X-Pad: \r\n").size();
        return guardLinkHead("X-Pad: " + QByteArray(rest, 'p') + "\r\n");
    };
    struct ChunkCase
    {
        const char *name;
        QByteArray sent;
        const char *status; // empty: let through
    };
    const ChunkCase cases[] = {
        {"headers beyond 64 KB", guardLinkHead("X-Pad: " + QByteArray(70 * 1024, 'p') + "\r\n"),
         "HTTP/1.1 431"},
        {"a head of 64 KB to the byte", headOf(limits.maxHeaderBytes), ""},
        {"a head one byte longer", headOf(limits.maxHeaderBytes + 1), "HTTP/1.1 431"},
        {"two lengths that disagree", guardLinkHead("Content-Length: 3\r\nContent-Length: 5\r\n") + "abc",
         "HTTP/1.1 400"},
        {"a body in chunks", guardLinkHead("Transfer-Encoding: chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n",
         "HTTP/1.1 411"},
        {"a body above the limit", guardLinkHead("Content-Length: 5000\r\n"), "HTTP/1.1 413"},
        // The head ends at its first empty line, whichever line ends it uses: the
        // second request's head is its own.
        {"a request in bare LF lines, then one in CRLF lines",
         "POST /a HTTP/1.1\nHost: x\nContent-Length: 3\n\nabc"
         "POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc",
         ""},
        {"an empty CRLF line after LF lines, then a request too large",
         "POST /a HTTP/1.1\nHost: x\nContent-Length: 3\n\r\nabc"
         "POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n",
         "HTTP/1.1 413"},
    };
    for (const ChunkCase &c : cases) {
        const qsizetype n = c.sent.size();
        QList<QList<qsizetype>> chunkings{{}};
        if (n < 1024) {
            QList<qsizetype> bytes;
            for (qsizetype i = 1; i < n; ++i) {
                chunkings.append(QList<qsizetype>{i});
                bytes.append(i);
            }
            chunkings.append(bytes);
        } else {
            // Around the limit, around the end of the head, and in even pieces.
            for (const qsizetype at : {qsizetype(1), qsizetype(40000), qsizetype(limits.maxHeaderBytes - 3),
                                       qsizetype(limits.maxHeaderBytes - 1), qsizetype(limits.maxHeaderBytes),
                                       qsizetype(limits.maxHeaderBytes + 1), n - 3, n - 2, n - 1})
                if (at > 0 && at < n)
                    chunkings.append(QList<qsizetype>{at});
            QList<qsizetype> pieces;
            for (qsizetype at = 4096; at < n; at += 4096)
                pieces.append(at);
            chunkings.append(pieces);
        }
        for (const QList<qsizetype> &cuts : std::as_const(chunkings)) {
            QString split;
            for (const qsizetype at : cuts.mid(0, 3))
                split += QString::number(at) + u' ';
            EXPECT_EQ(guardVerdict(c.sent, cuts), QByteArray(c.status))
                << c.name << ", cut at " << split.toStdString() << (cuts.size() > 3 ? "..." : "");
        }
    }
}

} // namespace
