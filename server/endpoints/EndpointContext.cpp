/*
 * Gives the endpoints their access to the request's fields, the caller and the database.
 * beginRequest() has to run first: it fixes the caller and hands the write policy to the
 * authorizer. The server's own statements run through exec(), scalar() and execKept(), while
 * client fragments run inside an SqlAuthorizer scope for reading or writing. Reads can be packed
 * as Base64 payloads. A session start or end is only noted here, until takeSessionChange()
 * collects it.
 */
#include "server/endpoints/EndpointContext.h"

#include "platform/net/Base64.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/sql/RequestLimits.h"
#include "server/sql/ServerClock.h"
#include "server/sql/SqlPayload.h"
#include "server/sql/SqlTranslator.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace {
const QString kRefused = QStringLiteral("语句中有不允许的操作！");

// The driver binds a null text as NULL; the server's texts mean the empty text by it.
// NULL is bound from an invalid QVariant.
QVariant bindable(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QString && v.toString().isNull())
        return QStringLiteral("");
    return v;
}
} // namespace

EndpointContext::EndpointContext(ServerDatabase &db, const SqlTranslator &sql, SqlAuthorizer &authorizer,
                                 const ServerSettings &settings)
    : m_db(db), m_sql(sql), m_authorizer(authorizer), m_settings(settings)
{
}

// Defaulted here, where QSqlQuery is a complete type, which destroying the kept queries needs.
EndpointContext::~EndpointContext() = default;

QSqlDatabase EndpointContext::database() const
{
    return m_db.database();
}

// A missing key and an empty text both come back empty; has() tells them apart.
QString EndpointContext::text(const JsonValue &request, const char *key)
{
    const JsonValue *v = request.find(QLatin1String(key));
    return v ? v->text() : QString();
}

bool EndpointContext::has(const JsonValue &request, const char *key)
{
    return request.find(QLatin1String(key)) != nullptr;
}

// Missing, null and blank values give the fallback, while a value of the wrong kind gives nothing,
// so that callers can refuse it. "12" and "12.0" both read as 12; "12.5" and "abc" are refused.
std::optional<qint64> EndpointContext::whole(const JsonValue &request, const char *key, qint64 fallback)
{
    const JsonValue *v = request.find(QLatin1String(key));
    if (!v || v->isNull())
        return fallback;
    if (!v->isNumber() && !v->isString())
        return std::nullopt;
    const QString t = v->text().trimmed();
    if (t.isEmpty())
        return fallback;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        return n;
    const double d = t.toDouble(&ok);
    // The second attempt accepts whole numbers written as decimals or with an exponent, such as
    // 1e3. Below 9e15 a double still holds every whole number exactly, so the conversion loses
    // nothing.
    if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
        return qint64(d);
    return std::nullopt;
}

// One item that is neither text nor number refuses the whole array, since dropping it would shift
// the positions that callers rely on. An empty array is valid and gives an empty list, not
// nullopt.
std::optional<QStringList> EndpointContext::strings(const JsonValue &request, const QString &key)
{
    const JsonValue *v = request.find(key);
    if (!v || !v->isArray())
        return std::nullopt;
    QStringList out;
    for (int i = 0; i < v->size(); ++i) {
        const JsonValue &item = v->at(i);
        if (!item.isString() && !item.isNumber())
            return std::nullopt;
        out.append(item.text());
    }
    return out;
}

// Reads the flag from the database at each call, so a change takes effect without a new login. No
// caller, no staff row and a failed query all count as not an administrator.
bool EndpointContext::callerIsAdministrator() const
{
    if (m_caller.opId <= 0)
        return false;
    // Prepared on first use and kept, because beginRequest() asks this for each request with a
    // logged-in caller.
    if (!m_administratorQuery) {
        m_administratorQuery = std::make_unique<QSqlQuery>(database());
        m_administratorQuery->prepare(QStringLiteral("select gly_flag from aa_staff where staffid = ?"));
    }
    QSqlQuery &q = *m_administratorQuery;
    q.bindValue(0, m_caller.opId);
    const bool administrator = q.exec() && q.next() && q.value(0).toInt() == 1;
    // Resets the statement so that it holds no read open on the connection between requests. The
    // answer has to be taken before this.
    q.finish();
    return administrator;
}

