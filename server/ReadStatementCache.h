#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <vector>

class QSqlQuery;

// The statements of one connection's reads, each prepared once for its text and kept for
// its next use: SQLite then neither parses nor plans it again (a list's page over a view of
// sixty columns costs more to prepare than to run). Only for statements the authorizer
// judges by their text alone, as it does in its Read mode: a kept statement is not put to
// it again. The one used least recently goes first.
class ReadStatementCache
{
public:
    explicit ReadStatementCache(int capacity);
    ~ReadStatementCache();
    ReadStatementCache(const ReadStatementCache &) = delete;
    ReadStatementCache &operator=(const ReadStatementCache &) = delete;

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
