/*
 * Fills a SQLite file in a temporary directory, starts a DeliveryServer over it in a second
 * thread, and points the client side (session, cookie source, grid configuration) at that server.
 * It then opens another connection to the same file and builds the schema, authorizer and endpoint
 * context on it, in that order. Each checked setup step that fails returns early, and the
 * destructor copes with whatever had been built by then. The static helpers work on an outcome or
 * a decoded stream, while the peer connection and StepAll go to the file through SQLite's C
 * interface.
 */
#include "bench/BenchServer.h"

#include "server/net/RequestDispatcher.h"

#include "core/grid/GridCfgSeed.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/data/MemTable.h"
#include "platform/net/Base64.h"
#include "platform/net/HttpCookieStore.h"
#include "server/DeliveryServer.h"
#include "server/endpoints/EndpointContext.h"
#include "server/rules/EndpointOutcome.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/store/ServerDatabase.h"
#include "server/store/SessionStore.h"

#include <QSqlQuery>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

BenchServer::BenchServer(const QString &gridCfgName, const std::function<void(ServerSettings &)> &configure,
                         const std::function<void(QSqlQuery &)> &fill)
    : cookies(std::make_shared<HttpCookieStore>())
{
    settings.databaseFile = dir.filePath(QStringLiteral("server.sqlite"));
    settings.host = QStringLiteral("127.0.0.1");
    // Port 0 lets the system pick a free port; the number actually bound is read back from the
    // server for baseUrl.
    settings.port = 0;
    settings.initDemo = true;
    settings.cheapDemoHashes = true;
    if (configure)
        configure(settings);
    {
        // The inner block ends this connection before the server thread starts on the same file.
        ServerDatabase filled(settings.databaseFile);
        if (!filled.open(&error) || !filled.fillDemoData(&error))
            return;
        QSqlQuery q(filled.database());
        // One transaction spares SQLite a commit for each inserted row.
        q.exec(QStringLiteral("begin"));
        if (fill)
            fill(q);
        q.exec(QStringLiteral("commit"));
    }
    settings.initDemo = false;

    thread.start();
    context = new QObject;
    // A functor invoked on context runs in the thread that context lives in, so the server is
    // created there. The blocking call makes server and error ready to read on the next line; made
    // from that same thread it would deadlock.
    context->moveToThread(&thread);
    QMetaObject::invokeMethod(
        context,
        [this] {
            auto *s = new DeliveryServer(settings);
            if (s->start(&error))
                server = s;
            else
                delete s;
        },
        Qt::BlockingQueuedConnection);
    if (!server)
        return;
    baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server->port()) + DeliveryServer::endpointPrefix();
    Session &s = session();
    s.SrvBaseUrl = baseUrl;
    s.AccountID = 1;
    s.OpID = 1;
    s.OpName = settings.adminName;
    s.AppDir = dir.path();
    s.ConDefGridCfg = gridCfgName;
    sessionToken = server->sessions().open({s.AccountID, s.OpID, QString()});
    cookies->set(QStringLiteral("127.0.0.1"), "/ZQVSrv/", SessionStore::cookieName(), sessionToken);
    previousCookies = HttpClient::cookieSource();
    // The lambda captures this, so it must not outlive the object; the destructor puts the earlier
    // source back.
    HttpClient::setCookieSource([this](const QString &, const QByteArray &) { return cookies; });
    const QString gridFile = dir.filePath(QStringLiteral("cltgridcfg.mdb"));
    LocalDatabase::define(s.ConDefGridCfg, gridFile);
    GridCfgSeed::build(gridFile, GridCfgSeed::builtIn(), &error);

    db = std::make_unique<ServerDatabase>(settings.databaseFile);
    if (!db->open(&error))
        return;
    std::optional<SqlTranslator::Schema> schema = SqlTranslator::readSchema(
        db->database(), &error, [this](const QString &source) { return db->declaredTypes(source); });
    if (!schema)
        return;
    sql.setSchema(*schema);
    authorizer = std::make_unique<SqlAuthorizer>();
    authorizer->setReadableTables(db->sources());
    authorizer->install(db->database(), &error);
    endpointContext = std::make_unique<EndpointContext>(*db, sql, *authorizer, settings);
}

BenchServer::~BenchServer()
{
    if (m_peer)
        sqlite3_close(m_peer);
    // Torn down in reverse order of construction, since the context was built over the authorizer
    // and the database.
    endpointContext.reset();
    authorizer.reset();
    db.reset();
    // A running thread implies that context exists, because nothing returns between the two. The
    // server may still be null here, and deleting null does nothing.
    if (thread.isRunning()) {
        QMetaObject::invokeMethod(
            context,
            [this] {
                delete server;
                server = nullptr;
                delete context;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    LocalDatabase::undefine(session().ConDefGridCfg);
    HttpClient::setCookieSource(previousCookies);
}

qint64 BenchServer::PayloadChars(const EndpointOutcome &out)
{
    const JsonValue *content = out.result.find(QStringLiteral("datacontent"));
    return content ? content->text().size() : 0;
}

QByteArray BenchServer::ReplyBody(EndpointOutcome &out)
{
    return RequestDispatcher::takeReplyBody(out.result);
}

// Missing content and content that decodes to nothing both end in the skip. SkipWithError does not
// leave the calling function, so the caller still gets the empty array back.
QByteArray BenchServer::PayloadStream(const EndpointOutcome &out, benchmark::State &state)
{
    const JsonValue *content = out.result.find(QStringLiteral("datacontent"));
    QByteArray stream = content ? Base64::decode(content->text()) : QByteArray();
    if (stream.isEmpty())
        state.SkipWithError("the read was refused");
    return stream;
}

void BenchServer::LoadEachIteration(benchmark::State &state, const QByteArray &stream)
{
    int rows = 0;
    for (auto _ : state) {
        // Built and destroyed inside the loop, so the table's setup and release count in the
        // measured time.
        MemTable t;
        LoadDataContent(t, stream);
        rows = t.rowCount();
    }
    state.counters["rows"] = rows;
}

sqlite3 *BenchServer::peerConnection()
{
    if (!m_peer && sqlite3_open_v2(settings.databaseFile.toUtf8().constData(), &m_peer, SQLITE_OPEN_READONLY,
                                   nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed.
        // Resetting it to null lets the next call try again.
        sqlite3_close(m_peer);
        m_peer = nullptr;
    }
    return m_peer;
}

qint64 BenchServer::StepAll(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return -1;
    }
    qint64 rows = 0;
    // Unsigned, so that adding up large or negative integers wraps instead of overflowing.
    quint64 sum = 0;
    const int columns = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                sum += quint64(sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT:
                sum += quint64(sqlite3_column_double(st, i));
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                // A text of five bytes adds 6: its length, plus 1 for a non-null pointer.
                sum += quint64(sqlite3_column_bytes(st, i)) + (sqlite3_column_text(st, i) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    // Keeps the compiler from dropping the sum, and with it the column reads.
    benchmark::DoNotOptimize(sum);
    // The loop also ends on an error, so a statement that breaks off after 10 rows gives -1, not
    // 10.
    return rc == SQLITE_DONE ? rows : -1;
}