// A failed query gives an empty list, which means no rights.
QStringList EndpointContext::callerRights() const
{
    QStringList out;
    if (m_caller.opId <= 0)
        return out;
    if (!m_rightsQuery) {
        m_rightsQuery = std::make_unique<QSqlQuery>(database());
        m_rightsQuery->setForwardOnly(true);
        m_rightsQuery->prepare(QStringLiteral("select tablecode from xt_authoritydetail where staffid = ?"));
    }
    QSqlQuery &q = *m_rightsQuery;
    q.bindValue(0, m_caller.opId);
    if (q.exec())
        while (q.next())
            out.append(q.value(0).toString());
    q.finish();
    return out;
}

QString EndpointContext::administratorOnly()
{
    return WritePolicy::administratorOnly();
}

// Changes nothing at once: the caller of this request stays as it is, and the change waits for
// takeSessionChange(). A later start or end in the same request replaces this one.
void EndpointContext::startSession(qint64 accountId, qint64 opId, const QString &loginGuid) const
{
    m_sessionChange = {SessionChange::Kind::Start, Caller{accountId, opId, loginGuid}};
}

void EndpointContext::endSession() const
{
    m_sessionChange = {SessionChange::Kind::End, m_caller};
}

void EndpointContext::beginRequest(const Caller &caller, const QString &endpoint)
{
    // Has to come first: callerIsAdministrator() and callerRights() below both look up m_caller.
    m_caller = caller;
    // Drops a change that an earlier request left uncollected, so that it cannot be applied to
    // this caller.
    m_sessionChange = {};
    m_policyCaller = WritePolicy::Caller();
    m_policyCaller.opId = caller.opId;
    if (caller.opId > 0) {
        m_policyCaller.administrator = callerIsAdministrator();
        // An administrator holds every right: his own codes are never asked for.
        if (!m_policyCaller.administrator) {
            const QStringList rights = callerRights();
            m_policyCaller.rights = QSet<QString>(rights.cbegin(), rights.cend());
        }
    }
    // Comes last, when the policy's administrator flag and rights are complete.
    m_authorizer.beginRequest(endpoint, m_policyCaller);
}

EndpointContext::SessionChange EndpointContext::takeSessionChange()
{
    // Hands the change over once; a second call gets an empty one.
    return std::exchange(m_sessionChange, SessionChange());
}

// Runs in whatever authorizer mode is in force and opens no scope of its own. The query belongs to
// the caller, who reads the rows from it. Values bind by position, in the order of the question
// marks.
bool EndpointContext::exec(QSqlQuery &query, const QString &sql, const QVariantList &values,
                           QString *why) const
{
    if (query.prepare(sql)) {
        for (const QVariant &v : values)
            query.addBindValue(bindable(v));
        if (query.exec())
            return true;
    }
    if (why)
        *why = refusalOf(query);
    return false;
}

// A refusal raised by a rule already carries a text meant for the user and is passed on as it is.
// Other errors are wrapped as a database failure.
QString EndpointContext::refusalOf(const QSqlQuery &query) const
{
    const QString rule = query.lastError().databaseText();
    // The check for an empty text matters: with no error text and no earlier rule refusal, two
    // empty strings would match and the user would get an empty message.
    return WritePolicy::isRuleRefusal(rule) || (!rule.isEmpty() && rule == m_authorizer.lastRuleRefusal())
               ? rule
               : failure(QStringLiteral("数据库操作失败"), query.lastError().text());
}

// Gives the first column of the first row. An invalid QVariant stands for no row as well as for a
// failed statement, so callers that must tell the two apart need exec().
QVariant EndpointContext::scalar(const QString &sql, const QVariantList &values) const
{
    bool prepared = false;
    const std::shared_ptr<QSqlQuery> query = prepareKept(sql, &prepared);
    if (!prepared)
        return {};
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, bindable(values[i]));
    QVariant value;
    if (query->exec() && query->next())
        value = query->value(0);
    // The value is copied out before this, because finish() discards the row. The reset leaves the
    // kept statement ready for its next use.
    query->finish();
    return value;
}

