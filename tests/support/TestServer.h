#pragma once

#include "platform/net/HttpClient.h"
#include "server/RequestJournal.h"
#include "server/ServerSettings.h"

#include <QTemporaryDir>
#include <QThread>

class DeliveryServer;

// A reference server for one test: its own thread with an event loop, an ephemeral
// loopback port and a fresh SQLite database with the demo data in a temporary folder (a
// copy of one the program built once, its operators' hashes at the lowest cost).
// Tests talk to it over HTTP from their own thread, with the blocking client, and read
// what it received from its journal. Stops and removes everything when destroyed.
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
    void setCannedReply(const QString &endpoint, const QByteArray &body, int status = 200,
                        const QByteArray &match = {});

    // Posts a body to baseUrl() + endpoint ("AA_LinkSrv/") on a fresh protocol client.
    HttpClient::Result post(const QString &endpoint, const QByteArray &body) const;

private:
    ServerSettings m_settings;
    QTemporaryDir m_dir;
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread: calls into it run there
    DeliveryServer *m_server = nullptr;
    quint16 m_port = 0;
    QString m_error;
};
