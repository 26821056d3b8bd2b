#pragma once

#include <QHostAddress>
#include <QObject>

class QUdpSocket;

// Answers SNTP requests (RFC 4330) with the server's clock, so that a demo's "刷新电脑时间"
// asks this machine and never the internet. One UDP socket; runs on the thread that
// starts it.
class SntpResponder : public QObject
{
    Q_OBJECT
public:
    explicit SntpResponder(QObject *parent = nullptr);

    // Port 0 picks a free one; false with the reason when the port cannot be bound.
    bool start(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;

    // The reply to one request datagram at the given time; empty for a datagram that is no
    // client request.
    static QByteArray reply(const QByteArray &request, qint64 msecsSinceEpoch);

private:
    void readPending();

    QUdpSocket *m_socket = nullptr;
};
