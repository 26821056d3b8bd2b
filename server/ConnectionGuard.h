#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

// Watches the bytes of one connection as they arrive, ahead of the HTTP parser, and
// ends the connection with an error reply when a request breaks the server's rules:
// a head (request line and headers, to its empty line) longer than 64 KB, a body above
// the size limit, more than one Content-Length, a body in chunks (the client never
// sends one), or a request that has not fully arrived within the time-out. An idle
// connection is closed after the same time, but never while one of its replies is
// still to come. The answer depends on the bytes alone, never on how the reads split
// them. Only looks at the bytes; the parser reads them as before. A child of its socket.
class ConnectionGuard : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 maxBodyBytes = 64LL * 1024 * 1024;
        int timeoutMs = 30000;
        int maxHeaderBytes = 64 * 1024;
    };

    ConnectionGuard(QTcpSocket *socket, const Limits &limits);

    // A request of this connection was handed on; its reply is to come.
    void replyPending();
    // That reply was written.
    void replyWritten();
    bool isRefused() const { return m_refused; }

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

    QPointer<QTcpSocket> m_socket;
    Limits m_limits;
    QTimer m_timer;
    QByteArray m_headers; // of the request being received
    bool m_inHeaders = true;
    bool m_started = false; // some byte of the next request has come
    qint64 m_bodyLeft = 0;
    int m_pending = 0;
    bool m_refused = false;
};
