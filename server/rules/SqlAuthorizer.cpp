/*
 * Decides, for SQLite, what each statement on a connection may touch, and gives the schema's
 * triggers functions that tell who is writing. beginRequest sets the endpoint and caller, a Scope
 * sets the mode, and SQLite then calls decide while it prepares a statement. The policy functions
 * run later, during execution, and read the same mode and caller, so the Scope has to last until
 * the statement has finished. Denials and refusal texts stay in fields for the caller to read.
 */
#include "server/rules/SqlAuthorizer.h"

#include "server/sql/DeniedColumns.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace {
bool is(const char *s, const char *word)
{
    // SQLite names ignore case, so the comparison does too; a null name matches nothing.
    return s && sqlite3_stricmp(s, word) == 0;
}

bool startsWithSqlite(const char *s)
{
    return s && sqlite3_strnicmp(s, "sqlite_", 7) == 0;
}

// Functions that reach outside the database when an extension or the shell provides them.
bool isForbiddenFunction(const char *name)
{
    for (const char *f : {"load_extension", "fts3_tokenizer", "readfile", "writefile", "edit"})
        if (is(name, f))
            return true;
    return false;
}

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

SqlAuthorizer *authorizerOf(sqlite3_context *ctx)
{
    // The user data is the authorizer that installFunctions registered with each function.
    return static_cast<SqlAuthorizer *>(sqlite3_user_data(ctx));
}

void policyOp(sqlite3_context *ctx, int, sqlite3_value **)
{
    SqlAuthorizer *a = authorizerOf(ctx);
    // Outside a fragment write the answer is null, so a trigger that compares it with "=" or "<>"
    // gets null and does not fire for the server's own statements.
    if (a->mode() == SqlAuthorizer::Mode::Write)
        sqlite3_result_int64(ctx, a->caller().opId);
    else
        sqlite3_result_null(ctx);
}

void policyAdmin(sqlite3_context *ctx, int, sqlite3_value **)
{
    SqlAuthorizer *a = authorizerOf(ctx);
    if (a->mode() == SqlAuthorizer::Mode::Write)
        sqlite3_result_int(ctx, a->caller().administrator ? 1 : 0);
    else
        sqlite3_result_null(ctx);
}

// Whether the caller sees confidential attachments: the server's own statements do.
void policyConfidential(sqlite3_context *ctx, int, sqlite3_value **)
{
    SqlAuthorizer *a = authorizerOf(ctx);
    sqlite3_result_int(ctx, a->mode() == SqlAuthorizer::Mode::Trusted ||
                                a->caller().holds(WritePolicy::confidentialFileRight()));
}

void policyHas(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    SqlAuthorizer *a = authorizerOf(ctx);
    if (a->mode() != SqlAuthorizer::Mode::Write) {
        sqlite3_result_null(ctx);
        return;
    }
    // An SQL null arrives as a null pointer and counts as a right not held.
    const unsigned char *code = sqlite3_value_text(argv[0]);
    sqlite3_result_int(ctx,
                       code && a->caller().holds(QString::fromUtf8(reinterpret_cast<const char *>(code))));
}
} // namespace

SqlAuthorizer::~SqlAuthorizer()
{
    // SQLite keeps a raw pointer to this object, so it is taken back here; the connection must
    // still be open at this point.
    if (m_handle)
        sqlite3_set_authorizer(m_handle, nullptr, nullptr);
}

bool SqlAuthorizer::install(const QSqlDatabase &db, QString *error)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked before the cast below, because another driver's handle would be
    // read as the wrong type.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0) {
        if (error)
            *error = QStringLiteral("The database connection is not an open SQLite connection");
        return false;
    }
    return install(*static_cast<sqlite3 *const *>(handle.constData()), error);
}

bool SqlAuthorizer::install(sqlite3 *h, QString *error)
{
    // The functions go in before the authorizer, and m_handle changes only after both succeed.
    if (!h || !installFunctions(h) ||
        sqlite3_set_authorizer(h, &SqlAuthorizer::callback, this) != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("Cannot install the SQLite authorizer");
        return false;
    }
    // When moving to another connection the former one must let go of this object, since the
    // destructor clears only the current handle.
    if (m_handle && m_handle != h)
        sqlite3_set_authorizer(m_handle, nullptr, nullptr);
    m_handle = h;
    return true;
}

