#include "server/net/HttpRequest.h"

#include "server/store/RequestJournal.h"
#include "tests/support/QtHttpReference.h"
#include "tests/support/TestServer.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

// The server reads its requests itself where Qt's HTTP server read them before. What reaches
// the server's handling of a request (method, path, query, headers, body), how many replies
// come back and whether the connection stays open must be what they were behind Qt: each byte
// stream here goes to the server and to a plain QAbstractHttpServer, and the two are compared.
namespace {

// What a request handler saw, as the journal keeps it, with the query beside it.
struct Seen
{
    QByteArray method;
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

QByteArray qtMethodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    default:
        return "UNKNOWN";
    }
}

// Qt's HTTP server as the server stood on it: each request is noted and answered at once.
class HttpRequestQtServer : public QAbstractHttpServer
{
public:
    QList<Seen> seen() const
    {
        QMutexLocker lock(&m_mutex);
        return m_seen;
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_seen.append({qtMethodName(request.method()), request.url().path(), request.query().toString(),
                           request.headers(), request.body()});
        }
        makeResponder(request, socket)
            .write(QByteArray("{}"), "application/json", QHttpServerResponder::StatusCode::Ok);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    mutable QMutex m_mutex;
    QList<Seen> m_seen;
};

using HttpRequestQtReference = QtHttpReference<HttpRequestQtServer>;

// The whole replies at the start of `stream`.
int countReplies(const QByteArray &stream)
{
    int count = 0;
    qsizetype at = 0;
    for (;;) {
        const qsizetype end = stream.indexOf("\r\n\r\n", at);
        if (end < 0)
            return count;
        const QByteArray head = stream.mid(at, end - at).toLower();
        const qsizetype length = head.indexOf("content-length:");
        const qsizetype lineEnd = head.indexOf('\r', length);
        const qint64 size = length < 0
                                ? 0
                                : head.mid(length + 15, (lineEnd < 0 ? head.size() : lineEnd) - length - 15)
                                      .trimmed()
                                      .toLongLong();
        if (stream.size() < end + 4 + size)
            return count;
        at = end + 4 + size;
        ++count;
    }
}

struct Outcome
{
    int replies = 0;
    bool closed = false;
};

// Sends `sent` in the pieces given (each read by the other side before the next is sent, as
// far as a short wait makes sure) and waits for `replies` replies, or the connection's end.
Outcome exchange(quint16 port, const QList<QByteArray> &pieces, int replies, bool closes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    Outcome out;
    if (!socket.waitForConnected(5000))
        return out;
    QByteArray got;
    for (const QByteArray &piece : pieces) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        socket.write(piece);
        socket.waitForBytesWritten(1000);
        if (pieces.size() > 1)
            QThread::usleep(300);
    }
    QElapsedTimer t;
    t.start();
    // A connection expected to stay open is watched a little longer, so that a close would show.
    qint64 settle = -1;
    while (t.elapsed() < 5000 && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(20);
        got += socket.readAll();
        if (countReplies(got) >= replies && !closes) {
            if (settle < 0)
                settle = t.elapsed();
            else if (t.elapsed() - settle > 60)
                break;
        }
    }
    got += socket.readAll();
    out.replies = countReplies(got);
    out.closed = socket.state() != QAbstractSocket::ConnectedState;
    return out;
}

// Long values shortened to their size and a digest, so that a difference stays readable.
QString shown(const QByteArray &bytes)
{
    if (bytes.size() <= 80)
        return QString::fromLatin1(bytes);
    return QStringLiteral("<%1 bytes, %2>").arg(bytes.size()).arg(qHash(bytes), 0, 16);
}

QString describe(const Seen &s)
{
    QString out = QString::fromLatin1(s.method) + ' ' + s.path + " query=" + s.query +
                  " body=" + shown(s.body) + " headers=";
    for (const auto &h : s.headers)
        out += '[' + QString::fromLatin1(h.first) + '|' + shown(h.second) + ']';
    return out;
}

QString describe(const RequestJournal::Entry &e)
{
    return describe(Seen{e.method, e.path, {}, e.headers, e.body});
}

struct StreamCase
{
    const char *name;
    QByteArray sent;
    int replies; // what both answer
    bool closed; // whether both close the connection then
};

