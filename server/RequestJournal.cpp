/*
 * Keeps requests in a list in order of arrival, with one mutex held throughout each journal call.
 * Readers get copies, so what they hold stays as it was when more is recorded or the journal is
 * cleared.
 */
#include "server/RequestJournal.h"

#include <QMutexLocker>

QByteArray RequestJournal::Entry::header(QByteArrayView name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString RequestJournal::Entry::endpoint() const
{
    // Skipping empty parts drops the outer slashes: /ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/ gives
    // four parts, the last being the endpoint.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.size() == 4 && parts[0] == QLatin1String("ZQVSrv") ? parts[3] : QString();
}

void RequestJournal::record(Entry entry)
{
    QMutexLocker lock(&m_mutex);
    m_entries.append(std::move(entry));
}

QList<RequestJournal::Entry> RequestJournal::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

qsizetype RequestJournal::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

RequestJournal::Entry RequestJournal::last() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.isEmpty() ? Entry() : m_entries.last();
}

QList<RequestJournal::Entry> RequestJournal::forEndpoint(const QString &endpoint) const
{
    QMutexLocker lock(&m_mutex);
    QList<Entry> out;
    // An empty name selects the requests whose path names no endpoint.
    for (const Entry &e : m_entries)
        if (e.endpoint() == endpoint)
            out.append(e);
    return out;
}

void RequestJournal::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}
