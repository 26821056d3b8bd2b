/*
 * Maps database names to SQLite files and gives each thread its own open connection to them. The
 * definitions are shared by the process under one mutex, while connections live in a thread_local
 * object, because QtSql allows a connection to be used only in the thread that created it.
 * Redefining or undefining a name closes nothing: connection() compares files on its next call and
 * reopens if the file has changed.
 */
#include "platform/data/LocalDatabase.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

QMutex &definitionsMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, QString> &definitions()
{
    // Every access must hold definitionsMutex for as long as the reference or an iterator into the
    // hash is in use.
    static QHash<QString, QString> d;
    return d;
}

std::atomic<quint64> threadCounter{0};

// The connections of one thread: definition name -> the QtSql connection name and the file
// it was opened on. Removed when the thread ends.
struct ThreadConnections
{
    struct Entry
    {
        QString connectionName;
        QString file;
    };

    // QtSql's connection names are process-wide, so this number keeps two threads from claiming
    // the same one. The first thread gets 1.
    quint64 id = ++threadCounter;
    QHash<QString, Entry> entries;

    ~ThreadConnections()
    {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            remove(it->connectionName);
    }

    static void remove(const QString &connectionName)
    {
        {
            // The inner scope destroys this handle before removeDatabase, which needs no
            // QSqlDatabase or query on the connection to remain. Callers must likewise drop theirs
            // before disconnecting.
            QSqlDatabase db = QSqlDatabase::database(connectionName, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    }
};

ThreadConnections &threadConnections()
{
    thread_local ThreadConnections connections;
    return connections;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// Replaces an earlier file for the same name. The file is not looked at until connection() opens
// it.
void LocalDatabase::define(const QString &name, const QString &file)
{
    QMutexLocker lock(&definitionsMutex());
    definitions().insert(name, file);
}

void LocalDatabase::undefine(const QString &name)
{
    QMutexLocker lock(&definitionsMutex());
    definitions().remove(name);
}

bool LocalDatabase::isDefined(const QString &name)
{
    QMutexLocker lock(&definitionsMutex());
    return definitions().contains(name);
}

QString LocalDatabase::fileOf(const QString &name)
{
    QMutexLocker lock(&definitionsMutex());
    // An unknown name gives an empty string.
    return definitions().value(name);
}

// Returns an invalid QSqlDatabase on failure, with the reason in error; error is cleared first, so
// it is empty after a success.
QSqlDatabase LocalDatabase::connection(const QString &name, QString *error)
{
    setError(error, QString());
    QString file;
    {
        // Only the path is copied under the lock, so a slow open does not hold up other threads.
        QMutexLocker lock(&definitionsMutex());
        const auto it = definitions().constFind(name);
        if (it == definitions().constEnd()) {
            setError(error, QStringLiteral("Unknown database definition: ") + name);
            return {};
        }
        file = it.value();
    }

    ThreadConnections &mine = threadConnections();
    auto it = mine.entries.find(name);
    if (it != mine.entries.end()) {
        if (it->file == file) {
            QSqlDatabase db = QSqlDatabase::database(it->connectionName, false);
            if (db.isOpen())
                return db;
        }
        // The old connection goes first because the new one gets the same name. The entry is
        // erased last, since its string is still being used.
        ThreadConnections::remove(it->connectionName);
        mine.entries.erase(it);
    }

    // SQLite would make an empty database of a missing file; a local file that is gone
    // must fail instead.
    if (!QFileInfo(file).isFile()) {
        setError(error, QStringLiteral("unable to open database file: ") + file);
        return {};
    }

    // For name stock in thread 1 this gives local:stock@thread1.
    const QString connectionName = QStringLiteral("local:%1@thread%2").arg(name, QString::number(mine.id));
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(file);
        // Waits up to 5000 milliseconds for a lock held by another connection before failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            // SQLite reads the file lazily: a file of another kind only fails at the first read.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("select count(*) from sqlite_master")))
                failure = probe.lastError().text();
        }
        if (failure.isEmpty()) {
            mine.entries.insert(name, {connectionName, file});
            return db;
        }
    }
    // Runs after the scope above has released db and probe, as remove() requires.
    ThreadConnections::remove(connectionName);
    setError(error, failure.isEmpty() ? QStringLiteral("unable to open database file: ") + file : failure);
    return {};
}

// Affects the calling thread only; connections of other threads to the same name stay open.
void LocalDatabase::disconnect(const QString &name)
{
    ThreadConnections &mine = threadConnections();
    auto it = mine.entries.find(name);
    if (it == mine.entries.end())
        return;
    ThreadConnections::remove(it->connectionName);
    mine.entries.erase(it);
}

void LocalDatabase::disconnectThread()
{
    ThreadConnections &mine = threadConnections();
    for (auto it = mine.entries.cbegin(); it != mine.entries.cend(); ++it)
        ThreadConnections::remove(it->connectionName);
    mine.entries.clear();
}
