#include "server/store/ServerDatabase.h"

#include "server/rules/KeptColumns.h"
#include "server/rules/SchemaRules.h"

#include "server/sql/SqlTokenizer.h"
#include "server/store/DemoData.h"
#include "server/store/SchemaUpgrade.h"
#include "server/store/SchemaUpgradeJob.h"
#include "server/store/ServerSettings.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstring>

// The schema is a resource of this static library, which must be registered by hand,
// from outside any namespace.
static void initServerResources()
{
    Q_INIT_RESOURCE(server);
}

namespace {
QAtomicInteger<quint64> s_connectionCount;
QAtomicInteger<quint64> s_logSyncs;

// SQLite counts every allocation of every connection under one mutex of the process, which
// the server's threads then queue for; it reads none of those counts. Set before the
// library's first use: SQLite ignores it later.
const int s_noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

bool fail(QString *error, const QString &what, const QSqlError &e)
{
    if (error)
        *error = what + QStringLiteral(": ") + e.text();
    return false;
}
} // namespace

ServerDatabase::ServerDatabase(const QString &file)
    : m_file(file), m_connection(QStringLiteral("delivery-server-%1").arg(++s_connectionCount))
{
}

ServerDatabase::~ServerDatabase()
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool ServerDatabase::open(QString *error, int busyMs)
{
    // A new database is its owner's alone: it holds password hashes and every stored
    // file, and SQLite gives its WAL and shared-memory files the database file's mode.
    if (isSharedFile() && !QFile::exists(m_file)) {
        QFile created(m_file);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            created.close();
        created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(m_file);
    // Another thread's connection may be writing: wait for it rather than fail.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(busyMs));
    if (!m_db.open())
        return fail(error, QStringLiteral("Cannot open %1").arg(m_file), m_db.lastError());
    QSqlQuery q(m_db);
    // WAL lets a test's connection read while the server writes.
    for (const char *pragma : {"pragma journal_mode=wal", "pragma foreign_keys=on"})
        if (!q.exec(QLatin1String(pragma)))
            return fail(error, QStringLiteral("Cannot set up %1").arg(m_file), q.lastError());
    const QVariant tables = scalar(QStringLiteral("select count(*) from sqlite_master where type='table'"));
    if (!tables.isValid())
        return fail(error, QStringLiteral("Cannot read %1").arg(m_file), m_db.lastError());
    // The rules come with a new schema and are added to an older one, which keeps its rows.
    bool rowsPending = false;
    if (tables.toInt() == 0 ? !createSchema(error) : !SchemaUpgrade::run(m_db, &rowsPending, error))
        return false;
    // The upgrade's work over the rows goes on while the server serves; a database only
    // this connection reaches has it done here.
    if (rowsPending && !isSharedFile() && !SchemaUpgrade::finish(m_db, nullptr, false, error))
        return false;
    if (!loadCatalog(error))
        return false;
    if (rowsPending && isSharedFile())
        SchemaUpgradeJob::start(m_file);
    return true;
}

bool ServerDatabase::isSharedFile() const
{
    return !m_file.isEmpty() && !m_file.startsWith(u':') && !m_file.startsWith(QLatin1String("file:"));
}

bool ServerDatabase::waitForUpgrade(int ms) const
{
    return !isSharedFile() || SchemaUpgradeJob::wait(m_file, ms);
}

void ServerDatabase::stopUpgrade(const QString &file)
{
    SchemaUpgradeJob::stop(file);
}

QStringList ServerDatabase::schemaScript()
{
    initServerResources();
    QFile file(QStringLiteral(":/server/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return SqlTokenizer::splitStatements(QString::fromUtf8(file.readAll()));
}

QStringList ServerDatabase::schemaStatements()
{
    // Every connection's open compares the database with them: made once.
    static const QStringList statements = [] {
        const QStringList script = schemaScript();
        return script.isEmpty() ? script : script + KeptColumns::triggers() + SchemaRules::statements(script);
    }();
    return statements;
}

bool ServerDatabase::createSchema(QString *error)
{
    const QStringList statements = schemaStatements();
    if (statements.isEmpty()) {
        if (error)
            *error = QStringLiteral("The schema resource is missing");
        return false;
    }
    if (!m_db.transaction())
        return fail(error, QStringLiteral("Cannot create the schema"), m_db.lastError());
    QSqlQuery q(m_db);
    for (const QString &statement : statements) {
        if (!q.exec(statement)) {
            const QSqlError e = q.lastError();
            m_db.rollback();
            return fail(error, QStringLiteral("Schema statement failed (%1)").arg(statement.left(60)), e);
        }
    }
    if (!m_db.commit())
        return fail(error, QStringLiteral("Cannot create the schema"), m_db.lastError());
    return true;
}

bool ServerDatabase::loadCatalog(QString *error)
{
    m_columns.clear();
    m_columnList.clear();
    m_views.clear();
    QSqlQuery names(m_db);
    if (!names.exec(QStringLiteral("select name, type from sqlite_master where type in ('table','view') and "
                                   "name not like 'sqlite\\_%' escape '\\'")))
        return fail(error, QStringLiteral("Cannot read the schema"), names.lastError());
    QStringList sources;
    while (names.next()) {
        sources.append(names.value(0).toString());
        if (names.value(1).toString() == QLatin1String("view"))
            m_views.insert(sources.last().toLower());
    }

    // Types of the computed view columns; a database made before the table existed has none.
    QHash<QString, QHash<QString, QString>> viewTypes;
    if (sources.contains(QStringLiteral("xt_viewcoltype"), Qt::CaseInsensitive)) {
        QSqlQuery types(m_db);
        if (!types.exec(QStringLiteral("select viewname, colname, coltype from xt_viewcoltype")))
            return fail(error, QStringLiteral("Cannot read the view column types"), types.lastError());
        while (types.next())
            viewTypes[types.value(0).toString().toLower()].insert(types.value(1).toString().toLower(),
                                                                  types.value(2).toString());
    }

    QSqlQuery info(m_db);
    info.prepare(QStringLiteral("select name, type from pragma_table_info(?) order by cid"));
    for (const QString &source : sources) {
        info.addBindValue(source);
        if (!info.exec())
            return fail(error, QStringLiteral("Cannot read the columns of %1").arg(source), info.lastError());
        const QString key = source.toLower();
        const QHash<QString, QString> computed = viewTypes.value(key);
        QHash<QString, QString> &types = m_columns[key];
        QList<Column> &list = m_columnList[key];
        while (info.next()) {
            Column c{info.value(0).toString().toLower(), info.value(1).toString()};
            if (c.type.isEmpty())
                c.type = computed.value(c.name);
            types.insert(c.name, c.type);
            list.append(c);
        }
    }
    return true;
}

const QSet<QString> &ServerDatabase::privateSources()
{
    static const QSet<QString> names = {QStringLiteral("xt_filestore"), QStringLiteral("xt_loginuser"),
                                        QStringLiteral("xt_viewcoltype")};
    return names;
}

QSet<QString> ServerDatabase::sources() const
{
    QSet<QString> out;
    for (auto it = m_columns.cbegin(); it != m_columns.cend(); ++it)
        if (!privateSources().contains(it.key()))
            out.insert(it.key());
    return out;
}

bool ServerDatabase::isKnownSource(const QString &name) const
{
    const QString key = name.toLower();
    return m_columns.contains(key) && !privateSources().contains(key);
}

QSet<QString> ServerDatabase::allSources() const
{
    QSet<QString> out;
    for (auto it = m_columns.cbegin(); it != m_columns.cend(); ++it)
        out.insert(it.key());
    return out;
}

bool ServerDatabase::deferLogSync(QString *error)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("pragma journal_mode")) || !q.next())
        return fail(error, QStringLiteral("Cannot read the journal mode of %1").arg(m_file), q.lastError());
    if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return true;
    q.finish();
    // Over a write-ahead log a commit then only writes the log; checkpoints still wait
    // for the disk as before.
    if (!q.exec(QStringLiteral("pragma synchronous=normal")))
        return fail(error, QStringLiteral("Cannot set up %1").arg(m_file), q.lastError());
    m_logSyncDeferred = true;
    return true;
}

