#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// A small SNTP client (RFC 4330) over UDP: one request to the server, the server's time
// corrected by half the round trip. Blocking; for worker threads.
class SntpClient
{
public:
    QString host;
    quint16 port = 123;
    int receiveTimeoutMs = 10000;

    // The server's time now, or nothing with the reason (no answer, a bad answer, a server
    // that says it is not synchronised).
    std::optional<QDateTime> queryTime(QString *error = nullptr) const;

    // Asks the server and hands the time to `setClock`; true when both succeeded.
    using SetClock = std::function<bool(const QDateTime &moment, QString *error)>;
    bool syncTime(const SetClock &setClock, QString *error = nullptr) const;
};
