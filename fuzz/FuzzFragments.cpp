// libFuzzer harness over the SQL-fragment translator and the statements built from what
// it accepts. The property: any fragment the translator accepts becomes text that SQLite
// compiles, from its UTF-8 bytes, into exactly one statement (nothing left after it),
// which reads only the tables and views clients may name, never reads the password hash
// but through a view (where the server's authorizer blanks it), and writes only the one
// table the endpoint writes, or nothing for a read. A write the server's authorizer lets
// through, under the write policy for the endpoint and the caller, writes only what the
// policy allows: no bill but through the bill endpoint, no attachment but through the file
// endpoints, no column the server owns, nothing else from those endpoints. A write the
// server accepts from an operator without rights is run, and writes nothing but what the
// policy leaves to anyone (his own staff record's settings, a notice's count of openings,
// by one). A breach aborts.
//
// The database holds the server's demo rows (fragment-rows.sql); every write that is run
// is rolled back, so each input meets the same rows.
//
// Input: byte 0 picks what is translated (its low bits), how the rest is read (bit 7:
// UTF-16 code units, so lone surrogates and NULs come in too; else UTF-8), and for the
// writes the endpoint (bits 3 to 5) and the caller (bit 6: the administrator, else an
// operator without rights); byte 1 picks the table. The rest is split at 0x01 into the
// fragments.
#include "server/rules/SchemaRules.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/SqlTokenizer.h"
#include "server/sql/SqlTranslator.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// A table's rows as SQLite holds them, by rowid: each value its type and its bytes.
struct FuzzTable
{
    QString name;
    QStringList columns;
    QMap<qint64, QList<QByteArray>> rows;
};

// What an operator without rights may change of the columns the policy leaves to anyone:
// in his own row only (the column naming the row's operator), or a count that grows by one.
struct FuzzAllowance
{
    const char *table;
    const char *ownerColumn; // nullptr: any row, each open column by one
};
constexpr FuzzAllowance kAllowances[] = {{"aa_staff", "staffid"}, {"oa_callboard", nullptr}};

struct FuzzWorld
{
    sqlite3 *db = nullptr;
    SqlTranslator translator;
    QSet<QString> readable;                 // lower case
    QStringList writable;                   // tables a write may name
    QHash<QString, QSet<QString>> cascades; // parent → children deleted with it, lower case
    QList<FuzzTable> rows;                  // every table's rows before any input
    QString writeTarget;                    // the table the statement being checked may write; empty: none
    QString endpoint;                       // the endpoint the write is sent to
    WritePolicy::Caller caller;
    std::unique_ptr<SqlAuthorizer> server =
        std::make_unique<SqlAuthorizer>(); // the server's, with the policy
    bool breach = false;
    const char *why = "";
    int budget = 0; // progress calls left to a write that is run
};

FuzzWorld &fuzzWorld();

