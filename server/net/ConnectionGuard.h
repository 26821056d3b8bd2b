#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QTcpSocket;

// Watches the bytes of one connection as they arrive, ahead of the reading of the requests,
// and ends the connection with an error reply when a request breaks the server's rules:
// a head (request line and headers, to its empty line) longer than 64 KB, a body above
// the size limit, more than one Content-Length, a body in chunks (the client never
// sends one), a body above a few kilobytes from a client without a login session (told
// by the cookie of the headers, before a byte of the body is read), or a request that
// has not fully arrived within the time-out, which grows with a large body only up to
// a fixed cap. An idle
// connection is closed after the same time, but never while one of its replies is
// still to come. The answer depends on the bytes alone, never on how the reads split
// them. With a sink it reads the bytes itself and hands on each request it lets through,
// whole (its head, to the empty line, and its body); without one it only looks at them,
// and a reader behind it takes them. A child of its socket.
class ConnectionGuard : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 maxBodyBytes = 64LL * 1024 * 1024;
        int timeoutMs = 30000;
        int maxHeaderBytes = 64 * 1024;
        // The body a request without a known session may bring; 0: any within maxBodyBytes.
        qint64 anonymousBodyBytes = 8 * 1024;
        // What a large body may add to the time-out, at most.
        int maxBodyExtraMs = 60000;
        // Whether a session token is known; unset: every request counts as logged in.
        std::function<bool(const QByteArray &token)> sessionKnown;
    };

    using Sink = std::function<void(QByteArray head, QByteArray body)>;

    ConnectionGuard(QTcpSocket *socket, const Limits &limits);

    // From now on the guard reads the connection and hands each whole request to the sink.
    void setSink(Sink sink) { m_sink = std::move(sink); }
    // Called before a refusal is written: stops whatever else writes on the connection and
    // says whether a reply is partly on the wire. The refusal then ends the connection
    // without its message, which would land inside that reply.
    void setBeforeRefusal(std::function<bool()> midReply) { m_midReply = std::move(midReply); }

    // A request of this connection was handed on; its reply is to come.
    void replyPending();
    // That reply was written.
    void replyWritten();
    bool isRefused() const { return m_refused; }
    // Nothing on its way in either direction, not even a reply's last bytes: the
    // connection may be closed to make room.
    bool isIdle() const;
    qint64 idleMs() const { return m_idle.elapsed(); }
    // Ends the connection at once, whatever is still unsent: a reader that does not read.
    void drop();
    // Reads nothing more from the connection and closes it once the replies still to come
    // are written.
    void close();

    // The guard of a socket, if it has one.
    static ConnectionGuard *of(QTcpSocket *socket);

private:
    void onReadyRead();
    void take(QByteArrayView bytes);
    static qsizetype headEnd(const QByteArray &head, qsizetype from);
    bool headersEnded(); // checks the headers of the request begun; false when refused
    void refuse(int status, const QByteArray &reason, const QString &msg);
    void onTimeout();
    void rearm();
    void dueIn(qint64 ms);

    QPointer<QTcpSocket> m_socket;
    Limits m_limits;
    QTimer m_timer; // fires at m_armedFor, which is never after m_due
    QElapsedTimer m_clock;
    qint64 m_due = -1; // when the time-out falls, on m_clock; -1: none
    qint64 m_armedFor = -1;
    QElapsedTimer m_idle; // since the last byte in or reply out
    Sink m_sink;
    std::function<bool()> m_midReply;
    QByteArray m_headers; // of the request being received
    QByteArray m_body;    // with a sink: what has come of its body
    bool m_inHeaders = true;
    bool m_started = false; // some byte of the next request has come
    qint64 m_bodyLeft = 0;
    int m_pending = 0;
    bool m_refused = false;
    bool m_closing = false; // close() was called
};
