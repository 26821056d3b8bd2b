#include "server/DeliveryServer.h"

#include "server/net/ConnectionWire.h"
#include "server/net/GuardedTcpServer.h"
#include "server/net/HttpRequest.h"
#include "server/net/ReplyHead.h"
#include "server/net/SitePaths.h"
#include "server/net/WorkerPool.h"
#include "server/store/ServerDatabase.h"

#include <QMutexLocker>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
const QByteArray kJsonType = QByteArrayLiteral("application/json;charset=UTF-8");
// The pieces one call to the system takes at most (two a reply).
constexpr size_t kSendPieces = 64;

// The system doubles a process's descriptor table as it fills, and in a process of several
// threads each doubling waits for every processor to pass a quiet point: a connection that
// finds the table full stops the connections' thread inside accept() for that long (16 ms
// and more on a virtual machine), and every client behind it waits. The table is taken to
// its size once, at start: it never shrinks.
void reserveDescriptors(int count)
{
    rlimit limit{};
    if (count <= 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2)
        return;
    if (limit.rlim_cur != RLIM_INFINITY)
        count = int(std::min<rlim_t>(rlim_t(count), limit.rlim_cur - 1));
    const int any = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (any < 0)
        return;
    // The lowest free descriptor at or above count: none that is open is touched.
    const int high = fcntl(any, F_DUPFD_CLOEXEC, count);
    if (high >= 0)
        close(high);
    close(any);
}

// TCP_CORK: while on, the system sends only full segments of what is written.
bool setCorked(QTcpSocket *socket, bool on)
{
#ifdef TCP_CORK
    const int value = on ? 1 : 0;
    const qintptr descriptor = socket->socketDescriptor();
    return descriptor >= 0 &&
           setsockopt(int(descriptor), IPPROTO_TCP, TCP_CORK, &value, socklen_t(sizeof value)) == 0;
#else
    Q_UNUSED(socket);
    Q_UNUSED(on);
    return false;
#endif
}

} // namespace

DeliveryServer::DeliveryServer(const ServerSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings),
      m_sessions(settings.sessionIdleMinutes, 10000, settings.sessionsPerOperator),
      m_journal(settings.journalEntries, settings.journalBytes)
{
}

DeliveryServer::~DeliveryServer()
{
    // The workers finish what they run; their replies are not written any more, not even by
    // the workers themselves.
    for (const Connection &connection : std::as_const(m_connections))
        connection.wire->stop();
    m_pool.reset();
    // An upgrade's work over the rows stops at its next step; the next start does the rest.
    ServerDatabase::stopUpgrade(m_settings.databaseFile);
}

QString DeliveryServer::endpointPrefix()
{
    return QStringLiteral("/ZQVSrv/9.2/TServerMethods1/");
}

bool DeliveryServer::start(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QHostAddress address;
    if (m_settings.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(m_settings.host))
        return fail(QStringLiteral("Bad host address: %1").arg(m_settings.host));
    if (m_settings.port < 0 || m_settings.port > 65535)
        return fail(QStringLiteral("Bad port: %1").arg(m_settings.port));
    {
        // The schema and the demo data, once, before the workers open their connections.
        ServerDatabase setup(m_settings.databaseFile);
        if (!setup.open(error))
            return false;
        if (m_settings.initDemo && !setup.fillDemoData(m_settings, error))
            return false;
    }
    // Each connection takes two descriptors (its own and the one its workers write replies
    // on, see ConnectionWire); the databases of the workers take a few each.
    const int connections =
        m_settings.maxConnections > 0 ? m_settings.maxConnections : ServerSettings().maxConnections;
    reserveDescriptors(2 * connections + 64 + 4 * (m_settings.workerThreads + 2));
    m_pool = std::make_unique<WorkerPool>(m_settings, m_sessions);
    if (!m_pool->start(m_settings.workerThreads, error)) {
        m_pool.reset();
        return false;
    }

    ConnectionGuard::Limits limits;
    limits.maxBodyBytes = m_settings.maxBodyBytes;
    limits.timeoutMs = m_settings.requestTimeoutMs;
    limits.anonymousBodyBytes = m_settings.anonymousBodyBytes;
    limits.maxBodyExtraMs = m_settings.maxBodyExtraMs;
    limits.sessionKnown = [this](const QByteArray &token) { return m_sessions.knows(token); };
    auto *tcp =
        new GuardedTcpServer(limits, m_settings.maxConnections, m_settings.maxConnectionsPerPeer, this);
    // Clients that connect all at once while this thread is busy wait in the socket's queue;
    // past its end the system drops them, and each tries again only a second later.
    tcp->setListenBacklogSize(std::max(tcp->listenBacklogSize(), m_settings.maxConnections));
    if (!tcp->listen(address, quint16(m_settings.port))) {
        const QString why = tcp->errorString();
        delete tcp;
        return fail(
            QStringLiteral("Cannot listen on %1:%2: %3").arg(m_settings.host).arg(m_settings.port).arg(why));
    }
    m_tcp = tcp;
    connect(tcp, &QTcpServer::pendingConnectionAvailable, this, &DeliveryServer::takeConnections);
    m_port = tcp->serverPort();
    return true;
}

