/*
 * Keeps encoded texts in a list ordered by use. A hit moves its entry to the front; a miss loads
 * and encodes unlocked, then replaces and trims under the lock.
 */
#include "server/endpoints/Base64TextCache.h"

#include "platform/net/Base64.h"

#include <QMutexLocker>

Base64TextCache &Base64TextCache::instance()
{
    static Base64TextCache cache;
    return cache;
}

std::optional<QByteArray> Base64TextCache::text(const Key &key, const Loader &load)
{
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].key == key) {
                m_entries.move(i, 0);
                return m_entries.first().text; // shared, not copied
            }
    }
    // Encoded outside the lock; two requests that both miss make the same text.
    const std::optional<QByteArray> data = load();
    if (!data)
        return std::nullopt;
    const QByteArray encoded = Base64::encode(*data);
    QMutexLocker lock(&m_mutex);
    // Matches without the version, so a changed file's old text goes too.
    m_entries.removeIf(
        [&](const Entry &e) { return e.key.database == key.database && e.key.name == key.name; });
    m_entries.prepend(Entry{key, encoded});
    qint64 total = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        total += m_entries[i].text.size();
        // Index 0 is exempt, so a single text above kBytes stays; a fifth entry (i = 4) is cut.
        if (i > 0 && (i >= kFiles || total > kBytes)) {
            m_entries.erase(m_entries.begin() + i, m_entries.end());
            break;
        }
    }
    return encoded;
}
