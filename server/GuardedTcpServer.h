#pragma once

#include "server/ConnectionGuard.h"

#include <QTcpServer>

// The server's listening socket: every connection it accepts gets its ConnectionGuard
// before the HTTP server sees it, and a connection beyond the limit is refused at once.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    GuardedTcpServer(const ConnectionGuard::Limits &limits, int maxConnections, QObject *parent = nullptr);
    int connections() const { return m_connections; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ConnectionGuard::Limits m_limits;
    int m_maxConnections;
    int m_connections = 0;
};
