#pragma once

#include "platform/json/JsonValue.h"
#include "server/EndpointOutcome.h"
#include "server/RequestJournal.h"
#include "server/ServerSettings.h"
#include "server/SqlTranslator.h"

#include <QAbstractHttpServer>
#include <QHttpServerResponder>
#include <QMutex>
#include <QMultiHash>
#include <QPointer>

#include <map>
#include <memory>

class ServerDatabase;
class ServerEndpoints;
class SqlAuthorizer;
class QTcpSocket;

// The reference server: answers the client's POST requests to
// /ZQVSrv/9.2/TServerMethods1/<endpoint>/ with {"result":[{...}]} over its SQLite
// database. Every request is answered with a well-formed reply, whatever it holds; a
// refusal or failure is a `msg` in words for the user. Each request runs in one
// transaction, committed only when it succeeds.
//
// Lives on one thread, which must run an event loop; its database connection belongs
// to that thread. journal() and setStall() may be used from any thread.
class DeliveryServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit DeliveryServer(const ServerSettings &settings, QObject *parent = nullptr);
    ~DeliveryServer() override;

    // Opens the database (the schema when it is new, the demo data when the settings say
    // so) and listens. Call on the server's thread.
    bool start(QString *error);
    quint16 port() const { return m_port; }
    const ServerSettings &settings() const { return m_settings; }

    RequestJournal &journal() { return m_journal; }
    // The next `count` requests are answered only after `ms` milliseconds, or never when
    // ms < 0 (the reply is dropped once the client gives up), so that client time-outs
    // can be tested. The requests themselves are carried out at once.
    void setStall(int count, int ms);

    // The next request to the endpoint ("AA_Insert1") is not carried out but answered with
    // this body and status, so tests can see how a client takes replies of any shape. With
    // `match`, only the next request whose body contains it.
    void setCannedReply(const QString &endpoint, const QByteArray &body, int status = 200,
                        const QByteArray &match = {});

    static QString endpointPrefix(); // "/ZQVSrv/9.2/TServerMethods1/"

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    using Status = QHttpServerResponder::StatusCode;
    using Outcome = EndpointOutcome;
    struct Reply
    {
        QByteArray body;
        Status status = Status::Ok;
        QByteArray type;  // content type; empty: JSON
        QByteArray match; // canned replies: a text the request body must contain
    };
    struct HeldReply
    {
        QHttpServerResponder responder;
        QPointer<QTcpSocket> socket;
        Reply reply;
    };
    using Handler = Outcome (DeliveryServer::*)(const JsonValue &request);

    Reply answer(const QHttpServerRequest &request);
    Outcome run(Handler handler, const JsonValue &request);
    Outcome run(const EndpointHandler &handler, const JsonValue &request);
    static Reply message(const QString &msg, Status status);
    static Reply reply(const JsonValue &result, Status status = Status::Ok);
    bool takeStall(int *ms);
    bool takeCanned(const QString &endpoint, const QByteArray &body, Reply *reply);
    void hold(QHttpServerResponder &&responder, QTcpSocket *socket, Reply reply, int ms);

    Outcome linkServer(const JsonValue &request);
    Outcome getPackData(const JsonValue &request);

    ServerSettings m_settings;
    std::unique_ptr<ServerDatabase> m_db;
    SqlTranslator m_sql;
    std::unique_ptr<SqlAuthorizer> m_authorizer; // on m_db's connection, so destroyed first
    std::unique_ptr<ServerEndpoints> m_endpoints; // the endpoint groups, on the same connection
    RequestJournal m_journal;
    quint16 m_port = 0;

    QMutex m_stallMutex;
    int m_stallCount = 0;
    int m_stallMs = 0;
    QMultiHash<QString, Reply> m_canned; // guarded by m_stallMutex
    std::map<quint64, HeldReply> m_held; // the responder is move-only
    quint64 m_lastHeld = 0;
};
