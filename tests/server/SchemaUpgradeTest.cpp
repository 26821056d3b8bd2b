#include "server/sql/SqlPayload.h"
#include "server/sql/SqlTokenizer.h"
#include "server/store/ServerDatabase.h"
#include "tests/support/DatabaseDump.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/UpgradeHold.h"

#include <QFile>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A shop's database as the previous release made it (its schema script, kept in data/),
// holding good rows beside rows that break today's rules as the old server let them in.
// The first start upgrades it in place: every good row and figure is kept, and every bad
// row is reported by table, id and column, on standard error (and in the system log).
namespace {

QMutex s_linesMutex;
QStringList s_lines;

void keepLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&s_linesMutex);
    s_lines.append(text);
}

// What the server writes to standard error while `run` runs.
QStringList linesOf(const std::function<void()> &run)
{
    {
        QMutexLocker lock(&s_linesMutex);
        s_lines.clear();
    }
    const QtMessageHandler before = qInstallMessageHandler(keepLine);
    run();
    qInstallMessageHandler(before);
    QMutexLocker lock(&s_linesMutex);
    return s_lines;
}

bool execAll(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    QSqlQuery q(db);
    for (const QString &s : statements)
        if (!q.exec(s)) {
            *error = s.left(80) + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
    return true;
}

// The tables the upgrade writes: the notes' kept columns, the view types.
const QStringList kChanged = {QStringLiteral("ss_sale"), QStringLiteral("xt_viewcoltype"),
                              QStringLiteral("sqlite_sequence")};

// The notes' columns but those the schema works out.
QString notesOf(QSqlDatabase db)
{
    QStringList columns;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select name from pragma_table_info('ss_sale') where name not in ('companykey', "
                          "'d_rveamt') order by cid"));
    while (q.next())
        columns.append(q.value(0).toString());
    q.exec(QStringLiteral("select %1 from ss_sale order by saleid").arg(columns.join(u',')));
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i)
            cells.append(q.value(i).toString());
        out.append(cells.join(u'|'));
    }
    return u'\n' + out.join(u'\n');
}

std::string lines(const QStringList &list)
{
    return str(list.join(u'\n'));
}

// A statement as SQLite reads it: its tokens without comments, words in lower case.
QString shapeOf(const QString &sql)
{
    QStringList parts;
    for (const SqlTokenizer::Token &t : SqlTokenizer::tokenize(sql))
        if (t.kind != SqlTokenizer::Kind::Comment)
            parts.append(t.kind == SqlTokenizer::Kind::Word ? t.text.toLower() : t.text);
    return parts.join(u' ');
}

