#include "server/net/GuardedTcpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

// The kernel's tcp.h, as DeliveryServerTest needs it: glibc's clashes with it in one batch.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

// A reply written in pieces must not wait for the client's delayed acknowledgement: every
// connection the server accepts sends at once, as the system itself reports of the socket.
TEST(GuardedTcpServer, EveryAcceptedConnectionSendsWithoutDelay)
{
    GuardedTcpServer server(ConnectionGuard::Limits{}, 8, 8);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket clients[3];
    for (QTcpSocket &client : clients) {
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(client.waitForConnected(5000));
        ASSERT_TRUE(server.waitForNewConnection(5000));
        QTcpSocket *accepted = server.nextPendingConnection();
        ASSERT_NE(accepted, nullptr);
        int on = 0;
        socklen_t size = sizeof on;
        ASSERT_EQ(getsockopt(int(accepted->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
        EXPECT_NE(on, 0);
    }
}