// Well-formed and malformed streams, each with what Qt did with it.
const StreamCase kStreams[] = {
    {"a GET with a query", "GET /a?b=c&d=%41 HTTP/1.1\r\nHost: x\r\n\r\n", 1, false},
    {"a POST with a body", "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 1, false},
    {"HTTP/1.0 stays open as Qt kept it", "GET /a HTTP/1.0\r\n\r\n", 1, false},
    {"HTTP/1.0 with keep-alive", "GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 1, false},
    {"Connection: close is not acted on, as Qt did not", "GET /a HTTP/1.1\r\nConnection: close\r\n\r\n", 1,
     false},
    {"two pipelined GETs", "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n", 2, false},
    {"a body, then a pipelined GET", "POST /p HTTP/1.1\r\nContent-Length: 2\r\n\r\nxyGET /b HTTP/1.1\r\n\r\n",
     2, false},
    {"Expect: 100-continue gets no interim reply",
     "POST /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\nabc", 1, false},
    {"a bad request line closes without a reply", "GARBAGE\r\n\r\n", 0, true},
    {"and nothing after it is read", "GARBAGE\r\n\r\nGET /b HTTP/1.1\r\n\r\n", 0, true},
    {"a good request, then a bad request line", "GET /a HTTP/1.1\r\n\r\nGARBAGE\r\n\r\n", 1, true},
    {"no version", "GET /a\r\n\r\n", 0, true},
    {"a version too long", "GET /a HTTP/1.10\r\n\r\n", 0, true},
    {"a version in lower case", "GET /a http/1.1\r\n\r\n", 0, true},
    {"any 8 bytes from HTTP on", "GET /a HTTPX1.1\r\n\r\n", 1, false},
    {"words after the version", "GET /a HTTP/1.1 extra\r\n\r\n", 1, false},
    {"spaces between the parts", "GET  /a   HTTP/1.1\r\n\r\n", 1, false},
    {"a TLS hello", "\x16\x03\x01 hello\r\n\r\n", 0, true},
    {"an unknown method", "FOO /a HTTP/1.1\r\n\r\n", 1, false},
    {"a method in lower case", "get /a HTTP/1.1\r\n\r\n", 1, false},
    {"TRACE, which Qt does not know", "TRACE /a HTTP/1.1\r\n\r\n", 1, false},
    {"every method Qt knows",
     "PUT /a HTTP/1.1\r\n\r\nDELETE /a HTTP/1.1\r\n\r\nHEAD /a HTTP/1.1\r\n\r\nOPTIONS * HTTP/1.1\r\n\r\n"
     "PATCH /a HTTP/1.1\r\n\r\nCONNECT /a HTTP/1.1\r\n\r\n",
     6, false},
    {"a header without a colon: Qt keeps no header", "GET /a HTTP/1.1\r\nNoColon\r\nX: y\r\n\r\n", 1, false},
    {"a space before the colon", "GET /a HTTP/1.1\r\nName : v\r\nY: z\r\n\r\n", 1, false},
    {"a space in a name", "GET /a HTTP/1.1\r\nNa me: v\r\n\r\n", 1, false},
    {"an empty name", "GET /a HTTP/1.1\r\n: v\r\n\r\n", 1, false},
    {"a first header that begins with a space", "GET /a HTTP/1.1\r\n X: y\r\n\r\n", 1, false},
    {"values trimmed, names as spelled", "GET /a HTTP/1.1\r\nX:  spaced  \r\nx: second\r\nX-Empty:\r\n\r\n",
     1, false},
    {"folded lines", "GET /a HTTP/1.1\r\nX: a\r\n\tb  c\t\r\n \r\nY: 1\r\n\r\n", 1, false},
    {"tabs and colons in values", "GET /a HTTP/1.1\r\nX:\tv\t\r\nY:v:w\r\n\r\n", 1, false},
    {"two cookies", "GET /a HTTP/1.1\r\nCookie: a=1\r\nCookie: b=2\r\n\r\n", 1, false},
    {"bare LF lines", "GET /a HTTP/1.1\nX: y\n\nPOST /b HTTP/1.1\nContent-Length: 2\n\nok", 2, false},
    {"an LF then CRLF end", "GET /a HTTP/1.1\nX: y\n\r\n", 1, false},
    {"blank lines before and between requests",
     "\r\n\r\nGET /a HTTP/1.1\r\n\r\n\r\n\nGET /b HTTP/1.1\r\n\r\n", 2, false},
    {"leading spaces before the method", "  \tGET /a HTTP/1.1\r\n\r\n", 1, false},
    {"an absolute target", "GET http://h:8/abs?q=1 HTTP/1.1\r\nHost: x\r\n\r\n", 1, false},
    {"a target of two slashes", "GET //x/y HTTP/1.1\r\nHost: h\r\n\r\n", 1, false},
    {"a relative target", "GET a HTTP/1.1\r\n\r\n", 1, false},
    {"a star", "GET * HTTP/1.1\r\n\r\n", 1, false},
    {"dot segments stay", "GET /a/../b/./c HTTP/1.1\r\n\r\n", 1, false},
    {"escapes decoded", "GET /a%20b%2Fc/%E4%BD%A0 HTTP/1.1\r\n\r\n", 1, false},
    {"raw UTF-8 and controls", "GET /\xe4\xbd\xa0\x01\x7f HTTP/1.1\r\n\r\n", 1, false},
    {"a fragment", "GET /a#frag HTTP/1.1\r\n\r\n", 1, false},
    {"a bad escape", "GET /a%zz?x=%zz%4 HTTP/1.1\r\n\r\n", 1, false},
    {"odd hosts", "GET /a HTTP/1.1\r\nHost: [::1\r\n\r\nGET /b HTTP/1.1\r\nHost: bad host\r\n\r\n", 2, false},
    {"a client that leaves mid-body", "POST /p HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc", 0, false},
    {"a client that leaves mid-head", "POST /p HTTP/1.1\r\nContent-Le", 0, false},
};

QByteArray headers(int count, qsizetype valueSize)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "H" + QByteArray::number(i) + ": " + QByteArray(valueSize, 'v') + "\r\n";
    return out;
}

class HttpRequestDiff : public ::testing::Test
{
protected:
    static ServerSettings settings()
    {
        ServerSettings s = TestServer::defaultSettings();
        s.journalEntries = 100000;
        s.maxQueuedReplies = 0; // many requests at once; the cap is tested with the server's surface
        return s;
    }

    // Sends the pieces to both and compares what each handler saw, the replies and the end.
    void compare(const std::string &name, const QList<QByteArray> &pieces, int replies, bool closed)
    {
        const qsizetype ourBefore = server.journal().size();
        const qsizetype qtBefore = qt.server().seen().size();
        const Outcome ours = exchange(server.port(), pieces, replies, closed);
        const Outcome theirs = exchange(qt.port(), pieces, replies, closed);
        EXPECT_EQ(ours.replies, replies) << name;
        EXPECT_EQ(theirs.replies, replies) << name;
        EXPECT_EQ(ours.closed, closed) << name;
        EXPECT_EQ(theirs.closed, closed) << name;
        const QList<RequestJournal::Entry> ourSeen = server.journal().entries().mid(ourBefore);
        const QList<Seen> qtSeen = qt.server().seen().mid(qtBefore);
        ASSERT_EQ(ourSeen.size(), qtSeen.size()) << name;
        for (qsizetype i = 0; i < ourSeen.size(); ++i) {
            Seen theirsMasked = qtSeen[i];
            theirsMasked.query.clear();
            EXPECT_EQ(describe(ourSeen[i]).toStdString(), describe(theirsMasked).toStdString())
                << name << " #" << i;
        }
    }

    TestServer server{settings()};
    HttpRequestQtReference qt;
};

TEST_F(HttpRequestDiff, EachStreamReachesTheServerAsItReachedItBehindQt)
{
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_NE(qt.port(), 0);
    for (const StreamCase &c : kStreams) {
        compare(c.name, {c.sent}, c.replies, c.closed);
        if (c.sent.size() > 200)
            continue;
        // However the reads split it: byte by byte.
        QList<QByteArray> bytes;
        for (const char b : c.sent)
            bytes.append(QByteArray(1, b));
        compare(std::string(c.name) + " (byte by byte)", bytes, c.replies, c.closed);
    }
}

// Where Qt misread a stream, the server does the sound thing instead.
TEST_F(HttpRequestDiff, WhereQtMisreadTheStreamTheServerReadsItSoundly)
{
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // Qt handed an upgrade to its missing handler too, after the request's own handler, and
    // closed the connection: it is a request like any other here.
    {
        const qsizetype before = server.journal().size();
        const Outcome o = exchange(server.port(),
                                   {"GET /a HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"
                                    "GET /b HTTP/1.1\r\n\r\n"},
                                   2, false);
        EXPECT_EQ(o.replies, 2);
        EXPECT_FALSE(o.closed);
        const QList<RequestJournal::Entry> seen = server.journal().entries().mid(before);
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[0].header("upgrade"), "websocket");
    }
    // A head Qt could not read the headers of: Qt kept none, read no body, and took the body
    // for the next request; here the body is passed over by the length the guard read.
    const QByteArray inner = "GET /smuggled HTTP/1.1\r\n\r\n";
    const QByteArray sent =
        "POST /p HTTP/1.1\r\nNoColon\r\nContent-Length: " + QByteArray::number(inner.size()) + "\r\n\r\n" +
        inner + "GET /after HTTP/1.1\r\n\r\n";
    const qsizetype before = server.journal().size();
    const qsizetype qtBefore = qt.server().seen().size();
    const Outcome ours = exchange(server.port(), {sent}, 2, false);
    const Outcome theirs = exchange(qt.port(), {sent}, 3, false);
    EXPECT_EQ(ours.replies, 2);
    EXPECT_EQ(theirs.replies, 3);
    const QList<RequestJournal::Entry> seen = server.journal().entries().mid(before);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(describe(seen[0]), QStringLiteral("POST /p query= body= headers="));
    EXPECT_EQ(seen[1].path, QStringLiteral("/after"));
    ASSERT_EQ(qt.server().seen().size() - qtBefore, 3);
    EXPECT_EQ(qt.server().seen()[qtBefore + 1].path, QStringLiteral("/smuggled"));
}