bool EndpointContext::execFragment(const QString &sql, const QVariantList &values, QString *why,
                                   qint64 *newId, int *changed) const
{
    // Opened before prepare, because SQLite asks its authorizer while it compiles a statement. A
    // refused fragment therefore fails in prepare and never runs.
    SqlAuthorizer::Scope scope(m_authorizer, SqlAuthorizer::Mode::Write);
    QSqlQuery q(database());
    if (q.prepare(sql)) {
        for (const QVariant &v : values)
            q.addBindValue(bindable(v));
        if (q.exec()) {
            // Means something only after an insert; callers running updates or deletes ask for
            // `changed` instead.
            if (newId)
                *newId = q.lastInsertId().toLongLong();
            // Counts the rows the statement itself changed, without those its triggers changed.
            if (changed)
                *changed = q.numRowsAffected();
            return true;
        }
    }
    if (why) {
        const QString rule = q.lastError().databaseText();
        // The scope's refusal is looked at first, as the driver's own error would only report a
        // failed prepare. Next come the rule texts, and last the general failure.
        if (scope.refused())
            *why = m_authorizer.lastPolicyRefusal().isEmpty() ? kRefused : m_authorizer.lastPolicyRefusal();
        else if (WritePolicy::isRuleRefusal(rule) ||
                 (!rule.isEmpty() && rule == m_authorizer.lastRuleRefusal()))
            *why = rule;
        else
            *why = failure(QStringLiteral("保存数据失败"), q.lastError().text());
    }
    return false;
}

// Works out a list of SQL values by selecting it as one row: "1, 'a' || 'b'" gives 1 and "ab". The
// Read mode applies although the values are meant for an insert, since nothing is written here.
std::optional<QVariantList> EndpointContext::selectValues(const QString &values, QString *why) const
{
    SqlAuthorizer::Scope scope(m_authorizer, SqlAuthorizer::Mode::Read);
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("select ") + values) || !q.exec() || !q.next()) {
        if (why)
            *why = scope.refused() ? kRefused : failure(QStringLiteral("保存数据失败"), q.lastError().text());
        return std::nullopt;
    }
    QVariantList out;
    for (int i = 0; i < q.record().count(); ++i)
        out.append(q.value(i).isNull() ? QVariant() : q.value(i)); // NULL binds as NULL
    return out;
}

// Counts the rows that meet `condition` and do not meet `except`. For "a = 1 or b = 2" without "id
// = 5" the filter becomes "(a = 1 or b = 2) and not (id = 5)". When both translate to nothing, the
// whole table is counted. A row for which `except` yields NULL is not counted, because NOT NULL is
// still NULL in SQL.
std::optional<qint64> EndpointContext::countWhere(const QString &table, const QString &condition,
                                                  QString *why, const QString &except) const
{
    // Each condition is checked whole on its own; brackets keep them apart.
    const std::optional<QString> where = m_sql.translateCondition(table, condition, why);
    if (!where)
        return std::nullopt;
    const std::optional<QString> exceptSql = m_sql.translateCondition(table, except, why);
    if (!exceptSql)
        return std::nullopt;
    QStringList parts;
    if (!where->isEmpty())
        parts.append(u'(' + *where + u')');
    if (!exceptSql->isEmpty())
        parts.append(QStringLiteral("not (") + *exceptSql + u')');
    QString sql =
        QStringLiteral("select count(*) from ") + SqlTranslator::quoteName(table.trimmed().toLower());
    if (!parts.isEmpty())
        sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    SqlAuthorizer::Scope scope(m_authorizer, SqlAuthorizer::Mode::Read);
    QSqlQuery q(database());
    if (!q.prepare(sql) || !q.exec() || !q.next()) {
        if (why)
            *why = scope.refused() ? kRefused : failure(QStringLiteral("读取数据失败"), q.lastError().text());
        return std::nullopt;
    }
    return q.value(0).toLongLong();
}

std::optional<QString> EndpointContext::payload(const QString &sql, const QVariantList &values,
                                                const QString &source, bool fragment, QString *why,
                                                const QHash<QString, QString> &types) const
{
    const std::optional<QByteArray> base64 = payloadBase64(sql, values, source, fragment, why, types);
    if (!base64)
        return std::nullopt;
    // Base64 is plain ASCII, so this conversion loses nothing.
    return QString::fromLatin1(*base64);
}

