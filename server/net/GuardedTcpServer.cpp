/*
 * Admits connections under a total cap and a per-address cap, closing an idle connection when a
 * cap is reached. Each admitted socket is entered in m_open and counted in m_perPeer, and it
 * leaves both together, when closeIdle() picks it or when it is destroyed.
 */
#include "server/net/GuardedTcpServer.h"

#include <QTcpSocket>

GuardedTcpServer::GuardedTcpServer(const ConnectionGuard::Limits &limits, int maxConnections, int maxPerPeer,
                                   QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_maxConnections(maxConnections), m_maxPerPeer(maxPerPeer)
{
}

bool GuardedTcpServer::closeIdle(const QHostAddress &peer)
{
    QTcpSocket *oldest = nullptr;
    qint64 longest = -1;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if (!peer.isNull() && it.value() != peer)
            continue;
        const ConnectionGuard *guard = ConnectionGuard::of(it.key());
        // The strict comparison from -1 lets a connection idle for 0 ms qualify; on a tie the
        // first one met stays chosen.
        if (guard && guard->isIdle() && guard->idleMs() > longest) {
            oldest = it.key();
            longest = guard->idleMs();
        }
    }
    if (!oldest)
        return false;
    // Counted out at once, so the room is there for the connection that asked for it.
    const QHostAddress address = m_open.take(oldest);
    if (--m_perPeer[address] <= 0)
        m_perPeer.remove(address);
    if (ConnectionGuard *guard = ConnectionGuard::of(oldest))
        guard->drop();
    return true;
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // A reply goes out in pieces (head, then body): without this the last piece waits for the
    // client's delayed acknowledgement, some 40 ms on every kept-alive request.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QHostAddress peer = socket->peerAddress();
    bool room = true;
    if (m_maxPerPeer > 0 && m_perPeer.value(peer) >= m_maxPerPeer)
        room = closeIdle(peer);
    // Runs after the peer's own cap, so a connection closed there counts here too: with ten open
    // and a cap of ten, that close leaves nine and no second one is dropped.
    if (room && m_maxConnections > 0 && m_open.size() >= m_maxConnections)
        room = closeIdle(QHostAddress());
    if (!room) {
        socket->write("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    m_open.insert(socket, peer);
    ++m_perPeer[peer];
    connect(socket, &QObject::destroyed, this, [this, socket] {
        const auto it = m_open.find(socket);
        // A socket closeIdle() took out has no entry left, so it is not counted out twice. The
        // pointer serves only as a key here.
        if (it == m_open.end())
            return;
        if (--m_perPeer[it.value()] <= 0)
            m_perPeer.remove(it.value());
        m_open.erase(it);
    });
    // Must come before the socket is handed on: slots run in the order they were connected, and
    // the guard has to see the bytes first.
    new ConnectionGuard(socket, m_limits);
    addPendingConnection(socket);
}
