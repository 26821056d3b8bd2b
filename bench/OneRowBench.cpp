#include "bench/BenchServer.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "server/store/ServerDatabase.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

// One row read and one row written over loopback, with the demo data and then with 50,000
// more delivery notes (each with a line) and 50,000 office notes: a request pays for the
// rows it touches, never for the size of tables it does not.
namespace {
constexpr int kMoreNotes = 50000;

class OneRowWorld : public BenchServer
{
    friend class BenchServer;

public:
    static OneRowWorld &instance() { return once<OneRowWorld>(); }
    bool running() const { return server != nullptr && db != nullptr; }
    bool grown() const { return m_grown; }

    // Adds the notes once; true when the database holds them.
    bool grow()
    {
        if (m_grown)
            return true;
        QSqlDatabase d = db->database();
        QSqlQuery q(d);
        if (!d.transaction())
            return false;
        const bool ok =
            q.exec(QStringLiteral(
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "insert into ss_sale (billcode, billdate, billstate, companyid, kh_name, totalamt, "
                       "factamt, d_rveamt) select 'BN-' || i, '2024-01-01', 0, 1, 'bench', 10, 10, 10 "
                       "from n")
                       .arg(kMoreNotes)) &&
            q.exec(QStringLiteral(
                "insert into ss_saledetail (saleid, name, qty, price, amt) select saleid, 'x', 1, "
                "10, 10 from ss_sale where billcode like 'BN-%'")) &&
            q.exec(QStringLiteral(
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "insert into oa_note (title, content, opdate, opid, flag) select 'note ' || i, "
                       "'text', '2024-01-01 09:00:00', 1, 0 from n")
                       .arg(kMoreNotes));
        if (!ok || !d.commit()) {
            d.rollback();
            return false;
        }
        m_grown = true;
        return true;
    }

private:
    OneRowWorld() : BenchServer(QStringLiteral("bench-onerow-gridcfg"), {}, [](QSqlQuery &) {}) {}
    bool m_grown = false;
};

// range(0): 0 the demo data, 1 with the added notes; range(1): 0 a read, 1 a write of a
// text, 2 a write of a number (a goods price, which the schema checks is finite).
void BM_OneRow(benchmark::State &state)
{
    OneRowWorld &world = OneRowWorld::instance();
    if (!world.running()) {
        state.SkipWithError("server did not start");
        return;
    }
    if (state.range(0) == 1 && !world.grow()) {
        state.SkipWithError("the notes could not be added");
        return;
    }
    // The notes stay once added: a demo-data case after them would measure the larger tables.
    if (state.range(0) == 0 && world.grown()) {
        state.SkipWithError("the notes were added before this demo-data case");
        return;
    }
    const int write = int(state.range(1));
    HttpClient client;
    int n = 0;
    for (auto _ : state) {
        QString message;
        if (write != 0) {
            ServerRequest r(Endpoint::AA_Update1);
            r.text(QStringLiteral("tbname"),
                   write == 1 ? QStringLiteral("aa_unit") : QStringLiteral("aa_goods"))
                .text(QStringLiteral("fldcontent"), write == 1
                                                        ? QStringLiteral("namecode='B%1'").arg(++n % 1000)
                                                        : QStringLiteral("price=%1.5").arg(++n % 1000))
                .text(QStringLiteral("checkid"), QString())
                .text(QStringLiteral("checkfld"), QString())
                .text(QStringLiteral("condition"),
                      write == 1 ? QStringLiteral("unitid=1") : QStringLiteral("goodsid=1"));
            message = r.postForMessage(client, QStringLiteral("failed"));
        } else {
            MemTable t;
            SrvGetPackData(t, client, 0, QStringLiteral("aa_unit"), QStringLiteral("*"), QString(), 1,
                           QStringLiteral("unitid=1"));
            if (t.rowCount() != 1)
                message = QStringLiteral("no row");
        }
        if (!message.isEmpty()) {
            state.SkipWithError(qPrintable(message));
            return;
        }
    }
    state.SetLabel(QStringLiteral("%1, %2")
                       .arg(state.range(0) ? QStringLiteral("+50000 notes") : QStringLiteral("demo data"),
                            write == 0   ? QStringLiteral("read")
                            : write == 1 ? QStringLiteral("write")
                                         : QStringLiteral("number write"))
                       .toStdString());
}
BENCHMARK(BM_OneRow)
    ->ArgNames({"notes", "write"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
