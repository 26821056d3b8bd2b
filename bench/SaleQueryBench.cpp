#include "bench/BenchServer.h"
#include "core/frames/ListPager.h"
#include "core/grid/BuildGridColumns.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridCfgSeed.h"
#include "core/grid/WindowGridOptions.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerReply.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/json/JsonReader.h"
#include "platform/net/Base64.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpCookieStore.h"
#include "server/DeliveryServer.h"
#include "server/endpoints/EndpointContext.h"
#include "server/endpoints/PackDataEndpoints.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/sql/ServerClock.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"
#include "server/store/SessionStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>

// The delivery-note query over a generated database of 200,000 notes with 1,000,000 lines
// (10,000 notes a month over twenty months), paged by 50: the list read of one page and of
// all rows (全部) of this month's preset, each as the server's work alone (query and
// payload), the client's decoding, the grid shown with its paging step, and the whole from
// the request to the grid shown.
namespace {

constexpr int kSaleQueryNotes = 200000;
constexpr int kSaleQueryLinesPerNote = 5;
constexpr int kSaleQueryPageSize = 50;
// The server's clock stands in the last month of the notes.
const QDateTime kSaleQueryNow(QDate(2024, 8, 20), QTime(10, 0));
const QString kSaleQueryCondition = QStringLiteral("1=1 and datediff(month,billdate,getdate())=0");

class SaleQueryWorld : public BenchServer
{
    friend class BenchServer;

public:
    static SaleQueryWorld &instance() { return once<SaleQueryWorld>(); }
    ~SaleQueryWorld() override { ServerClock::reset(); }

