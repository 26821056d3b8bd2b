#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

#include <deque>

// The recent requests the server received, as they arrived: tests read it to see what a
// client really sent. It keeps at most a number of requests and of body bytes (the
// newest request always, whatever its size), so a long run does not grow it. Secrets
// never stay in it: the values of pwd, oldpwd, newpwd and cltpwd and the session
// cookie are masked; a keyed digest of each, under a key of this journal's own, lets a
// test check what was sent (secretIs). Written by the server's thread, read by any; each
// call locks.
class RequestJournal
{
public:
    static constexpr int kDefaultEntries = 1000;
    static constexpr qint64 kDefaultBytes = 32 * 1024 * 1024;
    static const QByteArray &mask(); // what stands in place of a secret

    struct Entry
    {
        QByteArray method;                            // "POST"
        QString path;                                 // "/ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/"
        QList<QPair<QByteArray, QByteArray>> headers; // as received, the session token masked
        QByteArray body;                              // as received, secrets masked

        // The first header of that name (compared without regard to case); empty if none.
        QByteArray header(QByteArrayView name) const;
        // The endpoint the path names ("AA_LinkSrv"), empty for other paths.
        QString endpoint() const;
        static QString endpointOf(const QString &path);
        // The request's member `key` (pwd, oldpwd, newpwd, cltpwd) held `value`.
        bool secretIs(const QString &key, const QString &value) const;

        QHash<QString, QByteArray> secretDigests; // by member name
        QByteArray digestKey;
    };

    explicit RequestJournal(int maxEntries = kDefaultEntries, qint64 maxBytes = kDefaultBytes);

    // Masks the entry's secrets and keeps it, dropping the oldest beyond the bounds.
    void record(Entry entry);
    QList<Entry> entries() const;
    qsizetype size() const;
    qint64 bodyBytes() const;
    Entry last() const; // an empty entry when nothing was recorded
    // The requests sent to one endpoint, oldest first.
    QList<Entry> forEndpoint(const QString &endpoint) const;
    void clear();

private:
    void maskSecrets(Entry &entry) const;

    mutable QMutex m_mutex;
    std::deque<Entry> m_entries;
    qint64 m_bytes = 0;
    int m_maxEntries;
    qint64 m_maxBytes;
    QByteArray m_digestKey;
};
