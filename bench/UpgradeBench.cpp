#include "server/sql/SqlTokenizer.h"
#include "server/store/ServerDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

// The first start of today's server on a shop's database made by the previous release,
// which upgrades its schema in place before it serves and works the notes' stored customer
// keys and outstanding amounts out, makes the indexes and checks every row against today's
// rules after that, against the second start, which finds nothing to do. The notes: four in five under one
// typed name, the rest under fifty customers, each with a line, every third collected by a receipt line.
namespace {

bool execute(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A database of `notes` notes as the previous release's schema holds them.
bool makeOldDatabase(const QString &file, int notes)
{
    QFile script(QStringLiteral(DELIVERY_SOURCE_DIR "/tests/server/data/previous-release-schema.sql"));
    sqlite3 *db = nullptr;
    if (!script.open(QIODevice::ReadOnly) || sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool ok = execute(db, QStringLiteral("begin"));
    for (const QString &s : SqlTokenizer::splitStatements(QString::fromUtf8(script.readAll())))
        ok = ok && execute(db, s);
    for (int c = 1; ok && c <= 50; ++c)
        ok = execute(db,
                     QStringLiteral("insert into aa_company (companyid, tablecode, name) values (%1, 'KH%1', "
                                    "'客户%1')")
                         .arg(c));
    ok = ok && execute(db, QStringLiteral(
                               "insert into ss_charge (chargeid, billcode, billstate, companyid, kh_name) "
                               "values (1, 'SK-1', 1, 0, '散客')"));
    sqlite3_stmt *note = nullptr;
    sqlite3_stmt *line = nullptr;
    sqlite3_stmt *receipt = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(
             db,
             "insert into ss_sale (saleid, billcode, billdate, billstate, companyid, kh_name, "
             "totalqty, totalamt, factamt, d_rveamt) values (?1, 'SH-' || ?1, '2023-08-01', 1, ?2, "
             "?3, 1, 100, 100, 100)",
             -1, &note, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(
             db,
             "insert into ss_saledetail (saleid, goodsid, name, qty, price, amt) values (?1, null, "
             "'货', 1, 100, 100)",
             -1, &line, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(
             db,
             "insert into ss_chargedetail (chargeid, referbilltype, referbillid, amt) values (1, "
             "0, ?1, 40)",
             -1, &receipt, nullptr) == SQLITE_OK;
    for (int id = 1; ok && id <= notes; ++id) {
        const bool typed = id % 5 != 0;
        sqlite3_bind_int(note, 1, id);
        if (typed)
            sqlite3_bind_null(note, 2);
        else
            sqlite3_bind_int(note, 2, 1 + id % 50);
        sqlite3_bind_text(note, 3, typed ? "散客" : "客户", -1, SQLITE_STATIC);
        sqlite3_bind_int(line, 1, id);
        sqlite3_bind_int(receipt, 1, id);
        ok = sqlite3_step(note) == SQLITE_DONE && sqlite3_step(line) == SQLITE_DONE &&
             (id % 3 != 0 || sqlite3_step(receipt) == SQLITE_DONE);
        sqlite3_reset(note);
        sqlite3_reset(line);
        sqlite3_reset(receipt);
    }
    sqlite3_finalize(note);
    sqlite3_finalize(line);
    sqlite3_finalize(receipt);
    ok = ok && execute(db, QStringLiteral("commit"));
    // The previous release's server kept its database in write-ahead-log mode too.
    ok = ok && execute(db, QStringLiteral("pragma journal_mode=wal"));
    sqlite3_close(db);
    return ok;
}

class UpgradeWorld
{
public:
    static UpgradeWorld &instance()
    {
        static UpgradeWorld world;
        return world;
    }
    // The previous release's database of that many notes, and the same once upgraded.
    std::pair<QString, QString> files(int notes)
    {
        auto it = m_files.find(notes);
        if (it != m_files.end())
            return it->second;
        const QString old = m_dir.filePath(QStringLiteral("old-%1.sqlite").arg(notes));
        const QString upgraded = m_dir.filePath(QStringLiteral("upgraded-%1.sqlite").arg(notes));
        QString error;
        bool ok = makeOldDatabase(old, notes) && QFile::copy(old, upgraded);
        if (ok) {
            ServerDatabase db(upgraded);
            ok = db.open(&error) && db.waitForUpgrade();
        }
        return m_files[notes] = ok ? std::pair(old, upgraded) : std::pair(QString(), QString());
    }

private:
    QTemporaryDir m_dir;
    std::map<int, std::pair<QString, QString>> m_files;
};

enum class Start
{
    First,    // until the server can serve: the schema's part of the upgrade
    Finished, // until the upgrade's work over the rows, which goes on meanwhile, has ended too
    Second,   // on the upgraded database, which has nothing to do
};

void starts(benchmark::State &state, Start start)
{
    const auto [old, upgraded] = UpgradeWorld::instance().files(int(state.range(0)));
    if (old.isEmpty()) {
        state.SkipWithError("the database could not be made");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("start.sqlite"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        QFile::copy(start == Start::Second ? upgraded : old, file);
        state.ResumeTiming();
        auto db = std::make_unique<ServerDatabase>(file);
        QString error;
        const bool opened = db->open(&error);
        if (opened && start == Start::Finished)
            db->waitForUpgrade();
        state.PauseTiming();
        // Nothing of this start runs into the next, nor is the closing timed.
        db->waitForUpgrade();
        db.reset();
        if (!opened) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.SetLabel(start == Start::First      ? "first start, until it serves"
                   : start == Start::Finished ? "first start, until the rows are upgraded too"
                                              : "second start");
}

// A client's save while the upgrade works the rows out: how long one waits for the
// database (a short write of a note, every 5 ms until the work is done).
void BM_UpgradeStart_SaveWait(benchmark::State &state)
{
    const QString old = UpgradeWorld::instance().files(int(state.range(0))).first;
    if (old.isEmpty()) {
        state.SkipWithError("the database could not be made");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("start.sqlite"));
    double longest = 0;
    double total = 0;
    qint64 saves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        QFile::copy(old, file);
        state.ResumeTiming();
        auto db = std::make_unique<ServerDatabase>(file);
        QString error;
        if (!db->open(&error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        ServerDatabase client(file);
        if (!client.open(&error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        QSqlQuery q(client.database());
        while (!db->waitForUpgrade(5)) {
            QElapsedTimer save;
            save.start();
            const bool saved =
                q.exec(QStringLiteral("begin immediate")) &&
                q.exec(QStringLiteral("update ss_sale set m_remark = m_remark where saleid = 1")) &&
                q.exec(QStringLiteral("commit"));
            if (!saved) {
                state.SkipWithError(q.lastError().text().toStdString().c_str());
                break;
            }
            const double ms = double(save.nsecsElapsed()) / 1e6;
            longest = std::max(longest, ms);
            total += ms;
            ++saves;
        }
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["saves"] = double(saves);
    state.counters["save_mean_ms"] = saves > 0 ? total / double(saves) : 0.0;
    state.counters["save_longest_ms"] = longest;
    state.SetLabel("first start until the rows are upgraded, a client saving meanwhile");
}

// Each size's starts one after the other, so that they run under the same load.
const bool s_registered = [] {
    for (const int notes : {1000, 10000, 100000})
        for (const auto &[name, start] :
             {std::pair{"BM_UpgradeStart", Start::First}, std::pair{"BM_UpgradeStart_Peer", Start::Second},
              std::pair{"BM_UpgradeStart_Finished", Start::Finished}})
            benchmark::RegisterBenchmark(name,
                                         [start = start](benchmark::State &state) { starts(state, start); })
                ->Arg(notes)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_UpgradeStart_SaveWait", BM_UpgradeStart_SaveWait)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->MeasureProcessCPUTime();
    return true;
}();
} // namespace
