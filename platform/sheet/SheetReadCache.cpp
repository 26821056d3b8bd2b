/*
 * Keeps the outcome of a read under its key and replays it on later calls, a failure with its
 * message included.
 */
#include "platform/sheet/SheetReadCache.h"

#include "platform/sheet/SheetReadProgress.h"

std::optional<SheetRows> SheetReadCache::read(const QString &key, QString *error,
                                              const SheetReadProgress *progress, const Read &read)
{
    if (const auto it = m_reads.constFind(key); it != m_reads.cend()) {
        if (!it->rows && error)
            *error = it->error;
        return it->rows;
    }
    Entry entry;
    entry.rows = read(&entry.error);
    if (!entry.rows && error)
        *error = entry.error;
    // A stopped read is no lasting answer for its key, so the next call reads again.
    if (!progress || !progress->stopped())
        m_reads.insert(key, entry);
    return entry.rows;
}
