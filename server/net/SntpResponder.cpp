/*
 * Answers SNTP client requests over one UDP socket with the time from ServerClock. Once start has
 * bound the socket, each readyRead runs readPending, which passes every waiting datagram through
 * reply and sends back what is not empty. The reply is built from the request and a given time
 * alone, without touching the socket.
 */
#include "server/net/SntpResponder.h"

#include "server/sql/ServerClock.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

namespace {
constexpr int kPacketSize = 48;
constexpr qint64 kNtpToUnixSeconds = 2208988800LL;

// Writes a 64-bit NTP timestamp, whole seconds since 1900 and then a binary fraction, both
// big-endian. For 1500 ms the seconds are 2208988801 and the fraction is 500 * 2^32 / 1000 =
// 2147483648. The shift needs 64 bits, and the seconds wrap in 2036 with the NTP era.
void sntpStamp(char *at, qint64 msecsSinceEpoch)
{
    const quint32 seconds = quint32(msecsSinceEpoch / 1000 + kNtpToUnixSeconds);
    const quint32 fraction = quint32((quint64(msecsSinceEpoch % 1000) << 32) / 1000);
    qToBigEndian(seconds, at);
    qToBigEndian(fraction, at + 4);
}
} // namespace

SntpResponder::SntpResponder(QObject *parent) : QObject(parent) {}

bool SntpResponder::start(const QHostAddress &address, quint16 port, QString *error)
{
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(address, port)) {
        if (error)
            *error = QStringLiteral("SNTP port %1: %2").arg(port).arg(m_socket->errorString());
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &SntpResponder::readPending);
    return true;
}

quint16 SntpResponder::port() const
{
    return m_socket ? m_socket->localPort() : 0;
}

QByteArray SntpResponder::reply(const QByteArray &request, qint64 msecsSinceEpoch)
{
    // A client request: version 1 to 4, mode 3.
    if (request.size() < kPacketSize || (request.at(0) & 0x07) != 3)
        return {};
    const int version = (request.at(0) >> 3) & 0x07;
    if (version < 1 || version > 4)
        return {};
    QByteArray r(kPacketSize, '\0');
    r[0] = char(version << 3 | 4); // no leap warning, the client's version, server mode
    r[1] = 1;                      // stratum 1: the server is its own reference
    r[2] = request.at(2);          // the client's poll interval
    r[3] = char(-20);              // precision about a microsecond
    r.replace(12, 4, "LOCL");
    sntpStamp(r.data() + 16, msecsSinceEpoch); // reference
    // The client matches the reply to its request by this copy, so it goes back byte for byte.
    r.replace(24, 8, request.mid(40, 8));      // originate: the client's transmit time
    sntpStamp(r.data() + 32, msecsSinceEpoch); // receive
    sntpStamp(r.data() + 40, msecsSinceEpoch); // transmit
    return r;
}

void SntpResponder::readPending()
{
    // Drains the socket, since one readyRead may stand for several datagrams.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(512);
        const QByteArray answer = reply(datagram.data(), ServerClock::now().toMSecsSinceEpoch());
        if (!answer.isEmpty())
            m_socket->writeDatagram(datagram.makeReply(answer));
    }
}