// The views, triggers and indexes a database holds, the tables' columns and the view
// column types: what a database made by today's script holds too.
QStringList schemaOf(QSqlDatabase db)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select type, name, tbl_name, sql from sqlite_master where type in ('view', "
                          "'trigger', 'index') and sql is not null order by type, name"));
    while (q.next())
        out.append(QStringLiteral("%1 %2 on %3: %4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            shapeOf(q.value(3).toString())));
    QStringList tables;
    q.exec(QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' "
                          "order by name"));
    while (q.next())
        tables.append(q.value(0).toString());
    for (const QString &t : std::as_const(tables)) {
        q.exec(QStringLiteral("select name, type, \"notnull\", dflt_value, pk from pragma_table_info('%1')")
                   .arg(t));
        while (q.next())
            out.append(QStringLiteral("column %1.%2 %3 %4 %5 %6")
                           .arg(t, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString()));
    }
    q.exec(QStringLiteral("select viewname, colname, coltype from xt_viewcoltype order by 1, 2"));
    while (q.next())
        out.append(QStringLiteral("type %1.%2 %3")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
    return out;
}

// What the client reads of the notes, receipts and customers, as the server writes it:
// every note, the notes of each customer key, the customers with their balances, the
// receipt lines with what their notes owe; the declared type of every column too.
QStringList readsOf(const ServerDatabase &db)
{
    QStringList keys;
    QSqlQuery q(db.database());
    q.exec(QStringLiteral("select distinct companyid from v_ss_sale order by 1"));
    while (q.next())
        keys.append(q.value(0).toString());
    QList<std::pair<QString, QString>> reads = {
        {QStringLiteral("v_ss_sale"), QStringLiteral("select * from v_ss_sale order by saleid")},
        {QStringLiteral("v_aa_companylist"),
         QStringLiteral("select * from v_aa_companylist order by companyid")},
        {QStringLiteral("v_ss_chargedetail"),
         QStringLiteral("select * from v_ss_chargedetail order by chargedetailid")},
        {QStringLiteral("v_ss_sale"),
         QStringLiteral("select companyid, by_companyname, sum(d_rveamt) from v_ss_sale where billstate = 1 "
                        "group by companyid, by_companyname order by by_companyname")}};
    for (const QString &key : std::as_const(keys))
        reads.append(
            {QStringLiteral("v_ss_sale"),
             QStringLiteral("select * from v_ss_sale where companyid = %1 order by saleid").arg(key)});
    QStringList out;
    for (const auto &[source, sql] : std::as_const(reads)) {
        QSqlQuery r(db.database());
        r.setForwardOnly(true);
        if (!r.exec(sql)) {
            out.append(sql + QStringLiteral(": ") + r.lastError().text());
            continue;
        }
        out.append(
            sql + QStringLiteral(": ") +
            QString::fromLatin1(SqlPayload::fromQuery(r, source, db.declaredTypes(source)).toBase64()));
    }
    for (const char *source : {"v_ss_sale", "v_aa_companylist", "v_ss_chargedetail", "ss_sale"})
        for (const ServerDatabase::Column &c : db.columns(QLatin1String(source)))
            out.append(QStringLiteral("%1.%2 %3").arg(QLatin1String(source), c.name, c.type));
    return out;
}

class SchemaUpgradeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("shop.sqlite"));
        QFile script(QStringLiteral(DELIVERY_SOURCE_DIR "/tests/server/data/previous-release-schema.sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old-release"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QString error;
        ASSERT_TRUE(db.transaction());
        ASSERT_TRUE(execAll(db, SqlTokenizer::splitStatements(QString::fromUtf8(script.readAll())), &error))
            << str(error);
        ASSERT_TRUE(execAll(db, legacyRows(), &error)) << str(error);
        ASSERT_TRUE(db.commit());
        before = DatabaseDump::of(db, kChanged) + notesOf(db);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("old-release"));
    }

    // Good notes of a customer and of two typed names, and what the old server stored beside
    // them: receipt lines whose amount is a text, a note collected beyond its amount, a
    // price in words, a bell in a unit's name, an over-long customer name, bill codes that
    // differ from others only in case, an uploader's name as long as today's column takes.
    static QStringList legacyRows()
    {
        return {
            "insert into aa_company (companyid, tablecode, name) values (1, 'KH001', '华东建材')",
            "insert into aa_goods (goodsid, tablecode, name, price) values (1, 'SP001', '水泥', 30)",
            "insert into aa_goods (goodsid, tablecode, name, price) values (2, 'SP002', '钢筋', '12abc')",
            // The smallest 64-bit integer, on which SQL's abs() fails, as a price and a flag.
            "insert into aa_goods (goodsid, tablecode, name, price, useflag) values (3, 'SP003', '砂石', "
            "-9223372036854775808, -9223372036854775808)",
            "insert into aa_unit (unitid, name) values (1, '吨')",
            "insert into aa_unit (unitid, name) values (2, '件' || char(7))",
            "insert into xt_printcfg (PrintFile, stylename, postop) values ('ss_sale1.fr3', 's', "
            "replace(hex(zeroblob(150)), '00', 'p'))",
            // Notes 1 to 6: 1 a customer's, 2 to 4 of the typed name 散客, 5 of 零售, 6 a long name.
            "insert into ss_sale (saleid, billcode, billstate, companyid, kh_name, totalqty, totalamt, "
            "factamt, "
            "d_rveamt) values (1, 'SH-1', 1, 1, '华东建材', 2, 200, 200, 200)",
            "insert into ss_sale (saleid, billcode, billstate, companyid, kh_name, totalamt, factamt, "
            "d_rveamt) "
            "values (2, 'SH-2', 1, null, '散客', 100, 100, 100)",
            "insert into ss_sale (saleid, billcode, billstate, companyid, kh_name, totalamt, factamt, "
            "d_rveamt) "
            "values (3, 'SH-3', 1, 0, '散客', 50, 50, 50)",
            "insert into ss_sale (saleid, billcode, billstate, companyid, kh_name, totalamt, factamt, "
            "d_rveamt) "
            "values (4, 'SH-4', 0, null, '散客', 80, 80, 80)",
            "insert into ss_sale (saleid, billcode, billstate, companyid, kh_name, totalamt, factamt, "
            "d_rveamt) "
            "values (5, 'SH-5', 1, null, '零售', 40, 40, 40)",
            "insert into ss_sale (saleid, billcode, billstate, companyid, kh_name) values (6, 'SH-6', 0, "
            "null, "
            "replace(hex(zeroblob(300)), '00', 'k'))",
            // Note 7 and receipt 3 coded as others but for case.
            "insert into ss_sale (saleid, billcode, billstate, companyid, kh_name) values (7, 'sh-2', 0, 1, "
            "'华东建材')",
            "insert into ss_charge (chargeid, billcode, billstate, companyid, kh_name, totalamt, factamt) "
            "values (3, 'sk-1', 0, 1, '华东建材', 0, 0)",
            "insert into ss_saledetail (saledetailid, saleid, goodsid, qty, price, amt) values (1, 1, 1, 2, "
            "100, "
            "200)",
            "insert into ss_charge (chargeid, billcode, billstate, companyid, kh_name, totalamt, factamt) "
            "values "
            "(1, 'SK-1', 1, 1, '华东建材', 80, 80)",
            "insert into ss_charge (chargeid, billcode, billstate, companyid, kh_name, totalamt, factamt) "
            "values "
            "(2, 'SK-2', 1, 0, '散客', 0, 0)",
            // A good line, two lines in words, a note collected beyond what it owed.
            "insert into ss_chargedetail (chargedetailid, chargeid, referbilltype, referbillid, amt) values "
            "(1, 1, 0, 1, 80)",
            "insert into ss_chargedetail (chargedetailid, chargeid, referbilltype, referbillid, amt) values "
            "(2, 2, 0, 2, '12.5元')",
            "insert into ss_chargedetail (chargedetailid, chargeid, referbilltype, referbillid, amt) values "
            "(3, 2, 0, 3, '十二元')",
            "insert into ss_chargedetail (chargedetailid, chargeid, referbilltype, referbillid, amt) values "
            "(4, 2, 0, 5, 90)",
        };
    }

    QTemporaryDir dir;
    QString file;
    QString before;
};

