#pragma once

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

// Brings a database made by an earlier version of the schema script up to the present one,
// in place, keeping its rows, in two parts.
//
// run(), the schema's part, in one transaction and quick whatever the rows: every view and
// trigger is as the script makes it now (one that differs or is missing is made again, a
// rule trigger it no longer makes is dropped), a column the script gained is added, and a
// text column whose declared length grew takes its new length. A view or trigger that reads
// a column the schema keeps (KeptColumns) stands in its interim form, which works the value
// out itself where the stored one may be missing or stale: every answer is right from then
// on, and every write keeps the kept columns.
//
// finish(), the rows' part, in short transactions, while the server serves: the kept columns
// are worked out over the rows already there, a batch of notes at a time, each from the rows
// as they stand; the indexes the script makes are made; every stored row that breaks a rule
// of today's schema is reported, by table, id and column, on standard error and in the
// system log (it stays as it was until an administrator corrects it); then the interim
// forms give way to the script's own. Until then the database stands in the interim form,
// which a later start finishes: a kill at any point loses nothing. A step still running
// after a second says so on standard error.
class SchemaUpgrade
{
public:
    // False with *error when a statement fails, and then nothing has changed. *rowsPending
    // says whether finish() is still to be done.
    static bool run(const QSqlDatabase &db, bool *rowsPending, QString *error);
    // False with *error when a statement fails, and with *error empty when it was stopped
    // (`stop` set): what is done stays done. With `share`, other writers get the database after each
    // batch for as long as the batch took.
    static bool finish(const QSqlDatabase &db, const std::atomic<bool> *stop, bool share, QString *error);

    // For tests: notes per batch of finish() (0: its own), and a call before each of its
    // steps ("fill" before each batch, "indexes", "report", "final"), which may hold it, or
    // stop it there as a kill would by answering false.
    static void setBatchNotes(int notes);
    static void setStepHook(std::function<bool(const QString &step)> hook);
};
