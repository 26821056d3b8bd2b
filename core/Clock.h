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
};
