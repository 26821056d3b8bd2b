#pragma once

#include <QSqlDatabase>
#include <QString>

// Brings a database made by an earlier version of the schema script up to the present one,
// in place, keeping its rows: every view, trigger and index is as the script makes it now
// (one that differs or is missing is made again, a rule trigger it no longer makes is
// dropped), and when anything was made again the stored amounts the triggers keep are
// worked out once over the rows already there.
class SchemaUpgrade
{
public:
    // Inside a transaction of its own; false with *error when a statement fails, and then
    // nothing has changed.
    static bool run(const QSqlDatabase &db, QString *error);
};
