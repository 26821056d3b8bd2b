#pragma once

#include <QSqlDatabase>
#include <QString>

// Brings a database made by an earlier version of the schema script up to the present one,
// in place, keeping its rows: every view, trigger and index is as the script makes it now
// (one that differs or is missing is made again, a rule trigger it no longer makes is
// dropped), a column the script gained is added, and a text column whose declared length
// grew takes its new length. When anything was made again, the columns the schema keeps
// (KeptColumns) are worked out once over the rows already there, before their triggers
// are made, and every stored row that breaks a rule of today's schema is reported, by
// table, id and column, on standard error and in the system log: it stays as it was
// until an administrator corrects it. A step still running after a second says so on
// standard error.
class SchemaUpgrade
{
public:
    // Inside a transaction of its own; false with *error when a statement fails, and then
    // nothing has changed.
    static bool run(const QSqlDatabase &db, QString *error);
};
