#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

// Every request the server received, as it arrived: tests read it to see what a client
// really sent. Written by the server's thread, read by any; each call locks.
class RequestJournal
{
public:
    struct Entry
    {
        QByteArray method;                            // "POST"
        QString path;                                 // "/ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/"
        QList<QPair<QByteArray, QByteArray>> headers; // as received
        QByteArray body;

        // The first header of that name (compared without regard to case); empty if none.
        QByteArray header(QByteArrayView name) const;
        // The endpoint the path names ("AA_LinkSrv"), empty for other paths.
        QString endpoint() const;
    };

    void record(Entry entry);
    QList<Entry> entries() const;
    qsizetype size() const;
    Entry last() const; // an empty entry when nothing was recorded
    // The requests sent to one endpoint, oldest first.
    QList<Entry> forEndpoint(const QString &endpoint) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
};
