/*
 * Splits the moment into whole seconds and nanoseconds since the epoch and hands them to
 * clock_settime.
 */
#include "platform/sys/ClockSetterSystem.h"

#include <cerrno>
#include <cstring>
#include <ctime>

bool ClockSetterSystem::setTime(const QDateTime &moment, QString *error)
{
    if (!moment.isValid()) {
        if (error)
            *error = QStringLiteral("invalid time");
        return false;
    }
    const qint64 ms = moment.toMSecsSinceEpoch();
    timespec ts{};
    // 1500 ms become 1 second and 500 * 1000000 = 500000000 nanoseconds.
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}
