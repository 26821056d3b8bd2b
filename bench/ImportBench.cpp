#include "bench/BenchServer.h"
#include "import/ImportMapping.h"
#include "import/InputDataRow.h"
#include "platform/net/HttpClient.h"
#include "platform/sheet/SheetRows.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

// The goods import as the import window sends it: one AA_InputData/ request a row, made by
// the client's own code from a sheet's cells, over loopback to the real server, each row
// answered once it is kept. The peer is SQLite alone keeping the same rows, one transaction
// a row on a connection of its own to the server's file, each commit waiting for the disk
// as the server's does. Figure: the time of a row (per_row).
namespace {

constexpr int kImportRows = 200;

class ImportWorld : public BenchServer
{
    friend class BenchServer;

public:
    static ImportWorld &instance() { return once<ImportWorld>(); }

private:
    ImportWorld() : BenchServer(QStringLiteral("bench-import-gridcfg"), {}, [](QSqlQuery &) {}) {}
};

// The columns of a goods sheet, named as the import template names them, and one row of cells.
const char16_t *const kImportKeys[] = {u"*产品编号", u"*产品名称", u"规格型号", u"单位", u"单价1",
                                       u"单价2",     u"成本价",    u"条码",     u"备注"};

SheetRows importSheet(const QString &codePrefix)
{
    SheetRows sheet;
    QStringList header;
    for (const char16_t *key : kImportKeys)
        header << QString::fromUtf16(key);
    sheet.rows << header;
    for (int i = 0; i < kImportRows; ++i)
        sheet.rows << QStringList{codePrefix + QString::number(i),
                                  QStringLiteral("导入产品%1").arg(i),
                                  QStringLiteral("%1*%2").arg(10 + i % 7).arg(20 + i % 5),
                                  QStringLiteral("个"),
                                  QString::number(2.5 + i % 10),
                                  QString::number(2.3 + i % 10),
                                  QString::number(1.75 + i % 10),
                                  QStringLiteral("69%1").arg(100000 + i),
                                  QStringLiteral("批量导入")};
    sheet.columnCount = int(header.size());
    return sheet;
}

void BM_ImportRows(benchmark::State &state)
{
    ImportWorld &w = ImportWorld::instance();
    if (!w.server) {
        state.SkipWithError(w.error.isEmpty() ? "no server" : w.error.toUtf8().constData());
        return;
    }
    HttpClient client;
    client.setCookieStore(w.cookies);
    QList<ImportMapping::Row> mapping;
    for (int c = 0; c < int(std::size(kImportKeys)); ++c)
        mapping.append({QString::fromUtf16(kImportKeys[c]), c});
    static int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const SheetRows sheet = importSheet(QStringLiteral("IMP%1-").arg(++run));
        state.ResumeTiming();
        for (int row = 1; row <= kImportRows; ++row) {
            const InputDataRow::Outcome out = InputDataRow::send(client, 0, row, mapping, sheet, row);
            if (out.failed) {
                state.SkipWithError(out.message.toUtf8().constData());
                return;
            }
        }
    }
    state.counters["per_row"] = benchmark::Counter(
        double(kImportRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ImportRows_Peer(benchmark::State &state)
{
    ImportWorld &w = ImportWorld::instance();
    sqlite3 *db = nullptr;
    if (!w.server || sqlite3_open(w.settings.databaseFile.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("no database");
        return;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "insert into aa_goods (tablecode, name, goodsmodal, unit_name, price, price2, costprice, "
        "barcode, remark, namecode, updatetime, updateop, startdate) values (?, ?, ?, ?, ?, ?, ?, "
        "?, ?, 'DRCP', '2024-08-20 10:00:00', 'op', '2024-08-20')",
        -1, &insert, nullptr);
    static int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const SheetRows sheet = importSheet(QStringLiteral("PEER%1-").arg(++run));
        state.ResumeTiming();
        for (int row = 1; row <= kImportRows; ++row) {
            sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
            for (int c = 0; c < 9; ++c) {
                const QByteArray text = sheet.cell(row, c).toUtf8();
                sqlite3_bind_text(insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            const bool ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
            if (!ok || sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
        }
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["per_row"] = benchmark::Counter(
        double(kImportRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ImportRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ImportRows_Peer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