// Runs a read and packs its rows. `fragment` marks SQL with client text in it, which gets a Read
// scope; other SQL runs in the mode already in force. `written` picks the form that
// readPayloadValue() wraps as a finished JSON value.
std::optional<QByteArray> EndpointContext::payloadBase64(const QString &sql, const QVariantList &values,
                                                         const QString &source, bool fragment, QString *why,
                                                         const QHash<QString, QString> &types,
                                                         bool written) const
{
    // Held until the function returns, so it also covers the rows fetched while the payload is
    // being built.
    std::optional<SqlAuthorizer::Scope> scope;
    if (fragment)
        scope.emplace(m_authorizer, SqlAuthorizer::Mode::Read);
    QSqlQuery q(database());
    // Rows are read once, in order, so the driver need not keep those already passed.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        if (why)
            *why = scope && scope->refused() ? kRefused
                                             : failure(QStringLiteral("读取数据失败"), q.lastError().text());
        return std::nullopt;
    }
    for (const QVariant &v : values)
        q.addBindValue(bindable(v));
    if (!q.exec()) {
        if (why)
            *why = scope && scope->refused() ? kRefused
                                             : failure(QStringLiteral("读取数据失败"), q.lastError().text());
        return std::nullopt;
    }
    QHash<QString, QString> declared = m_db.declaredTypes(source);
    // The caller's types replace the declared ones of the same name, and add types for columns the
    // source does not declare.
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        declared.insert(it.key(), it.value());
    if (written)
        return SqlPayload::base64JsonFromQuery(q, source, declared);
    return Base64::encode(SqlPayload::fromQuery(q, source, declared));
}

std::optional<QString> EndpointContext::readPayload(const SqlTranslator::ReadFragments &fragments,
                                                    const QString &andWhere, const QVariantList &values,
                                                    QString *why, const QHash<QString, QString> &types) const
{
    std::optional<SqlTranslator::Read> read = m_sql.translateRead(fragments, why);
    if (!read)
        return std::nullopt;
    // The brackets make the server's condition apply to the whole client condition. andWhere
    // itself gets none and is not translated, so one that contains "or" must bring its own. Its
    // question marks take their values from `values`.
    if (!andWhere.isEmpty())
        read->where =
            read->where.isEmpty() ? andWhere : u'(' + read->where + QStringLiteral(") and ") + andWhere;
    return payload(read->statement(), values, read->source, true, why, types);
}

// Like readPayload(), but the result is a JSON value made straight from the Base64 bytes, and an
// ordered read that is too large is refused before it runs.
std::optional<JsonValue> EndpointContext::readPayloadValue(const SqlTranslator::ReadFragments &fragments,
                                                           const QString &andWhere,
                                                           const QVariantList &values, QString *why,
                                                           const QHash<QString, QString> &types) const
{
    std::optional<SqlTranslator::Read> read = m_sql.translateRead(fragments, why);
    if (!read)
        return std::nullopt;
    if (!andWhere.isEmpty())
        read->where =
            read->where.isEmpty() ? andWhere : u'(' + read->where + QStringLiteral(") and ") + andWhere;
    if (!admitsAllRows(*read, values, why))
        return std::nullopt;
    std::optional<QByteArray> base64 =
        payloadBase64(read->statement(), values, read->source, true, why, types, true);
    if (!base64)
        return std::nullopt;
    return JsonValue::writtenAscii(std::move(*base64));
}

bool EndpointContext::admitsAllRows(const SqlTranslator::Read &read, const QVariantList &values,
                                    QString *why) const
{
    // Without an order the rows stream out and the cap stops them at once; with one, SQLite
    // sorts every row before the first comes. They are counted first, to one past the cap,
    // over the tables alone: no sort, no field worked out.
    RequestLimits *limits = RequestLimits::current();
    const qint64 cap = limits ? limits->maxRows() : 0;
    // Counting is skipped where it could not help: no cap, no order, a read that is not plain
    // rows, or a top within the cap. A top of 50 under a cap of 1000 can never pass it. Past this
    // line limits is not null, because without it the cap is 0.
    if (cap <= 0 || read.orderBy.isEmpty() || !read.plainRows() || (read.top >= 0 && read.top <= cap))
        return true;
    // Has to be open before prepareKept(), which chooses its store of statements by the current
    // mode.
    SqlAuthorizer::Scope scope(m_authorizer, SqlAuthorizer::Mode::Read);
    bool prepared = false;
    const std::shared_ptr<QSqlQuery> q =
        prepareKept(QStringLiteral("select count(*) from (select 1 from ") + read.from +
                        (read.where.isEmpty() ? QString() : QStringLiteral(" where ") + read.where) +
                        QStringLiteral(" limit ?)"),
                    &prepared);
    // A condition may name a field's alias, which only the read itself knows: such a read
    // is not counted, the cap stops it as its rows come.
    if (!prepared && !scope.refused())
        return true;
    bool counted = false;
    if (prepared) {
        for (int i = 0; i < values.size(); ++i)
            q->bindValue(i, bindable(values[i]));
        // The limit is the last question mark in the text, so its index is the number of values
        // before it. With a cap of 1000 the count stops at 1001, which is enough to know that the
        // read is too large.
        q->bindValue(int(values.size()), cap + 1);
        counted = q->exec() && q->next();
    }
    // Reached by a refused prepare as well as by a failed run. The error text has to be read
    // before finish() resets the query.
    if (!counted) {
        if (why)
            *why =
                scope.refused() ? kRefused : failure(QStringLiteral("读取数据失败"), q->lastError().text());
        q->finish();
        return false;
    }
    const qint64 rows = q->value(0).toLongLong();
    q->finish();
    if (limits->admitsRows(rows))
        return true;
    if (why)
        *why = limits->refusal();
    return false;
}