TEST_F(SchemaUpgradeTest, KeepsEveryGoodRowAndReportsEveryBadOne)
{
    std::unique_ptr<ServerDatabase> db;
    QString error;
    const QStringList printed = linesOf([&] {
        db = std::make_unique<ServerDatabase>(file);
        ASSERT_TRUE(db->open(&error)) << str(error);
        ASSERT_TRUE(db->waitForUpgrade());
    });
    ASSERT_TRUE(db->isOpen());

    // table, id, column: each bad row once, and nothing else.
    const QStringList bad = {
        QStringLiteral("表 aa_goods，id 2，列 price："),
        QStringLiteral("表 aa_goods，id 3，列 price："),
        QStringLiteral("表 aa_goods，id 3，列 useflag："),
        QStringLiteral("表 aa_unit，id 2，列 name："),
        QStringLiteral("表 ss_chargedetail，id 2，列 amt："),
        QStringLiteral("表 ss_chargedetail，id 3，列 amt："),
        QStringLiteral("表 ss_sale，id 6，列 kh_name："),
        QStringLiteral("表 ss_sale，id 5，列 d_rveamt："),
        QStringLiteral("表 ss_sale，id 7，列 billcode："),
        QStringLiteral("表 ss_charge，id 3，列 billcode："),
    };
    ASSERT_EQ(printed.size(), bad.size() + 1) << str(printed.join(u'\n'));
    EXPECT_TRUE(printed.constFirst().contains(QStringLiteral("%1处").arg(bad.size())))
        << str(printed.constFirst());
    for (const QString &row : bad)
        EXPECT_EQ(printed.filter(row).size(), 1) << str(row) << "\n" << str(printed.join(u'\n'));
    EXPECT_TRUE(printed.filter(QStringLiteral("表 ss_chargedetail，id 2"))
                    .constFirst()
                    .endsWith(QString::fromUtf16(u"“本次收款”必须是有效的数字！")));
    EXPECT_TRUE(printed.filter(QStringLiteral("表 aa_goods，id 3，列 price"))
                    .constFirst()
                    .endsWith(QString::fromUtf16(u"“单价1”的数值太大，不能保存！")));
    EXPECT_TRUE(printed.filter(QStringLiteral("表 aa_goods，id 3，列 useflag"))
                    .constFirst()
                    .endsWith(QString::fromUtf16(u"”的数值太大，不能保存！")));
    EXPECT_TRUE(printed.filter(QStringLiteral("表 ss_sale，id 6"))
                    .constFirst()
                    .endsWith(QString::fromUtf16(u"“客户名称”的内容太长，最多只能有200个字符！")));
    EXPECT_TRUE(printed.filter(QStringLiteral("表 ss_sale，id 7"))
                    .constFirst()
                    .endsWith(QString::fromUtf16(u"单据编号“sh-2”与id 2的单据重复（不区分大小写）！")));
    QSqlQuery q(db->database());

    // Every other table's rows as they were, the notes' own columns too.
    EXPECT_EQ(DatabaseDump::of(db->database(), kChanged) + notesOf(db->database()), before);
    // The figures: what each note still owes, a text amount counting as nothing received,
    // and the customer keys.
    QStringList notes;
    ASSERT_TRUE(
        q.exec(QStringLiteral("select saleid, billcode, factamt, d_rveamt, companykey from ss_sale order "
                              "by saleid")));
    while (q.next())
        notes.append(QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString()));
    EXPECT_EQ(notes, (QStringList{"1 SH-1 200 120 1", "2 SH-2 100 100 -2", "3 SH-3 50 50 -2",
                                  "4 SH-4 80 80 -2", "5 SH-5 40 -50 -5", "6 SH-6 0 0 -6", "7 sh-2 0 0 1"}));
    // An uploader's name as long as today's column takes is stored on a new database and on
    // an upgraded one alike.
    EXPECT_EQ(db->declaredTypes(QStringLiteral("xt_printcfg")).value(QStringLiteral("postop")),
              QStringLiteral("varchar(200)"));
    EXPECT_TRUE(
        q.exec(QStringLiteral("update xt_printcfg set postop = replace(hex(zeroblob(200)), '00', 'q')")))
        << str(q.lastError().text());
    EXPECT_EQ(db->scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));

    // Opened again: nothing made, nothing reported again.
    const int version = db->scalar(QStringLiteral("pragma schema_version")).toInt();
    q = QSqlQuery();
    db.reset();
    const QStringList again = linesOf([&] {
        db = std::make_unique<ServerDatabase>(file);
        ASSERT_TRUE(db->open(&error)) << str(error);
        ASSERT_TRUE(db->waitForUpgrade());
    });
    EXPECT_TRUE(again.isEmpty()) << str(again.join(u'\n'));
    EXPECT_EQ(db->scalar(QStringLiteral("pragma schema_version")).toInt(), version);
}

