#include "server/net/ConnectionGuard.h"

#include "platform/json/JsonWriter.h"
#include "server/net/RequestDispatcher.h"
#include "server/store/SessionStore.h"

#include <QTcpSocket>

#include <utility>

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, const Limits &limits)
    : QObject(socket), m_socket(socket), m_limits(limits)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionGuard::onTimeout);
    // Connected before the HTTP parser, so the bytes are looked at before it reads them.
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
    m_idle.start();
    m_clock.start();
    rearm();
}

ConnectionGuard *ConnectionGuard::of(QTcpSocket *socket)
{
    return socket ? socket->findChild<ConnectionGuard *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ConnectionGuard::replyPending()
{
    ++m_pending;
    rearm();
}

void ConnectionGuard::replyWritten()
{
    m_pending = std::max(0, m_pending - 1);
    m_idle.start();
    rearm();
    // The reply goes out after this: the close waits its turn behind it.
    if (m_closing && m_pending == 0)
        QMetaObject::invokeMethod(
            this, [this] { m_socket ? m_socket->disconnectFromHost() : void(); }, Qt::QueuedConnection);
}

bool ConnectionGuard::isIdle() const
{
    return m_socket && !m_refused && !m_started && m_pending == 0 && m_socket->bytesToWrite() == 0;
}

void ConnectionGuard::drop()
{
    m_refused = true;
    m_due = -1;
    m_timer.stop();
    if (m_socket)
        m_socket->abort();
}

void ConnectionGuard::close()
{
    m_refused = true;
    m_closing = true;
    m_due = -1;
    m_timer.stop();
    if (m_socket && m_pending == 0)
        m_socket->disconnectFromHost();
}

// A request on its way must arrive in time; a connection with nothing on its way may
// idle that long, unless it waits for a reply.
void ConnectionGuard::rearm()
{
    if (m_refused)
        return;
    if (m_started) {
        if (m_due < 0)
            dueIn(m_limits.timeoutMs);
    } else if (m_pending > 0) {
        m_due = -1;
    } else {
        dueIn(m_limits.timeoutMs);
    }
}

// The time-out moves with every request, two or three times each: the timer is started
// again only when it would fire too late, and when it fires early it waits on for the rest.
void ConnectionGuard::dueIn(qint64 ms)
{
    m_due = m_clock.elapsed() + ms;
    if (!m_timer.isActive() || m_armedFor > m_due) {
        m_timer.start(int(ms));
        m_armedFor = m_due;
    }
}

void ConnectionGuard::onReadyRead()
{
    if (!m_socket)
        return;
    if (m_refused) {
        // Nothing more reaches the parser.
        m_socket->readAll();
        return;
    }
    const QByteArray bytes = m_sink ? m_socket->readAll() : m_socket->peek(m_socket->bytesAvailable());
    m_idle.start();
    take(bytes);
    if (m_refused)
        m_socket->readAll();
}

void ConnectionGuard::take(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && !m_refused) {
        if (!m_started) {
            m_started = true;
            dueIn(m_limits.timeoutMs);
        }
        if (m_inHeaders) {
            // Judged on the bytes alone, however the reads split them: the head ends at its
            // first empty line and may take maxHeaderBytes, that line included.
            const qsizetype before = m_headers.size();
            m_headers.append(
                bytes.first(std::min<qsizetype>(bytes.size(), m_limits.maxHeaderBytes - before)));
            const qsizetype end = headEnd(m_headers, std::max<qsizetype>(0, before - 2));
            if (end < 0) {
                if (m_headers.size() >= m_limits.maxHeaderBytes)
                    refuse(431, "Request Header Fields Too Large", QStringLiteral("请求头太长！"));
                return;
            }
            const qsizetype used = end - before;
            m_headers.truncate(end);
            if (!headersEnded())
                return;
            m_inHeaders = false;
            bytes = bytes.sliced(used);
        }
        if (!m_inHeaders) {
            const qsizetype body = std::min<qint64>(m_bodyLeft, bytes.size());
            if (m_sink && body > 0)
                m_body.append(bytes.first(body));
            m_bodyLeft -= body;
            bytes = bytes.sliced(body);
            if (m_bodyLeft == 0) {
                // The request is complete: the next begins.
                m_inHeaders = true;
                m_started = false;
                QByteArray head = std::exchange(m_headers, QByteArray());
                m_due = -1;
                rearm();
                // The sink may end the connection: nothing more is read then.
                if (m_sink)
                    m_sink(std::move(head), std::exchange(m_body, QByteArray()));
            }
        }
    }
}