    QString listFields;   // the field list of the default settings of "送货查询主项"
    MemTable gridColumns; // those settings
    std::unique_ptr<PackDataEndpoints> packData;

private:
    SaleQueryWorld()
        : BenchServer(
              QStringLiteral("bench-salequery-gridcfg"),
              [](ServerSettings &settings) {
                  ServerClock::setFixed(kSaleQueryNow);
                  settings.pageSize = kSaleQueryPageSize;
              },
              [](QSqlQuery &q) {
                  // Twenty months from January 2023, 10,000 notes each, in date order as they are written.
                  q.exec(
                      QStringLiteral(
                          "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1 - 1) "
                          "insert into ss_sale (billcode, billdate, billstate, op_name, companyid, kh_name, "
                          "linkman, "
                          "phone, adr, ywy_name, department_name, m_remark, totalqty, totalamt, factamt, "
                          "d_rveamt, printqty) "
                          "select 'BQ' || i, date('2023-01-01', '+' || (i / 10000) || ' months', '+' || ((i "
                          "% "
                          "10000) % 28) || ' days'), 0, 'op', (i % 8) + 1, 'k', '联系人' || (i % 50), "
                          "'1380000' || (i % 1000), '地址' || (i % 200), 'ywy' || (i % 5), 'dept' || (i % "
                          "3), "
                          "'备注', 15, 37.5, 37.5, 37.5, i % 2 from n")
                          .arg(kSaleQueryNotes));
                  q.exec(QStringLiteral(
                             "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                             "insert into ss_saledetail (saleid, tablecode, name, goodsmodal, unit_name, "
                             "qty, price, "
                             "amt, costamt, profit) select s.saleid, 'G' || ((s.saleid * 7 + n.i) % 400), "
                             "'产品' || "
                             "((s.saleid * 7 + n.i) % 400), '10*20', '个', n.i, 2.5, n.i * 2.5, n.i * 2.0, "
                             "n.i * 0.5 "
                             "from ss_sale s, n where s.billcode like 'BQ%%'")
                             .arg(kSaleQueryLinesPerNote));
                  // The notes take their states once their lines are in.
                  q.exec(QStringLiteral(
                      "update ss_sale set billstate = cast(substr(billcode, 3) as integer) % 3 "
                      "where billcode like 'BQ%'"));
                  // A receipt of each customer collects every tenth of his audited notes in
                  // full; the schema keeps the notes' outstanding amounts as its lines go in.
                  q.exec(QStringLiteral(
                      "insert into ss_charge (billcode, billdate, billstate, op_name, companyid, "
                      "kh_name) select 'BQR' || c, '2024-08-01', 0, 'op', c, 'k' from (select distinct "
                      "companyid as c from ss_sale where billcode like 'BQ%')"));
                  q.exec(QStringLiteral(
                      "insert into ss_chargedetail (chargeid, referbilltype, referbillid, amt) select "
                      "c.chargeid, 0, s.saleid, s.factamt from ss_sale s join ss_charge c on c.billcode = "
                      "'BQR' || s.companyid where s.billcode like 'BQ%' and s.billstate = 1 and s.saleid % "
                      "10 = "
                      "0"));
                  q.exec(QStringLiteral("update ss_charge set billstate = 1 where billcode like 'BQR%'"));
              })
    {
        if (!endpointContext)
            return;
        LoadDefaultGridColumns(gridColumns, QStringLiteral("送货查询主项"), true);
        listFields = BuildGridColumns(gridColumns, WindowGridOptions(QStringLiteral("TFrm_SS_SaleQuery1"), 0))
                         .fieldList;
        packData = std::make_unique<PackDataEndpoints>(*endpointContext);
    }
};

bool saleQueryReady(benchmark::State &state)
{
    SaleQueryWorld &w = SaleQueryWorld::instance();
    if (!w.server || !w.packData || w.listFields.isEmpty()) {
        state.SkipWithError(w.error.isEmpty() ? "no world" : w.error.toUtf8().constData());
        return false;
    }
    return true;
}

// range(0): 1 one page, 0 all rows of the month.
ServerRequest saleQueryRequest(int flag)
{
    ServerRequest r(QStringLiteral("AA_GetPackData/"));
    r.number(QStringLiteral("flag"), flag)
        .text(QStringLiteral("tablename"), QStringLiteral("v_ss_sale a"))
        .text(QStringLiteral("fldname"), SaleQueryWorld::instance().listFields)
        .text(QStringLiteral("sort"), QStringLiteral("saleid desc"))
        .number(QStringLiteral("curpage"), 1)
        .text(QStringLiteral("condition"), kSaleQueryCondition);
    return r;
}

void BM_SaleQueryServer(benchmark::State &state)
{
    if (!saleQueryReady(state))
        return;
    const std::optional<JsonValue> request =
        JsonReader::parseUtf8(saleQueryRequest(int(state.range(0))).serialize());
    // The read and the bytes of its reply: all the server does for it.
    for (auto _ : state) {
        EndpointOutcome out = SaleQueryWorld::instance().packData->getPackData(*request);
        const QByteArray reply = BenchServer::ReplyBody(out);
        benchmark::DoNotOptimize(reply.constData());
    }
    const qint64 bytes =
        BenchServer::PayloadChars(SaleQueryWorld::instance().packData->getPackData(*request));
    if (bytes == 0)
        state.SkipWithError("the read was refused");
    state.counters["payload_bytes"] = double(bytes);
}

void BM_SaleQueryClientDecode(benchmark::State &state)
{
    if (!saleQueryReady(state))
        return;
    const std::optional<JsonValue> request =
        JsonReader::parseUtf8(saleQueryRequest(int(state.range(0))).serialize());
    EndpointOutcome out = SaleQueryWorld::instance().packData->getPackData(*request);
    const QByteArray stream = BenchServer::PayloadStream(out, state);
    if (!stream.isEmpty())
        BenchServer::LoadEachIteration(state, stream);
}

// The rows shown: the list grid of the window's column settings takes the read rows, the
// paging step runs and the grid lays itself out once.
void BM_SaleQueryClientShow(benchmark::State &state)
{
    if (!saleQueryReady(state))
        return;
    SaleQueryWorld &w = SaleQueryWorld::instance();
    const std::optional<JsonValue> request =
        JsonReader::parseUtf8(saleQueryRequest(int(state.range(0))).serialize());
    EndpointOutcome out = w.packData->getPackData(*request);
    const JsonValue *content = out.result.find(QStringLiteral("datacontent"));
    const JsonValue *pages = out.result.find(QStringLiteral("datapage"));
    const JsonValue *count = out.result.find(QStringLiteral("datacount"));
    if (!content || !pages || !count) {
        state.SkipWithError("the read was refused");
        return;
    }
    const QByteArray stream = Base64::decode(content->text());
    const int pageCount = pages->text().toInt();
    const int rowCount = count->text().toInt();
    const GridColumnsBuild build =
        BuildGridColumns(w.gridColumns, WindowGridOptions(QStringLiteral("TFrm_SS_SaleQuery1"), 0));
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MemTable rows;
        LoadDataContent(rows, stream);
        QWidget host;
        host.resize(1200, 700);
        DataGrid grid(&host);
        grid.resize(1200, 600);
        ApplyGridColumns(&grid, build);
        MemTable list;
        grid.setTable(&list);
        ListPager pager(&host);
        pager.ListGrid = &grid;
        state.ResumeTiming();
        grid.beginUpdate();
        list.takeRows(std::move(rows));
        pager.PageCount = pageCount;
        pager.DataCount = rowCount;
        pager.PageMove = int(state.range(0)) == 1 ? 0 : 4;
        pager.ApplyPagingStep();
        grid.endUpdate();
        grid.grab(QRect(0, 0, 1200, 600));
        state.PauseTiming();
        shown = list.rowCount();
        grid.setTable(nullptr);
        state.ResumeTiming();
    }
    state.counters["rows"] = shown;
}

// The whole read as the window does it, over HTTP: request, server, decoding, grid shown.
void BM_SaleQueryWhole(benchmark::State &state)
{
    if (!saleQueryReady(state))
        return;
    SaleQueryWorld &w = SaleQueryWorld::instance();
    const GridColumnsBuild build =
        BuildGridColumns(w.gridColumns, WindowGridOptions(QStringLiteral("TFrm_SS_SaleQuery1"), 0));
    HttpClient client;
    int rows = 0;
    qint64 slowest = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        MemTable read;
        PackDataCounts counts;
        SrvGetPackData(read, client, int(state.range(0)), QStringLiteral("v_ss_sale a"), w.listFields,
                       QStringLiteral("saleid desc"), 1, kSaleQueryCondition, counts);
        DataGrid grid;
        grid.resize(1200, 600);
        ApplyGridColumns(&grid, build);
        MemTable list;
        grid.setTable(&list);
        grid.beginUpdate();
        list.takeRows(std::move(read));
        grid.endUpdate();
        grid.grab(QRect(0, 0, 1200, 600));
        rows = list.rowCount();
        grid.setTable(nullptr);
        slowest = std::max(slowest, t.elapsed());
    }
    if (rows == 0)
        state.SkipWithError("the read brought no rows");
    state.counters["rows"] = rows;
    state.counters["slowest_ms"] = double(slowest);
}

