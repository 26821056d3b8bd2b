/*
 * Rules on each access that SQLite reports while it compiles a statement: allowed, denied, or read
 * as null. install() hooks callback() to a connection with this object as its data, and callback()
 * hands over to decide(), which goes by the current mode and the two table sets. Because the
 * questions come at preparation, the mode must be set before a statement is prepared, not just
 * before it is stepped. Scope sets the mode for a block and puts the old one back.
 */
#include "server/SqlAuthorizer.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

namespace {
bool is(const char *s, const char *word)
{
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
} // namespace

const QStringList &SqlAuthorizer::deniedColumns()
{
    static const QStringList columns = {QStringLiteral("aa_staff.pwdhash")};
    return columns;
}

bool SqlAuthorizer::isDeniedColumn(QStringView column)
{
    // Cuts "aa_staff.pwdhash" down to "pwdhash", so a column of that name counts as denied
    // whatever table or view it comes from.
    for (const QString &denied : deniedColumns())
        if (QStringView(denied).mid(denied.indexOf(u'.') + 1).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

SqlAuthorizer::~SqlAuthorizer()
{
    // SQLite holds a raw pointer to this object, so the hook must go before the object does. The
    // connection must still be open at this point.
    if (m_handle)
        sqlite3_set_authorizer(m_handle, nullptr, nullptr);
}

bool SqlAuthorizer::install(const QSqlDatabase &db, QString *error)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The type name must match before the cast below, since drivers of other databases return
    // other kinds of handle.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0) {
        if (error)
            *error = QStringLiteral("The database connection is not an open SQLite connection");
        return false;
    }
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    if (!h || sqlite3_set_authorizer(h, &SqlAuthorizer::callback, this) != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("Cannot install the SQLite authorizer");
        return false;
    }
    // The old connection is released only after the new hook is in place, so a failed install
    // leaves the earlier one guarded.
    if (m_handle && m_handle != h)
        sqlite3_set_authorizer(m_handle, nullptr, nullptr);
    m_handle = h;
    return true;
}

// An empty set lifts the table list for reading, whereas an empty writable set permits no writing
// at all. decide() looks names up in lower case, hence the conversion.
void SqlAuthorizer::setReadableTables(const QSet<QString> &tables)
{
    m_readable.clear();
    for (const QString &t : tables)
        m_readable.insert(t.toLower());
}

void SqlAuthorizer::setWritableTables(const QSet<QString> &tables)
{
    m_writable.clear();
    for (const QString &t : tables)
        m_writable.insert(t.toLower());
}

// The unnamed last argument is the trigger or view an access comes from. It is ignored, so tables
// used inside a view or trigger need the same permission as tables named directly.
int SqlAuthorizer::callback(void *self, int action, const char *a, const char *b, const char *database,
                            const char *)
{
    return static_cast<SqlAuthorizer *>(self)->decide(action, a, b, database);
}

int SqlAuthorizer::deny(int action, const char *a, const char *b)
{
    ++m_denials;
    // For an insert into aa_goods this gives "action 18 aa_goods"; the second name is null there,
    // and trimmed() drops the space it leaves.
    m_lastDenial = QStringLiteral("action %1 %2 %3").arg(action).arg(text(a), text(b)).trimmed();
    return SQLITE_DENY;
}

int SqlAuthorizer::decide(int action, const char *a, const char *b, const char *database)
{
    if (m_mode == Mode::Trusted)
        return SQLITE_OK;
    const bool mainDatabase = !database || is(database, "main");
    const bool writable =
        mainDatabase && a && !startsWithSqlite(a) && m_writable.contains(QString::fromUtf8(a).toLower());
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ: {
        if (!mainDatabase || startsWithSqlite(a) ||
            (!m_readable.isEmpty() && !m_readable.contains(QString::fromUtf8(a).toLower())))
            return deny(action, a, b);
        const QString column = text(a) + u'.' + text(b);
        // NULL in place of the value: a view that passes the column on still works.
        return deniedColumns().contains(column, Qt::CaseInsensitive) ? SQLITE_IGNORE : SQLITE_OK;
    }
    case SQLITE_FUNCTION:
        return isForbiddenFunction(b) ? deny(action, a, b) : SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_DELETE:
        return m_mode == Mode::Write && writable ? SQLITE_OK : deny(action, a, b);
    // SQLite asks once for each column being set, so one denied column fails the whole statement.
    case SQLITE_UPDATE:
        if (m_mode == Mode::Write && writable &&
            !deniedColumns().contains(text(a) + u'.' + text(b), Qt::CaseInsensitive))
            return SQLITE_OK;
        return deny(action, a, b);
    default:
        return deny(action, a, b);
    }
}

SqlAuthorizer::Scope::Scope(SqlAuthorizer &authorizer, Mode mode)
    : m_authorizer(authorizer), m_previous(authorizer.m_mode), m_denialsAtStart(authorizer.m_denials)
{
    m_authorizer.m_mode = mode;
}

SqlAuthorizer::Scope::~Scope()
{
    // Returns to the mode found at the start rather than a fixed one, so scopes can be nested as
    // long as they end in reverse order.
    m_authorizer.m_mode = m_previous;
}
