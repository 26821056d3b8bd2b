/*
 * Turns each accepted descriptor into a socket that is either refused with a bare 503 or counted,
 * guarded and queued as a pending connection.
 */
#include "server/GuardedTcpServer.h"

#include <QTcpSocket>

GuardedTcpServer::GuardedTcpServer(const ConnectionGuard::Limits &limits, int maxConnections, QObject *parent)
    : QTcpServer(parent), m_limits(limits), m_maxConnections(maxConnections)
{
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // A limit of zero or less switches this test off.
    if (m_maxConnections > 0 && m_connections >= m_maxConnections) {
        socket->write("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    ++m_connections;
    // The place is freed when the socket object is destroyed, not when it disconnects.
    connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
    new ConnectionGuard(socket, m_limits);
    addPendingConnection(socket);
}
