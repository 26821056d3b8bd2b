/*
 * Seeds a server's database with two bills and a million lines, then posts the same report request
 * in each iteration and counts a reply without a message as a failure. The server is set up
 * through one shared instance before the timed loop.
 */
#include "bench/BenchServer.h"
#include "core/protocol/ServerReply.h"
#include "core/protocol/ServerRequest.h"
#include "platform/net/HttpClient.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

// The sales detail report over 1,000,000 lines, far past what a reply may carry, as the
// client asks for it over HTTP: the time until the server refuses it, and the CPU time the
// process (the server's threads, all but nothing of it) spent on it.
namespace {

constexpr int kReportCapLines = 1000000;

class ReportCapWorld : public BenchServer
{
    friend class BenchServer;

public:
    static ReportCapWorld &instance() { return once<ReportCapWorld>(); }

private:
    ReportCapWorld()
        : BenchServer(QStringLiteral("bench-reportcap-gridcfg"), {}, [](QSqlQuery &q) {
              q.exec(QStringLiteral(
                  "insert into ss_sale (billcode, billdate, billstate) "
                  "select 'RC' || i, '2031-01-02', 0 from (select 1 as i union all select 2)"));
              // Each of the two bills is joined with the numbers 1 to 500,000. As 7919 shares no
              // factor with 100,000, the codes run through all 100,000 values out of order, five
              // times per bill: n = 13 gives G2947. QString::arg leaves the doubled percent alone,
              // and LIKE matches it as one.
              q.exec(QStringLiteral(
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                         "insert into ss_saledetail (saleid, tablecode, name) select s.saleid, "
                         "'G' || ((n.i * 7919) % 100000), 'x' from ss_sale s, n where s.billcode like 'RC%%'")
                         .arg(kReportCapLines / 2));
          })
    {
    }
};

void BM_ReportPastTheCap(benchmark::State &state)
{
    ReportCapWorld &w = ReportCapWorld::instance();
    if (!w.server) {
        state.SkipWithError(w.error.isEmpty() ? "no server" : w.error.toUtf8().constData());
        return;
    }
    HttpClient client;
    QString msg;
    // User and system time of all the process's threads, in milliseconds.
    const auto cpuMs = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    const double cpuStart = cpuMs();
    for (auto _ : state) {
        ServerRequest r(QStringLiteral("RE_Report/"));
        r.number(QStringLiteral("modalflag"), 0)
            .number(QStringLiteral("reportflag"), 0)
            .number(QStringLiteral("dateflag"), 0)
            .text(QStringLiteral("startdate"), QString())
            .text(QStringLiteral("enddate"), QString())
            .text(QStringLiteral("condition1"), QStringLiteral("b.billcode like 'RC%'"))
            .text(QStringLiteral("condition2"), QString())
            .text(QStringLiteral("condition3"), QString())
            .text(QStringLiteral("sort"), QStringLiteral("b.billcode,a.tablecode asc"));
        ServerReply reply = r.post(client);
        // Cleared so that a message from the previous iteration cannot pass for a refusal of this
        // one.
        msg.clear();
        reply.readText(QStringLiteral("msg"), msg);
        if (msg.isEmpty()) {
            state.SkipWithError("the report was not refused");
            return;
        }
    }
    // The total is divided by the iterations: 9,000 ms over 3 shows as 3,000.
    state.counters["process_cpu_ms"] =
        benchmark::Counter(cpuMs() - cpuStart, benchmark::Counter::kAvgIterations);
    double load = 0;
    state.counters["load_1min"] = getloadavg(&load, 1) == 1 ? load : -1;
    state.SetLabel(msg.toStdString());
}
// Real time, because this thread mostly waits for the server and its own CPU time would show
// little.
BENCHMARK(BM_ReportPastTheCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