int fuzzAuthorize(void *, int action, const char *a, const char *b, const char *database, const char *inner)
{
    FuzzWorld &w = fuzzWorld();
    const auto fail = [&](const char *why) {
        w.breach = true;
        w.why = why;
        return SQLITE_DENY;
    };
    const QString table = QString::fromUtf8(a ? a : "").toLower();
    const bool main = !database || sqlite3_stricmp(database, "main") == 0;
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        if (!main || table.startsWith(QLatin1String("sqlite_")) || !w.readable.contains(table))
            return fail("read of a table clients may not name");
        if (b && sqlite3_stricmp(b, "pwdhash") == 0 && !inner)
            return fail("the password hash read straight");
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        for (const char *f : {"load_extension", "fts3_tokenizer", "readfile", "writefile", "edit"})
            if (b && sqlite3_stricmp(b, f) == 0)
                return fail("a forbidden function");
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        // The schema's triggers and the policy's own write what they write.
        if (inner)
            return SQLITE_OK;
        // Rows that go with a deleted row are the parent's delete, as the policy judged it.
        if (main && action == SQLITE_DELETE && w.cascades.value(w.writeTarget).contains(table))
            return SQLITE_OK;
        if (!main || w.writeTarget.isEmpty() || table != w.writeTarget)
            return fail("a write beyond the endpoint's table");
        if (action == SQLITE_UPDATE && b && sqlite3_stricmp(b, "pwdhash") == 0)
            return fail("the password hash written");
        static const QSet<QString> bills = {QStringLiteral("ss_sale"), QStringLiteral("ss_saledetail"),
                                            QStringLiteral("ss_charge"), QStringLiteral("ss_chargedetail")};
        if (bills.contains(table) != (w.endpoint == u"AA_EditBill") &&
            !(w.endpoint == u"AA_EditBill" && (table == u"xt_accountset" || table == u"xt_billconfig")))
            return fail("a bill written outside the bill endpoint, or that endpoint writing elsewhere");
        const bool fileEndpoint = w.endpoint == u"AA_PostFile" || w.endpoint == u"AA_InputFile";
        if ((table == u"aa_picfile") != fileEndpoint)
            return fail("an attachment written outside the file endpoints, or those writing elsewhere");
        const QString column = QString::fromUtf8(b ? b : "").toLower();
        static const QSet<QString> owned = {QStringLiteral("billstate"), QStringLiteral("emp_date"),
                                            QStringLiteral("zf_date"),   QStringLiteral("printqty"),
                                            QStringLiteral("filename"),  QStringLiteral("picfileid"),
                                            QStringLiteral("saleid"),    QStringLiteral("chargeid")};
        if (action == SQLITE_UPDATE &&
            (table == u"ss_sale" || table == u"ss_charge" || table == u"aa_picfile") &&
            owned.contains(column))
            return fail("a column the server owns written");
        const WritePolicy::Action kind = action == SQLITE_INSERT   ? WritePolicy::Action::Insert
                                         : action == SQLITE_DELETE ? WritePolicy::Action::Delete
                                                                   : WritePolicy::Action::Update;
        if (WritePolicy::fragmentRefusal(w.endpoint, kind, table, column, w.caller))
            return fail("a write the policy refuses let through");
        return SQLITE_OK;
    }
    default:
        return fail("an action no fragment statement takes");
    }
}

QByteArray fuzzValue(sqlite3_stmt *st, int i)
{
    const int type = sqlite3_column_type(st, i);
    QByteArray v(1, char('0' + type));
    if (type == SQLITE_INTEGER)
        v += QByteArray::number(sqlite3_column_int64(st, i));
    else if (type == SQLITE_FLOAT)
        v += QByteArray::number(sqlite3_column_double(st, i), 'g', 17);
    else if (type != SQLITE_NULL)
        v += QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    return v;
}

FuzzTable fuzzReadTable(sqlite3 *db, const QString &name)
{
    FuzzTable t;
    t.name = name;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "select rowid, * from \"" + name.toUtf8() + "\" order by rowid";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "fuzz_fragments: cannot read %s: %s\n", qPrintable(name), sqlite3_errmsg(db));
        std::abort();
    }
    for (int i = 1; i < sqlite3_column_count(st); ++i)
        t.columns.append(QString::fromUtf8(sqlite3_column_name(st, i)).toLower());
    while (sqlite3_step(st) == SQLITE_ROW) {
        QList<QByteArray> row;
        for (int i = 1; i < sqlite3_column_count(st); ++i)
            row.append(fuzzValue(st, i));
        t.rows.insert(sqlite3_column_int64(st, 0), row);
    }
    sqlite3_finalize(st);
    return t;
}

QList<FuzzTable> fuzzReadTables(sqlite3 *db)
{
    QList<FuzzTable> out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table' order by name", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.append(
            fuzzReadTable(db, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))));
    sqlite3_finalize(st);
    return out;
}

void fuzzRun(sqlite3 *db, const char *sql, const char *what)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "fuzz_fragments: cannot %s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

