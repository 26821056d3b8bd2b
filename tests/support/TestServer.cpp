/*
 * Runs a DeliveryServer on a thread of its own over a copied demo database and lends HTTP requests
 * a login session. Starting, restarting and deleting the server are blocking calls sent through
 * m_context, so m_server changes only while the calling thread waits. The constructor also puts
 * its own cookie source in front of HttpClient's previous one. That source and post both find the
 * operator with idsOf and his cookies with sessionFor, whose stores are guarded by a mutex.
 */
#include "tests/support/TestServer.h"

#include <QSemaphore>

#include "core/session/Session.h"
#include "platform/json/JsonReader.h"
#include "platform/net/HttpCookieStore.h"
#include "server/DeliveryServer.h"
#include "server/store/DemoData.h"
#include "tests/support/DemoDatabaseFile.h"

#include <QMutexLocker>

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
    // Port 0 lets the system pick a free port; m_port receives the one it gave.
    m_settings.port = 0;
    m_settings.databaseFile = m_dir.filePath(QStringLiteral("server.sqlite"));
    m_settings.initDemo = true;
    m_settings.cheapDemoHashes = true;
    // On this early return and the next one m_context is still null and the thread not started, so
    // the destructor has no thread to stop.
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
    // A plain object gives invokeMethod a receiver on the server's thread before the server exists
    // and while restart replaces it.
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
    // After a failed start the thread and m_context stay for the destructor to end, and the cookie
    // source is left as it was.
    if (!m_server)
        return;
    // The client core's cookie source first, so that requests to other servers keep it.
    session();
    m_previousSource = HttpClient::cookieSource();
    // The closing slash ends the port number, so that port 4012 does not match a URL on port
    // 40123.
    const QString origin = QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
    HttpClient::setCookieSource(
        [this, origin](const QString &url, const QByteArray &body) -> std::shared_ptr<HttpCookieStore> {
            if (m_autoSessions && url.startsWith(origin)) {
                const auto [accountId, opId] = idsOf(body, session().AccountID, session().OpID);
                return sessionFor(accountId, opId);
            }
            return m_previousSource ? m_previousSource(url, body) : nullptr;
        });
}

TestServer::~TestServer()
{
    if (m_server)
        HttpClient::setCookieSource(m_previousSource);
    if (m_context) {
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                // The server is deleted on the thread that built it, while that thread's event
                // loop still runs. Only then is the thread ended, and m_context goes last, when
                // nothing can run in it.
                delete m_server;
                m_server = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
}

bool TestServer::restart()
{
    if (!m_server)
        return false;
    ServerSettings again = m_settings;
    again.initDemo = false;
    // m_settings still says port 0. Reusing the bound port keeps base URLs already handed out, and
    // the origin the cookie source compares with, valid.
    again.port = m_port;
    QMetaObject::invokeMethod(
        m_context,
        [this, &again] {
            delete m_server;
            // Cleared at once, so that a failed start below leaves null and not a pointer to the
            // deleted server.
            m_server = nullptr;
            auto *server = new DeliveryServer(again);
            if (server->start(&m_error))
                m_server = server;
            else
                delete server;
        },
        Qt::BlockingQueuedConnection);
    return m_server != nullptr;
}

QString TestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + DeliveryServer::endpointPrefix();
}

RequestJournal &TestServer::journal()
{
    // The reference comes from the current server object, which restart deletes, so ask for it
    // again afterwards.
    Q_ASSERT(m_server);
    return m_server->journal();
}

void TestServer::setStall(int count, int ms)
{
    Q_ASSERT(m_server);
    m_server->setStall(count, ms);
}

void TestServer::holdThread(int ms)
{
    // The call is queued because a blocking one would return only after the sleep. The semaphore,
    // released just before the sleep, tells the caller that the thread is taken.
    QSemaphore started;
    QMetaObject::invokeMethod(
        m_context,
        [&started, ms] {
            started.release();
            QThread::msleep(ms);
        },
        Qt::QueuedConnection);
    started.acquire();
}

void TestServer::setCannedReply(const QString &endpoint, const QByteArray &body, int status,
                                const QByteArray &match)
{
    Q_ASSERT(m_server);
    m_server->setCannedReply(endpoint, body, status, match);
}

std::shared_ptr<HttpCookieStore> TestServer::sessionFor(qint64 accountId, qint64 opId) const
{
    QMutexLocker lock(&m_sessionMutex);
    // One store is kept for each pair of ids and handed out again, so a renewed login also reaches
    // those who hold the pointer already.
    Minted &minted = m_sessionStores[{accountId, opId}];
    if (!minted.cookies)
        minted.cookies = std::make_shared<HttpCookieStore>();
    // A logout ends the session and clears the cookie: the next request logs in again.
    if (m_server && (minted.token.isEmpty() || !m_server->sessions().find(minted.token) ||
                     minted.cookies->value(SessionStore::cookieName()) != minted.token)) {
        // Reached when there is no token yet, when the server no longer knows it, as after a
        // restart, or when the cookie differs from it. Token and cookie are renewed together, or
        // the next call would open yet another session.
        minted.token = m_server->sessions().open({accountId, opId, QString()});
        minted.cookies->set(QStringLiteral("127.0.0.1"), "/ZQVSrv/", SessionStore::cookieName(), minted.token);
    }
    return minted.cookies;
}

QPair<qint64, qint64> TestServer::idsOf(const QByteArray &body, qint64 accountId, qint64 opId)
{
    // A body that does not parse as a JSON object leaves both ids as they were passed in.
    if (const std::optional<JsonValue> json = JsonReader::parseUtf8(body, nullptr, 256); json && json->isObject()) {
        const auto id = [&](const char *key, qint64 *out) {
            const JsonValue *v = json->find(QLatin1String(key));
            bool ok = false;
            const qint64 n = v ? v->text().toLongLong(&ok) : 0;
            if (ok)
                *out = n;
            return ok;
        };
        id("accountid", &accountId);
        // oldopid counts only when opid is absent or not a number. With 1 and 2 passed in,
        // accountid 7 and oldopid 5 give 7 and 5; accountid 7 alone gives 7 and 2.
        if (!id("opid", &opId))
            id("oldopid", &opId);
    }
    return {accountId, opId};
}

HttpClient::Result TestServer::post(const QString &endpoint, const QByteArray &body) const
{
    const auto [accountId, opId] = idsOf(body, DemoData::kAccountSetId, DemoData::kAdminId);
    return postWith(sessionFor(accountId, opId), endpoint, body);
}

HttpClient::Result TestServer::postWithoutSession(const QString &endpoint, const QByteArray &body) const
{
    // The new empty store on each call keeps cookies from one reply out of the next request.
    return postWith(std::make_shared<HttpCookieStore>(), endpoint, body);
}

HttpClient::Result TestServer::postWith(const std::shared_ptr<HttpCookieStore> &cookies, const QString &endpoint,
                                        const QByteArray &body) const
{
    HttpClient client;
    client.setCookieStore(cookies);
    return client.post(baseUrl() + endpoint, body);
}
