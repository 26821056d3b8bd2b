/*
 * Keeps prepared queries in a small vector searched by exact SQL text, with a running counter
 * marking when each was last used. The shared pointer's use count tells whether a caller still
 * holds a query, which decides both reuse and eviction.
 */
#include "server/sql/StatementCache.h"

#include <QSqlQuery>

#include <algorithm>

namespace {
std::shared_ptr<QSqlQuery> preparedNow(const QSqlDatabase &db, const QString &sql, bool *prepared)
{
    auto query = std::make_shared<QSqlQuery>(db);
    query->setForwardOnly(true);
    *prepared = query->prepare(sql);
    return query;
}
} // namespace

StatementCache::StatementCache(int capacity) : m_capacity(std::max(1, capacity)) {}

StatementCache::~StatementCache() = default;

void StatementCache::clear()
{
    m_kept.clear();
}

std::shared_ptr<QSqlQuery> StatementCache::prepare(const QSqlDatabase &db, const QString &sql, bool *prepared)
{
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept &k) { return k.sql == sql; });
    if (kept != m_kept.end()) {
        if (kept->query.use_count() > 1)
            return preparedNow(db, sql, prepared);
        kept->used = ++m_clock;
        // Ends the previous caller's result, which may have been left half read, before the
        // statement is bound and run again.
        kept->query->finish();
        *prepared = true;
        return kept->query;
    }
    std::shared_ptr<QSqlQuery> query = preparedNow(db, sql, prepared);
    if (!*prepared)
        return query;
    if (qsizetype(m_kept.size()) >= m_capacity) {
        // The least recently used of those nobody holds.
        auto oldest = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->query.use_count() == 1 && (oldest == m_kept.end() || it->used < oldest->used))
                oldest = it;
        // With all kept queries in use the new one goes out unkept, so the cache never outgrows
        // its capacity.
        if (oldest == m_kept.end())
            return query;
        m_kept.erase(oldest);
    }
    m_kept.push_back(Kept{sql, query, ++m_clock});
    return query;
}
