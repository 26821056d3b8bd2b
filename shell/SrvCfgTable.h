#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The saved server connection: the first row of srvcfg in cltconcfg.mdb, the last
// connection that passed the link test. The access code is kept sealed (SecretStore);
// a plain one written by an earlier version is still read.
class SrvCfgTable
{
public:
    struct Row
    {
        int srvflag = 0;
        QString srvname;
        int srvport = 0;
        QString srvpwd; // plain
    };

    // The first row, none when the table is empty; false with the reason when it cannot
    // be read. A database without the table gets an empty one.
    static bool read(QSqlDatabase &db, std::optional<Row> *row, QString *error);
    // Appends the row into an empty table, else replaces the first row; a first row that
    // already holds it, its code sealed, is left as it is.
    static bool save(QSqlDatabase &db, const Row &row, QString *error);
};
