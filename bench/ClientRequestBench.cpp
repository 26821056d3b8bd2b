#include "bench/BenchServer.h"
#include "core/grid/BuildGridColumns.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/WindowGridOptions.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "platform/data/MemTable.h"
#include "platform/json/JsonReader.h"
#include "platform/net/HttpClient.h"
#include "server/endpoints/EndpointContext.h"
#include "server/endpoints/PackDataEndpoints.h"
#include "server/rules/EndpointOutcome.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <memory>

// A list page as the client asks for it: its own request code (libcurl, one connection
// kept alive across the requests, as a window's client keeps it) against the server's own
// work for the same page, over 20,000 delivery notes. What lies between the two is the
// exchange on the socket; a reply that waits for the client's delayed acknowledgement shows
// as some 40 ms a request.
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
    std::unique_ptr<PackDataEndpoints> packData;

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
        packData = std::make_unique<PackDataEndpoints>(*endpointContext);
    }
};

// range(0): 0 the first page of every note, 1 the first page of one customer's audited notes.
const char *const kClientRequestConditions[] = {"1=1", "1=1 and a.companyid=3 and billstate=1"};

bool clientRequestReady(benchmark::State &state)
{
    ClientRequestWorld &w = ClientRequestWorld::instance();
    if (!w.server || !w.packData || w.listFields.isEmpty()) {
        state.SkipWithError(w.error.isEmpty() ? "no world" : w.error.toUtf8().constData());
        return false;
    }
    state.SetLabel(state.range(0) == 0 ? "first page" : "filtered page");
    return true;
}

void BM_ClientRequest(benchmark::State &state)
{
    if (!clientRequestReady(state))
        return;
    ClientRequestWorld &w = ClientRequestWorld::instance();
    const QString condition = QLatin1String(kClientRequestConditions[state.range(0)]);
    HttpClient client;
    int rows = 0;
    qint64 requests = 0, stalled = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        MemTable page;
        PackDataCounts counts;
        SrvGetPackData(page, client, 1, QStringLiteral("v_ss_sale a"), w.listFields,
                       QStringLiteral("saleid desc"), 1, condition, counts);
        ++requests;
        if (double(t.nsecsElapsed()) / 1e6 > kClientRequestStallMs)
            ++stalled;
        rows = page.rowCount();
        if (rows == 0) {
            state.SkipWithError("the page brought no rows");
            return;
        }
    }
    state.counters["rows"] = rows;
    state.counters["over_35ms"] = double(stalled);
    state.counters["requests"] = double(requests);
}

// The peer: the same request's work on the server, the read and the bytes of its reply.
void BM_ClientRequest_Peer(benchmark::State &state)
{
    if (!clientRequestReady(state))
        return;
    ClientRequestWorld &w = ClientRequestWorld::instance();
    ServerRequest r(QStringLiteral("AA_GetPackData/"));
    r.number(QStringLiteral("flag"), 1)
        .text(QStringLiteral("tablename"), QStringLiteral("v_ss_sale a"))
        .text(QStringLiteral("fldname"), w.listFields)
        .text(QStringLiteral("sort"), QStringLiteral("saleid desc"))
        .number(QStringLiteral("curpage"), 1)
        .text(QStringLiteral("condition"), QLatin1String(kClientRequestConditions[state.range(0)]));
    const std::optional<JsonValue> request = JsonReader::parseUtf8(r.serialize());
    for (auto _ : state) {
        EndpointOutcome out = w.packData->getPackData(*request);
        const QByteArray reply = BenchServer::ReplyBody(out);
        benchmark::DoNotOptimize(reply.constData());
    }
    if (BenchServer::PayloadChars(w.packData->getPackData(*request)) == 0)
        state.SkipWithError("the read was refused");
}

} // namespace

// Alternating, so that both see the same moment of a shared machine.
BENCHMARK(BM_ClientRequest)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientRequest_Peer)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientRequest)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientRequest_Peer)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