// One page as a list window asks for it: the first page of every note, a later page, and the
// first page of one customer's audited notes still owing (the receipts window's list).
struct SaleQueryPaging
{
    const char *condition; // the client's
    int page;
    const char *tableWhere; // the same rows, said of the notes table
};
const SaleQueryPaging kSaleQueryPaging[] = {
    {"1=1", 1, "1=1"},
    {"1=1", 1000, "1=1"},
    {"1=1 and a.companyid=3 and d_rveamt<>0 and billstate=1", 1,
     "companyid=3 and d_rveamt<>0 and billstate=1"},
};

// The server's paged read: the row count and the page, as the payload.
void BM_SaleQueryPage(benchmark::State &state)
{
    if (!saleQueryReady(state))
        return;
    const SaleQueryPaging &c = kSaleQueryPaging[state.range(0)];
    ServerRequest r(QStringLiteral("AA_GetPackData/"));
    r.number(QStringLiteral("flag"), 1)
        .text(QStringLiteral("tablename"), QStringLiteral("v_ss_sale a"))
        .text(QStringLiteral("fldname"), SaleQueryWorld::instance().listFields)
        .text(QStringLiteral("sort"), QStringLiteral("saleid desc"))
        .number(QStringLiteral("curpage"), c.page)
        .text(QStringLiteral("condition"), QLatin1String(c.condition));
    const std::optional<JsonValue> request = JsonReader::parseUtf8(r.serialize());
    // The count, the page and the bytes of its reply: all the server does for it.
    for (auto _ : state) {
        EndpointOutcome out = SaleQueryWorld::instance().packData->getPackData(*request);
        const QByteArray reply = BenchServer::ReplyBody(out);
        benchmark::DoNotOptimize(reply.constData());
    }
    const EndpointOutcome out = SaleQueryWorld::instance().packData->getPackData(*request);
    const JsonValue *n = out.result.find(QStringLiteral("datacount"));
    const qint64 count = n ? n->text().toLongLong() : 0;
    const qint64 bytes = BenchServer::PayloadChars(out);
    if (bytes == 0)
        state.SkipWithError("the read was refused");
    state.counters["count"] = double(count);
    state.counters["payload_bytes"] = double(bytes);
}

// SQLite alone: the count over the notes table, and the page's rows of the view found through
// the table's own order.
void BM_SaleQueryPage_Peer(benchmark::State &state)
{
    if (!saleQueryReady(state))
        return;
    SaleQueryWorld &w = SaleQueryWorld::instance();
    const SaleQueryPaging &c = kSaleQueryPaging[state.range(0)];
    sqlite3 *db = w.peerConnection();
    const QByteArray where = QByteArray(c.tableWhere);
    const QByteArray count = "select count(*) from ss_sale where " + where;
    const QByteArray page = "select " + w.listFields.toUtf8() +
                            " from v_ss_sale a where a.saleid in (select saleid from ss_sale where " + where +
                            " order by saleid desc limit " + QByteArray::number(kSaleQueryPageSize) +
                            " offset " + QByteArray::number(qint64(c.page - 1) * kSaleQueryPageSize) +
                            ") order by saleid desc";
    qint64 rows = 0;
    for (auto _ : state) {
        if (BenchServer::StepAll(db, count) != 1 || (rows = BenchServer::StepAll(db, page)) < 0) {
            state.SkipWithError("the peer statement failed");
            return;
        }
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_SaleQueryPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaleQueryPage_Peer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaleQueryServer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaleQueryClientDecode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaleQueryClientShow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaleQueryWhole)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