// Qt's bound on the count of headers, at its edge: past it, Qt kept no header. (Its bounds on
// a field's size and on all of them, 100 KB and 256 KB, lie beyond the guard's 64 KB a head.)
TEST_F(HttpRequestDiff, HeadersAtQtsBoundsAreKeptOrDroppedAsQtDid)
{
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    compare("100 headers", {"GET /a HTTP/1.1\r\n" + headers(100, 1) + "\r\n"}, 1, false);
    compare("101 headers", {"GET /a HTTP/1.1\r\n" + headers(101, 1) + "\r\n"}, 1, false);
    compare("100 headers, one of them folded",
            {"GET /a HTTP/1.1\r\n" + headers(99, 1) + "F: a\r\n b\r\n\r\n"}, 1, false);
    compare("a value of 60 KB", {"GET /a HTTP/1.1\r\nX: " + QByteArray(60 * 1024, 'v') + "\r\n\r\n"}, 1,
            false);
    compare("60 KB of headers", {"GET /a HTTP/1.1\r\n" + headers(60, 1000) + "\r\n"}, 1, false);
}

// Every byte in a path, and escapes of every byte, as QUrl::path() decodes them; many
// requests on one connection.
TEST_F(HttpRequestDiff, EveryByteOfAPathIsDecodedAsQUrlDecodesIt)
{
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    QByteArray stream;
    int count = 0;
    for (int c = 1; c < 256; ++c) {
        if (c == ' ' || c == '\n' || c == '\r')
            continue;
        stream += "GET /p" + QByteArray(1, char(c)) + "q/" + QByteArray(1, char(c)) + " HTTP/1.1\r\n\r\n";
        stream += "GET /e%" + QByteArray::number(c, 16).rightJustified(2, '0').toUpper() + "%" +
                  QByteArray::number(c, 16) + " HTTP/1.1\r\n\r\n";
        count += 2;
    }
    compare("every byte", {stream}, count, false);
}

