#include "bench/BenchServer.h"
#include "core/protocol/ServerReply.h"
#include "platform/net/HttpClient.h"
#include "server/store/ServerDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

// The server under many clients at once, over loopback HTTP: each client sends, in turn, a
// page of delivery notes, a one-row read, an insert and an update of its own row, as a
// window's reads and saves would; the peer is the same clients sending only the link
// test, the cheapest request there is. Every acknowledged write is looked for in the
// database afterwards. Figures: requests a second, the median and 99th-percentile time of
// one request, the server's CPU time a request (the process's less every client thread's
// own), how that cost moved from the first iteration to the last, the reads' and the writes'
// medians apart, the share of the time the connections' thread and the workers were busy and
// the time they waited for a core, errors and lost writes, and the machine's load average
// over the last minute. Each client keeps its connection, or (second argument 1) opens a new
// one for every request.
// DELIVERY_BENCH_CLIENT_CPUS and DELIVERY_BENCH_SERVER_CPUS ("2,3") keep the clients and the
// server's threads on cores of their own, so the one does not take the other's.
namespace {

constexpr int kLoadNotes = 2000;
// A round is four requests; the clients of one iteration share about this many rounds.
constexpr int kLoadRoundsPerIteration = 256;

// The cores named by an environment variable ("2,3"), or an empty set.
cpu_set_t loadCpus(const char *variable, bool *any)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    *any = false;
    const char *text = std::getenv(variable);
    for (const QByteArray &part : QByteArray(text ? text : "").split(',')) {
        bool ok = false;
        const int cpu = part.trimmed().toInt(&ok);
        if (ok && cpu >= 0 && cpu < CPU_SETSIZE) {
            CPU_SET(cpu, &set);
            *any = true;
        }
    }
    return set;
}