// While the work over the rows has not begun, and when half of it is done, every read of
// the notes, receipts and customers is what it is once the work is done, byte for byte,
// and so is every column's declared type.
TEST_F(SchemaUpgradeTest, EveryReadIsRightWhileTheRowsAreUpgraded)
{
    const QString done = dir.filePath(QStringLiteral("done.sqlite"));
    ASSERT_TRUE(QFile::copy(file, done));
    QStringList final;
    {
        ServerDatabase db(done);
        QString error;
        ASSERT_TRUE(db.open(&error)) << str(error);
        ASSERT_TRUE(db.waitForUpgrade());
        final = readsOf(db);
    }
    ASSERT_GT(final.size(), 8);

    UpgradeHold hold({{QStringLiteral("fill"), 0}, {QStringLiteral("fill"), 2}}, false, 2);
    ServerDatabase db(file);
    QString error;
    ASSERT_TRUE(db.open(&error)) << str(error);
    for (const char *when : {"before the first batch", "after two of four batches"}) {
        ASSERT_TRUE(hold.waitHeld()) << when;
        ServerDatabase reader(file);
        ASSERT_TRUE(reader.open(&error)) << str(error);
        EXPECT_EQ(lines(readsOf(reader)), lines(final)) << when;
        EXPECT_FALSE(db.waitForUpgrade(0)) << when;
        hold.release();
    }
    ASSERT_TRUE(db.waitForUpgrade());
    EXPECT_EQ(lines(readsOf(db)), lines(final));
}

