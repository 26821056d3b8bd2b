/*
 * Gives the time of day and a tick count, each with its own override: fixing one leaves the other
 * running. The mutex guards both overrides.
 */
#include "core/runtime/Clock.h"

#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <optional>

namespace {
QMutex g_mutex;
QDateTime g_fixed;                 // invalid: the system clock
std::optional<qint64> g_fixedTick; // none: the steady clock
} // namespace

QDateTime Clock::now()
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_fixed.isValid())
            return g_fixed;
    }
    return QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &moment)
{
    QMutexLocker lock(&g_mutex);
    g_fixed = moment;
}

void Clock::clearFixed()
{
    QMutexLocker lock(&g_mutex);
    // An invalid QDateTime marks "not fixed", so setFixed with an invalid moment has the same
    // effect.
    g_fixed = QDateTime();
}

qint64 Clock::tickMs()
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_fixedTick)
            return *g_fixedTick;
    }
    using namespace std::chrono;
    // The steady clock's starting point is unspecified, so only differences between ticks mean
    // anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Clock::setFixedTick(qint64 ms)
{
    QMutexLocker lock(&g_mutex);
    g_fixedTick = ms;
}

void Clock::clearFixedTick()
{
    QMutexLocker lock(&g_mutex);
    g_fixedTick.reset();
}
