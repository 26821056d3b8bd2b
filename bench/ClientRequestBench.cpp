#include "bench/BenchServer.h"
#include "bench/BenchStats.h"
#include "core/grid/BuildGridColumns.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/WindowGridOptions.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerReply.h"
#include "core/protocol/ServerRequest.h"
#include "platform/data/MemTable.h"
#include "server/DeliveryServer.h"
#include "server/net/RequestDispatcher.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include <pthread.h>
#include <stdlib.h>

// A list page as the client asks for it: its own request code (libcurl, one connection
// kept alive across the requests, as a window's client keeps it) against the server's own
// work for the same request, over 20,000 delivery notes. The server's work is what a worker
// does with the request's bytes (the session, the body's checks, the read in its
// transaction, the reply's bytes), on a dispatcher of this thread opened as a worker opens
// its own. Each iteration makes the request and then, at the same moment of the machine,
// the server's work and the client's reading of that reply without the socket; what lies
// between ours and those two is the exchange on the socket. A reply that waits for the
// client's delayed acknowledgement shows as some 40 ms a request.
namespace {

constexpr int kClientRequestNotes = 20000;
// A request this slow waited on the socket: the server's work is a few milliseconds.
constexpr double kClientRequestStallMs = 35;

class ClientRequestWorld : public BenchServer
{
    friend class BenchServer;

public:
    static ClientRequestWorld &instance() { return once<ClientRequestWorld>(); }

