/*
 * Times two ways of downloading the same stored file. Both benchmarks go through benchServer(),
 * whose shared instance puts the file into the server's database, and both check the size of what
 * arrives. If the server is not running or a download falls short, the benchmark ends with an
 * error instead of a figure.
 */
#include "attachments/SegmentedDownload.h"
#include "bench/BenchServer.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/net/HttpClient.h"
#include "server/DeliveryServer.h"
#include "server/store/DemoData.h"
#include "server/store/ServerDatabase.h"

#include <QCoreApplication>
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

// The reference server with the demo data and the large file, and the operator's session.
class AttachmentBenchWorld : public BenchServer
{
    // Lets the base class reach the private constructor, so that instances come from instance()
    // alone.
    friend class BenchServer;

public:
    static AttachmentBenchWorld &instance() { return once<AttachmentBenchWorld>(); }
    bool running() const { return server != nullptr; }

private:
    AttachmentBenchWorld()
        : BenchServer(QStringLiteral("bench-attachments-gridcfg"), {}, [](QSqlQuery &q) {
              // The bytes can start uninitialized because fillRange overwrites them all:
              // 52,428,800 / 4 = 13,107,200 values of 32 bits. The fixed seed gives the same
              // content on each run.
              QByteArray bytes(kFileBytes, Qt::Uninitialized);
              QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), kFileBytes / 4);
              // The placeholders are bound in order, name before data. The fileflag of 1 is the
              // value BM_DownloadOneRequest asks for.
              q.prepare(
                  QStringLiteral("insert into xt_filestore (fileflag, filename, filedata, updatetime) values "
                                 "(1, ?, ?, '2023-08-20 10:00:00')"));
              q.addBindValue(kBenchFile);
              q.addBindValue(bytes);
              q.exec();
          })
    {
    }
};

AttachmentBenchWorld &benchServer()
{
    return AttachmentBenchWorld::instance();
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
// Wall time is what counts: the CPU time of the benchmark's thread would leave out waiting and
// work done on other threads.
BENCHMARK(BM_DownloadFourParts)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DownloadOneRequest(benchmark::State &state)
{
    if (!benchServer().running()) {
        state.SkipWithError("server did not start");
        return;
    }
    for (auto _ : state) {
        // Created inside the timed loop, so setting up the client is part of each measurement.
        HttpClient client;
        ServerReply reply = ServerRequest(Endpoint::AA_GetFile)
                                .text(QStringLiteral("fileflag"), QStringLiteral("1"))
                                .text(QStringLiteral("fileuid"), kBenchFile)
                                .post(client);
        QByteArray bytes;
        // Decoding is timed as well: as Base64 the file is about 69.9 million characters. The rate
        // set below counts the decoded bytes only.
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
