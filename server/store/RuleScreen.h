#pragma once

#include "server/rules/ColumnRules.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;
struct sqlite3_value;

// A quick first look at stored rows against the column rules, for the upgrade's report. It
// installs the SQL function upgrade_screen(part, value...) on a connection: whether any value
// of one part of a row may break its column's rule. It lets through every value that
// ColumnRules::checks refuses, reading each value once in C++, so that only the few rows it
// lets through need the rules' own words, which cost a call of an SQL function per rule, per
// column and per row.
class RuleScreen
{
public:
    // The function lives as long as this object; isInstalled() says whether SQLite took it.
    explicit RuleScreen(const QSqlDatabase &db);
    ~RuleScreen();
    RuleScreen(const RuleScreen &) = delete;
    RuleScreen &operator=(const RuleScreen &) = delete;

    bool isInstalled() const { return m_installed; }
    // How many values one call of the function takes.
    int valuesPerCall() const;
    // An SQL condition true for the rows of a table whose `columns` (named in double quotes)
    // may break a rule (for every row when the function is not installed); only good for
    // statements run while this object lives.
    QString condition(const QList<ColumnRules::Column> &columns);
    // Whether `value`, stored in `column`, may break its rule.
    static bool mayBreak(const ColumnRules::Column &column, sqlite3_value *value);

private:
    sqlite3 *m_db = nullptr;
    bool m_installed = false;
    QList<QList<ColumnRules::Column>> *m_parts = nullptr; // by the number a call names; the connection's
};
