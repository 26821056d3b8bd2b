#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <vector>

class QSqlQuery;

// Statements of one connection, each prepared once for its text and kept for its next use:
// SQLite then neither parses nor plans it again (a list's page over a view of sixty columns
// costs more to prepare than to run, and so does an insert that compiles its table's
// triggers). Only for statements the authorizer judges by their text alone, as it does the
// server's own and, in its Read mode, a fragment's: a kept statement is not put to it again.
// The one used least recently goes first.
class StatementCache
{
public:
    explicit StatementCache(int capacity);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The forward-only query prepared for sql on db: a kept one, or one prepared now and
    // kept. One that does not prepare is given unkept, *prepared false, with its error. A
    // kept query still held by an earlier caller is not given twice: the second caller gets
    // one of its own.
    std::shared_ptr<QSqlQuery> prepare(const QSqlDatabase &db, const QString &sql, bool *prepared);
    // Drops every kept statement.
    void clear();

private:
    struct Kept
    {
        QString sql;
        std::shared_ptr<QSqlQuery> query;
        quint64 used = 0;
    };
    std::vector<Kept> m_kept;
    int m_capacity;
    quint64 m_clock = 0;
};