void DeliveryServer::takeConnections()
{
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        ConnectionGuard *guard = ConnectionGuard::of(socket);
        if (!guard) {
            socket->abort();
            continue;
        }
        // What every request of the connection shares, taken once.
        auto wire = std::make_shared<ConnectionWire>(socket->socketDescriptor());
        m_connections.insert(
            socket,
            Connection{QPointer<QTcpSocket>(socket), guard, socket->peerAddress().toString(), {}, wire});
        connect(socket, &QAbstractSocket::stateChanged, socket, [wire](QAbstractSocket::SocketState state) {
            if (state != QAbstractSocket::ConnectedState)
                wire->stop();
        });
        connect(socket, &QObject::destroyed, this, [this, socket, wire] {
            wire->stop();
            const auto it = m_connections.find(socket);
            if (it == m_connections.end())
                return;
            for (quint64 held : it->order)
                m_pending.erase(held);
            m_connections.erase(it);
        });
        guard->setBeforeRefusal([wire] { return wire->stop(); });
        guard->setSink(
            [this, socket](QByteArray head, QByteArray body) { take(socket, head, std::move(body)); });
    }
}

void DeliveryServer::take(QTcpSocket *socket, const QByteArray &head, QByteArray body)
{
    HttpRequest request;
    switch (HttpRequest::read(head, &request)) {
    case HttpRequest::Head::Blank:
        return;
    case HttpRequest::Head::Bad:
        // As Qt's HTTP server did: no reply, and the connection closed.
        if (ConnectionGuard *guard = ConnectionGuard::of(socket))
            guard->close();
        return;
    case HttpRequest::Head::Request:
        break;
    }
    // The guard read the body by the length it found. Where Qt would have found another (it
    // read no header of a head with a line it could not read), Qt read no body either and took
    // the body's bytes for the next request; here they are passed over instead.
    if (request.contentLength() == body.size())
        request.body = std::move(body);
    handleRequest(request, socket);
}

void DeliveryServer::setStall(int count, int ms)
{
    QMutexLocker lock(&m_stallMutex);
    m_stallCount = std::max(0, count);
    m_stallMs = ms;
}

bool DeliveryServer::takeStall(int *ms)
{
    QMutexLocker lock(&m_stallMutex);
    if (m_stallCount <= 0)
        return false;
    --m_stallCount;
    *ms = m_stallMs;
    return true;
}

void DeliveryServer::setCannedReply(const QString &endpoint, const QByteArray &body, int status,
                                    const QByteArray &match)
{
    QMutexLocker lock(&m_stallMutex);
    m_canned.insert(endpoint, Reply{body, status, {}, {}, match});
}

bool DeliveryServer::takeCanned(const QString &path, const QByteArray &body, Reply *reply)
{
    QMutexLocker lock(&m_stallMutex);
    if (m_canned.isEmpty())
        return false;
    const QString endpoint = RequestJournal::Entry::endpointOf(path);
    for (auto it = m_canned.find(endpoint); it != m_canned.end() && it.key() == endpoint; ++it) {
        if (!body.contains(it.value().match))
            continue;
        *reply = it.value();
        m_canned.erase(it);
        return true;
    }
    return false;
}

