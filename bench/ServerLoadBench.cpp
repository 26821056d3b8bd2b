#include "bench/BenchServer.h"
#include "core/protocol/ServerReply.h"
#include "platform/net/HttpClient.h"
#include "server/store/ServerDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

// The server under many clients at once, over loopback HTTP: each client sends, in turn, a
// page of delivery notes, a one-row read, an insert and an update of its own row, as a
// window's reads and saves would; the peer is the same clients sending only the link
// test, the cheapest request there is. Every acknowledged write is looked for in the
// database afterwards. Figures: requests a second, the median and 99th-percentile time of
// one request, errors and lost writes, and the machine's load average over the last minute.
namespace {

constexpr int kLoadNotes = 2000;
constexpr int kLoadRounds = 8; // per client and iteration; a round is four requests

class LoadWorld : public BenchServer
{
    friend class BenchServer;

public:
    static LoadWorld &instance() { return once<LoadWorld>(); }

private:
    LoadWorld()
        : BenchServer(
              QStringLiteral("bench-load-gridcfg"), [](ServerSettings &s) { s.maxConnections = 512; },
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

void loadClient(const QString &base, int client, int iteration, bool linkOnly, LoadClientResult &out)
{
    HttpClient http;
    // This world's login, whichever world set the cookie source last.
    http.setCookieStore(LoadWorld::instance().cookies);
    QElapsedTimer t;
    auto send = [&](const char *endpoint, const QByteArray &body, QString *text = nullptr,
                    const char *key = nullptr) {
        t.start();
        const HttpClient::Result r = http.post(base + QLatin1String(endpoint), body);
        out.ms.push_back(double(t.nsecsElapsed()) / 1e6);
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
    for (int r = 0; r < kLoadRounds; ++r) {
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
    static int iteration = 0;
    std::vector<double> all;
    int errors = 0, lost = 0;
    qint64 requests = 0;
    QByteArray firstError;
    double seconds = 0;
    for (auto _ : state) {
        ++iteration;
        std::vector<LoadClientResult> results(clients);
        std::vector<std::thread> threads;
        QElapsedTimer wall;
        wall.start();
        for (int c = 0; c < clients; ++c)
            threads.emplace_back(loadClient, w.baseUrl, c, iteration, linkOnly, std::ref(results[c]));
        for (std::thread &t : threads)
            t.join();
        const double s = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        seconds += s;
        state.PauseTiming();
        for (const LoadClientResult &r : results) {
            all.insert(all.end(), r.ms.begin(), r.ms.end());
            errors += r.errors;
            if (firstError.isEmpty())
                firstError = r.firstError;
            requests += qint64(r.ms.size());
        }
        lost += lostWrites(results);
        state.ResumeTiming();
    }
    std::sort(all.begin(), all.end());
    auto at = [&](double p) {
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(p * all.size()))];
    };
    state.counters["req_per_s"] = seconds > 0 ? double(requests) / seconds : 0;
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["p99_p50"] = at(0.50) > 0 ? at(0.99) / at(0.50) : 0;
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

BENCHMARK(BM_ServerLoad)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ServerLoad_Peer)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
