#pragma once

#include "platform/json/JsonValue.h"
#include "server/rules/EndpointOutcome.h"
#include "server/rules/RuleContext.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/SqlTranslator.h"
#include "server/sql/StatementCache.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

class QSqlQuery;
class ServerDatabase;
class SqlAuthorizer;
struct ServerSettings;

// What every endpoint handler works with: the server's database connection, the
// translator that every client fragment passes through, SQLite's authorizer that
// confines the statements built from them, and the settings. Holds the helpers the
// handlers share: reading request keys that may come as numbers or strings, running
// statements with bound values, running fragment statements under the authorizer,
// building dataset payloads and writing the operation log.
//
// It also says who is asking: the dispatcher checks the request's login session before
// a handler runs and puts the session's operator here (caller()).
//
// One per worker thread, on that thread's own connection; used inside the transaction
// of the request being answered.
class EndpointContext : public RuleContext
{
public:
    // The operator of the request's login session. For a public endpoint, the session the
    // request brought if it had a valid one, else nobody (opId 0).
    struct Caller
    {
        qint64 accountId = 0;
        qint64 opId = 0;
        QString loginGuid;
    };

    EndpointContext(ServerDatabase &db, const SqlTranslator &sql, SqlAuthorizer &authorizer,
                    const ServerSettings &settings);
    ~EndpointContext() override;
    EndpointContext(const EndpointContext &) = delete;
    EndpointContext &operator=(const EndpointContext &) = delete;

    ServerDatabase &db() const { return m_db; }
    QSqlDatabase database() const override;
    const SqlTranslator &sql() const { return m_sql; }
    SqlAuthorizer &authorizer() const { return m_authorizer; }
    const ServerSettings &settings() const { return m_settings; }

    // A key's text: a string's characters or a number's decimal text; empty when missing.
    static QString text(const JsonValue &request, const char *key);
    static bool has(const JsonValue &request, const char *key);
    // A whole number sent as a JSON number or as a numeric string; `fallback` when the
    // key is missing, null or empty; nothing when it holds anything else.
    static std::optional<qint64> whole(const JsonValue &request, const char *key, qint64 fallback);
    // An array of strings ("insertdata0"); nothing when the key is missing or holds
    // something else.
    static std::optional<QStringList> strings(const JsonValue &request, const QString &key);

    // Result objects, their keys in the order the client reads them.
    static JsonValue object() { return JsonValue::object(); }
    static EndpointOutcome done(const JsonValue &result) { return {result, true}; }
    static EndpointOutcome refused(const JsonValue &result) { return {result, false}; }

    // The server's own statement, every value bound. On failure *why holds the reason.
    bool exec(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *why) const override;
    // The first column of the first row of the server's own query; invalid when none.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const override;
    // A statement that carries translated client fragments, under the authorizer's write
    // mode; the server's own values are bound. Gives the new row id of an insert and the
    // rows changed.
    bool execFragment(const QString &sql, const QVariantList &values, QString *why, qint64 *newId = nullptr,
                      int *changed = nullptr) const;
    // What a translated value list (a fragment) gives, one value per expression, worked out
    // under the authorizer's read mode; nothing (and *why) when it fails.
    std::optional<QVariantList> selectValues(const QString &values, QString *why) const;
    // The rows of `table` that a client condition selects and `except` (another client
    // condition, if not empty) does not; nothing (and *why) when a condition is refused
    // or fails. An empty condition counts every row.
    std::optional<qint64> countWhere(const QString &table, const QString &condition, QString *why,
                                     const QString &except = {}) const;

