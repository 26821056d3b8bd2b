#pragma once

#include "server/net/RequestDispatcher.h"
#include "server/store/RequestJournal.h"
#include "server/store/ServerSettings.h"
#include "server/store/SessionStore.h"

#include <QHash>
#include <QMultiHash>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <deque>
#include <map>
#include <memory>
#include <vector>

class ConnectionGuard;
class ConnectionWire;
class GuardedTcpServer;
class HttpRequest;
class QTcpSocket;
class WorkerPool;

// The reference server: answers the client's POST requests to
// /ZQVSrv/9.2/TServerMethods1/<endpoint>/ with {"result":[{...}]} over its SQLite
// database. Every request is answered with a well-formed reply, whatever it holds; a
// refusal or failure is a `msg` in words for the user. Each request runs in one
// transaction, committed only when it succeeds.
//
// The HTTP side lives on one thread, which must run an event loop: it takes the
// requests (each connection read by its ConnectionGuard, each head read as Qt's HTTP
// server read it, see HttpRequest), hands them to a pool of worker threads, each with its
// own database connection (RequestDispatcher holds the checks every endpoint passes), and
// writes the replies back, in the order each connection sent its requests. journal(),
// sessions(), setStall() and setCannedReply() may be used from any thread.
class DeliveryServer : public QObject
{
    Q_OBJECT
public:
    explicit DeliveryServer(const ServerSettings &settings, QObject *parent = nullptr);
    ~DeliveryServer() override;

    // Opens the database (the schema when it is new, the demo data when the settings say
    // so), starts the workers and listens. Call on the server's thread.
    bool start(QString *error);
    quint16 port() const { return m_port; }
    const ServerSettings &settings() const { return m_settings; }

    RequestJournal &journal() { return m_journal; }
    // The login sessions; a tool or test in the same process may open one for an
    // operator without his password (the cookie value is the token).
    SessionStore &sessions() { return m_sessions; }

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

private:
    struct Reply
    {
        QByteArray body;
        int status = 200;
        QByteArray type;      // content type; empty: JSON
        QByteArray setCookie; // empty: none
        QByteArray match;     // canned replies: a text the request body must contain
        // Written by its worker: the head it wrote and the bytes the system took of head
        // and body; -1: not written yet.
        QByteArray head;
        qint64 sent = -1;
    };
    // A reply on its way: it is written once it is ready and every earlier reply of its
    // connection has been written.
    struct Pending
    {
        QTcpSocket *socket; // its connection's
        Reply reply;
        bool ready = false;
        int stallMs = 0; // a worker's reply not ready with none may be written by the worker
    };
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        QPointer<ConnectionGuard> guard;
        QString peer; // the client's address
        std::deque<quint64> order;
        std::shared_ptr<ConnectionWire> wire;
    };

    void takeConnections();
    void take(QTcpSocket *socket, const QByteArray &head, QByteArray body);
    void handleRequest(const HttpRequest &request, QTcpSocket *socket);
    bool takeStall(int *ms);
    bool takeCanned(const QString &path, const QByteArray &body, Reply *reply);
    void finish(quint64 id, Reply reply);
    void flush(QTcpSocket *socket);
    static QByteArray headOf(const Reply &reply); // the HTTP head written before its body
    static void sendNow(QTcpSocket *socket, std::vector<QByteArray> &pieces);

    ServerSettings m_settings;
    SessionStore m_sessions;
    RequestJournal m_journal;
    std::unique_ptr<WorkerPool> m_pool;
    GuardedTcpServer *m_tcp = nullptr;
    quint16 m_port = 0;

    QMutex m_stallMutex;
    int m_stallCount = 0;
    int m_stallMs = 0;
    QMultiHash<QString, Reply> m_canned; // guarded by m_stallMutex

    std::map<quint64, Pending> m_pending;
    QHash<QTcpSocket *, Connection> m_connections;
    quint64 m_lastId = 0;
};
