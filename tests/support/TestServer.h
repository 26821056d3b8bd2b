#pragma once

#include "platform/net/HttpClient.h"
#include "server/store/RequestJournal.h"
#include "server/store/ServerSettings.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

class HttpCookieStore;

class DeliveryServer;

// A reference server for one test: its own thread with an event loop, an ephemeral
// loopback port and a fresh SQLite database with the demo data in a temporary folder (a
// copy of one the program built once, its operators' hashes at the lowest cost).
// Tests talk to it over HTTP from their own thread, with the blocking client, and read
// what it received from its journal. Stops and removes everything when destroyed.
//
// Login sessions: while the fixture lives, every client request to it carries a session
// of the account set and operator its body names (accountid; opid, else oldopid), or
// for what it leaves out those of the client's session state (session().AccountID and
// OpID), as if that operator had logged in, so tests work as a logged-in client would.
// setAutoSessions(false) leaves the client with only what a real login gives it.
class TestServer
{
public:
    // The settings tests start from: access code "test-code", page size 100; host, port,
    // database and demo data are always the fixture's own.
    static ServerSettings defaultSettings();

    explicit TestServer(ServerSettings settings = defaultSettings());
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    bool isRunning() const { return m_server != nullptr; }
    QString error() const { return m_error; } // why it did not start
    quint16 port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:PORT/ZQVSrv/9.2/TServerMethods1/"
    const ServerSettings &settings() const { return m_settings; }
    QString databaseFile() const { return m_settings.databaseFile; }

    RequestJournal &journal();
    void setStall(int count, int ms);
    // The server's thread does nothing else for ms, as when it is busy; returns once it has
    // begun to.
    void holdThread(int ms);
    void setCannedReply(const QString &endpoint, const QByteArray &body, int status = 200,
                        const QByteArray &match = {});

    // Posts a body to baseUrl() + endpoint ("AA_LinkSrv/") on a fresh protocol client, on
    // a session of the account set and operator the body names (accountid; opid, else
    // oldopid), the demo account set and administrator for what it leaves out.
    HttpClient::Result post(const QString &endpoint, const QByteArray &body) const;
    // The same without any session cookie, and with the cookies of a store of one's own.
    HttpClient::Result postWithoutSession(const QString &endpoint, const QByteArray &body) const;
    HttpClient::Result postWith(const std::shared_ptr<HttpCookieStore> &cookies, const QString &endpoint,
                                const QByteArray &body) const;
    // Cookies holding a session of that operator, opened in the server as his login would.
    std::shared_ptr<HttpCookieStore> sessionFor(qint64 accountId, qint64 opId) const;
    // On by default: the client's requests carry a session of its session state's operator.
    void setAutoSessions(bool on) { m_autoSessions = on; }
    // Stops the server and starts it again on the same port and database, as an
    // installation's restart does: every login it held is gone. False when it did not start.
    bool restart();

private:
    // The account set and operator a body names, those given for what it leaves out.
    static QPair<qint64, qint64> idsOf(const QByteArray &body, qint64 accountId, qint64 opId);

    ServerSettings m_settings;
    QTemporaryDir m_dir;
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread: calls into it run there
    DeliveryServer *m_server = nullptr;
    quint16 m_port = 0;
    QString m_error;
    std::atomic<bool> m_autoSessions{true};
    HttpClient::CookieSource m_previousSource;
    mutable QMutex m_sessionMutex;
    struct Minted
    {
        std::shared_ptr<HttpCookieStore> cookies;
        QByteArray token;
    };
    mutable QHash<QPair<qint64, qint64>, Minted> m_sessionStores;
};
