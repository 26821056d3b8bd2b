/*
 * Gives the time from a replaceable function, or from the system when none is set.
 */
#include "server/sql/ServerClock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_mutex;
std::function<QDateTime()> s_clock; // guarded by s_mutex
} // namespace

QDateTime ServerClock::now()
{
    std::function<QDateTime()> clock;
    {
        QMutexLocker lock(&s_mutex);
        // Copied under the lock but called outside it: the mutex is not recursive, so a clock that
        // itself called set() would deadlock.
        clock = s_clock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

QString ServerClock::nowText()
{
    return now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void ServerClock::set(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&s_mutex);
    s_clock = std::move(clock);
}

void ServerClock::setFixed(const QDateTime &moment)
{
    set([moment] { return moment; });
}
