/*
 * Checks an SNTP client by letting it talk over real UDP to a small server that runs on a thread
 * inside the test. The server binds a free loopback port, answers in one of four modes, and counts
 * requests; the test points a client at that port. The time the client works out goes to a setter
 * function, here a clock that records it, so the machine's own clock stays as it is. Server and
 * clock live on the test's stack, and a clock installed globally must be removed before the test
 * returns.
 */
#include "platform/net/SntpClient.h"
#include "platform/sys/ClockSetter.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

// The SNTP client against a time server of the test's own on 127.0.0.1.
namespace {

// Seconds from 1900, where NTP counts from, to 1970: 70 years with 17 leap days are 25567 days,
// times 86400.
constexpr qint64 kNtpToUnix = 2208988800LL;

class FakeTimeServer
{
public:
    // The mode is fixed for the server's life, so the thread can read it without a lock.
    enum class Mode
    {
        Answer,
        Unsynchronised,
        ForeignFirst, // first a reply to another request, then the real one
        Silent
    };

    FakeTimeServer(Mode mode, const QDateTime &time) : m_mode(mode), m_time(time)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        // The port was left at 0, so bind picks a free one; getsockname tells which, and tests
        // running side by side do not collide.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        // Started last: the thread uses the socket at once, and the client needs the port as soon
        // as the constructor returns.
        m_thread = std::thread([this] { run(); });
    }
    ~FakeTimeServer()
    {
        // The order matters: the flag ends the loop, join waits for it (an idle poll lasts 50 ms),
        // and the socket is closed once the thread has stopped using it.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port = 0;
    std::atomic<int> requests{0};

private:
    static void stamp(unsigned char *p, qint64 ms)
    {
        const quint32 s = quint32(ms / 1000 + kNtpToUnix);
        // The fraction is in units of 1/2^32 second: 250 ms become (250 << 32) / 1000 = 2^30. The
        // shift is done in 64 bits, as 32 would overflow.
        const quint32 f = quint32(((ms % 1000) << 32) / 1000);
        const quint32 be[2] = {htonl(s), htonl(f)};
        std::memcpy(p, be, 8);
    }
    void run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            unsigned char req[48];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            if (::recvfrom(m_fd, req, sizeof req, 0, reinterpret_cast<sockaddr *>(&from), &len) != 48)
                continue;
            // Counted before the mode is looked at, so a request left without an answer counts
            // too.
            ++requests;
            if (m_mode == Mode::Silent)
                continue;
            unsigned char r[48] = {};
            r[0] = m_mode == Mode::Unsynchronised ? 0xE4 : 0x24; // leap 3 or 0, version 4, server
            r[1] = m_mode == Mode::Unsynchronised ? 0 : 2;
            stamp(r + 32, m_time.toMSecsSinceEpoch());
            stamp(r + 40, m_time.toMSecsSinceEpoch());
            auto send = [&](const unsigned char *originate) {
                // The client's transmit stamp (bytes 40 to 47 of its request) goes back as the
                // originate stamp, which ties a reply to its request.
                std::memcpy(r + 24, originate, 8);
                ::sendto(m_fd, r, sizeof r, 0, reinterpret_cast<sockaddr *>(&from), len);
            };
            if (m_mode == Mode::ForeignFirst) {
                const unsigned char other[8] = {1, 2, 3, 4, 5, 6, 7, 8};
                // The foreign reply says 1970, so a client that took it would miss the expected
                // time by decades.
                stamp(r + 32, 0);
                stamp(r + 40, 0);
                send(other);
                stamp(r + 32, m_time.toMSecsSinceEpoch());
                stamp(r + 40, m_time.toMSecsSinceEpoch());
            }
            send(req + 40);
        }
    }

    Mode m_mode;
    QDateTime m_time;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class RecordingClock : public ClockSetter
{
public:
    bool allowed = true;
    QDateTime set;
    bool setTime(const QDateTime &moment, QString *error) override
    {
        if (!allowed) {
            *error = QStringLiteral("Operation not permitted");
            return false;
        }
        set = moment;
        return true;
    }
};

const QDateTime kServerTime(QDate(2030, 1, 2), QTime(3, 4, 5, 250), Qt::UTC);

SntpClient clientFor(const FakeTimeServer &server, int timeoutMs = 10000)
{
    SntpClient c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = server.port;
    c.receiveTimeoutMs = timeoutMs;
    return c;
}

TEST(SntpClient, SetsTheInjectedClockToTheServersTime)
{
    for (const auto mode : {FakeTimeServer::Mode::Answer, FakeTimeServer::Mode::ForeignFirst}) {
        FakeTimeServer server(mode, kServerTime);
        RecordingClock clock;
        ClockSetter::setCurrent(&clock);
        QString error;
        const bool ok = clientFor(server).syncTime(
            [](const QDateTime &t, QString *e) { return ClockSetter::current().setTime(t, e); }, &error);
        // Uninstalled before the ASSERT, which returns on failure and would leave the global
        // setter pointing at a dead local.
        ClockSetter::setCurrent(nullptr);
        ASSERT_TRUE(ok) << error.toStdString();
        // The server's time plus the little the answer took on loopback.
        EXPECT_GE(clock.set.toMSecsSinceEpoch(), kServerTime.toMSecsSinceEpoch() - 1000);
        EXPECT_LE(clock.set.toMSecsSinceEpoch(), kServerTime.toMSecsSinceEpoch() + 1000);
        EXPECT_EQ(server.requests.load(), 1);
    }
}

TEST(SntpClient, RefusesAnUnsynchronisedServerAndLeavesTheClock)
{
    FakeTimeServer server(FakeTimeServer::Mode::Unsynchronised, kServerTime);
    RecordingClock clock;
    QString error;
    EXPECT_FALSE(clientFor(server).syncTime(
        [&](const QDateTime &t, QString *e) { return clock.setTime(t, e); }, &error));
    // A default QDateTime is invalid, so this shows the setter was never called with the server's
    // time.
    EXPECT_FALSE(clock.set.isValid());
    EXPECT_FALSE(error.isEmpty());
}

TEST(SntpClient, GivesUpWhenNoAnswerComes)
{
    FakeTimeServer server(FakeTimeServer::Mode::Silent, kServerTime);
    QString error;
    EXPECT_FALSE(clientFor(server, 300).queryTime(&error));
    EXPECT_EQ(error, QStringLiteral("no answer from the time server"));
}

TEST(SntpClient, ReportsAClockThatMayNotBeSet)
{
    FakeTimeServer server(FakeTimeServer::Mode::Answer, kServerTime);
    RecordingClock clock;
    clock.allowed = false;
    QString error;
    EXPECT_FALSE(clientFor(server).syncTime(
        [&](const QDateTime &t, QString *e) { return clock.setTime(t, e); }, &error));
    EXPECT_EQ(error, QStringLiteral("Operation not permitted"));
}

TEST(SntpClient, AnUnknownHostFails)
{
    SntpClient c;
    // The .invalid domain is reserved and never resolves, so the failure comes from the name
    // lookup.
    c.host = QStringLiteral("no-such-host.invalid");
    QString error;
    EXPECT_FALSE(c.queryTime(&error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