// Switches triggers for the whole connection, not for one statement, so whoever turns them off has
// to turn them on again. Returns true only when SQLite confirms the new state.
bool EndpointContext::setTriggersEnabled(bool enabled) const
{
    const QSqlDatabase db = database();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The handle is usable only if the driver really holds an sqlite3 pointer; the cast below
    // would misread any other type.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    int now = -1;
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    // SQLite writes the resulting state to `now`; both the return code and that state have to
    // agree with the request.
    return h && sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, enabled ? 1 : 0, &now) == SQLITE_OK &&
           now == (enabled ? 1 : 0);
}

// The row is written on the request's connection without a commit here, so inside a transaction it
// stands or falls with the change it records. An opId of 0 or less is stored as NULL.
bool EndpointContext::log(qint64 billId, int logFlag, int loginFlag, qint64 opId, const QString &billCode,
                          const QString &content, QString *why) const
{
    QSqlQuery q(database());
    return exec(
        q,
        QStringLiteral("insert into xt_log (billid, logflag, loginflag, opid, opdate, billcode, opcontent) "
                       "values (?, ?, ?, ?, ?, ?, ?)"),
        {billId, logFlag, loginFlag, opId > 0 ? QVariant(opId) : QVariant(), ServerClock::nowText(), billCode,
         content},
        why);
}

// Statements are kept apart by mode, because the authorizer is asked at prepare: one kept from
// Trusted mode and reused in Read mode would never be checked there. Write statements are prepared
// afresh each time. Callers have to finish() the query when they are done, as it may be shared
// with later calls.
std::shared_ptr<QSqlQuery> EndpointContext::prepareKept(const QString &sql, bool *prepared) const
{
    switch (m_authorizer.mode()) {
    case SqlAuthorizer::Mode::Trusted:
        return m_own.prepare(database(), sql, prepared);
    case SqlAuthorizer::Mode::Read:
        return m_reads.prepare(database(), sql, prepared);
    case SqlAuthorizer::Mode::Write:
        break;
    }
    auto query = std::make_shared<QSqlQuery>(database());
    query->setForwardOnly(true);
    *prepared = query->prepare(sql);
    return query;
}

// For the server's own statements that run repeatedly and return no rows. Values bind by index, so
// each run has to supply all of them, or a value from the run before would remain.
bool EndpointContext::execKept(const QString &sql, const QVariantList &values, QString *why) const
{
    bool prepared = false;
    const std::shared_ptr<QSqlQuery> query = prepareKept(sql, &prepared);
    if (prepared) {
        for (int i = 0; i < values.size(); ++i)
            query->bindValue(i, bindable(values[i]));
        const bool done = query->exec();
        if (done) {
            query->finish();
            return true;
        }
    }
    // The error belongs to the query, so it is read before the reset.
    if (why)
        *why = refusalOf(*query);
    query->finish();
    return false;
}

QString EndpointContext::fileFolder() const
{
    QString folder = m_settings.fileFolder;
    // Without a configured folder the files lie in "files" beside the database file.
    if (folder.isEmpty())
        folder = QFileInfo(m_db.file()).absoluteDir().filePath(QStringLiteral("files"));
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        // Only the owner may read, write or enter the folder; on a directory the execute bit is
        // what allows entering it. A folder that already exists keeps the permissions it has.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QDir(folder).absolutePath();
}