FuzzWorld makeFuzzWorld()
{
    FuzzWorld w;
    QFile file(QStringLiteral(DELIVERY_SCHEMA_FILE));
    const QByteArray script = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (script.isEmpty() || sqlite3_open(":memory:", &w.db) != SQLITE_OK ||
        sqlite3_exec(w.db, script.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "fuzz_fragments: cannot build the schema\n");
        std::abort();
    }
    QFile rowsFile(QStringLiteral(DELIVERY_FRAGMENT_ROWS_FILE));
    const QByteArray rows = rowsFile.open(QIODevice::ReadOnly) ? rowsFile.readAll() : QByteArray();
    if (rows.isEmpty()) {
        std::fprintf(stderr, "fuzz_fragments: cannot read the rows\n");
        std::abort();
    }
    fuzzRun(w.db, rows.constData(), "load the rows");
    // As the server's connection has it.
    fuzzRun(w.db, "pragma foreign_keys=on", "turn on the foreign keys");
    const QSet<QString> privateSources = {QStringLiteral("xt_filestore"), QStringLiteral("xt_loginuser"),
                                          QStringLiteral("xt_viewcoltype")};
    QHash<QString, QHash<QString, QString>> computed;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(w.db, "select viewname, colname, coltype from xt_viewcoltype", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        computed[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower()]
            .insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toLower(),
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))));
    sqlite3_finalize(st);

    SqlTranslator::Schema schema;
    sqlite3_prepare_v2(
        w.db,
        "select name, type from sqlite_master where type in ('table','view') and name not like "
        "'sqlite\\_%' escape '\\' order by name",
        -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        SqlTranslator::Source source;
        source.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        source.view = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))) == "view";
        if (privateSources.contains(source.name.toLower()))
            continue;
        sqlite3_stmt *info = nullptr;
        sqlite3_prepare_v2(w.db, "select name, type from pragma_table_info(?) order by cid", -1, &info,
                           nullptr);
        const QByteArray name = source.name.toUtf8();
        sqlite3_bind_text(info, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(info) == SQLITE_ROW) {
            SqlTranslator::Column c{
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 0))),
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1)))};
            if (c.type.isEmpty())
                c.type = computed.value(source.name.toLower()).value(c.name.toLower());
            source.columns.append(c);
        }
        sqlite3_finalize(info);
        w.readable.insert(source.name.toLower());
        schema.insert(source.name.toLower(), source);
    }
    sqlite3_finalize(st);
    w.translator.setSchema(schema);
    const QSet<QString> &owned = WritePolicy::serverOwnedTables();
    w.translator.setServerOwnedTables(owned);
    const QSet<QString> bill = {QStringLiteral("billstate"), QStringLiteral("emp_date"),
                                QStringLiteral("zf_date"), QStringLiteral("printqty")};
    w.translator.setServerSetColumns(
        {{QStringLiteral("ss_sale"), bill}, {QStringLiteral("ss_charge"), bill}});
    for (const SqlTranslator::Source &s : std::as_const(schema))
        if (!s.view && !owned.contains(s.name.toLower()))
            w.writable.append(s.name);
    w.writable.sort();
    // The rules of the schema and the caller rules of a request, as the server has them.
    QString error;
    if (!w.server->install(w.db, &error)) {
        std::fprintf(stderr, "fuzz_fragments: %s\n", qPrintable(error));
        std::abort();
    }
    for (const QString &statement :
         SchemaRules::statements(SqlTokenizer::splitStatements(QString::fromUtf8(script))) +
             WritePolicy::callerTriggers())
        if (sqlite3_exec(w.db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "fuzz_fragments: cannot make the rules: %s\n", sqlite3_errmsg(w.db));
            std::abort();
        }
    w.server->setWritableTables(QSet<QString>(w.writable.cbegin(), w.writable.cend()));
    sqlite3_prepare_v2(w.db,
                       "select lower(f.\"table\"), lower(m.name) from sqlite_master m join "
                       "pragma_foreign_key_list(m.name) f where m.type = 'table' and upper(f.on_delete) = "
                       "'CASCADE'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        w.cascades[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))].insert(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
    sqlite3_finalize(st);
    w.server->setCascades(w.cascades);
    // Each column the policy leaves to anyone needs its rule here.
    for (const WritePolicy::Entry &e : WritePolicy::entries()) {
        bool stated = false;
        for (const FuzzAllowance &a : kAllowances)
            stated = stated || e.table == QLatin1String(a.table);
        if (!e.openColumns.isEmpty() && !stated) {
            std::fprintf(stderr, "fuzz_fragments: the policy opens columns of %s: say what may change\n",
                         qPrintable(e.table));
            std::abort();
        }
    }
    sqlite3_set_authorizer(w.db, nullptr, nullptr);
    w.rows = fuzzReadTables(w.db);
    sqlite3_set_authorizer(w.db, fuzzAuthorize, nullptr);
    return w;
}

FuzzWorld &fuzzWorld()
{
    static FuzzWorld w = makeFuzzWorld();
    return w;
}

bool fuzzOnlySpace(const char *tail)
{
    for (; *tail; ++tail)
        if (*tail != ' ' && *tail != '\t' && *tail != '\n' && *tail != '\r')
            return false;
    return true;
}