bool SqlAuthorizer::installFunctions(sqlite3 *h)
{
    // Not declared deterministic, as the results change with the mode and the caller.
    const int flags = SQLITE_UTF8;
    // Only notes the session's id; the caller collects the ids with takeEndedSessions and acts on
    // them.
    const auto endSessions = [](sqlite3_context *ctx, int, sqlite3_value **argv) {
        static_cast<SqlAuthorizer *>(sqlite3_user_data(ctx))
            ->m_endedSessions.append(sqlite3_value_int64(argv[0]));
        sqlite3_result_null(ctx);
    };
    // The caller rules' refusal in its own words, which may name what was refused.
    const auto refuse = [](sqlite3_context *ctx, int, sqlite3_value **argv) {
        // The text is kept here as well as raised, so the caller can read it exactly as the
        // trigger gave it.
        SqlAuthorizer *self = static_cast<SqlAuthorizer *>(sqlite3_user_data(ctx));
        const unsigned char *t = sqlite3_value_text(argv[0]);
        self->m_lastRuleRefusal = QString::fromUtf8(t ? reinterpret_cast<const char *>(t) : "");
        sqlite3_result_error(ctx, t ? reinterpret_cast<const char *>(t) : "", -1);
    };
    return sqlite3_create_function(h, "policy_refuse", 1, flags, this, refuse, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function(h, "policy_op", 0, flags, this, &policyOp, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function(h, "policy_admin", 0, flags, this, &policyAdmin, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function(h, "policy_has", 1, flags, this, &policyHas, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function(h, "policy_confidential", 0, flags, this, &policyConfidential, nullptr,
                                   nullptr) == SQLITE_OK &&
           sqlite3_create_function(h, "policy_end_sessions", 1, flags, this, endSessions, nullptr, nullptr) ==
               SQLITE_OK;
}

void SqlAuthorizer::beginRequest(const QString &endpoint, const WritePolicy::Caller &caller)
{
    m_endpoint = endpoint;
    m_caller = caller;
    // Clears what the last request left behind. The denial count runs on, which is why a Scope
    // remembers its value at the start.
    m_endedSessions.clear();
    m_lastPolicyRefusal.clear();
    m_lastRuleRefusal.clear();
}

QList<qint64> SqlAuthorizer::takeEndedSessions()
{
    // Empties the list while returning it, so an id is handed out once.
    return std::exchange(m_endedSessions, {});
}

void SqlAuthorizer::setReadableTables(const QSet<QString> &tables)
{
    // Names are stored in lower case because decide looks them up that way. An empty set here
    // lifts the limit on reads, whereas an empty writable set allows no fragment insert or update.
    m_readable.clear();
    for (const QString &t : tables)
        m_readable.insert(t.toLower());
}

void SqlAuthorizer::setShadowViews(const QStringList &views)
{
    m_shadowViews.clear();
    for (const QString &v : views)
        m_shadowViews.insert(v.toLower());
}

void SqlAuthorizer::setWritableTables(const QSet<QString> &tables)
{
    m_writable.clear();
    for (const QString &t : tables)
        m_writable.insert(t.toLower());
}

int SqlAuthorizer::callback(void *self, int action, const char *a, const char *b, const char *database,
                            const char *inner)
{
    return static_cast<SqlAuthorizer *>(self)->decide(action, a, b, database, inner);
}

int SqlAuthorizer::policyWrite(int action, const char *a, const char *b)
{
    // Outside a request (no endpoint) the writable tables alone decide.
    if (m_endpoint.isEmpty())
        return SQLITE_OK;
    const WritePolicy::Action kind = action == SQLITE_INSERT   ? WritePolicy::Action::Insert
                                     : action == SQLITE_DELETE ? WritePolicy::Action::Delete
                                                               : WritePolicy::Action::Update;
    // Only an update carries a column name in b; for the other actions the policy gets an empty
    // one.
    const std::optional<QString> refusal = WritePolicy::fragmentRefusal(
        m_endpoint, kind, text(a), action == SQLITE_UPDATE ? text(b) : QString(), m_caller);
    if (!refusal)
        return SQLITE_OK;
    // deny clears m_lastPolicyRefusal, so the refusal must be stored after the call.
    const int denied = deny(action, a, b);
    m_lastPolicyRefusal = *refusal;
    return denied;
}

int SqlAuthorizer::deny(int action, const char *a, const char *b)
{
    ++m_denials;
    m_lastPolicyRefusal.clear();
    // Trimmed because b may be null: a denied delete reads "action 9 aa_company".
    m_lastDenial = QStringLiteral("action %1 %2 %3").arg(action).arg(text(a), text(b)).trimmed();
    return SQLITE_DENY;
}

int SqlAuthorizer::decide(int action, const char *a, const char *b, const char *database, const char *inner)
{
    // The server's own statements pass before any table is looked at, so none of the limits below
    // apply to them.
    if (m_mode == Mode::Trusted)
        return SQLITE_OK;
    // What the schema's own triggers do is the schema's; the caller rules among them see
    // who writes.
    const bool byTrigger = inner && m_mode == Mode::Write;
    // Some actions come without a database name; those count as the main one.
    const bool mainDatabase = !database || is(database, "main");
    const bool writable =
        mainDatabase && a && !startsWithSqlite(a) && m_writable.contains(QString::fromUtf8(a).toLower());
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ: {
        // A view the server shadows with a temporary one of its own reads as the main one.
        const bool shadow =
            is(database, "temp") && a && m_shadowViews.contains(QString::fromUtf8(a).toLower());
        // Refuses tables of other databases, SQLite's internal tables such as sqlite_master, and
        // tables outside the readable set when one is given.
        if ((!mainDatabase && !shadow) || startsWithSqlite(a) ||
            (!m_readable.isEmpty() && !m_readable.contains(QString::fromUtf8(a).toLower())))
            return deny(action, a, b);
        const QString column = text(a) + u'.' + text(b);
        // NULL in place of the value: a view that passes the column on still works.
        return DeniedColumns::all().contains(column, Qt::CaseInsensitive) ? SQLITE_IGNORE : SQLITE_OK;
    }
    case SQLITE_FUNCTION:
        // The policy's functions belong to its triggers; a fragment calls none of them.
        if (!inner && b && sqlite3_strnicmp(b, "policy_", 7) == 0)
            return deny(action, a, b);
        return isForbiddenFunction(b) ? deny(action, a, b) : SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_DELETE:
        if (byTrigger)
            return SQLITE_OK;
        // A fragment statement writes one table; rows that go with its deleted ones are its.
        if (m_mode == Mode::Write && action == SQLITE_DELETE && a) {
            // The first table deleted from in this Scope is taken as the statement's own. If
            // m_cascades lists ss_saledetail under ss_sale, deleting a note also lets its lines go
            // without a policy check of their own.
            const QString table = QString::fromUtf8(a).toLower();
            if (m_statementTable.isEmpty())
                m_statementTable = table;
            else if (table != m_statementTable && m_cascades.value(m_statementTable).contains(table))
                return SQLITE_OK;
        }
        return m_mode == Mode::Write && writable ? policyWrite(action, a, b) : deny(action, a, b);
    case SQLITE_UPDATE:
        if (byTrigger)
            return SQLITE_OK;
        // SQLite asks once for each column set, with the table in a and the column in b, so one
        // denied column stops the whole statement.
        if (m_mode == Mode::Write && writable &&
            !DeniedColumns::all().contains(text(a) + u'.' + text(b), Qt::CaseInsensitive))
            return policyWrite(action, a, b);
        return deny(action, a, b);
    default:
        return deny(action, a, b);
    }
}

SqlAuthorizer::Scope::Scope(SqlAuthorizer &authorizer, Mode mode)
    : m_authorizer(authorizer), m_previous(authorizer.m_mode), m_denialsAtStart(authorizer.m_denials)
{
    // The former mode is put back at the end, so Scopes can be nested if they end in reverse
    // order.
    m_authorizer.m_mode = mode;
    // Each fragment statement needs a Scope of its own; otherwise the table of an earlier delete
    // would decide which cascades the next one may use.
    m_authorizer.m_statementTable.clear();
}

SqlAuthorizer::Scope::~Scope()
{
    m_authorizer.m_mode = m_previous;
}
