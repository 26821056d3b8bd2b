/*
 * Writes one note header and then its generated detail lines straight into a database file,
 * returning the first error text or an empty string.
 */
#include "tests/support/NoteLines.h"

#include "server/store/ServerDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

QString NoteLines::add(const QString &databaseFile, const QString &billcode, int lines,
                       const QString &nameOfI, const QString &qtyOfI)
{
    ServerDatabase db(databaseFile);
    QString error;
    if (!db.open(&error))
        return error;
    QSqlQuery q(db.database());
    q.prepare(
        QStringLiteral("insert into ss_sale (billcode, billdate, billstate) values (?, '2031-01-02', 0)"));
    q.addBindValue(billcode);
    if (!q.exec())
        return q.lastError().text();
    // The recursive n counts from 1 up to the number of lines, so 3 gives i = 1, 2, 3. Since 1 is
    // selected before the limit is tested, 0 still adds one line.
    q.prepare(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                             "insert into ss_saledetail (saleid, name, qty) select saleid, %2, %3 "
                             "from ss_sale, n where billcode = ?")
                  .arg(lines)
                  .arg(nameOfI, qtyOfI));
    q.addBindValue(billcode);
    if (!q.exec())
        return q.lastError().text();
    return QString();
}
