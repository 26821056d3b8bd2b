#pragma once

#include "server/net/ConnectionGuard.h"

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>

// The server's listening socket: every connection it accepts gets its ConnectionGuard
// before the HTTP server sees it. Connections are capped in all and per peer address;
// at a cap the longest idle connection of that peer (or of anyone, for the cap in all)
// is closed to make room, so connections that only sit there lock nobody out, and only
// when none is idle is the new connection refused at once.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    GuardedTcpServer(const ConnectionGuard::Limits &limits, int maxConnections, int maxPerPeer,
                     QObject *parent = nullptr);
    int connections() const { return int(m_open.size()); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Closes the longest idle connection, of `peer` unless it is null; false when none is idle.
    bool closeIdle(const QHostAddress &peer);

    ConnectionGuard::Limits m_limits;
    int m_maxConnections;
    int m_maxPerPeer;
    QHash<QTcpSocket *, QHostAddress> m_open;
    QHash<QHostAddress, int> m_perPeer;
};