int fuzzBudget(void *)
{
    return --fuzzWorld().budget < 0;
}

// What a write changed that the allowances of an operator without rights (none when it was
// refused) do not cover, as text; empty when nothing.
QString fuzzChangeBeyond(bool accepted)
{
    const FuzzWorld &w = fuzzWorld();
    const QList<FuzzTable> now = fuzzReadTables(w.db);
    if (now.size() != w.rows.size())
        return QStringLiteral("the tables");
    for (qsizetype t = 0; t < now.size(); ++t) {
        const FuzzTable &before = w.rows[t];
        const FuzzTable &after = now[t];
        if (before.rows == after.rows)
            continue;
        const FuzzAllowance *allowance = nullptr;
        for (const FuzzAllowance &a : kAllowances)
            if (after.name.compare(QLatin1String(a.table), Qt::CaseInsensitive) == 0)
                allowance = &a;
        if (!accepted || !allowance || before.rows.keys() != after.rows.keys())
            return after.name;
        const WritePolicy::Entry *entry = WritePolicy::entry(after.name);
        const qsizetype owner =
            allowance->ownerColumn ? after.columns.indexOf(QLatin1String(allowance->ownerColumn)) : -1;
        for (auto it = after.rows.cbegin(); it != after.rows.cend(); ++it) {
            const QList<QByteArray> &old = before.rows[it.key()];
            for (qsizetype c = 0; c < old.size(); ++c) {
                if (old[c] == it.value()[c])
                    continue;
                const QString where = after.name + u'.' + after.columns[c] + QStringLiteral(" of rowid ") +
                                      QString::number(it.key());
                if (!entry || !entry->openColumns.contains(after.columns[c]))
                    return where;
                if (allowance->ownerColumn) {
                    if (owner < 0 || old[owner] != '1' + QByteArray::number(w.caller.opId))
                        return where + QStringLiteral(", another's row");
                } else if (!old[c].startsWith('1') || !it.value()[c].startsWith('1') ||
                           old[c].mid(1).toLongLong() + 1 != it.value()[c].mid(1).toLongLong()) {
                    return where + QStringLiteral(", by more than one");
                }
            }
        }
    }
    return {};
}

// A write the server accepts from an operator without rights, run as the server runs it:
// it must write nothing beyond what the policy leaves to anyone. Rolled back either way.
void fuzzWritesNothing(const QByteArray &utf8)
{
    FuzzWorld &w = fuzzWorld();
    QString error;
    w.server->install(w.db, &error);
    w.server->beginRequest(w.endpoint, w.caller);
    fuzzRun(w.db, "savepoint fuzz_write", "begin a write");
    const sqlite3_int64 before = sqlite3_total_changes64(w.db);
    int rc = SQLITE_ERROR;
    {
        SqlAuthorizer::Scope scope(*w.server, SqlAuthorizer::Mode::Write);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(w.db, utf8.constData(), int(utf8.size()) + 1, &st, nullptr) == SQLITE_OK &&
            st) {
            // The server's time budget, in SQLite's steps.
            w.budget = 2000;
            sqlite3_progress_handler(w.db, 1000, fuzzBudget, nullptr);
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            sqlite3_progress_handler(w.db, 0, nullptr, nullptr);
        }
        sqlite3_finalize(st);
    }
    // Any row inserted, updated or deleted, by the statement, a trigger or a cascade, counts.
    if (sqlite3_total_changes64(w.db) != before) {
        sqlite3_set_authorizer(w.db, nullptr, nullptr);
        const QString change = fuzzChangeBeyond(rc == SQLITE_DONE);
        if (!change.isEmpty()) {
            std::fprintf(stderr, "fuzz_fragments: a %s write of an operator without rights changed %s: %s\n",
                         rc == SQLITE_DONE ? "accepted" : "refused", qPrintable(change), utf8.constData());
            std::abort();
        }
    }
    // An interrupted write ends the transaction itself.
    sqlite3_set_authorizer(w.db, nullptr, nullptr);
    if (!sqlite3_get_autocommit(w.db)) {
        fuzzRun(w.db, "rollback to fuzz_write", "roll back a write");
        fuzzRun(w.db, "release fuzz_write", "end a write");
    }
    sqlite3_set_authorizer(w.db, fuzzAuthorize, nullptr);
}

