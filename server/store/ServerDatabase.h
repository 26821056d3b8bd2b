#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct ServerSettings;

// One SQLite connection to the server's database, owned by the thread that opened it:
// every thread that touches the database (the server's, a test's) opens its own. A file
// without tables gets the schema when it is opened. Knows the schema's tables and
// views, their columns in order and the declared type of each; a computed view column,
// for which SQLite keeps no type, takes its type from the schema's xt_viewcoltype.
class ServerDatabase
{
public:
    struct Column
    {
        QString name; // lower case
        QString type; // as declared: "varchar(50)", "integer", "money", ...
    };

    explicit ServerDatabase(const QString &file);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    // A statement that finds the database locked by another connection waits up to
    // busyMs for it.
    bool open(QString *error, int busyMs = 5000);
    bool isOpen() const { return m_db.isOpen(); }
    // An upgrade's work over the rows of an older database, which open() leaves running on
    // a thread of its own (SchemaUpgradeJob): waits up to ms (-1: as long as it takes) for
    // it to end; true when none runs.
    bool waitForUpgrade(int ms = -1) const;
    // Stops that work for the file and waits for it; the next open does what it left.
    static void stopUpgrade(const QString &file);
    QSqlDatabase database() const { return m_db; }
    const QString &file() const { return m_file; }

    // Commits on this connection stop waiting for the disk: what they write to the log is
    // made durable by syncLog(), which the caller runs before it acknowledges them, so that
    // several commits share one wait. Only over a write-ahead log (else commits keep
    // waiting, and syncLog() has nothing to do).
    bool deferLogSync(QString *error);
    // Makes every commit so far durable.
    bool syncLog(QString *error);
    // The syncs of a deferred log done so far, by every connection of the process.
    static quint64 logSyncs();

    // Replaces the business data with the demo rows (DemoData), in one transaction; the
    // operators' names and passwords come from the settings. Without settings, those of a
    // default ServerSettings.
    bool fillDemoData(const ServerSettings &settings, QString *error);
    bool fillDemoData(QString *error);

    // The tables and views clients may name in their fragments, in lower case: every one of
    // the schema but the private ones.
    QSet<QString> sources() const;
    bool isKnownSource(const QString &name) const;
    // Tables the server keeps to itself: stored files, logins, the view column types.
    static const QSet<QString> &privateSources();
    // Every table and view of the schema, private ones included, in lower case.
    QSet<QString> allSources() const;
    bool isView(const QString &source) const { return m_views.contains(source.toLower()); }

    // The columns of a table or view in their order; empty for an unknown source.
    QList<Column> columns(const QString &source) const { return m_columnList.value(source.toLower()); }
    // The declared type of each column of a table or view, by lower-case column name.
    QHash<QString, QString> declaredTypes(const QString &source) const
    {
        return m_columns.value(source.toLower());
    }

    // The first column of the first row of a query on this connection, with values bound
    // in order; an invalid value when it fails or finds nothing.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;

    // The statements of the schema script, in order, as they are executed, then the
    // triggers that keep its worked-out columns (KeptColumns) and those of its rules
    // (SchemaRules).
    static QStringList schemaStatements();
    // The schema script's own statements.
    static QStringList schemaScript();

private:
    // A file other connections open too (not a memory database).
    bool isSharedFile() const;
    bool createSchema(QString *error);
    bool loadCatalog(QString *error);

    QString m_file;
    QString m_connection;
    QSqlDatabase m_db;
    QHash<QString, QHash<QString, QString>> m_columns;
    QHash<QString, QList<Column>> m_columnList;
    QSet<QString> m_views;
    bool m_logSyncDeferred = false;
};
