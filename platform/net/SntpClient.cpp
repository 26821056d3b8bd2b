/*
 * Asks a time server for the time with a single UDP request and returns the local receive time
 * corrected by the measured clock offset. queryTime() resolves the host, connects a socket to the
 * first address that accepts one, sends a request stamped with the local time and waits, up to a
 * deadline, for the reply echoing that stamp. syncTime() passes the result on to a setter supplied
 * by the caller. The calling thread is blocked throughout, and the receive time-out does not cover
 * the name lookup.
 */
#include "platform/net/SntpClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {
// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr qint64 kNtpToUnix = 2208988800LL;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

quint32 read32(const unsigned char *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

void write32(unsigned char *p, quint32 v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

// An NTP time stamp (seconds and fraction since 1900) as Unix milliseconds. Era 1 starts
// in 2036: stamps with the top bit clear are read as era 1.
qint64 stampToMs(const unsigned char *p)
{
    // For example, seconds 0 becomes 4294967296, which less kNtpToUnix is 2085978496 in Unix
    // seconds, in February 2036.
    qint64 seconds = read32(p);
    if (!(seconds & 0x80000000LL))
        seconds += 0x100000000LL;
    const qint64 fraction = read32(p + 4);
    // The fraction counts units of 1/2^32 second: 0x80000000 * 1000 >> 32 gives 500 ms.
    return (seconds - kNtpToUnix) * 1000 + (fraction * 1000 >> 32);
}

// The reverse of stampToMs() for times from 1970 on: 1500 ms becomes seconds 2208988801 and
// fraction 0x80000000. The mask drops the era, which the stamp has no room for.
void msToStamp(qint64 ms, unsigned char *p)
{
    const qint64 seconds = ms / 1000 + kNtpToUnix;
    write32(p, quint32(seconds & 0xFFFFFFFFLL));
    write32(p + 4, quint32(((ms % 1000) << 32) / 1000));
}

// Closes the descriptor on whichever path queryTime() returns.
struct Socket
{
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Returns false so that a caller can give the reason and fail in one expression, as syncTime()
// does.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}
} // namespace

std::optional<QDateTime> SntpClient::queryTime(QString *error) const
{
    if (host.isEmpty()) {
        fail(error, QStringLiteral("no time server"));
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    if (getaddrinfo(name.constData(), service.constData(), &hints, &found) != 0 || !found) {
        fail(error, QStringLiteral("time server not found: ") + host);
        return std::nullopt;
    }
    Socket s;
    bool connected = false;
    for (addrinfo *a = found; a && !connected; a = a->ai_next) {
        s.fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s.fd < 0)
            continue;
        // Connecting a UDP socket sends nothing. It fixes the peer, so the kernel drops datagrams
        // from other addresses; success does not yet mean that a server is there.
        connected = ::connect(s.fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected) {
            ::close(s.fd);
            // Back to -1, or the destructor would close the same descriptor again when no later
            // address works.
            s.fd = -1;
        }
    }
    freeaddrinfo(found);
    if (!connected) {
        fail(error, QStringLiteral("cannot reach the time server"));
        return std::nullopt;
    }

    unsigned char request[48] = {};
    request[0] = 0x23; // no leap warning, version 4, client
    const qint64 sent = nowMs();
    msToStamp(sent, request + 40); // transmit time, echoed as the originate time
    if (::send(s.fd, request, sizeof request, 0) != qsizetype(sizeof request)) {
        fail(error, QStringLiteral("cannot send to the time server"));
        return std::nullopt;
    }

    // One deadline for the whole loop, so unrelated datagrams cannot prolong the wait: with 10000
    // ms allowed and 3000 used, the next poll gets 7000.
    const qint64 deadline = sent + receiveTimeoutMs;
    for (;;) {
        const qint64 left = deadline - nowMs();
        if (left <= 0) {
            fail(error, QStringLiteral("no answer from the time server"));
            return std::nullopt;
        }
        pollfd p{s.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            fail(error, QStringLiteral("no answer from the time server"));
            return std::nullopt;
        }
        unsigned char reply[68];
        const ssize_t n = ::recv(s.fd, reply, sizeof reply, 0);
        // Read straight after recv, because it serves as T4 and any delay would go into the
        // offset.
        const qint64 received = nowMs();
        // Also true for a failed recv, which returns -1.
        if (n < 48)
            continue; // not an answer; wait for one until the time is up
        // The first byte holds leap (2 bits), version (3) and mode (3): 0x24 is leap 0, version 4,
        // mode 4, a server's reply.
        const int mode = reply[0] & 0x7;
        const int leap = reply[0] >> 6;
        const int stratum = reply[1];
        // Only the answer to this request: a server reply that echoes our time stamp.
        if (mode != 4 || std::memcmp(reply + 24, request + 40, 8) != 0)
            continue;
        static constexpr unsigned char zero[8] = {};
        // The reply is ours but carries no usable time (leap 3 is the alarm value), so the query
        // ends at once instead of waiting for another.
        if (leap == 3 || stratum == 0 || stratum > 15 || std::memcmp(reply + 40, zero, 8) == 0) {
            fail(error, QStringLiteral("the time server is not synchronised"));
            return std::nullopt;
        }
        const qint64 serverReceive = stampToMs(reply + 32);
        // With T1 = 1000, T2 = 1600, T3 = 1610 and T4 = 1110 the offset is (600 + 500) / 2 = 550.
        // The result, 1660, is T3 plus half of the 100 ms spent on the way.
        const qint64 serverTransmit = stampToMs(reply + 40);
        // Clock offset of RFC 4330: ((T2 - T1) + (T3 - T4)) / 2.
        const qint64 offset = ((serverReceive - sent) + (serverTransmit - received)) / 2;
        return QDateTime::fromMSecsSinceEpoch(received + offset, Qt::UTC);
    }
}

// When the query fails the setter is not called and the query's reason is kept. The caller's error
// is written only on failure.
bool SntpClient::syncTime(const SetClock &setClock, QString *error) const
{
    QString why;
    const std::optional<QDateTime> moment = queryTime(&why);
    // The setter always gets somewhere to put its reason.
    const bool ok =
        moment && (setClock ? setClock(*moment, &why) : fail(&why, QStringLiteral("no clock to set")));
    if (!ok && error)
        *error = why;
    return ok;
}
