/*
 * Keeps a failure count and the time of the last failure for each joined key, all under one mutex.
 * waitSeconds turns that record into the seconds left, failed raises the count and restarts the
 * delay, and succeeded drops the record. The count only grows when callers report each outcome
 * after asking for the wait.
 */
#include "server/rules/LoginThrottle.h"

#include "server/sql/ServerClock.h"

#include <QMutexLocker>

LoginThrottle &LoginThrottle::instance()
{
    static LoginThrottle throttle;
    return throttle;
}

QString LoginThrottle::keyOf(const QString &database, qint64 accountId, qint64 opId, const QString &peer)
{
    return database + u'|' + QString::number(accountId) + u'|' + QString::number(opId) + u'|' + peer;
}

qint64 LoginThrottle::waitSeconds(const QString &database, qint64 accountId, qint64 opId, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_records.find(keyOf(database, accountId, opId, peer));
    if (it == m_records.end())
        return 0;
    const qint64 since = it->last.secsTo(ServerClock::now());
    // A negative age means the clock was set back; the record is dropped, since the wait would
    // otherwise grow by that step.
    if (since > kForgetSeconds || since < 0) {
        m_records.erase(it);
        return 0;
    }
    if (it->failures < kFreeFailures)
        return 0;
    // The 5th failure gives 1 s, the 8th 8 s, the 14th 512 cut to 300. The limit of 20 keeps the
    // shift in range.
    const int doublings = std::min(it->failures - kFreeFailures, 20);
    const qint64 delay = std::min<qint64>(qint64(1) << doublings, kMaxDelaySeconds);
    return std::max<qint64>(0, delay - since);
}

void LoginThrottle::failed(const QString &database, qint64 accountId, qint64 opId, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    Record &r = m_records[keyOf(database, accountId, opId, peer)];
    ++r.failures;
    r.last = ServerClock::now();
    // The records of operators who stopped failing long ago are dropped now and then.
    if (m_records.size() > 10000) {
        const QDateTime now = ServerClock::now();
        for (auto it = m_records.begin(); it != m_records.end();)
            it = it->last.secsTo(now) > kForgetSeconds ? m_records.erase(it) : std::next(it);
    }
}

void LoginThrottle::succeeded(const QString &database, qint64 accountId, qint64 opId, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    m_records.remove(keyOf(database, accountId, opId, peer));
}
