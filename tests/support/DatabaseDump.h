#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Every row of every table of a database, table by table in name order and rows in rowid
// order, NULL written as "NULL": equal dumps, equal data.
class DatabaseDump
{
public:
    static QString of(const QSqlDatabase &db, const QStringList &skipped = {});
};
