#include "server/net/ReplyHead.h"

#include "platform/net/HttpCookieStore.h"
#include "server/store/SessionStore.h"
#include "tests/support/QtHttpReference.h"
#include "tests/support/TestServer.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {
const QByteArray kJson = QByteArrayLiteral("application/json;charset=UTF-8");

// What Qt's responder writes, as the server called it before it wrote replies itself: asked
// by headers for the status, type and cookie, it answers with the request's body.
class QtReplies : public QAbstractHttpServer
{
protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        using Status = QHttpServerResponder::StatusCode;
        QHttpServerResponder responder = makeResponder(request, socket);
        const auto status = Status(request.value("X-Status").toInt());
        const QByteArray type = request.value("X-Type");
        const QByteArray cookie = request.value("X-Cookie");
        if (cookie.isEmpty())
            responder.write(request.body(), type, status);
        else
            responder.write(request.body(),
                            {{QByteArrayLiteral("Content-Type"), type},
                             {QByteArrayLiteral("Set-Cookie"), cookie},
                             {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")}},
                            status);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

struct Reply
{
    bool whole = false;
    int status = 0;
    QByteArray type, cookie, body, bytes; // bytes: the whole reply as it came
};

// The next whole reply at the start of `stream`, taken off it; not `whole` when none is.
Reply takeReply(QByteArray &stream)
{
    Reply r;
    const qsizetype headEnd = stream.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return r;
    qint64 length = -1;
    const QList<QByteArray> lines = stream.left(headEnd).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "content-type")
            r.type = value;
        else if (name == "set-cookie")
            r.cookie = value;
    }
    if (length < 0 || stream.size() < headEnd + 4 + length)
        return r;
    r.whole = true;
    r.status = lines[0].mid(9).split(' ').front().trimmed().toInt();
    r.body = stream.mid(headEnd + 4, length);
    r.bytes = stream.left(headEnd + 4 + length);
    stream.remove(0, r.bytes.size());
    return r;
}

// Sends `requests` on the socket at once and reads `count` replies.
QList<Reply> exchange(QTcpSocket &socket, const QByteArray &requests, int count)
{
    socket.write(requests);
    QList<Reply> out;
    QByteArray stream;
    while (out.size() < count) {
        Reply r = takeReply(stream);
        if (r.whole) {
            out.append(r);
            continue;
        }
        if (!socket.waitForReadyRead(10000))
            break;
        stream += socket.readAll();
    }
    return out;
}

class QtReference
{
public:
    QtReference()
    {
        m_socket.connectToHost(QHostAddress::LocalHost, m_qt.port());
        m_socket.waitForConnected(5000);
    }
    ~QtReference() { m_socket.abort(); }
    bool ready() const { return m_qt.port() != 0 && m_socket.state() == QAbstractSocket::ConnectedState; }

    // Qt's reply, whole, for these parts.
    QByteArray reply(int status, const QByteArray &type, const QByteArray &cookie, const QByteArray &body)
    {
        QByteArray request =
            "POST /r HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Status: " + QByteArray::number(status) +
            "\r\nX-Type: " + type + "\r\n";
        if (!cookie.isEmpty())
            request += "X-Cookie: " + cookie + "\r\n";
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        const QList<Reply> got = exchange(m_socket, request, 1);
        return got.isEmpty() ? QByteArray() : got.front().bytes;
    }

private:
    QtHttpReference<QtReplies> m_qt;
    QTcpSocket m_socket;
};

QByteArray bodyOf(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char('a' + i % 26);
    return body;
}
} // namespace

// The head the server writes itself is Qt's, byte for byte: for every status Qt has a phrase
// for, with and without a cookie, for JSON and text, with no body and a large one; and for
// every other status (written as the bare number) too.
TEST(ReplyHead, IsTheHeadQtWritesForEveryStatus)
{
    QtReference qt;
    ASSERT_TRUE(qt.ready());
    const QByteArray cookies[] = {
        {}, SessionStore::setCookieHeader("0123456789abcdef"), SessionStore::clearCookieHeader()};
    const QByteArray types[] = {kJson, QByteArrayLiteral("text/plain;charset=UTF-8")};
    const QByteArray bodies[] = {{}, QByteArrayLiteral("{\"result\":[{}]}"), bodyOf(70000)};
    QList<int> matrix = ReplyHead::statuses();
    matrix << 0 << 102 << 299 << 999;
    for (const int status : std::as_const(matrix))
        for (const QByteArray &cookie : cookies)
            for (const QByteArray &type : types)
                for (const QByteArray &body : bodies) {
                    QByteArray ours;
                    ReplyHead::append(ours, status, type, cookie, body.size());
                    EXPECT_EQ(ours + body, qt.reply(status, type, cookie, body))
                        << status << ' ' << cookie.constData() << ' ' << type.constData() << ' '
                        << body.size();
                }
    for (int status = -1; status <= 1000; ++status) {
        QByteArray ours;
        ReplyHead::append(ours, status, kJson, {}, 2);
        EXPECT_EQ(ours + "{}", qt.reply(status, kJson, {}, "{}")) << status;
    }
    EXPECT_GT(ReplyHead::statuses().size(), 50);
}

