// libFuzzer harness over the SQL-fragment translator and the statements built from what
// it accepts. The property: any fragment the translator accepts becomes text that SQLite
// compiles, from its UTF-8 bytes, into exactly one statement (nothing left after it),
// which reads only the tables and views clients may name, never reads the password hash
// but through a view (where the server's authorizer blanks it), and writes only the one
// table the endpoint writes, or nothing for a read. A write the server's authorizer lets
// through, under the write policy for the endpoint and the caller, writes only what the
// policy allows: no bill but through the bill endpoint, no attachment but through the file
// endpoints, no column the server owns, nothing else from those endpoints. A breach aborts.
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
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
struct FuzzWorld
{
    sqlite3 *db = nullptr;
    SqlTranslator translator;
    QSet<QString> readable; // lower case
    QStringList writable;   // tables a write may name
    QString writeTarget;    // the table the statement being checked may write; empty: none
    QString endpoint;       // the endpoint the write is sent to
    WritePolicy::Caller caller;
    std::unique_ptr<SqlAuthorizer> server =
        std::make_unique<SqlAuthorizer>(); // the server's, with the policy
    bool breach = false;
    const char *why = "";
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