// Stopped before any step of its work over the rows, as by a kill, the database reads as
// it will once the work is done; the next start does what is left and ends in the schema
// today's script makes, and the start after it finds nothing to do.
TEST_F(SchemaUpgradeTest, StoppedAtAnyStepTheNextStartEndsInTheScriptsSchema)
{
    QStringList fresh;
    {
        ServerDatabase db(QStringLiteral(":memory:"));
        QString error;
        ASSERT_TRUE(db.open(&error)) << str(error);
        fresh = schemaOf(db.database());
    }
    const QString done = dir.filePath(QStringLiteral("done.sqlite"));
    ASSERT_TRUE(QFile::copy(file, done));
    QStringList final;
    QStringList report;
    {
        ServerDatabase db(done);
        QString error;
        report = linesOf([&] {
            ASSERT_TRUE(db.open(&error)) << str(error);
            ASSERT_TRUE(db.waitForUpgrade());
        });
        final = readsOf(db);
        EXPECT_EQ(lines(schemaOf(db.database())), lines(fresh));
    }
    ASSERT_FALSE(report.isEmpty());

    const UpgradeHold::Point stops[] = {{QStringLiteral("fill"), 0},
                                        {QStringLiteral("fill"), 2},
                                        {QStringLiteral("indexes"), 0},
                                        {QStringLiteral("report"), 0},
                                        {QStringLiteral("final"), 0}};
    for (const UpgradeHold::Point &stop : stops) {
        const QString at = QStringLiteral("%1 %2").arg(stop.step).arg(stop.at);
        const QString stopped =
            dir.filePath(QStringLiteral("stopped-%1-%2.sqlite").arg(stop.step).arg(stop.at));
        ASSERT_TRUE(QFile::copy(file, stopped));
        QString error;
        {
            UpgradeHold hold({stop}, true, 2);
            ServerDatabase db(stopped);
            linesOf([&] {
                ASSERT_TRUE(db.open(&error)) << str(error);
                ASSERT_TRUE(db.waitForUpgrade());
            });
            EXPECT_EQ(lines(readsOf(db)), lines(final)) << str(at);
            EXPECT_NE(lines(schemaOf(db.database())), lines(fresh)) << str(at);
        }
        // The process ends there; the next one starts.
        ServerDatabase::stopUpgrade(stopped);
        const QStringList again = linesOf([&] {
            ServerDatabase db(stopped);
            ASSERT_TRUE(db.open(&error)) << str(error);
            ASSERT_TRUE(db.waitForUpgrade());
            EXPECT_EQ(lines(readsOf(db)), lines(final)) << str(at);
            EXPECT_EQ(lines(schemaOf(db.database())), lines(fresh)) << str(at);
        });
        // The report is made before the schema is the script's own: a stop loses none.
        EXPECT_EQ(lines(again), lines(report)) << str(at);
        const QStringList last = linesOf([&] {
            ServerDatabase db(stopped);
            ASSERT_TRUE(db.open(&error)) << str(error);
            ASSERT_TRUE(db.waitForUpgrade());
        });
        EXPECT_TRUE(last.isEmpty()) << str(at) << str(last.join(u'\n'));
    }
}

} // namespace
