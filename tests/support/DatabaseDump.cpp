/*
 * Turns a database into one text that tests can compare, listing the tables from sqlite_master and
 * then reading each in turn.
 */
#include "tests/support/DatabaseDump.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

QString DatabaseDump::of(const QSqlDatabase &db, const QStringList &skipped)
{
    QStringList out;
    QSqlQuery tables(db);
    // The fixed order keeps the sequence in which tables were created from showing up as a
    // difference.
    tables.exec(QStringLiteral("select name from sqlite_master where type = 'table' order by name"));
    QStringList names;
    while (tables.next())
        names.append(tables.value(0).toString());
    for (const QString &t : std::as_const(names)) {
        if (skipped.contains(t))
            continue;
        out.append(u'#' + t);
        QSqlQuery q(db);
        q.exec(QStringLiteral("select * from \"%1\" order by rowid").arg(t));
        // A row holding 1, null and x becomes "1|NULL|x".
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out.append(cells.join(u'|'));
        }
    }
    return out.join(u'\n');
}
