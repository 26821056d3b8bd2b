#include "tests/support/TestServer.h"

#include "server/DeliveryServer.h"
#include "tests/support/DemoDatabaseFile.h"

ServerSettings TestServer::defaultSettings()
{
    ServerSettings s;
    s.accessCode = QStringLiteral("test-code");
    s.pageSize = 100;
    return s;
}

TestServer::TestServer(ServerSettings settings) : m_settings(std::move(settings))
{
    m_settings.host = QStringLiteral("127.0.0.1");
    m_settings.port = 0;
    m_settings.databaseFile = m_dir.filePath(QStringLiteral("server.sqlite"));
    m_settings.initDemo = true;
    m_settings.cheapDemoHashes = true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("No temporary folder: ") + m_dir.errorString();
        return;
    }
    if (!DemoDatabaseFile::copyTo(m_settings.databaseFile, m_settings, &m_error))
        return;
    // The copy holds the demo data already.
    ServerSettings started = m_settings;
    started.initDemo = false;

    m_thread.setObjectName(QStringLiteral("TestServer"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // Built on its own thread, so that its sockets, timers and database connection are
    // that thread's.
    QMetaObject::invokeMethod(
        m_context,
        [this, &started] {
            auto *server = new DeliveryServer(started);
            if (server->start(&m_error)) {
                m_server = server;
                m_port = server->port();
            } else {
                delete server;
            }
        },
        Qt::BlockingQueuedConnection);
}

TestServer::~TestServer()
{
    if (m_context) {
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                delete m_server;
                m_server = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
}

QString TestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + DeliveryServer::endpointPrefix();
}

RequestJournal &TestServer::journal()
{
    Q_ASSERT(m_server);
    return m_server->journal();
}

void TestServer::setStall(int count, int ms)
{
    Q_ASSERT(m_server);
    m_server->setStall(count, ms);
}

void TestServer::setCannedReply(const QString &endpoint, const QByteArray &body, int status,
                                const QByteArray &match)
{
    Q_ASSERT(m_server);
    m_server->setCannedReply(endpoint, body, status, match);
}

HttpClient::Result TestServer::post(const QString &endpoint, const QByteArray &body) const
{
    HttpClient client;
    return client.post(baseUrl() + endpoint, body);
}
