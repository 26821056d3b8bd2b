/*
 * Keeps one server connection in the srvcfg table. Both read() and save() first create the table
 * if it is missing, so either may come first on a new database. The access code passes through
 * SecretStore on its way in and out, so callers see it only in plain form. save() compares before
 * it writes, and an unchanged connection costs only a select.
 */
#include "shell/SrvCfgTable.h"

#include "platform/sys/SecretStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

const char kCreateTable[] = "create table if not exists srvcfg ("
                            "srvflag integer default 0, "
                            "srvname varchar(100) default '', "
                            "srvport integer default 0, "
                            "srvpwd varchar(255) default '')";

// Returns false so that callers can report and leave in one statement; error may be null.
bool fail(const QSqlQuery &q, QString *error)
{
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace

// The row is emptied first, so after a failure it holds nothing old. An empty table is a success
// without a row; row itself must not be null.
bool SrvCfgTable::read(QSqlDatabase &db, std::optional<Row> *row, QString *error)
{
    row->reset();
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(kCreateTable)))
        return fail(q, error);
    if (!q.exec(QStringLiteral("select * from srvcfg")))
        return fail(q, error);
    if (!q.next())
        return true;
    const QSqlRecord rec = q.record();
    Row r;
    r.srvpwd = SecretStore::unprotect(q.value(rec.indexOf(QStringLiteral("srvpwd"))).toString());
    r.srvport = q.value(rec.indexOf(QStringLiteral("srvport"))).toInt();
    r.srvname = q.value(rec.indexOf(QStringLiteral("srvname"))).toString();
    r.srvflag = q.value(rec.indexOf(QStringLiteral("srvflag"))).toInt();
    *row = r;
    return true;
}

bool SrvCfgTable::save(QSqlDatabase &db, const Row &row, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(kCreateTable)))
        return fail(q, error);
    if (!q.exec(QStringLiteral(
            "select rowid, srvflag, srvname, srvport, srvpwd from srvcfg order by rowid limit 1")))
        return fail(q, error);
    const bool hasRow = q.next();
    const qint64 rowId = hasRow ? q.value(0).toLongLong() : 0;
    if (hasRow && q.value(1).toInt() == row.srvflag && q.value(2).toString() == row.srvname &&
        q.value(3).toInt() == row.srvport) {
        // The connection it already holds, its code sealed: a start that connects as before
        // writes nothing (a write costs a journal synced to disk). A plain code of an earlier
        // version is written again, sealed.
        const QString stored = q.value(4).toString();
        // An empty stored code matches only an empty new one. Any other must unseal and equal the
        // new code; if it does not, the row is written again.
        QString plain;
        if (stored.isEmpty() ? row.srvpwd.isEmpty()
                             : SecretStore::tryUnprotect(stored, &plain) && plain == row.srvpwd)
            return true;
    }
    // Closes the select before the same query object is used to write.
    q.finish();
    const QString sealed = SecretStore::protect(row.srvpwd);
    // An empty result for a code that is not empty means sealing failed. An empty code passes, so
    // a connection without one can be saved.
    if (!row.srvpwd.isEmpty() && sealed.isEmpty()) {
        // The access code is never stored in clear.
        if (error)
            *error = QStringLiteral("access code could not be protected");
        return false;
    }
    if (hasRow) {
        q.prepare(
            QStringLiteral("update srvcfg set srvflag=?, srvname=?, srvport=?, srvpwd=? where rowid=?"));
    } else {
        q.prepare(
            QStringLiteral("insert into srvcfg (srvflag, srvname, srvport, srvpwd) values (?, ?, ?, ?)"));
    }
    q.addBindValue(row.srvflag);
    q.addBindValue(row.srvname);
    q.addBindValue(row.srvport);
    q.addBindValue(sealed);
    if (hasRow)
        q.addBindValue(rowId);
    if (!q.exec())
        return fail(q, error);
    return true;
}
