/*
 * Times the same two reports, a detail list and a summary by tablecode, at successive stages from
 * bare SQL up to a painted grid. Every benchmark first calls reportsReady, then turns its argument
 * into a ReportsCase, which supplies the request fields and the name of the grid settings. The
 * server-side and decoding benchmarks call the report endpoint directly in the benchmark's own
 * thread, while the transfer, grid and whole ones fetch through an HttpClient. All of them share
 * the single world behind ReportsWorld::instance(), whose generated data they read and do not
 * change.
 */
#include "bench/BenchServer.h"
#include "core/grid/BuildGridColumns.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridCfgSeed.h"
#include "core/protocol/BillRequests.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerReply.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/json/JsonReader.h"
#include "platform/net/Base64.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpCookieStore.h"
#include "server/DeliveryServer.h"
#include "server/endpoints/EndpointContext.h"
#include "server/endpoints/ReportEndpoints.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"
#include "server/store/SessionStore.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <sys/resource.h>

#include <memory>

// The statistics reports over a generated database of 100,000 delivery-note lines (5,000
// audited notes of 20 lines in one month): the server's report (query and payload), the
// HTTP exchange, the client's decoding, and the grid built from the default column settings
// with one-level grouping and the footer and group summaries; each figure on its own.
namespace {

constexpr int kReportsNotes = 5000;
constexpr int kReportsLinesPerNote = 20;
// Has to agree with the rows the constructor generates: their dates run from 2023-08-01 to
// 2023-08-28 and their final billstate is 1, so every generated note matches. Changing either side
// alone would shrink the report or empty it.
const QString kReportsCondition =
    QStringLiteral(" b.billdate>='2023-08-01' and b.billdate<='2023-08-31' and b.billstate=1");

QApplication *reportsApp()
{
    // The cast yields null when there is no application object yet, or when it is a plain
    // QCoreApplication.
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

// The database, the server on a thread of its own, the client's session and column settings.
class ReportsWorld : public BenchServer
{
    // The constructor is private, so once<ReportsWorld>() in the base needs this access to create
    // the object.
    friend class BenchServer;

public:
    static ReportsWorld &instance() { return once<ReportsWorld>(); }

    // The server side of one report, in this thread, on a connection of its own.
    std::unique_ptr<ReportEndpoints> reports;

private:
    ReportsWorld()
        : BenchServer(
              QStringLiteral("bench-reports-gridcfg"), [](ServerSettings &) { reportsApp(); },
              [](QSqlQuery &q) {
                  // The recursive n counts from 1 to 5000, one note each. For i = 30 it writes
                  // code BH30, date 2023-08-03 (30 % 28 = 2 days on), companyid 7, ywy0 and dept0.
                  // The notes start with billstate 0 so that lines can still be added.
                  q.exec(
                      QStringLiteral(
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                          "insert into ss_sale (billcode, billdate, billstate, op_name, companyid, kh_name, "
                          "ywy_name, "
                          "department_name) select 'BH' || i, date('2023-08-01', '+' || (i % 28) || ' "
                          "days'), 0, "
                          "'op', (i % 8) + 1, 'k', 'ywy' || (i % 5), 'dept' || (i % 3) from n")
                          .arg(kReportsNotes));
                  q.exec(
                      QStringLiteral(
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                          "insert into ss_saledetail (saleid, tablecode, name, goodsmodal, unit_name, qty, "
                          "price, "
                          "amt, "
                          "costamt, profit) select s.saleid, 'G' || ((s.saleid * 7 + n.i) % 400), '产品' || "
                          "((s.saleid * 7 + n.i) % 400), '10*20', '个', n.i, 2.5, n.i * 2.5, n.i * 2.0, n.i "
                          "* 0.5 "
                          "from ss_sale s, n where s.billcode like 'BH%%'")
                          .arg(kReportsLinesPerNote));
                  // Audited once their lines are in: an audited note's lines stay as they are.
                  q.exec(QStringLiteral("update ss_sale set billstate = 1 where billcode like 'BH%'"));
              })
    {
        // Without an endpoint context reports stays null, which reportsReady turns into a skipped
        // benchmark.
        if (endpointContext)
            reports = std::make_unique<ReportEndpoints>(*endpointContext);
    }
};

// What differs between the two reports: the request fields, passed on unchanged, and the name
// under which the grid's default columns are looked up.
struct ReportsCase
{
    int reportflag;
    QString condition2;
    QString condition3;
    QString sort;
    QString gridName;
};

// Flag 0 gives the detail rows, ordered by note and then by tablecode; any other value gives the
// summary, with a.tablecode in both extra conditions.
ReportsCase reportsCase(int flag)
{
    if (flag == 0)
        return {0, {}, {}, QStringLiteral("b.billcode,a.tablecode asc"), QStringLiteral("送货统计明细")};
    return {1, QStringLiteral("a.tablecode"), QStringLiteral("a.tablecode"), QStringLiteral("by_name asc"),
            QStringLiteral("送货统计汇总0")};
}

// The dates are left empty because condition1 already carries the range. The fixed values match
// the arguments that the grid benchmarks pass to SrvReport, so keep the two in step or the stages
// will no longer measure the same report.
ServerRequest reportsRequest(const ReportsCase &c)
{
    ServerRequest r(QStringLiteral("RE_Report/"));
    r.number(QStringLiteral("modalflag"), 0)
        .number(QStringLiteral("reportflag"), c.reportflag)
        .number(QStringLiteral("dateflag"), 0)
        .text(QStringLiteral("startdate"), QString())
        .text(QStringLiteral("enddate"), QString())
        .text(QStringLiteral("condition1"), kReportsCondition)
        .text(QStringLiteral("condition2"), c.condition2)
        .text(QStringLiteral("condition3"), c.condition3)
        .text(QStringLiteral("sort"), c.sort);
    return r;
}

// Called before the timed loop, so that setting up the world is not measured. On false the caller
// must return at once, since the benchmarks use the world's pointers without checking them again.
bool reportsReady(benchmark::State &state)
{
    ReportsWorld &w = ReportsWorld::instance();
    if (!w.server || !w.reports) {
        state.SkipWithError(w.error.toUtf8().constData());
        return false;
    }
    return true;
}

// Fresh pages this thread touched so far: a call's count is its share of the system's work.
qint64 reportsMinorFaults()
{
    rusage usage{};
    // RUSAGE_THREAD is Linux's count for the calling thread alone, so it suits the benchmarks that
    // do the work in this thread and would miss work done on the server's. The count is
    // cumulative, hence callers subtract an earlier reading.
    getrusage(RUSAGE_THREAD, &usage);
    return qint64(usage.ru_minflt);
}

// The grid as the window builds it: columns from the settings, grouping, summaries.
void buildReportGrid(DataGrid &grid, MemTable &rows, const MemTable &settings, bool detail)
{
    GridBuildOptions options;
    options.footerTotals = true;
    // Detail rows are grouped by tablecode; the summary already has its rows by tablecode, so it
    // stays flat and hides by_date instead.
    options.grouping = detail;
    options.groupField = detail ? QStringLiteral("tablecode") : QString();
    options.hiddenFields = detail ? QStringList() : QStringList{QStringLiteral("by_date")};
    options.labelRow = detail ? 1 : 2;
    grid.beginUpdate();
    ApplyGridColumns(&grid, BuildGridColumns(settings, options));
    // The grid is given a pointer to the caller's table, so the rows must outlive their use by the
    // grid; callers detach it with setTable(nullptr).
    grid.setTable(&rows);
    grid.endUpdate();
    grid.expandAllGroups();
    // The summaries as the footer shows them.
    for (int i = 0; i < grid.gridModel()->footerSummaries().size(); ++i)
        benchmark::DoNotOptimize(grid.gridModel()->footerValue(i));
}

void BM_ReportServerQuery(benchmark::State &state)
{
    if (!reportsReady(state))
        return;
    const ReportsCase c = reportsCase(int(state.range(0)));
    // Serializing and parsing once, ahead of the loop, gives the endpoint a parsed request while
    // keeping that cost out of the figure.
    const std::optional<JsonValue> request = JsonReader::parseUtf8(reportsRequest(c).serialize());
    // The report and the bytes of its reply: all the server does for it.
    const qint64 faultsBefore = reportsMinorFaults();
    for (auto _ : state) {
        EndpointOutcome out = ReportsWorld::instance().reports->report(*request);
        const QByteArray reply = BenchServer::ReplyBody(out);
        benchmark::DoNotOptimize(reply.constData());
    }
    // kAvgIterations divides the total by the iteration count: 3000 faults over 3 iterations show
    // as 1000. The reading is taken before the extra report below, which would otherwise be
    // counted too.
    state.counters["page_faults"] =
        benchmark::Counter(double(reportsMinorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
    // One more untimed run, to learn the payload's size; zero is taken as a refusal.
    const qint64 bytes = BenchServer::PayloadChars(ReportsWorld::instance().reports->report(*request));
    if (bytes == 0)
        state.SkipWithError("the report was refused");
    state.counters["payload_bytes"] = double(bytes);
}

// The report's own SQL statement alone, in SQLite, every column of every row taken.
void BM_ReportServerQuery_Peer(benchmark::State &state)
{
    if (!reportsReady(state))
        return;
    ReportsWorld &w = ReportsWorld::instance();
    const std::optional<JsonValue> request =
        JsonReader::parseUtf8(reportsRequest(reportsCase(int(state.range(0)))).serialize());
    QString why;
    const std::optional<ReportEndpoints::Query> query = w.reports->query(*request, &why);
    // Translation is tried only if the query could be built; a failure at either step leaves read
    // empty and ends the benchmark with the text in why.
    const std::optional<SqlTranslator::Read> read =
        query ? w.sql.translateRead(query->fragments, &why) : std::nullopt;
    if (!read) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    const QByteArray sql = read->statement().toUtf8();
    sqlite3 *db = w.peerConnection();
    qint64 rows = 0;
    const qint64 faultsBefore = reportsMinorFaults();
    for (auto _ : state)
        if ((rows = BenchServer::StepAll(db, sql)) < 0) {
            state.SkipWithError("the statement failed");
            return;
        }
    state.counters["page_faults"] =
        benchmark::Counter(double(reportsMinorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
    state.counters["rows"] = double(rows);
}

void BM_ReportTransfer(benchmark::State &state)
{
    if (!reportsReady(state))
        return;
    // The body is built once and the client is reused, so an iteration covers the exchange and the
    // server's work on the report, but no decoding of the payload.
    const QByteArray body = reportsRequest(reportsCase(int(state.range(0)))).serialize();
    HttpClient client;
    qint64 bytes = 0;
    {
        // A refusal is a short reply: the figure would be the refusal's.
        ServerReply reply = ServerReply::fromBody(
            client.post(ReportsWorld::instance().baseUrl + QStringLiteral("RE_Report/"), body).body);
        QByteArray content;
        if (!reply.readBase64(QStringLiteral("datacontent"), content) || content.isEmpty()) {
            state.SkipWithError("the report was refused");
            return;
        }
    }
    for (auto _ : state) {
        const HttpClient::Result r =
            client.post(ReportsWorld::instance().baseUrl + QStringLiteral("RE_Report/"), body);
        bytes = r.body.size();
    }
    state.counters["reply_bytes"] = double(bytes);
}

void BM_ReportDecode(benchmark::State &state)
{
    if (!reportsReady(state))
        return;
    const ReportsCase c = reportsCase(int(state.range(0)));
    const std::optional<JsonValue> request = JsonReader::parseUtf8(reportsRequest(c).serialize());
    // The report is produced once, untimed; the iterations happen in LoadEachIteration, which
    // receives the state and the same stream.
    EndpointOutcome out = ReportsWorld::instance().reports->report(*request);
    const QByteArray stream = BenchServer::PayloadStream(out, state);
    if (!stream.isEmpty())
        BenchServer::LoadEachIteration(state, stream);
}

void BM_ReportGridBuild(benchmark::State &state)
{
    if (!reportsReady(state))
        return;
    const ReportsCase c = reportsCase(int(state.range(0)));
    MemTable rows;
    HttpClient client;
    // Rows and column settings are fetched once before the loop, so an iteration covers creating,
    // filling and destroying a grid.
    SrvReport(rows, client, 0, c.reportflag, 0, QString(), QString(), kReportsCondition, c.condition2,
              c.condition3, c.sort);
    if (rows.rowCount() == 0) {
        state.SkipWithError("the report brought no rows");
        return;
    }
    MemTable settings;
    LoadDefaultGridColumns(settings, c.gridName, true);
    for (auto _ : state) {
        DataGrid grid;
        grid.resize(1200, 700);
        buildReportGrid(grid, rows, settings, c.reportflag == 0);
        // Detaches the table before the grid is destroyed, as the next iteration uses the same
        // rows.
        grid.setTable(nullptr);
    }
    state.counters["rows"] = rows.rowCount();
}

// Everything a 统计 does from the request to the grid shown.
void BM_ReportWhole(benchmark::State &state)
{
    if (!reportsReady(state))
        return;
    const ReportsCase c = reportsCase(int(state.range(0)));
    HttpClient client;
    int shown = 0;
    for (auto _ : state) {
        // Unlike in BM_ReportGridBuild, the settings and rows are loaded afresh inside the timed
        // loop.
        MemTable settings;
        LoadDefaultGridColumns(settings, c.gridName, true);
        MemTable rows;
        SrvReport(rows, client, 0, c.reportflag, 0, QString(), QString(), kReportsCondition, c.condition2,
                  c.condition3, c.sort);
        DataGrid grid;
        grid.resize(1200, 700);
        buildReportGrid(grid, rows, settings, c.reportflag == 0);
        grid.show();
        // show() leaves painting to the event loop, so pending events are run here to bring that
        // work into the measured time.
        QCoreApplication::processEvents();
        shown = rows.rowCount();
        grid.setTable(nullptr);
    }
    // Checks the last iteration's count, after the loop.
    if (shown == 0)
        state.SkipWithError("the report brought no rows");
    state.counters["rows"] = shown;
}

} // namespace

// Arg becomes range(0), the flag given to reportsCase: 0 for detail, 1 for summary. Iterations(3)
// fixes the count instead of letting the library choose it by elapsed time.
BENCHMARK(BM_ReportServerQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportServerQuery_Peer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
// The library's CPU time covers the benchmark's own thread by default, so the server thread's
// share shows up in the wall time.
BENCHMARK(BM_ReportTransfer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportGridBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
