#pragma once

#include <QDate>
#include <QDateTime>

// The one source of "now" for the client: the local date and time, unless a test has
// fixed it. Safe from any thread.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }

    // Fixes now() at the given moment until cleared; for tests.
    static void setFixed(const QDateTime &moment);
    static void clearFixed();

    // Milliseconds on a monotonic clock, for measuring spans (the idle time): never set
    // back and untouched by changes of the date and time. Tests may fix it.
    static qint64 tickMs();
    static void setFixedTick(qint64 ms);
    static void clearFixedTick();
};
