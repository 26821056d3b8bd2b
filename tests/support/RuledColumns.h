#pragma once

#include <QList>
#include <QString>

class QRandomGenerator;
class ServerDatabase;

// The columns of a server database that clients write and whose stored values have a rule,
// read from the database's own catalog (not from the code that makes the rules): numbers
// (integer, boolean), amounts and quantities (money, decimal) and texts (varchar(n), text)
// of every table but the views and the server's own tables. Keys are SQLite's: they have none.
class RuledColumns
{
public:
    enum class Kind
    {
        Number,
        Amount,
        Text,
    };
    struct Column
    {
        QString table;
        QString name;
        Kind kind;
        bool notNull;
        int length; // a text's declared length; -1 for none
    };

    static QList<Column> of(const ServerDatabase &db);
    // SQL that holds for a row whose stored value of `c` breaks its rule.
    static QString broken(const Column &c);
    // A text of n characters to try on them: Latin letters and, one in four, CJK ideographs.
    static QString randomText(QRandomGenerator &rng, int n);
};
