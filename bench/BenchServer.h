#pragma once

#include "platform/net/HttpClient.h"
#include "server/sql/SqlTranslator.h"
#include "server/store/ServerSettings.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

namespace benchmark {
class State;
}

class DeliveryServer;
struct EndpointOutcome;
class EndpointContext;
class HttpCookieStore;
class QSqlQuery;
class ServerDatabase;
class SqlAuthorizer;
struct sqlite3;

// A reference server over the demo data plus a benchmark's own rows, running in a thread of
// its own with a session open for the operator (as his login would give), and the server side
// of one request on a connection of this thread. Benchmarks derive their world from it and
// add their endpoint objects, which are then ended before the server.
class BenchServer
{
public:
    // configure: settings (and the server clock) before the database is filled;
    // fill: the benchmark's rows, inside one transaction.
    BenchServer(const QString &gridCfgName, const std::function<void(ServerSettings &)> &configure,
                const std::function<void(QSqlQuery &)> &fill);
    virtual ~BenchServer();
    BenchServer(const BenchServer &) = delete;
    BenchServer &operator=(const BenchServer &) = delete;

    // A benchmark file's world, made on first use and ended with the application, while its
    // event loops still run: a static's end after main() would find the server's thread
    // still running. The world names BenchServer its friend for its private constructor.
    template <typename World>
    static World &once()
    {
        static World *world = nullptr;
        if (!world) {
            world = new World;
            qAddPostRoutine([] {
                delete world;
                world = nullptr;
            });
        }
        return *world;
    }

    // The payload of a read's outcome in Base64 characters; 0 when the server refused it.
    static qint64 PayloadChars(const EndpointOutcome &out);
    // The bytes of the reply that carries the outcome, as the server sends them: the last
    // of the server's work on a read.
    static QByteArray ReplyBody(EndpointOutcome &out);
    // The decoded payload stream, or empty with the benchmark skipped when it was refused.
    static QByteArray PayloadStream(const EndpointOutcome &out, benchmark::State &state);
    // Loads the stream into a fresh table in each iteration; counts the rows.
    static void LoadEachIteration(benchmark::State &state, const QByteArray &stream);
    // The peers of the server's reads: SQLite alone, on a connection of its own to the
    // server's file, stepping a statement and taking every column of every row as the
    // payload would (text as text, numbers as numbers). Gives the rows, -1 on failure.
    sqlite3 *peerConnection();
    static qint64 StepAll(sqlite3 *db, const QByteArray &sql);

    QTemporaryDir dir;
    ServerSettings settings;
    QThread thread;
    QObject *context = nullptr;
    DeliveryServer *server = nullptr;
    QString baseUrl;
    QString error;
    QByteArray sessionToken; // the operator's session, whose cookie the clients send
    std::shared_ptr<HttpCookieStore> cookies;
    HttpClient::CookieSource previousCookies;

    std::unique_ptr<ServerDatabase> db;
    SqlTranslator sql;
    std::unique_ptr<SqlAuthorizer> authorizer;
    std::unique_ptr<EndpointContext> endpointContext; // null when the server could not be set up

private:
    sqlite3 *m_peer = nullptr;
};
