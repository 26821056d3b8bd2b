#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

// Slows the guessing of one operator's password from one address: after five wrong
// passwords in a row from there, each further try must wait a delay that doubles with
// every failure (1 s, 2 s, 4 s ..., five minutes at most); a try within the delay is
// refused without looking at the password. The right password clears the count of its
// address, and so does an hour without a failure,
// so nobody is locked out for good. Kept in memory for the server process, by database,
// operator and peer address: wrong passwords from one machine do not keep the operator out
// on the shop's others. Time is the server clock's. Safe to use from any thread.
class LoginThrottle
{
public:
    static constexpr int kFreeFailures = 5;
    static constexpr qint64 kMaxDelaySeconds = 300;
    static constexpr qint64 kForgetSeconds = 3600;

    static LoginThrottle &instance();

    // Seconds the operator must still wait before his password is looked at; 0: now.
    qint64 waitSeconds(const QString &database, qint64 accountId, qint64 opId, const QString &peer);
    void failed(const QString &database, qint64 accountId, qint64 opId, const QString &peer);
    void succeeded(const QString &database, qint64 accountId, qint64 opId, const QString &peer);

private:
    struct Record
    {
        int failures = 0;
        QDateTime last;
    };
    static QString keyOf(const QString &database, qint64 accountId, qint64 opId, const QString &peer);

    QMutex m_mutex;
    QHash<QString, Record> m_records;
};