void DeliveryServer::handleRequest(const HttpRequest &request, QTcpSocket *socket)
{
    const auto connection = m_connections.find(socket);
    if (connection == m_connections.end())
        return;
    ConnectionGuard *guard = connection->guard.data();
    if (!guard || guard->isRefused())
        return;
    // A client that sends requests but does not take the replies is not served further:
    // what waits for it on its connection stays within bounds.
    if ((m_settings.maxQueuedReplies > 0 &&
         qsizetype(connection->order.size()) >= m_settings.maxQueuedReplies) ||
        (m_settings.maxUnsentBytes > 0 && socket->bytesToWrite() > m_settings.maxUnsentBytes)) {
        guard->drop();
        return;
    }
    const QString &path = request.path;
    RequestJournal::Entry entry;
    entry.method = request.method;
    entry.path = path;
    entry.headers = request.headers;
    entry.body = request.body;
    m_journal.record(std::move(entry));

    const quint64 id = ++m_lastId;
    Pending pending{socket, {}, false, 0};
    takeStall(&pending.stallMs);
    Pending &placed = m_pending.emplace(id, std::move(pending)).first->second;
    connection->order.push_back(id);
    guard->replyPending();

    Reply canned;
    if (SitePaths::handles(request.isGet(), path)) {
        const SitePaths::Reply site =
            SitePaths(m_settings).answer(path, request.query(), socket->peerAddress());
        finish(id, Reply{site.body, site.status, site.contentType, {}});
    } else if (takeCanned(path, request.body, &canned)) {
        finish(id, canned);
    } else {
        const QString prefix = endpointPrefix();
        QString name = path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
        if (name.endsWith(u'/'))
            name.chop(1);
        RequestDispatcher::Request job{name, request.isPost(), request.body,
                                       SessionStore::tokenFrom(request.headers)};
        job.peer = connection->peer;
        // A reply due at once may leave from its worker, without waiting for this thread.
        std::shared_ptr<ConnectionWire> wire;
        if (placed.stallMs == 0) {
            wire = connection->wire;
            if (connection->order.size() == 1 && socket->bytesToWrite() == 0)
                wire->allow(id);
        }
        // The pool itself, not m_pool: while the pool winds down, a job still running ends here.
        WorkerPool *pool = m_pool.get();
        m_pool->submit(std::move(job), [this, id, wire, pool](RequestDispatcher::Reply r) {
            Reply reply{std::move(r.body), r.status, {}, std::move(r.setCookie)};
            // A worker with more requests waiting leaves the sending to the connections' thread.
            if (wire && pool->waiting() == 0) {
                QByteArray head = headOf(reply);
                reply.sent = wire->send(id, head, reply.body);
                if (reply.sent >= 0)
                    reply.head = std::move(head);
            }
            QMetaObject::invokeMethod(
                this, [this, id, reply = std::move(reply)]() mutable { finish(id, std::move(reply)); },
                Qt::QueuedConnection);
        });
    }
}

void DeliveryServer::finish(quint64 id, Reply reply)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return; // its connection is gone
    Pending &pending = it->second;
    pending.reply = std::move(reply);
    QTcpSocket *socket = pending.socket;
    if (pending.stallMs < 0)
        return; // never: dropped with its connection
    if (pending.stallMs > 0) {
        QTimer::singleShot(pending.stallMs, this, [this, id, socket] {
            const auto held = m_pending.find(id);
            if (held == m_pending.end())
                return;
            held->second.ready = true;
            flush(socket);
        });
        return;
    }
    pending.ready = true;
    flush(socket);
}

