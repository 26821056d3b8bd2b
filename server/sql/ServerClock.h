#pragma once

#include <QDateTime>

#include <functional>

// The server's one "now": getdate() in fragments, bill dates, log times. The system's
// local time unless a test sets a clock of its own. Safe to use from any thread.
class ServerClock
{
public:
    static QDateTime now();
    static QString nowText(); // 'yyyy-mm-dd hh:mm:ss', the form the database stores

    // An empty function gives the system clock back.
    static void set(std::function<QDateTime()> clock);
    static void setFixed(const QDateTime &moment);
    static void reset() { set({}); }
};