    QString listFields; // the default column settings of the delivery-note query
    std::unique_ptr<RequestDispatcher> dispatcher;
    clockid_t connectionsClock = CLOCK_PROCESS_CPUTIME_ID; // the CPU clock of the server's HTTP thread

private:
    ClientRequestWorld()
        : BenchServer(QStringLiteral("bench-clientrequest-gridcfg"), {}, [](QSqlQuery &q) {
              q.exec(QStringLiteral(
                         "with recursive n(i) as (select 0 union all select i + 1 from n where i < "
                         "%1 - 1) insert into ss_sale (billcode, billdate, billstate, op_name, "
                         "companyid, kh_name, linkman, phone, adr, totalqty, totalamt, factamt, "
                         "d_rveamt) select 'BC' || i, date('2024-01-01', '+' || (i % 200) || ' days'), "
                         "i % 3, 'op', (i % 8) + 1, 'k', '联系人' || (i % 50), '1380000' || (i % 1000), "
                         "'地址' || (i % 200), 15, 37.5, 37.5, 37.5 from n")
                         .arg(kClientRequestNotes));
          })
    {
        if (!endpointContext)
            return;
        MemTable columns;
        LoadDefaultGridColumns(columns, QStringLiteral("送货查询主项"), true);
        listFields =
            BuildGridColumns(columns, WindowGridOptions(QStringLiteral("TFrm_SS_SaleQuery1"), 0)).fieldList;
        pthread_t connections{};
        QMetaObject::invokeMethod(
            context, [&connections] { connections = pthread_self(); }, Qt::BlockingQueuedConnection);
        if (pthread_getcpuclockid(connections, &connectionsClock) != 0)
            connectionsClock = CLOCK_PROCESS_CPUTIME_ID;
        auto opened = std::make_unique<RequestDispatcher>(settings, server->sessions());
        if (opened->open(&error))
            dispatcher = std::move(opened);
    }
};

// range(0): 0 the first page of every note, 1 the first page of one customer's audited notes.
const char *const kClientRequestConditions[] = {"1=1", "1=1 and a.companyid=3 and billstate=1"};

bool clientRequestReady(benchmark::State &state)
{
    ClientRequestWorld &w = ClientRequestWorld::instance();
    if (!w.server || !w.dispatcher || w.listFields.isEmpty()) {
        state.SkipWithError(w.error.isEmpty() ? "no world" : w.error.toUtf8().constData());
        return false;
    }
    state.SetLabel(state.range(0) == 0 ? "first page" : "filtered page");
    return true;
}

// The page's request as SrvGetPackData sends it.
ServerRequest clientRequestOf(const QString &condition)
{
    ServerRequest r(QStringLiteral("AA_GetPackData/"));
    r.number(QStringLiteral("flag"), 1)
        .text(QStringLiteral("tablename"), QStringLiteral("v_ss_sale a"))
        .text(QStringLiteral("fldname"), ClientRequestWorld::instance().listFields)
        .text(QStringLiteral("sort"), QStringLiteral("saleid desc"))
        .number(QStringLiteral("curpage"), 1)
        .text(QStringLiteral("condition"), condition);
    return r;
}

// What a worker is handed for the request: its endpoint, body and the session's cookie.
RequestDispatcher::Request serverJobOf(const QString &condition)
{
    RequestDispatcher::Request job{QStringLiteral("AA_GetPackData"), true,
                                   clientRequestOf(condition).serialize(),
                                   ClientRequestWorld::instance().sessionToken};
    job.peer = QStringLiteral("127.0.0.1");
    return job;
}

void BM_ClientRequest(benchmark::State &state)
{
    if (!clientRequestReady(state))
        return;
    ClientRequestWorld &w = ClientRequestWorld::instance();
    const QString condition = QLatin1String(kClientRequestConditions[state.range(0)]);
    const RequestDispatcher::Request job = serverJobOf(condition);
    HttpClient client;
    int rows = 0;
    qint64 stalled = 0;
    std::vector<double> ours, oursCpu, exchangeCpu, serverCpu, connectionsCpu, work, read, workAndRead;
    for (auto _ : state) {
        const double connections0 = BenchStats::clockMs(w.connectionsClock);
        const double wall0 = BenchStats::clockMs(CLOCK_MONOTONIC);
        const double thread0 = BenchStats::clockMs(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = BenchStats::clockMs(CLOCK_PROCESS_CPUTIME_ID);
        MemTable page;
        PackDataCounts counts;
        SrvGetPackData(page, client, 1, QStringLiteral("v_ss_sale a"), w.listFields,
                       QStringLiteral("saleid desc"), 1, condition, counts);
        const double wall1 = BenchStats::clockMs(CLOCK_MONOTONIC);
        const double thread1 = BenchStats::clockMs(CLOCK_THREAD_CPUTIME_ID);
        const double process1 = BenchStats::clockMs(CLOCK_PROCESS_CPUTIME_ID);
        const double connections1 = BenchStats::clockMs(w.connectionsClock);
        state.PauseTiming();
        connectionsCpu.push_back(connections1 - connections0);
        ours.push_back(wall1 - wall0);
        oursCpu.push_back(thread1 - thread0);
        // The server's threads: the process's CPU less this thread's own.
        serverCpu.push_back((process1 - process0) - (thread1 - thread0));
        if (wall1 - wall0 > kClientRequestStallMs)
            ++stalled;
        rows = page.rowCount();
        // The peer at the same moment: the server's work, then the client's reading of its reply.
        const double peer0 = BenchStats::clockMs(CLOCK_MONOTONIC);
        RequestDispatcher::Reply reply = w.dispatcher->dispatch(job);
        const double peer1 = BenchStats::clockMs(CLOCK_MONOTONIC);
        const double readThread0 = BenchStats::clockMs(CLOCK_THREAD_CPUTIME_ID);
        ServerReply parsed = ServerReply::fromBody(reply.body);
        MemTable peerPage;
        PackDataCounts peerCounts;
        const bool peerRead = ReadPackDataReply(peerPage, parsed, peerCounts);
        const double peer2 = BenchStats::clockMs(CLOCK_MONOTONIC);
        // The client thread's own share of the exchange: its CPU less its reading of the reply.
        exchangeCpu.push_back((thread1 - thread0) -
                              (BenchStats::clockMs(CLOCK_THREAD_CPUTIME_ID) - readThread0));
        work.push_back(peer1 - peer0);
        read.push_back(peer2 - peer1);
        workAndRead.push_back(peer2 - peer0);
        if (rows == 0 || !peerRead || peerPage.rowCount() != rows || peerCounts.rows != counts.rows) {
            state.SkipWithError("the page brought no rows, or not the server's");
            return;
        }
        state.ResumeTiming();
    }
    const double oursMs = BenchStats::medianOf(ours);
    const double workMs = BenchStats::medianOf(work);
    const double workAndReadMs = BenchStats::medianOf(workAndRead);
    state.counters["rows"] = rows;
    state.counters["over_35ms"] = double(stalled);
    state.counters["ours_ms"] = oursMs;
    state.counters["ours_cpu_ms"] = BenchStats::medianOf(oursCpu);
    state.counters["xchg_cpu_ms"] = BenchStats::medianOf(exchangeCpu);
    state.counters["srv_cpu_ms"] = BenchStats::medianOf(serverCpu);
    // Of that, the thread that takes the requests and writes the replies (the rest: the worker).
    state.counters["conn_cpu_ms"] = BenchStats::medianOf(connectionsCpu);
    state.counters["work_ms"] = workMs;
    state.counters["read_ms"] = BenchStats::medianOf(read);
    state.counters["x_work"] = workMs > 0 ? oursMs / workMs : 0;
    state.counters["x_work_read"] = workAndReadMs > 0 ? oursMs / workAndReadMs : 0;
    double load = 0;
    state.counters["load_1min"] = getloadavg(&load, 1) == 1 ? load : -1;
}

// The peer alone: the server's own work for the request, as a worker does it.
void BM_ClientRequest_Peer(benchmark::State &state)
{
    if (!clientRequestReady(state))
        return;
    ClientRequestWorld &w = ClientRequestWorld::instance();
    const RequestDispatcher::Request job =
        serverJobOf(QLatin1String(kClientRequestConditions[state.range(0)]));
    qsizetype bytes = 0;
    for (auto _ : state) {
        RequestDispatcher::Reply reply = w.dispatcher->dispatch(job);
        bytes = reply.body.size();
        benchmark::DoNotOptimize(reply.body.constData());
    }
    ServerReply parsed = ServerReply::fromBody(w.dispatcher->dispatch(job).body);
    MemTable page;
    PackDataCounts counts;
    if (!ReadPackDataReply(page, parsed, counts) || page.rowCount() == 0)
        state.SkipWithError("the read was refused");
    state.counters["reply_bytes"] = double(bytes);
}

// The client's reading alone of the same reply, as SrvGetPackData reads it once the transfer
// has left the body to the reply: the JSON, the datacontent's Base64 and the table. The body
// is taken once; each iteration reads a copy of it that only the reply holds.
void BM_ClientRequestRead(benchmark::State &state)
{
    if (!clientRequestReady(state))
        return;
    ClientRequestWorld &w = ClientRequestWorld::instance();
    const QByteArray body =
        w.dispatcher->dispatch(serverJobOf(QLatin1String(kClientRequestConditions[state.range(0)]))).body;
    int rows = 0;
    for (auto _ : state) {
        QByteArray received(body.constData(), body.size());
        std::optional<MemTable> page(std::in_place);
        const double t0 = BenchStats::clockMs(CLOCK_MONOTONIC);
        PackDataCounts counts;
        {
            ServerReply reply = ServerReply::fromBody(received);
            received = QByteArray();
            if (!ReadPackDataReply(*page, reply, counts)) {
                state.SkipWithError("the read was refused");
                return;
            }
        }
        state.SetIterationTime((BenchStats::clockMs(CLOCK_MONOTONIC) - t0) / 1e3);
        rows = page->rowCount();
    }
    state.counters["rows"] = rows;
    state.counters["reply_bytes"] = double(body.size());
    double load = 0;
    state.counters["load_1min"] = getloadavg(&load, 1) == 1 ? load : -1;
}

} // namespace

// Alternating, so that both see the same moment of a shared machine.
BENCHMARK(BM_ClientRequest)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientRequest_Peer)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientRequest)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientRequest_Peer)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientRequestRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();