void DeliveryServer::flush(QTcpSocket *socket)
{
    const auto connection = m_connections.find(socket);
    if (connection == m_connections.end())
        return;
    const QPointer<QTcpSocket> held = connection->socket;
    std::vector<QByteArray> pieces; // heads and bodies, to be sent in this order
    bool restAway = false;          // what a worker did not send of its reply goes with them
    while (!connection->order.empty()) {
        const quint64 id = connection->order.front();
        const auto it = m_pending.find(id);
        if (it != m_pending.end() && !it->second.ready)
            break;
        if (it != m_pending.end()) {
            const Reply &reply = it->second.reply;
            restAway = restAway || reply.sent >= 0;
            if (held && held->state() == QAbstractSocket::ConnectedState && reply.sent >= 0) {
                // Its worker wrote it, or what the system took of it: the rest goes from here.
                if (reply.sent < reply.head.size()) {
                    pieces.push_back(reply.head.mid(reply.sent));
                    if (!reply.body.isEmpty())
                        pieces.push_back(reply.body);
                } else if (reply.sent < reply.head.size() + reply.body.size()) {
                    pieces.push_back(reply.body.mid(reply.sent - reply.head.size()));
                }
            } else if (held && held->state() == QAbstractSocket::ConnectedState) {
                pieces.push_back(headOf(reply));
                if (!reply.body.isEmpty())
                    pieces.push_back(reply.body);
            }
            m_pending.erase(it);
        }
        connection->order.pop_front();
        if (connection->guard)
            connection->guard->replyWritten();
    }
    if (!held)
        return;
    if (!pieces.empty()) {
        connection->wire->forbid();
        sendNow(held, pieces);
    }
    if (restAway)
        connection->wire->restAway();
    // The next reply may leave from its worker once nothing is before it.
    if (!connection->order.empty() && held->state() == QAbstractSocket::ConnectedState &&
        held->bytesToWrite() == 0) {
        const auto next = m_pending.find(connection->order.front());
        // Not ready with no stall: a worker's (a site page or canned reply is ready at once).
        if (next != m_pending.end() && !next->second.ready && next->second.stallMs == 0)
            connection->wire->allow(next->first);
    }
}

QByteArray DeliveryServer::headOf(const Reply &reply)
{
    QByteArray head;
    ReplyHead::append(head, reply.status, reply.type.isEmpty() ? kJsonType : reply.type, reply.setCookie,
                      reply.body.size());
    return head;
}

// While Qt holds nothing unsent for the socket, the pieces go to the system at once, in one
// call where they fit: no copy into Qt's write buffer, and head and body leave together.
// What the system does not take, Qt sends on as the socket drains.
void DeliveryServer::sendNow(QTcpSocket *socket, std::vector<QByteArray> &pieces)
{
    if (pieces.empty())
        return;
    size_t piece = 0;
    qsizetype offset = 0; // into pieces[piece], already sent
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor >= 0 && socket->bytesToWrite() == 0) {
        // More than one call's worth (pipelined replies by the hundred): corked meanwhile,
        // so that no call's end goes as a short segment of its own.
        const bool corked = pieces.size() > kSendPieces && setCorked(socket, true);
        while (piece < pieces.size()) {
            iovec parts[kSendPieces];
            size_t count = 0;
            qint64 batch = 0;
            for (size_t i = piece; i < pieces.size() && count < kSendPieces; ++i, ++count) {
                const qsizetype skip = i == piece ? offset : 0;
                parts[count].iov_base = const_cast<char *>(pieces[i].constData() + skip);
                parts[count].iov_len = size_t(pieces[i].size() - skip);
                batch += pieces[i].size() - skip;
            }
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = count;
            ssize_t sent = 0;
            do
                sent = sendmsg(int(descriptor), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            while (sent < 0 && errno == EINTR);
            if (sent <= 0)
                break; // full, or failed: Qt takes the rest and meets the failure itself
            for (qint64 left = sent; left > 0;) {
                const qint64 rest = pieces[piece].size() - offset;
                if (left < rest) {
                    offset += qsizetype(left);
                    break;
                }
                left -= rest;
                offset = 0;
                ++piece;
            }
            if (sent < batch)
                break; // the system's buffer is full
        }
        if (corked)
            setCorked(socket, false);
    }
    for (; piece < pieces.size(); ++piece, offset = 0) {
        if (offset > 0)
            socket->write(pieces[piece].constData() + offset, pieces[piece].size() - offset);
        else
            socket->write(pieces[piece]);
    }
    pieces.clear();
}
