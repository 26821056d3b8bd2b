/*
 * Answers from a fixed moment while one is set, otherwise from the system clock; a mutex guards
 * that moment across threads.
 */
#include "core/Clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
QDateTime g_fixed; // invalid: the system clock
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
    // A default-constructed QDateTime is invalid, which now() takes as unset.
    g_fixed = QDateTime();
}