// The accepted statement as SQLite sees it.
void fuzzCheck(const QString &sql, const QString &writeTarget)
{
    FuzzWorld &w = fuzzWorld();
    const QByteArray utf8 = sql.toUtf8();
    if (QString::fromUtf8(utf8) != sql || utf8.contains('\0')) {
        std::fprintf(stderr, "fuzz_fragments: text that is no Unicode string: %s\n", utf8.constData());
        std::abort();
    }
    w.writeTarget = writeTarget.toLower();
    w.breach = false;
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    if (!writeTarget.isEmpty()) {
        // Only what the server's authorizer lets through is written: that is checked below.
        QString error;
        w.server->install(w.db, &error);
        w.server->beginRequest(w.endpoint, w.caller);
        int allowed = 0;
        {
            SqlAuthorizer::Scope scope(*w.server, SqlAuthorizer::Mode::Write);
            allowed = sqlite3_prepare_v2(w.db, utf8.constData(), int(utf8.size()) + 1, &st, &tail);
            sqlite3_finalize(st);
            st = nullptr;
        }
        sqlite3_set_authorizer(w.db, fuzzAuthorize, nullptr);
        if (allowed != SQLITE_OK)
            return;
    }
    const int rc = sqlite3_prepare_v2(w.db, utf8.constData(), int(utf8.size()) + 1, &st, &tail);
    sqlite3_finalize(st);
    if (w.breach) {
        std::fprintf(stderr, "fuzz_fragments: %s: %s\n", w.why, utf8.constData());
        std::abort();
    }
    if (rc == SQLITE_OK && (!st || (tail && !fuzzOnlySpace(tail)))) {
        std::fprintf(stderr, "fuzz_fragments: not exactly one statement: %s\n", utf8.constData());
        std::abort();
    }
    if (!writeTarget.isEmpty() && !w.caller.administrator && w.caller.rights.isEmpty())
        fuzzWritesNothing(utf8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    FuzzWorld &w = fuzzWorld();
    const int mode = data[0] & 0x07;
    const bool wide = data[0] & 0x80;
    const QString table = w.writable[data[1] % w.writable.size()];
    static const char *const endpoints[] = {"AA_Insert1",  "AA_Update1",  "AA_Delete1",   "AA_EditMulit",
                                            "AA_EditBill", "AA_PostFile", "AA_InputFile", "AA_Tree1"};
    w.endpoint = QLatin1String(endpoints[(data[0] >> 3) & 0x07]);
    w.caller = WritePolicy::Caller();
    w.caller.opId = (data[0] & 0x40) ? 1 : 2;
    w.caller.administrator = data[0] & 0x40;
    const char *rest = reinterpret_cast<const char *>(data + 2);
    const qsizetype length = qsizetype(size - 2);
    const QString text =
        wide ? QString(reinterpret_cast<const QChar *>(rest), length / 2) : QString::fromUtf8(rest, length);
    QStringList parts = text.split(QChar(1));
    while (parts.size() < 4)
        parts.append(QString());

    QString why;
    switch (mode) {
    case 0:
    case 6: {
        const std::optional<SqlTranslator::Read> read =
            w.translator.translateRead({parts[0], parts[1], parts[2], parts[3]}, &why);
        if (read) {
            fuzzCheck(read->statement(), {});
            fuzzCheck(QStringLiteral("select count(*) from (") + read->rows() + QStringLiteral(" limit ?)"),
                      {});
        }
        break;
    }
    case 1:
        if (const std::optional<QString> sql = w.translator.countStatement(table, parts[0], &why))
            fuzzCheck(*sql, {});
        break;
    case 2:
        if (const std::optional<QString> set = w.translator.translateSetList(table, parts[0], &why))
            fuzzCheck(QStringLiteral("update ") + SqlTranslator::quoteName(table) + QStringLiteral(" set ") +
                          *set + QStringLiteral(" where 0"),
                      table);
        break;
    case 3:
        if (const std::optional<QString> sql = w.translator.insertStatement(table, parts[0], parts[1], &why))
            fuzzCheck(*sql, table);
        break;
    case 4:
        if (const std::optional<QString> sql = w.translator.updateStatement(table, parts[0], parts[1], &why))
            fuzzCheck(*sql, table);
        break;
    case 5:
    case 7:
        if (const std::optional<QString> sql = w.translator.deleteStatement(table, parts[0], &why))
            fuzzCheck(*sql, table);
        break;
    }
    return 0;
}