void pinThisThread(const char *variable)
{
    bool any = false;
    const cpu_set_t set = loadCpus(variable, &any);
    if (any)
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

// CPU time of the server's threads so far: the one that takes the connections (the HTTP
// exchange, the request journal) and the workers that answer the requests (ServerReader*,
// ServerWriter), read from the system's account of each thread.
struct ServerThreadsCpu
{
    double connectionsMs = 0;
    double workersMs = 0;
    double waitedMs = 0; // runnable, all of them, but waiting for a core
};

double taskRunQueueMs(const QString &task)
{
    QFile stat(task + QStringLiteral("/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> f = stat.readAll().trimmed().split(' ');
    return f.size() >= 2 ? double(f[1].toLongLong()) / 1e6 : 0;
}

double taskCpuMs(const QString &task)
{
    QFile stat(task + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the name in brackets: state is the 3rd, utime the 14th, stime the 15th.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return 0;
    return double(f[11].toLongLong() + f[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

ServerThreadsCpu serverThreadsCpu(qint64 connectionsTid)
{
    ServerThreadsCpu out;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + tid + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        const bool connections = tid.toLongLong() == connectionsTid;
        const bool worker = name.startsWith("ServerReader") || name.startsWith("ServerWriter");
        if (connections)
            out.connectionsMs = taskCpuMs(tasks + tid);
        else if (worker)
            out.workersMs += taskCpuMs(tasks + tid);
        if (connections || worker)
            out.waitedMs += taskRunQueueMs(tasks + tid);
    }
    return out;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class LoadWorld : public BenchServer
{
    friend class BenchServer;

public:
    static LoadWorld &instance()
    {
        static LoadWorld *world = nullptr;
        if (!world) {
            // The server's threads take the cores of the thread that starts them.
            cpu_set_t before;
            pthread_getaffinity_np(pthread_self(), sizeof before, &before);
            pinThisThread("DELIVERY_BENCH_SERVER_CPUS");
            world = &once<LoadWorld>();
            pthread_setaffinity_np(pthread_self(), sizeof before, &before);
        }
        return *world;
    }

private:
    LoadWorld()
        : BenchServer(
              QStringLiteral("bench-load-gridcfg"),
              [](ServerSettings &s) {
                  s.maxConnections = 512;
                  s.maxConnectionsPerPeer = 512; // every client is 127.0.0.1
              },
              [](QSqlQuery &q) {
                  q.exec(
                      QStringLiteral(
                          "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1 - 1) "
                          "insert into ss_sale (billcode, billdate, billstate, op_name, companyid, kh_name, "
                          "factamt, d_rveamt) select 'BL' || i, date('2023-08-01', '+' || (i % 28) || ' "
                          "days'), i % 2, 'op', (i % 8) + 1, 'k', 10, 10 from n")
                          .arg(kLoadNotes));
              })
    {
    }
};

struct LoadClientResult
{
    std::vector<double> ms;
    std::vector<double> readMs, writeMs; // the pages' and one-row reads', the inserts' and updates'
    double cpuMs = 0;                    // of the client's own thread
    double waitedMs = 0;                 // the same thread's wait for a core
    int errors = 0;
    QByteArray firstError; // the reply of the first request that failed
    struct Write
    {
        qint64 id;
        QString name;
        int flag;
    };
    std::vector<Write> writes;
};

QString loadMsg(const HttpClient::Result &r, bool *wellFormed)
{
    ServerReply reply = ServerReply::fromBody(r.body);
    QString msg;
    *wellFormed = r.ok && r.status == 200 && reply.readText(QStringLiteral("msg"), msg);
    return msg;
}

void sendRounds(const QString &base, int client, int iteration, int rounds, bool linkOnly, bool fresh,
                LoadClientResult &out)
{
    std::optional<HttpClient> http;
    auto connection = [&]() -> HttpClient & {
        // A fresh client opens a new connection, as a script that connects for each request.
        if (!http || fresh) {
            http.emplace();
            // This world's login, whichever world set the cookie source last.
            http->setCookieStore(LoadWorld::instance().cookies);
        }
        return *http;
    };
    QElapsedTimer t;
    auto send = [&](const char *endpoint, const QByteArray &body, QString *text = nullptr,
                    const char *key = nullptr) {
        t.start();
        const HttpClient::Result r = connection().post(base + QLatin1String(endpoint), body);
        out.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (std::strncmp(endpoint, "AA_Insert1", 10) == 0 || std::strncmp(endpoint, "AA_Update1", 10) == 0)
            out.writeMs.push_back(out.ms.back());
        else if (std::strncmp(endpoint, "AA_GetPackData", 14) == 0)
            out.readMs.push_back(out.ms.back());
        bool wellFormed = false;
        // The link test answers without a msg: its status says it.
        const bool isLink = std::strcmp(endpoint, "AA_LinkSrv/") == 0;
        const QString msg = isLink ? QString() : loadMsg(r, &wellFormed);
        if (isLink)
            wellFormed = r.ok && r.status == 200 && r.body.contains(R"("linkstatus":"ok")");
        if (!wellFormed || !msg.isEmpty()) {
            if (!out.errors++)
                out.firstError = QByteArray(endpoint) + ' ' + QByteArray::number(int(r.status)) + ' ' +
                                 r.body.left(200) + r.error.toUtf8();
            return false;
        }
        if (text && key) {
            ServerReply reply = ServerReply::fromBody(r.body);
            reply.readText(QLatin1String(key), *text);
        }
        return true;
    };
    const QByteArray envelope = R"({"loginflag":"0","accountid":1,"opid":1,)";
    const QByteArray link = R"({"loginflag":"0","cltpwd":""})";
    for (int r = 0; r < rounds; ++r) {
        if (linkOnly) {
            for (int i = 0; i < 4; ++i)
                send("AA_LinkSrv/", link);
            continue;
        }
        send("AA_GetPackData/",
             envelope +
                 R"("flag":1,"tablename":"v_ss_sale a","fldname":"*","sort":"saleid desc","curpage":)" +
                 QByteArray::number(1 + (client + r) % 20) + R"(,"condition":"billstate=1"})");
        const QString name = QStringLiteral("负载%1-%2-%3").arg(iteration).arg(client).arg(r);
        QString id;
        if (!send("AA_Insert1/",
                  envelope + R"("tbname":"aa_unit","fldname":"name,namecode","fldcontent":"')" +
                      name.toUtf8() +
                      R"(','L'","condition":"","repeat":"","tbid":"unitid","billflag":0,"billid":0,)"
                      R"("referbillid":0})",
                  &id, "mytbid")) {
            send("AA_LinkSrv/", link); // four requests a round all the same
            send("AA_LinkSrv/", link);
            continue;
        }
        send("AA_GetPackData/", envelope +
                                    R"("flag":0,"tablename":"aa_unit a","fldname":"*","sort":"",)"
                                    R"("curpage":1,"condition":"unitid=)" +
                                    id.toUtf8() + R"("})");
        LoadClientResult::Write w{id.toLongLong(), name, 0};
        if (send("AA_Update1/",
                 envelope + R"("tbname":"aa_unit","fldcontent":"useflag=)" + QByteArray::number(r + 1) +
                     R"(","checkid":"","checkfld":"","condition":"unitid=)" + id.toUtf8() + R"("})"))
            w.flag = r + 1;
        out.writes.push_back(w);
    }
}

void loadClient(const QString &base, int client, int iteration, int rounds, bool linkOnly, bool fresh,
                LoadClientResult &out)
{
    pinThisThread("DELIVERY_BENCH_CLIENT_CPUS");
    const double cpuStart = threadCpuMs();
    const double waitStart = taskRunQueueMs(QStringLiteral("/proc/thread-self"));
    sendRounds(base, client, iteration, rounds, linkOnly, fresh, out);
    out.cpuMs = threadCpuMs() - cpuStart;
    out.waitedMs = taskRunQueueMs(QStringLiteral("/proc/thread-self")) - waitStart;
}

// Acknowledged writes that the database does not hold as acknowledged.
int lostWrites(const std::vector<LoadClientResult> &results)
{
    LoadWorld &w = LoadWorld::instance();
    QSqlQuery q(w.db->database());
    q.prepare(QStringLiteral("select name, useflag from aa_unit where unitid = ?"));
    int lost = 0;
    for (const LoadClientResult &r : results)
        for (const LoadClientResult::Write &write : r.writes) {
            q.addBindValue(write.id);
            if (!q.exec() || !q.next() || q.value(0).toString() != write.name ||
                q.value(1).toInt() != write.flag)
                ++lost;
            q.finish();
        }
    return lost;
}

void runLoad(benchmark::State &state, bool linkOnly)
{
    LoadWorld &w = LoadWorld::instance();
    if (!w.server || !w.endpointContext) {
        state.SkipWithError(w.error.isEmpty() ? "no server" : w.error.toUtf8().constData());
        return;
    }
    const int clients = int(state.range(0));
    const bool fresh = state.range(1) != 0;
    const int rounds = std::max(2, kLoadRoundsPerIteration / clients);
    static int iteration = 0;
    std::vector<double> all;
    std::vector<double> reads, writes;
    std::vector<double> cpuPerRequest; // of the server, each iteration
    double serverCpuMs = 0;
    double clientCpuMs = 0;
    double clientWaitedMs = 0;
    ServerThreadsCpu threadsCpu;
    static const qint64 connectionsTid = [&] {
        qint64 tid = 0;
        QMetaObject::invokeMethod(
            w.context, [&] { tid = qint64(gettid()); }, Qt::BlockingQueuedConnection);
        return tid;
    }();
    int errors = 0, lost = 0;
    qint64 requests = 0;
    QByteArray firstError;
    double seconds = 0;
    for (auto _ : state) {
        ++iteration;
        std::vector<LoadClientResult> results(clients);
        std::vector<std::thread> threads;
        QElapsedTimer wall;
        const double cpuStart = processCpuMs();
        const ServerThreadsCpu threadsStart = serverThreadsCpu(connectionsTid);
        wall.start();
        for (int c = 0; c < clients; ++c)
            threads.emplace_back(loadClient, w.baseUrl, c, iteration, rounds, linkOnly, fresh,
                                 std::ref(results[c]));
        for (std::thread &t : threads)
            t.join();
        const double s = double(wall.nsecsElapsed()) / 1e9;
        // This thread only waited: what the clients did not spend, the server did.
        double cpu = processCpuMs() - cpuStart;
        const ServerThreadsCpu threadsEnd = serverThreadsCpu(connectionsTid);
        threadsCpu.connectionsMs += threadsEnd.connectionsMs - threadsStart.connectionsMs;
        threadsCpu.workersMs += threadsEnd.workersMs - threadsStart.workersMs;
        threadsCpu.waitedMs += threadsEnd.waitedMs - threadsStart.waitedMs;
        state.SetIterationTime(s);
        seconds += s;
        state.PauseTiming();
        qint64 sent = 0;
        for (const LoadClientResult &r : results) {
            all.insert(all.end(), r.ms.begin(), r.ms.end());
            reads.insert(reads.end(), r.readMs.begin(), r.readMs.end());
            writes.insert(writes.end(), r.writeMs.begin(), r.writeMs.end());
            errors += r.errors;
            if (firstError.isEmpty())
                firstError = r.firstError;
            sent += qint64(r.ms.size());
            cpu -= r.cpuMs;
            clientCpuMs += r.cpuMs;
            clientWaitedMs += r.waitedMs;
        }
        requests += sent;
        serverCpuMs += cpu;
        cpuPerRequest.push_back(sent > 0 ? cpu / double(sent) : 0);
        lost += lostWrites(results);
        state.ResumeTiming();
    }
    std::sort(all.begin(), all.end());
    std::sort(reads.begin(), reads.end());
    std::sort(writes.begin(), writes.end());
    auto in = [](const std::vector<double> &sorted, double p) {
        return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, size_t(p * sorted.size()))];
    };
    auto at = [&](double p) { return in(all, p); };
    state.counters["req_per_s"] = seconds > 0 ? double(requests) / seconds : 0;
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["p99_p50"] = at(0.50) > 0 ? at(0.99) / at(0.50) : 0;
    // Writes wait for each other; reads should not wait for them.
    if (!linkOnly) {
        state.counters["read_p50_ms"] = in(reads, 0.50);
        state.counters["write_p50_ms"] = in(writes, 0.50);
    }
    state.counters["srv_cpu_ms_req"] = requests > 0 ? serverCpuMs / double(requests) : 0;
    // The clients' own: on too few cores they, not the server, set the pace.
    state.counters["clt_cpu_ms_req"] = requests > 0 ? clientCpuMs / double(requests) : 0;
    state.counters["clt_cpuwait_ms_req"] = requests > 0 ? clientWaitedMs / double(requests) : 0;
    // Of the wall time, the share each of them was busy: one near 1 is where requests wait.
    state.counters["conn_busy"] = seconds > 0 ? threadsCpu.connectionsMs / (seconds * 1e3) : 0;
    state.counters["workers_busy"] = seconds > 0 ? threadsCpu.workersMs / (seconds * 1e3) : 0;
    // What the server's threads waited for a core, a request: the machine's share of the time.
    state.counters["srv_cpuwait_ms_req"] = requests > 0 ? threadsCpu.waitedMs / double(requests) : 0;
    // Above 1: a request cost the server more in the last iteration than in the first.
    state.counters["cpu_growth"] = cpuPerRequest.size() > 1 && cpuPerRequest.front() > 0
                                       ? cpuPerRequest.back() / cpuPerRequest.front()
                                       : 1;
    // The tail moves with the machine's load as much as with the server: the load beside it.
    double load = 0;
    state.counters["load_1min"] = getloadavg(&load, 1) == 1 ? load : -1;
    state.counters["errors"] = errors;
    state.counters["lost_writes"] = lost;
    if (!firstError.isEmpty())
        state.SetLabel(firstError.toStdString());
}

void BM_ServerLoad(benchmark::State &state)
{
    runLoad(state, false);
}

void BM_ServerLoad_Peer(benchmark::State &state)
{
    runLoad(state, true);
}

} // namespace

// Mixed and link-only at each number of clients in turn, so that both see the same machine.
const bool s_serverLoadRegistered = [] {
    // Second argument 1: a new connection for every request.
    for (const int fresh : {0, 1})
        for (const int clients : {1, 4, 16, 64, 256})
            for (const bool linkOnly : {false, true})
                benchmark::RegisterBenchmark(linkOnly ? "BM_ServerLoad_Peer" : "BM_ServerLoad",
                                             linkOnly ? BM_ServerLoad_Peer : BM_ServerLoad)
                    ->Args({clients, fresh})
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(3);
    return true;
}();
