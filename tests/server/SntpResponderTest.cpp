/*
 * Checks the SNTP responder in two ways: through a real exchange with SntpClient on loopback, and
 * by handing request bytes straight to SntpResponder::reply(). The last test covers the setting
 * that turns the service on.
 */
#include "server/net/SntpResponder.h"
#include "platform/net/SntpClient.h"
#include "server/sql/ServerClock.h"
#include "server/store/ServerSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

// The reference server's time service, asked by the client's own SNTP client on loopback.
namespace {

TEST(SntpResponder, TheClientReadsTheServersClock)
{
    const QDateTime moment(QDate(2023, 8, 7), QTime(14, 5, 9, 250));
    ServerClock::setFixed(moment);
    SntpResponder responder;
    QString error;
    ASSERT_TRUE(responder.start(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
    ASSERT_GT(responder.port(), 0);

    SntpClient client;
    client.host = QStringLiteral("127.0.0.1");
    client.port = responder.port();
    client.receiveTimeoutMs = 5000;
    std::optional<QDateTime> answer;
    QString why;
    std::atomic<bool> done{false};
    // queryTime() blocks until an answer or its timeout, so it runs on its own thread while this
    // one turns the event loop that lets the responder receive and reply.
    std::thread asking([&] {
        answer = client.queryTime(&why);
        done = true;
    });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // answer and why are plain variables written by the other thread; joining it first makes
    // reading them below sound.
    asking.join();
    ServerClock::reset();
    ASSERT_TRUE(answer) << why.toStdString();
    // Corrected by half the round trip, which on loopback is a few milliseconds at most.
    EXPECT_LT(std::abs(answer->toMSecsSinceEpoch() - moment.toMSecsSinceEpoch()), 1000);
}

TEST(SntpResponder, AnswersClientRequestsOnly)
{
    QByteArray request(48, '\0');
    request[0] = char(4 << 3 | 3); // version 4, client
    request.replace(40, 8, "\x01\x02\x03\x04\x05\x06\x07\x08");
    const QByteArray r = SntpResponder::reply(request, 0);
    ASSERT_EQ(r.size(), 48);
    EXPECT_EQ(r.at(0), char(4 << 3 | 4));
    EXPECT_EQ(r.mid(24, 8), request.mid(40, 8)) << "the originate time is the client's";
    EXPECT_NE(r.at(1), 0) << "a stratum of 0 would say: not synchronised";

    QByteArray server = request;
    server[0] = char(4 << 3 | 4);
    QByteArray badVersion = request;
    badVersion[0] = char(7 << 3 | 3);
    // An empty result means no reply. 47 bytes is one short of the 48-byte packet, mode 4 is
    // itself a server's answer, and version 7 is out of range; answering mode 4 could set two
    // servers replying to each other.
    for (const QByteArray &bad : {QByteArray(), request.left(47), server, badVersion})
        EXPECT_TRUE(SntpResponder::reply(bad, 0).isEmpty());
}

TEST(SntpResponder, IsOffUnlessAPortIsGiven)
{
    QString message;
    EXPECT_EQ(ServerSettings::fromArguments({QStringLiteral("delivery-server")}, &message)->sntpPort, -1);
    EXPECT_EQ(ServerSettings::fromArguments(
                  {QStringLiteral("delivery-server"), QStringLiteral("--sntp-port"), QStringLiteral("6092")},
                  &message)
                  ->sntpPort,
              6092);
    EXPECT_FALSE(ServerSettings::fromArguments(
        {QStringLiteral("delivery-server"), QStringLiteral("--sntp-port"), QStringLiteral("x")}, &message));
}

} // namespace