// The head alone: what the request value holds is what Qt's request held, the query too.
TEST(HttpRequest, ReadsEachHeadAsQtsServerRead)
{
    HttpRequestQtReference qt;
    ASSERT_NE(qt.port(), 0);
    QList<QByteArray> heads;
    for (const char *target : {"/api/getwanip.php?type=2&softid=1&version=9.2&accountname=%E5%BA%97",
                               "/a?b=c&d=%41", "/a?x=%zz&y=+&z=%2B&w", "/a?", "/a?&&=&a==b", "/a?q#f",
                               "http://h/x?y=1", "/x%3Fy?z", "/%7Euser/?a[0]=1;b=2"})
        heads.append("GET " + QByteArray(target) + " HTTP/1.1\r\nHost: h\r\n\r\n");
    heads.append("POST /p HTTP/1.1\r\nContent-Length: 12\r\nX: a\r\n b\r\n\r\n");
    QByteArray stream;
    for (const QByteArray &h : std::as_const(heads))
        stream += h;
    // The POST's body, as its length says.
    stream += "0123456789ab";
    const Outcome o = exchange(qt.port(), {stream}, int(heads.size()), false);
    ASSERT_EQ(o.replies, heads.size());
    const QList<Seen> seen = qt.server().seen();
    ASSERT_EQ(seen.size(), heads.size());
    for (qsizetype i = 0; i < heads.size(); ++i) {
        HttpRequest r;
        ASSERT_EQ(HttpRequest::read(heads[i], &r), HttpRequest::Head::Request) << i;
        EXPECT_EQ(r.method, seen[i].method) << i;
        EXPECT_EQ(r.path, seen[i].path) << i;
        EXPECT_EQ(r.query().toString(), seen[i].query) << i;
        EXPECT_EQ(r.headers, seen[i].headers) << i;
        EXPECT_EQ(r.contentLength(), seen[i].body.isEmpty() ? -1 : seen[i].body.size()) << i;
    }
    HttpRequest r;
    EXPECT_EQ(HttpRequest::read("\r\n\r\n", &r), HttpRequest::Head::Blank);
    EXPECT_EQ(HttpRequest::read("GET /a\r\n\r\n", &r), HttpRequest::Head::Bad);
}

} // namespace
