#pragma once

#include <QSqlDatabase>
#include <QString>

// Local SQLite files by definition name, and one connection per thread and definition: a
// QtSql connection may only be used by the thread that opened it. A thread's connections
// stay open for its next use and are closed when the thread ends (or when it asks).
// Opening never creates a file: a missing file or one that is no SQLite database fails.
class LocalDatabase
{
public:
    // (Re)defines a name for a database file. Connections a thread already holds on an
    // earlier file of the same name are reopened on the new file at their next use.
    static void define(const QString &name, const QString &file);
    static void undefine(const QString &name);
    static bool isDefined(const QString &name);
    static QString fileOf(const QString &name);

    // This thread's open connection on the definition; an invalid connection and the reason
    // when the name is unknown or the file cannot be opened as a database.
    static QSqlDatabase connection(const QString &name, QString *error = nullptr);

    // Closes this thread's connection on the definition, or all of them.
    static void disconnect(const QString &name);
    static void disconnectThread();
};
