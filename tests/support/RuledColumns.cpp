/*
 * Reads table columns from SQLite's catalog, sorts them into kinds by their declared type, and
 * turns a column into an SQL condition that is true for a stored value breaking its rule. The
 * Column that of returns carries all that broken needs to build that condition.
 */
#include "tests/support/RuledColumns.h"

#include "server/rules/WritePolicy.h"
#include "server/store/ServerDatabase.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

QList<RuledColumns::Column> RuledColumns::of(const ServerDatabase &db)
{
    static const QRegularExpression number(QStringLiteral("^(integer|boolean)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression amount(QStringLiteral("^(money|decimal\\(.*\\))$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression text(QStringLiteral("^(varchar\\((\\d+)\\)|text)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<Column> out;
    QStringList tables = db.allSources().values();
    // Sorting makes the order of the result independent of the order in which values() gives the
    // tables.
    tables.sort();
    for (const QString &table : std::as_const(tables)) {
        if (db.isView(table) || WritePolicy::serverOwnedTables().contains(table))
            continue;
        QSqlQuery q(db.database());
        q.exec(QStringLiteral("select name, type, \"notnull\", pk from pragma_table_info('%1')").arg(table));
        while (q.next()) {
            const QString name = q.value(0).toString().toLower();
            const QString type = q.value(1).toString();
            // pk is a column's 1-based place in the primary key and 0 outside it, so every part of
            // a composite key is skipped.
            if (q.value(3).toInt() != 0)
                continue;
            const bool notNull = q.value(2).toInt() != 0;
            // varchar(20) captures 20 as the length, while plain text captures nothing and gets
            // -1. A type that fits none of the three patterns is left out.
            const QRegularExpressionMatch t = text.match(type);
            if (t.hasMatch())
                out.append(
                    {table, name, Kind::Text, notNull, t.captured(2).isEmpty() ? -1 : t.captured(2).toInt()});
            else if (amount.match(type).hasMatch())
                out.append({table, name, Kind::Amount, notNull, -1});
            else if (number.match(type).hasMatch())
                out.append({table, name, Kind::Number, notNull, -1});
        }
    }
    return out;
}

QString RuledColumns::broken(const Column &c)
{
    const QString v = u'"' + c.name + u'"';
    if (c.kind == Kind::Text) {
        // A column's declared type does not keep SQLite from storing a blob in it, so the storage
        // class of the value itself is tested. A null passes here even when the column is notNull.
        QStringList tests = {QStringLiteral("typeof(%1) not in ('text', 'null')").arg(v)};
        if (c.length >= 0)
            tests.append(QStringLiteral("length(%1) > %2").arg(v).arg(c.length));
        // Every control character but tab and the line ends, NUL among them.
        for (int code = 0; code < 0x20; ++code)
            if (code != 9 && code != 10 && code != 13)
                tests.append(QStringLiteral("instr(cast(%1 as blob), x'%2') > 0")
                                 .arg(v, QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0'))));
        // DEL is the one ASCII control character beyond the loop's range.
        tests.append(QStringLiteral("instr(cast(%1 as blob), x'7f') > 0").arg(v));
        return tests.join(QStringLiteral(" or "));
    }
    // 9e999 overflows to infinity, so this finds both infinities. A null is broken only in a
    // notNull column; elsewhere the comparisons with it yield null, which a where clause does not
    // accept as true.
    QString test = QStringLiteral("typeof(%1) not in ('integer', 'real'%2) or abs(%1) = 9e999")
                       .arg(v, c.notNull ? QString() : QStringLiteral(", 'null'"));
    if (c.kind == Kind::Amount)
        test += QStringLiteral(" or abs(%1) >= 1e15").arg(v);
    // The client reads integer columns as 32-bit integers.
    if (c.kind == Kind::Number)
        test += QStringLiteral(" or abs(%1) > 2147483647").arg(v);
    return test;
}

// The ideographs run from U+4E00 to U+4EC7. Each character is one UTF-16 unit, so the result's
// size() is n.
QString RuledColumns::randomText(QRandomGenerator &rng, int n)
{
    QString t;
    for (int i = 0; i < n; ++i)
        t.append(QChar(char16_t(rng.bounded(4) == 0 ? 0x4E00 + rng.bounded(200) : 'a' + rng.bounded(26))));
    return t;
}
