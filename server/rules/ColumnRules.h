#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What every column a client writes may hold, made from the columns the schema script
// declares, so that a column added to the script gets its rule with it: a number column
// holds an integer or a real (or NULL where it takes one), never a text, an infinity or
// what SQLite makes of a NaN; an integer column stays within the 32 bits the client reads
// it into, a money or quantity column below ValueCheck::amountBound() in size; a text column holds a text
// within its declared length without control characters (tab and line ends aside). The rules are triggers on
// the value SQLite is about to store, whatever expression worked it out, and refuse by the column's caption.
// A value already stored may stay as it is; the upgrade reports it. The keys (SQLite's own) and the server's
// own tables have no rule here.
class ColumnRules
{
public:
    enum class Kind
    {
        Number, // a real
        Whole,  // integer columns, which the client reads as 32-bit integers
        Amount,
        Text,
    };
    struct Column
    {
        QString table; // lower case
        QString name;  // lower case
        Kind kind = Kind::Number;
        bool notNull = false;
        int length = -1; // a text's declared length; -1 for none
    };

    // The ruled columns of the tables `script` makes, table by table in script order.
    static QList<Column> columns(const QStringList &script);
    // The triggers: one for inserts and one for updates per table.
    static QStringList statements(const QStringList &script);
    // For each rule `column` breaks with `value` (an SQL expression), in the order the
    // triggers test them: the condition and the refusal.
    static QList<std::pair<QString, QString>> checks(const Column &column, const QString &value);
    // The caption a refusal names the column by.
    static QString caption(const QString &table, const QString &column);
    // The trigger expression that ends the statement with this refusal, its quotes doubled.
    static QString raiseOf(const QString &text);
};
