/*
 * Times single SQLite writes against two copies of one demo database, one with its checking
 * triggers and one with them dropped. The first benchmark to run builds both files through a
 * shared world object, and later runs reuse them. Each run opens its own connection, prepares one
 * statement and steps it repeatedly inside a transaction, so no commit falls within the timed
 * loop.
 */
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

// What the schema's rules on stored values (numbers that are numbers and finite, texts
// within their lengths) cost one write, on SQLite alone: a goods price updated (range 0)
// and a delivery-note line inserted (range 1), each statement on the demo data inside one
// transaction that is undone at the end. The peer is the same database without those rules.
namespace {

class NumberRuleWorld
{
public:
    static NumberRuleWorld &instance()
    {
        static NumberRuleWorld world;
        return world;
    }
    QByteArray file(bool rules) const { return (rules ? m_with : m_without).toUtf8(); }
    bool ready() const { return m_ready; }

private:
    // An early return leaves m_ready false, which numberWrites reports as a skipped benchmark. The
    // inner scope ends the ServerDatabase object's life before its file is copied.
    NumberRuleWorld()
    {
        m_with = m_dir.filePath(QStringLiteral("with.sqlite"));
        m_without = m_dir.filePath(QStringLiteral("without.sqlite"));
        {
            ServerSettings settings;
            settings.cheapDemoHashes = true;
            ServerDatabase db(m_with);
            QString error;
            if (!db.open(&error) || !db.fillDemoData(settings, &error))
                return;
        }
        sqlite3 *db = nullptr;
        // The order matters: the copy is taken while the triggers are still there, and only the
        // copy then loses them. If the copy fails, db stays null, which sqlite3_close accepts.
        m_ready = QFile::copy(m_with, m_without) && sqlite3_open(file(false).constData(), &db) == SQLITE_OK &&
                  dropRules(db);
        sqlite3_close(db);
    }
    static bool dropRules(sqlite3 *db)
    {
        sqlite3_stmt *st = nullptr;
        QStringList names;
        // In LIKE a bare underscore matches any character, so each is escaped to match itself:
        // rule_x_values_y is found, ruleAxBvaluesCy is not.
        if (sqlite3_prepare_v2(db,
                               "select name from sqlite_master where type = 'trigger' and name like "
                               "'rule\\_%\\_values\\_%' escape '\\'",
                               -1, &st, nullptr) != SQLITE_OK)
            return false;
        while (sqlite3_step(st) == SQLITE_ROW)
            names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        // The names are gathered and the query finalized before any drop, since SQLite refuses to
        // drop a trigger while a statement is still reading on the connection.
        sqlite3_finalize(st);
        for (const QString &name : std::as_const(names))
            if (sqlite3_exec(db, ("drop trigger " + name.toUtf8()).constData(), nullptr, nullptr, nullptr) !=
                SQLITE_OK)
                return false;
        // Finding no trigger counts as failure, as both files would then be the same and the
        // comparison would mean nothing.
        return !names.isEmpty();
    }

    QTemporaryDir m_dir;
    QString m_with;
    QString m_without;
    bool m_ready = false;
};

void numberWrites(benchmark::State &state, bool rules)
{
    const NumberRuleWorld &world = NumberRuleWorld::instance();
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    const char *sql = state.range(0) == 0
                          ? "update aa_goods set price = ?1 where goodsid = 1"
                          : "insert into ss_saledetail (saleid, qty, price, amt) values ((select min(saleid) "
                            "from ss_sale where billstate = 0), 1, ?1, 1)";
    if (!world.ready() || sqlite3_open(world.file(rules).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError("the database could not be set up");
        sqlite3_close(db);
        return;
    }
    double value = 0.5;
    for (auto _ : state) {
        // The value grows before it is bound, giving 1.5, 2.5, 3.5, so each update stores a
        // different price from the one before.
        sqlite3_bind_double(st, 1, value += 1);
        if (sqlite3_step(st) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Undoing the writes lets the next run start from the same rows, however many iterations this
    // one made.
    sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    state.SetLabel(state.range(0) == 0 ? "goods price updated" : "note line inserted");
}

void BM_NumberRule(benchmark::State &state)
{
    numberWrites(state, true);
}

void BM_NumberRule_Peer(benchmark::State &state)
{
    numberWrites(state, false);
}

BENCHMARK(BM_NumberRule)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumberRule_Peer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
