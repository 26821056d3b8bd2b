#include "attachments/SegmentedDownload.h"
#include "core/Endpoints.h"
#include "core/ServerRequest.h"
#include "core/Session.h"
#include "platform/net/HttpClient.h"
#include "server/DeliveryServer.h"
#include "server/DemoData.h"
#include "server/ServerDatabase.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

// A 50 MB attachment fetched over loopback from the reference server: in four parallel
// parts (the picture viewer's segmented download) and in one AA_GetFile/ request.
namespace {
constexpr qint64 kFileBytes = 50LL * 1024 * 1024;
const QString kBenchFile = QStringLiteral("{BE4C0000-0000-4000-8000-000000000050}.png");

// The reference server on a thread of its own with the demo data and the large file.
class AttachmentBenchServer
{
public:
    AttachmentBenchServer()
    {
        m_settings.host = QStringLiteral("127.0.0.1");
        m_settings.port = 0;
        m_settings.databaseFile = m_dir.filePath(QStringLiteral("bench.sqlite"));
        m_settings.initDemo = true;
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                auto *server = new DeliveryServer(m_settings);
                QString error;
                if (server->start(&error))
                    m_server = server;
                else
                    delete server;
            },
            Qt::BlockingQueuedConnection);
        if (!m_server)
            return;
        QByteArray bytes(kFileBytes, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), kFileBytes / 4);
        ServerDatabase db(m_settings.databaseFile);
        QString error;
        if (db.open(&error)) {
            QSqlQuery q(db.database());
            q.prepare(
                QStringLiteral("insert into xt_filestore (fileflag, filename, filedata, updatetime) values "
                               "(1, ?, ?, '2023-08-20 10:00:00')"));
            q.addBindValue(kBenchFile);
            q.addBindValue(bytes);
            q.exec();
        }
        Session &s = session();
        s.SrvBaseUrl =
            QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()) + DeliveryServer::endpointPrefix();
        s.AccountID = DemoData::kAccountSetId;
        s.OpID = DemoData::kAdminId;
    }
    ~AttachmentBenchServer()
    {
        QMetaObject::invokeMethod(
            m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
    bool running() const { return m_server != nullptr; }

private:
    QTemporaryDir m_dir;
    ServerSettings m_settings;
    QThread m_thread;
    QObject *m_context = nullptr;
    DeliveryServer *m_server = nullptr;
};

AttachmentBenchServer &benchServer()
{
    static AttachmentBenchServer server;
    return server;
}

void BM_DownloadFourParts(benchmark::State &state)
{
    if (!benchServer().running()) {
        state.SkipWithError("server did not start");
        return;
    }
    std::atomic<bool> closing{false};
    for (auto _ : state) {
        SegmentedDownload download(closing);
        const SegmentedDownload::Result r = download.run(kBenchFile);
        if (!r.complete || r.bytes.size() != kFileBytes) {
            state.SkipWithError("download incomplete");
            return;
        }
        benchmark::DoNotOptimize(r.bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_DownloadFourParts)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DownloadOneRequest(benchmark::State &state)
{
    if (!benchServer().running()) {
        state.SkipWithError("server did not start");
        return;
    }
    for (auto _ : state) {
        HttpClient client;
        ServerReply reply = ServerRequest(Endpoint::AA_GetFile)
                                .text(QStringLiteral("fileflag"), QStringLiteral("1"))
                                .text(QStringLiteral("fileuid"), kBenchFile)
                                .post(client);
        QByteArray bytes;
        if (!reply.readBase64(QStringLiteral("filecontent"), bytes) || bytes.size() != kFileBytes) {
            state.SkipWithError("download incomplete");
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_DownloadOneRequest)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
} // namespace