    // A dataset payload in Base64 of what the query gives; `source` names the table or
    // view whose declared types type the columns, `types` adds the types of columns the
    // query names itself. Runs under the read mode when `fragment` is set.
    std::optional<QString> payload(const QString &sql, const QVariantList &values, const QString &source,
                                   bool fragment, QString *why,
                                   const QHash<QString, QString> &types = {}) const;
    // A read built from fragments (the translator checks them all), as a payload.
    // `andWhere` is a condition of the server's own, joined to the fragments' with "and",
    // with its values bound.
    std::optional<QString> readPayload(const SqlTranslator::ReadFragments &fragments, const QString &andWhere,
                                       const QVariantList &values, QString *why,
                                       const QHash<QString, QString> &types = {}) const;
    // The same as a JSON string that keeps its Base64 as bytes: for reads of any size.
    std::optional<JsonValue> readPayloadValue(const SqlTranslator::ReadFragments &fragments,
                                              const QString &andWhere, const QVariantList &values,
                                              QString *why, const QHash<QString, QString> &types = {}) const;

    // Whether a read may give every row it selects: false (and *why) when its rows pass the
    // request's row cap, or it cannot be counted.
    bool admitsAllRows(const SqlTranslator::Read &read, const QVariantList &values, QString *why) const;

    // Turns every trigger of the connection off or on again (the schema's and the caller
    // rules): only for a try that is undone at once. False when the driver cannot.
    bool setTriggersEnabled(bool enabled) const override;

    // One row of the operation log, as the server writes it.
    bool log(qint64 billId, int logFlag, int loginFlag, qint64 opId, const QString &billCode,
             const QString &content, QString *why) const;

    // A statement prepared once for its text and kept (StatementCache): the server's own
    // (outside any authorizer scope) and those of the authorizer's Read mode, each mode
    // apart; in the Write mode one prepared for this use alone.
    std::shared_ptr<QSqlQuery> prepareKept(const QString &sql, bool *prepared) const;
    // exec() of a kept statement, for the server's own writes that come again and again
    // (a row of the import).
    bool execKept(const QString &sql, const QVariantList &values, QString *why) const;

    // The folder the server keeps its files in (backups), made when missing.
    QString fileFolder() const;

    const Caller &caller() const { return m_caller; }
    // The caller is an administrator (gly_flag), as the database says now.
    bool callerIsAdministrator() const;
    // The right codes granted to the caller.
    QStringList callerRights() const;
    // The caller as the write policy sees him, read when the request began.
    const WritePolicy::Caller &policyCaller() const { return m_policyCaller; }
    // The caller is the administrator or holds the right code.
    bool callerHolds(const QString &code) const override { return m_policyCaller.holds(code); }
    // The refusal of what only an administrator may do, in the system's words.
    static QString administratorOnly();

    // The login endpoint: a session for this login starts, or the caller's session ends,
    // once the request has been committed.
    void startSession(qint64 accountId, qint64 opId, const QString &loginGuid) const;
    void endSession() const;

    // The dispatcher's side.
    struct SessionChange
    {
        enum class Kind
        {
            None,
            Start,
            End,
        };
        Kind kind = Kind::None;
        Caller login;
    };
    void beginRequest(const Caller &caller, const QString &endpoint = {});
    // The address the request came from; empty when it came from no connection.
    void setPeer(const QString &peer) { m_peer = peer; }
    const QString &peer() const { return m_peer; }
    SessionChange takeSessionChange();

private:
    // The words of a failed statement: a rule's own refusal, or failure()'s.
    QString refusalOf(const QSqlQuery &query) const;
    // The payload's Base64, or with `written` its written form in a JSON string.
    std::optional<QByteArray> payloadBase64(const QString &sql, const QVariantList &values,
                                            const QString &source, bool fragment, QString *why,
                                            const QHash<QString, QString> &types, bool written = false) const;

    ServerDatabase &m_db;
    const SqlTranslator &m_sql;
    SqlAuthorizer &m_authorizer;
    const ServerSettings &m_settings;
    Caller m_caller;
    QString m_peer;
    WritePolicy::Caller m_policyCaller;
    mutable SessionChange m_sessionChange;
    // Who asks is read at every request: these two statements are prepared once.
    mutable std::unique_ptr<QSqlQuery> m_administratorQuery;
    mutable std::unique_ptr<QSqlQuery> m_rightsQuery;
    mutable StatementCache m_reads{32};
    mutable StatementCache m_own{32};
};