bool ServerDatabase::syncLog(QString *error)
{
    if (!m_logSyncDeferred)
        return true;
    const QVariant handle = m_db.driver() ? m_db.driver()->handle() : QVariant();
    sqlite3 *h = handle.isValid() && std::strcmp(handle.typeName(), "sqlite3*") == 0
                     ? *static_cast<sqlite3 *const *>(handle.constData())
                     : nullptr;
    sqlite3_file *log = nullptr;
    if (!h || sqlite3_file_control(h, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("Cannot reach the log of %1").arg(m_file);
        return false;
    }
    // No log open yet: nothing was committed through it.
    if (!log || !log->pMethods)
        return true;
    // The same sync a commit does at synchronous=full.
    const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("Cannot sync the log of %1: %2")
                         .arg(m_file, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    ++s_logSyncs;
    return true;
}

quint64 ServerDatabase::logSyncs()
{
    return s_logSyncs.loadAcquire();
}

QVariant ServerDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        return {};
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

bool ServerDatabase::fillDemoData(QString *error)
{
    return fillDemoData(ServerSettings(), error);
}

bool ServerDatabase::fillDemoData(const ServerSettings &settings, QString *error)
{
    if (!m_db.transaction())
        return fail(error, QStringLiteral("Cannot fill the demo data"), m_db.lastError());
    QString why;
    if (!DemoData::fill(m_db, settings, &why)) {
        m_db.rollback();
        if (error)
            *error = QStringLiteral("Cannot fill the demo data: ") + why;
        return false;
    }
    if (!m_db.commit())
        return fail(error, QStringLiteral("Cannot fill the demo data"), m_db.lastError());
    return true;
}