// On one kept connection, requests sent several at a time: each reply is what Qt's responder
// wrote for it, byte for byte and in the order asked, whatever its status (one Qt has no phrase
// for too), answered at once or by a worker, small or large, with a cookie set or cleared.
TEST(ReplyHead, EveryReplyOfTheServerIsQtsByteForByteAndInOrder)
{
    TestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    QtReference qt;
    ASSERT_TRUE(qt.ready());
    const QByteArray token = server.sessionFor(1, 1)->value(SessionStore::cookieName());
    const QByteArray page =
        R"({"loginflag":"0","accountid":1,"opid":1,"flag":1,"tablename":"v_aa_goodslist a",)"
        R"("fldname":"*","sort":"goodsid asc","curpage":1,"condition":"goodsid <= 30"})";
    const QByteArray logout = R"({"loginflag":"0","accountid":1,"loginguid":"g","loginstatus":"-1",)"
                              R"("oldopid":1,"newopid":1,"pwd":"","loginclt":"","loginmachine":""})";
    const QByteArray large = "{\"result\":[{\"msg\":\"" + bodyOf(40000) + "\"}]}";
    server.setCannedReply(QStringLiteral("AA_LinkSrv"), R"({"result":[{"msg":"a"}]})", 200, "case-a");
    server.setCannedReply(QStringLiteral("AA_LinkSrv"), R"({"result":[{"msg":"b"}]})", 500, "case-b");
    server.setCannedReply(QStringLiteral("AA_LinkSrv"), R"({"result":[{"msg":"c"}]})", 299, "case-c");
    server.setCannedReply(QStringLiteral("AA_LinkSrv"), large, 200, "case-d");
    server.setCannedReply(QStringLiteral("AA_LinkSrv"), {}, 200, "case-e");
    // More than the system's buffers of the connection take while the client does not read.
    const QByteArray huge = "{\"result\":[{\"msg\":\"" + bodyOf(14 << 20) + "\"}]}";
    server.setCannedReply(QStringLiteral("AA_LinkSrv"), huge, 200, "case-f");
    const struct
    {
        const char *endpoint;
        QByteArray body;
        bool withSession;
        int status;
    } calls[] = {
        {"AA_LinkSrv", R"({"loginflag":"0","cltpwd":"case-a"})", false, 200},
        {"AA_GetPackData", page, true, 200},
        {"AA_LinkSrv", R"({"loginflag":"0","cltpwd":"case-b"})", false, 500},
        {"AA_LinkSrv", R"({"loginflag":"0","cltpwd":"case-c"})", false, 299},
        {"AA_LinkSrv", R"({"loginflag":"0","cltpwd":"case-d"})", false, 200},
        {"AA_GetPackData", page, false, 401},
        {"AA_LinkSrv", R"({"loginflag":"0","cltpwd":"case-e"})", false, 200},
        {"AA_GetPackData", page, true, 200},
        {"XT_LoginUser", logout, true, 200},
        {"AA_LinkSrv", R"({"loginflag":"0","cltpwd":"case-f"})", false, 200},
        {"AA_LinkSrv", R"({"loginflag":"0","cltpwd":"test-code"})", false, 200},
    };
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Three at a time: more waiting replies than that end a connection that does not read.
    constexpr qsizetype kAtOnce = 3;
    const qsizetype total = qsizetype(std::size(calls));
    QList<Reply> replies;
    for (qsizetype first = 0; first < total; first += kAtOnce) {
        QByteArray requests;
        const qsizetype end = std::min(total, first + kAtOnce);
        for (qsizetype i = first; i < end; ++i) {
            requests += "POST /ZQVSrv/9.2/TServerMethods1/" + QByteArray(calls[i].endpoint) +
                        "/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            if (calls[i].withSession)
                requests += "Cookie: " + SessionStore::cookieName() + '=' + token + "\r\n";
            requests +=
                "Content-Length: " + QByteArray::number(calls[i].body.size()) + "\r\n\r\n" + calls[i].body;
        }
        const QList<Reply> got = exchange(socket, requests, int(end - first));
        ASSERT_EQ(got.size(), end - first);
        replies += got;
    }
    for (qsizetype i = 0; i < total; ++i) {
        const Reply &r = replies[i];
        EXPECT_EQ(r.status, calls[i].status) << i << ' ' << r.bytes.left(300).constData();
        EXPECT_EQ(r.bytes, qt.reply(r.status, r.type, r.cookie, r.body)) << i;
    }
    EXPECT_GT(replies[1].body.size(), 16 * 1024); // the page, past Qt's write block
    EXPECT_EQ(replies[8].cookie, SessionStore::clearCookieHeader());
    EXPECT_EQ(replies[9].body, huge);
    EXPECT_TRUE(replies[10].body.contains("linkstatus"));
}
