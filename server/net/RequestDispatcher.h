#pragma once

#include "server/sql/SqlTranslator.h"
#include "server/store/ServerSettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <memory>

class JsonValue;
class RequestLimits;
class ServerDatabase;
class ServerEndpoints;
class SessionStore;
class SqlAuthorizer;

// Answers the protocol's requests on one worker thread, over that thread's own
// connection: every endpoint passes the same checks here before its handler runs, so an
// endpoint added to ServerEndpoints gets them without a line of its own.
//
// In order: the endpoint must exist and be posted to; unless the endpoint is public a
// login session must be known from the headers, before the body is read; the body must
// be one JSON object of Unicode text (no \u0000, no half of a surrogate pair, no member
// twice); every member is a string or a number, or an array of them where the endpoint
// takes one (the change sets' insertdata/editdata/deldata, the import's
// inputfld/inputdata, and what the handler declares); unless the endpoint is public the
// request's accountid and opid (or oldopid) must be the session's, and an
// administrator-only endpoint needs an administrator. The handler then runs in one
// transaction (a write lock taken at once unless it only reads) under the request's
// limits; a request past its time budget or its caps is rolled back and refused, and a
// login or logout starts or ends its session once committed.
class RequestDispatcher
{
public:
    struct Request
    {
        QString endpoint; // "AA_Insert1", without the slash
        bool post = true;
        QByteArray body;
        QByteArray sessionToken; // from the cookie; empty when none
        // When the request was handed over: its time budget runs from then, the wait for a
        // worker included. Not started: from when its handler begins.
        QElapsedTimer since;
        QString peer; // the client's address, as the connection gives it
    };
    struct Reply
    {
        QByteArray body;
        int status = 200;
        QByteArray setCookie;        // a Set-Cookie header's value, when the session changed
        bool committedWrite = false; // a transaction that may have written was kept
    };

    RequestDispatcher(const ServerSettings &settings, SessionStore &sessions);
    ~RequestDispatcher();
    RequestDispatcher(const RequestDispatcher &) = delete;
    RequestDispatcher &operator=(const RequestDispatcher &) = delete;

    // Opens the connection, reads the schema and sets up the translator, the authorizer
    // and the limits. On the thread that will dispatch.
    bool open(QString *error);
    Reply dispatch(const Request &request);
    // ServerDatabase::deferLogSync and syncLog on this dispatcher's connection: a reply
    // with committedWrite is then an acknowledgement only once the log is synced.
    bool deferLogSync(QString *error);
    bool syncLog(QString *error);
    // The endpoints, whether one only reads and whether it is answered at once (its
    // handler declares so).
    QStringList endpoints() const;
    bool readsOnly(const QString &endpoint) const;
    bool answersAtOnce(const QString &endpoint) const;

    static Reply message(const QString &msg, int status = 200);
    // The body of the reply that carries a handler's result.
    static QByteArray replyBody(const JsonValue &result);
    // The same for a result about to be sent: its payload's text becomes the reply's storage
    // instead of being copied, and is left empty in the result.
    static QByteArray takeReplyBody(JsonValue &result);
    static QString sessionExpired(); // "登录已失效，请重新登录！"

private:
    ServerSettings m_settings;
    SessionStore &m_sessions;
    std::unique_ptr<ServerDatabase> m_db;
    SqlTranslator m_sql;
    std::unique_ptr<SqlAuthorizer> m_authorizer; // on m_db's connection, so destroyed first
    std::unique_ptr<RequestLimits> m_limits;
    std::unique_ptr<ServerEndpoints> m_endpoints;
};
