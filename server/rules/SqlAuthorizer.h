#pragma once

#include "server/rules/WritePolicy.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

// SQLite's own check on every statement the server prepares on its connection, under
// the translator: whatever text reaches the database, a statement that carries a
// client's fragments can do only what its mode allows.
//
// - Trusted (outside any Scope): the server's own statements; everything is allowed.
// - Read: SELECT, reading columns of the readable tables and calling functions; the
//   denied columns (DeniedColumns) read as NULL; nothing else (no write, ATTACH, PRAGMA, DDL, ...).
// - Write: as Read, plus INSERT, UPDATE and DELETE on the writable tables as the write
//   policy allows them to the request's endpoint and caller; a denied column cannot be
//   updated. The schema's triggers write what they write.
//
// It also gives the caller rules of the write policy their functions: policy_op(),
// policy_admin() and policy_has(code) say who writes while a fragment writes (NULL
// otherwise); policy_confidential() says whether the caller sees confidential attachments
// (the server's own statements do); policy_refuse(text) fails the statement with that text;
// policy_end_sessions(staffid) notes an operator whose sessions must end.
//
// SQLite asks while it prepares a statement (and again if it re-prepares one), so a
// Scope must cover the whole life of a query. Belongs to the connection's thread.
class SqlAuthorizer
{
public:
    enum class Mode
    {
        Trusted,
        Read,
        Write,
    };

    SqlAuthorizer() = default;
    ~SqlAuthorizer(); // takes the callback off the connection
    SqlAuthorizer(const SqlAuthorizer &) = delete;
    SqlAuthorizer &operator=(const SqlAuthorizer &) = delete;

    // Installs the callback on the connection's SQLite handle. The connection must stay
    // open as long as this object lives.
    bool install(const QSqlDatabase &db, QString *error);
    // The same on a raw handle (the fuzz harness's).
    bool install(sqlite3 *handle, QString *error);
    bool isInstalled() const { return m_handle != nullptr; }

    // The tables and views a fragment's statement may read (a view's own tables too) and
    // the tables it may write; compared without regard to case. No readable set: every
    // table and view of the main database.
    void setReadableTables(const QSet<QString> &tables);
    void setWritableTables(const QSet<QString> &tables);
    // The tables whose rows go with a deleted row of another (parent → children): within
    // one fragment statement the children's delete is the parent's.
    void setCascades(const QHash<QString, QSet<QString>> &cascades) { m_cascades = cascades; }
    // Views of the main database the connection shadows with temporary views of its own.
    void setShadowViews(const QStringList &views);
    Mode mode() const { return m_mode; }
    int denials() const { return m_denials; } // refused actions so far
    QString lastDenial() const { return m_lastDenial; }
    // The write policy's refusal that made the last denial, empty when it was none.
    QString lastPolicyRefusal() const { return m_lastPolicyRefusal; }
    // The last refusal a caller rule raised through policy_refuse(text).
    QString lastRuleRefusal() const { return m_lastRuleRefusal; }

    // Who asks and through which endpoint, for the request that begins.
    void beginRequest(const QString &endpoint, const WritePolicy::Caller &caller);
    const WritePolicy::Caller &caller() const { return m_caller; }
    // The operators whose sessions the request's writes end; emptied by taking them.
    QList<qint64> takeEndedSessions();

    // Switches the mode for the statements of one block and back at its end.
    class Scope
    {
    public:
        Scope(SqlAuthorizer &authorizer, Mode mode);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        // SQLite refused something since the scope began: the statement failed for that.
        bool refused() const { return m_authorizer.m_denials != m_denialsAtStart; }

    private:
        SqlAuthorizer &m_authorizer;
        Mode m_previous;
        int m_denialsAtStart;
    };

private:
    static int callback(void *self, int action, const char *a, const char *b, const char *database,
                        const char *inner);
    int decide(int action, const char *a, const char *b, const char *database, const char *inner);
    int policyWrite(int action, const char *a, const char *b);
    bool installFunctions(sqlite3 *h);
    int deny(int action, const char *a, const char *b);

    sqlite3 *m_handle = nullptr;
    Mode m_mode = Mode::Trusted;
    QSet<QString> m_readable;
    QSet<QString> m_writable;
    QSet<QString> m_shadowViews;
    QHash<QString, QSet<QString>> m_cascades;
    QString m_statementTable; // the table the fragment statement being prepared writes
    int m_denials = 0;
    QString m_lastDenial;
    QString m_lastPolicyRefusal;
    QString m_lastRuleRefusal;
    QString m_endpoint;
    WritePolicy::Caller m_caller;
    QList<qint64> m_endedSessions;
};