// Just past the first empty line at or after `from`, or -1. Lines end in CRLF or a bare
// LF, as the HTTP parser takes them.
qsizetype ConnectionGuard::headEnd(const QByteArray &head, qsizetype from)
{
    for (qsizetype i = head.indexOf('\n', from); i >= 0; i = head.indexOf('\n', i + 1)) {
        if (i + 1 < head.size() && head[i + 1] == '\n')
            return i + 2;
        if (i + 2 < head.size() && head[i + 1] == '\r' && head[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

bool ConnectionGuard::headersEnded()
{
    qint64 length = -1;
    QList<QByteArrayView> cookies; // the values, within m_headers
    // One pass over the lines after the request line, nothing copied.
    const QByteArrayView head(m_headers);
    qsizetype from = head.indexOf('\n');
    while (from >= 0) {
        const qsizetype next = head.indexOf('\n', from + 1);
        const QByteArrayView line =
            head.sliced(from + 1, (next < 0 ? head.size() : next) - from - 1).trimmed();
        from = next;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArrayView name = line.first(colon).trimmed();
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            refuse(411, "Length Required", QStringLiteral("请求必须给出内容长度！"));
            return false;
        }
        if (name.compare("cookie", Qt::CaseInsensitive) == 0)
            cookies.append(value);
        if (name.compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        // A second length, even an equal one ("12, 12"), is refused: the HTTP parser
        // behind this guard would not read such a body as the guard counts it.
        for (qsizetype part = 0; part <= value.size();) {
            qsizetype comma = value.indexOf(',', part);
            if (comma < 0)
                comma = value.size();
            const QByteArrayView digits = value.sliced(part, comma - part).trimmed();
            part = comma + 1;
            bool ok = false;
            const qint64 n = digits.toLongLong(&ok);
            if (!ok || n < 0 || digits.isEmpty() || digits.startsWith('+')) {
                refuse(400, "Bad Request", QStringLiteral("请求头中的内容长度无效！"));
                return false;
            }
            if (length >= 0) {
                refuse(400, "Bad Request", QStringLiteral("请求头中的内容长度重复或互相矛盾！"));
                return false;
            }
            length = n;
        }
    }
    if (length > m_limits.maxBodyBytes) {
        refuse(
            413, "Payload Too Large",
            QStringLiteral("请求内容超过了%1 MB 的限制！").arg(QString::number(m_limits.maxBodyBytes >> 20)));
        return false;
    }
    // Before a login only small requests are read: the link test, the login lists and
    // the login. The session is known from the headers, so a large body is never read.
    if (length > m_limits.anonymousBodyBytes && m_limits.anonymousBodyBytes > 0 && m_limits.sessionKnown) {
        QList<QPair<QByteArray, QByteArray>> headers;
        for (const QByteArrayView value : cookies)
            headers.append({QByteArrayLiteral("cookie"), value.toByteArray()});
        const QByteArray token = SessionStore::tokenFrom(headers);
        if (!m_limits.sessionKnown(token)) {
            if (!token.isEmpty())
                refuse(401, "Unauthorized", RequestDispatcher::sessionExpired());
            else
                refuse(413, "Payload Too Large",
                       QStringLiteral("请先登录：登录前的请求内容不能超过%1 KB！")
                           .arg(QString::number(m_limits.anonymousBodyBytes >> 10)));
            return false;
        }
    }
    m_bodyLeft = std::max<qint64>(0, length);
    // A large body may take longer on a slow line (half a megabyte a second), but never
    // more than a fixed time beyond the time-out, however long it says it is.
    if (m_bodyLeft > 0)
        dueIn(m_limits.timeoutMs + std::min<qint64>(m_bodyLeft / 512, std::max(0, m_limits.maxBodyExtraMs)));
    return true;
}

void ConnectionGuard::refuse(int status, const QByteArray &reason, const QString &msg)
{
    m_refused = true;
    m_due = -1;
    m_timer.stop();
    if (!m_socket)
        return;
    if (m_midReply && m_midReply()) {
        m_socket->abort();
        return;
    }
    QByteArray body = "{\"result\":[{\"msg\":";
    JsonWriter::writeString(body, msg);
    body += "}]}";
    m_socket->write(
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
        "\r\nContent-Type: application/json;charset=UTF-8\r\nConnection: close\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n" + body);
    m_socket->disconnectFromHost();
}

void ConnectionGuard::onTimeout()
{
    if (!m_socket || m_refused || m_due < 0)
        return;
    if (const qint64 now = m_clock.elapsed(); now < m_due) {
        m_timer.start(int(m_due - now));
        m_armedFor = m_due;
        return;
    }
    if (m_started) {
        refuse(408, "Request Timeout", QStringLiteral("请求超时：请求内容没有在规定时间内送达！"));
        return;
    }
    m_refused = true;
    m_socket->disconnectFromHost();
}
