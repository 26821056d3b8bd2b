/*
 * Checks SqlTranslator, which turns SQL Server fragments into SQLite statements, and
 * SqlAuthorizer, which limits what a connection may run. Most tests use DemoDatabase, a copy of
 * the demo data with known rows, and compare a translated statement's result with that of a plain
 * SQLite query. Refusals are compared word for word, both on the translator directly and through a
 * test server over HTTP. A small one-table fixture then reads single expressions as values. The
 * clock is fixed for the process, so each fixture that sets it also resets it.
 */
#include "server/sql/SqlTranslator.h"
#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"
#include "platform/net/Base64.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/sql/ServerClock.h"
#include "server/sql/SqlTokenizer.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"
#include "tests/support/DemoDatabaseFile.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {
// A Wednesday; its week began on Sunday 2026-12-13.
const QDateTime kNow(QDate(2026, 12, 16), QTime(10, 30, 0));

// The ids of the rows the fixture adds, for "{NAME}" in the cases' texts.
using Ids = QHash<QString, QString>;

// Puts the ids of this run's rows into a case's text: with G1 stored as 7, "goodsid={G1}" becomes
// "goodsid=7". A name that ids lacks stays in its braces, and the statement then fails rather than
// finding the wrong row.
QString withIds(const char *text, const Ids &ids)
{
    QString s = QString::fromUtf8(text);
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        s.replace(u'{' + it.key() + u'}', it.value());
    return s;
}

// The translator as the server builds it: the sources clients may name, typed.
SqlTranslator translatorFor(ServerDatabase &db)
{
    QString error;
    std::optional<SqlTranslator::Schema> schema = SqlTranslator::readSchema(
        db.database(), &error, [&](const QString &source) { return db.declaredTypes(source); });
    // A failure is recorded, but the function still has to return a value, so it goes on with an
    // empty schema, under which the cases fail as well.
    EXPECT_TRUE(schema) << error.toStdString();
    const QSet<QString> known = db.sources();
    // readSchema() reads more than clients may name; what sources() does not list is dropped here.
    // This is why the refusal cases get "unknown table" for xt_filestore and xt_loginuser.
    if (schema)
        schema->removeIf([&](const auto &it) { return !known.contains(it.key()); });
    return SqlTranslator(schema.value_or(SqlTranslator::Schema()));
}

// With views set, the names are tables and views together, the set that may be read. Without it
// they are tables only, the set that may be written.
QSet<QString> sourcesOf(const SqlTranslator &t, bool views)
{
    QSet<QString> names;
    for (const SqlTranslator::Source &s : t.schema())
        if (views || !s.view)
            names.insert(s.name);
    return names;
}

// A fresh server database with the demo data, the rows below, and the authorizer on its
// connection. The rows are the tests' own, so that each case has something to find
// whatever the demo data holds; every expected result comes from a plain SQLite query.
class DemoDatabase
{
public:
    // Each step needs the one before: the file must be copied before it is opened, seeded once
    // open, and the authorizer's two name sets come from the translator's finished schema. The
    // clock is set first, so whatever reads it on the way sees kNow.
    DemoDatabase()
    {
        ServerClock::setFixed(kNow);
        const QString file = dir.filePath(QStringLiteral("server.sqlite"));
        ServerSettings demo;
        demo.cheapDemoHashes = true;
        QString error;
        if (!DemoDatabaseFile::copyTo(file, demo, &error)) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        db = std::make_unique<ServerDatabase>(file);
        if (!db->open(&error)) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        seed();
        translator = translatorFor(*db);
        authorizer.setReadableTables(sourcesOf(translator, true));
        authorizer.setWritableTables(sourcesOf(translator, false));
        EXPECT_TRUE(authorizer.install(db->database(), &error)) << error.toStdString();
    }
    // The fixed time belongs to the whole process, so leaving it set would reach tests that run
    // later.
    ~DemoDatabase() { ServerClock::reset(); }

    QSqlDatabase database() const { return db->database(); }

    // The plain SQLite side of the comparisons: first column of the first row. A query that yields
    // no row counts as a failure just as an SQL error does, and gives an invalid value.
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(db->database());
        if (!q.exec(sql) || !q.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return {};
        }
        return q.value(0);
    }
    qint64 count(const char *table) const
    {
        return scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toLongLong();
    }

    // Declared first and so destroyed last: the authorizer goes before the database it is
    // installed on, and the database is closed before its directory is deleted.
    QTemporaryDir dir;
    std::unique_ptr<ServerDatabase> db;
    SqlTranslator translator;
    SqlAuthorizer authorizer;
    Ids ids;

private:
    // Runs one statement with its values bound in order and keeps the new row's id under key. An
    // empty key means that no case needs the id. For the update in seed() the returned id has no
    // meaning and is not used.
    QString add(const QString &key, const char *sql, const QVariantList &values)
    {
        QSqlQuery q(db->database());
        q.prepare(QString::fromUtf8(sql));
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            ADD_FAILURE() << sql << ": " << q.lastError().text().toStdString();
        const QString id = q.lastInsertId().toString();
        if (!key.isEmpty())
            ids.insert(key, id);
        return id;
    }

    void seed()
    {
        // An invalid QVariant is bound as SQL NULL, which makes S2 a member of staff without a
        // department.
        const QVariant null;
        add("D1", "insert into aa_department (name, billmark) values (?, ?)", {"测试销售部", "TX"});
        // The two rows differ in each flag that the staff cases filter on: S1 has zg_flag and a
        // login by loginflag_p, S2 only ywy_flag and a login by loginflag_m. Both have ywy_flag 1,
        // so the case that accepts the named department or none finds both.
        const char *staff =
            "insert into aa_staff (tablecode, name, phone, zg_flag, ywy_flag, departmentid, "
            "loginflag_p, loginflag_m, printwayid, pwdhash, birthday) values (?,?,?,?,?,?,?,?,?,?,?)";
        add("S1", staff,
            {"T-S1", "测试主管", "13800000001", 1, 1, ids["D1"], 1, 0, 3, "SECRET-HASH-1", "1990-01-02"});
        add("S2", staff,
            {"T-S2", "测试业务员", "13800000002", 0, 1, null, 0, 1, null, "SECRET-HASH-2", "1991-02-03"});

        // The last two names are chosen for sorting. By bytes "T-CI-b" comes before "t-ci-a",
        // because a capital T is 0x54 and a small one 0x74; without regard to case "t-ci-a" comes
        // first. The last read case expects the latter.
        const char *company = "insert into aa_company (tablecode, name, linkman, phone) values (?,?,?,?)";
        add("C1", company, {"T-C1", "Tom's Bistro", "Tom", "010-1"});
        add("C2", company, {"T-C2", "测试超市甲", "李", "010-2"});
        add("", company, {"T-C3", "T-CI-b", "", ""});
        add("", company, {"T-C4", "t-ci-a", "", ""});

        // G1 is in use (useflag 0) and G2 is not (useflag 1), so a search with useflag=0 must
        // leave G2 out, while an in list without that condition finds both.
        const char *goods =
            "insert into aa_goods (tablecode, name, barcode, unit_name, goodsmodal, price, useflag, "
            "startdate) values (?,?,?,?,?,?,?,?)";
        add("G1", goods, {"T-G1", "测试可乐", "6900000000017", "瓶", "10个装", 10, 0, "2026-12-01"});
        add("G2", goods, {"T-G2", "测试雪碧", "6900000000024", "瓶", "6个装", 5, 1, "2026-11-01"});

        // Notes around the clock's day: today, yesterday, this week's Sunday, last week's
        // Saturday, this month, last month, this year, last year.
        const char *sale = "insert into ss_sale (billcode, billdate, billstate, companyid, kh_name, factamt, "
                           "d_rveamt) values (?,?,?,?,?,100,100)";
        // The fourth value is billstate. T1, T2, T3, T5 and T6 start at 0, T4 at 2, T7 and T8 at
        // 1; once the lines are in, T2, T3 and T5 are set to 1 as well.
        add("T1", sale, {"T-1", "2026-12-16", 0, ids["C1"], "Tom's Bistro"});
        add("T2", sale, {"T-2", "2026-12-15", 0, ids["C1"], "Tom's Bistro"});
        add("T3", sale, {"T-3", "2026-12-13", 0, ids["C1"], "Tom's Bistro"});
        add("T4", sale, {"T-4", "2026-12-12", 2, ids["C1"], "Tom's Bistro"});
        add("T5", sale, {"T-5", "2026-12-01", 0, ids["C2"], "测试超市甲"});
        add("T6", sale, {"T-6", "2026-11-30", 0, ids["C2"], "测试超市甲"});
        add("T7", sale, {"T-7", "2026-01-01", 1, ids["C2"], "测试超市甲"});
        add("T8", sale, {"T-8", "2025-12-31", 1, ids["C2"], "测试超市甲"});

        // T-G1 is sold twice, at 10 in L1 and at 12 in L2. The price cases order by saledetailid
        // descending and must therefore find 12. The quantity is fixed at 1 in the statement, so
        // amt equals price.
        const char *line =
            "insert into ss_saledetail (saleid, goodsid, tablecode, name, goodsmodal, qty, price, "
            "amt) values (?,?,?,?,?,1,?,?)";
        add("L1", line, {ids["T2"], ids["G1"], "T-G1", "测试可乐", "10个装", 10, 10});
        add("L2", line, {ids["T3"], ids["G1"], "T-G1", "测试可乐", "10个装", 12, 12});
        add("L3", line, {ids["T5"], ids["G2"], "T-G2", "测试雪碧", "6个装", 5, 5});
        // The lines went in while their notes were pending: an audited note's lines stay as they are.
        add("", "update ss_sale set billstate = 1 where saleid in (?,?,?)", {ids["T2"], ids["T3"], ids["T5"]});

        // Both entries belong to note T1, but they lie on two sides of a week boundary: the 16th
        // is in the clock's week and Saturday the 12th in the one before. A filter on this week
        // finds one of them, a filter on the note both.
        const char *log = "insert into xt_log (billid, logflag, opid, opdate, billcode, opcontent) "
                          "values (?,2,?,?,?,?)";
        add("", log, {ids["T1"], ids["S1"], "2026-12-16 09:00:00", "T-1", "T-1 新增"});
        add("", log, {ids["T1"], ids["S1"], "2026-12-12 09:00:00", "T-1", "T-1 修改"});

        // N1 ends at 08:00 on the clock's day, two and a half hours before kNow, and still counts
        // as current because the case compares days. The other two miss by the least possible: one
        // ends a second before today, one starts as tomorrow begins.
        const char *notice =
            "insert into oa_callboard (title, content, opid, startdate, enddate) values (?,?,?,?,?)";
        add("N1", notice, {"测试公告", "", ids["S1"], "2026-12-10 09:00:00", "2026-12-16 08:00:00"});
        add("", notice, {"过期公告", "", ids["S1"], "2026-12-01 09:00:00", "2026-12-15 23:59:59"});
        add("", notice, {"将来公告", "", ids["S1"], "2026-12-17 00:00:00", "2026-12-31 00:00:00"});
    }
};

enum class Measure
{
    Count, // the number of rows the read gives
    First, // the first column of its first row
};

// A read in the four fragments a client sends, beside a statement in plain SQLite that must give
// the same result. Texts may hold {NAME} marks, which withIds() fills in.
struct ReadCase
{
    const char *tablename;
    const char *fldname;
    const char *condition;
    const char *sort;
    Measure measure;
    const char *expected; // plain SQLite giving the same count or value
    int atLeast;          // a count the expected one reaches, so that the case finds rows
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.tablename << " | " << c.fldname << " | " << c.condition << " | " << c.sort;
}

class SqlTranslatorRead : public ::testing::TestWithParam<ReadCase>
{
protected:
    // One database serves all cases of the suite, since reads leave it as it was and copying and
    // seeding it for each case would cost time. It is made here and not as a static object so that
    // its clock setting lasts only as long as the suite.
    static void SetUpTestSuite() { s_db = new DemoDatabase; }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    static DemoDatabase *s_db;
};
DemoDatabase *SqlTranslatorRead::s_db = nullptr;
} // namespace

// The fragments the windows send, as the notes collected them, with the rows above as
// their values; each runs under the authorizer's read mode.
TEST_P(SqlTranslatorRead, RunsTheClientsFragmentAsSqlServerWould)
{
    const ReadCase &c = GetParam();
    DemoDatabase &d = *s_db;
    // The members are set by position: table, field list, condition, sort. A swap of two would
    // still compile, as all four are strings.
    const SqlTranslator::ReadFragments f{withIds(c.tablename, d.ids), withIds(c.fldname, d.ids),
                                         withIds(c.condition, d.ids), withIds(c.sort, d.ids)};
    QString why;
    const std::optional<SqlTranslator::Read> read = d.translator.translateRead(f, &why);
    ASSERT_TRUE(read) << why.toStdString();

    // Read before the scope below opens. The expected statements are plain SQLite and are not
    // meant to run under the limits of the read mode.
    const QVariant expected = d.scalar(withIds(c.expected, d.ids));
    QVariant got;
    {
        // Applies to statements prepared until the end of this block, then the earlier mode
        // returns. It must be open before exec(), because SQLite asks the authorizer while it
        // compiles a statement.
        SqlAuthorizer::Scope readOnly(d.authorizer, SqlAuthorizer::Mode::Read);
        QSqlQuery q(d.database());
        // Counting wraps the whole statement as a sub-query, so its top, group by and order by
        // still take effect: a grouped read counts its groups. For First the statement runs as it
        // stands.
        const QString sql = c.measure == Measure::Count
                                ? QStringLiteral("select count(*) from (") + read->statement() + u')'
                                : read->statement();
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next()) << sql.toStdString();
        got = q.value(0);
        EXPECT_FALSE(readOnly.refused());
    }
    // Compared as text so that an integer and a real agree: a price of 10 plus 1 may come back as
    // the double 11, which prints as "11" just as the integer does.
    EXPECT_EQ(got.toString(), expected.toString()) << read->statement().toStdString();
    // Two empty results would also be equal. The lower bound shows that the filter found the rows
    // it was written for; it is a minimum, because the demo data may add more.
    if (c.measure == Measure::Count) {
        EXPECT_GE(expected.toLongLong(), c.atLeast);
    }
}

// The date presets follow from the seeded notes and the clock at Wednesday 2026-12-16. This week
// holds T1, T2 and T3, last week T4. This month holds T1 to T5, last month T6. This year holds T1
// to T7 and last year T8. That gives the bounds 3, 1, 5, 1, 7 and 1. Moving kNow or one of those
// dates means working them out again.
INSTANTIATE_TEST_SUITE_P(
    Fragments, SqlTranslatorRead,
    ::testing::Values(
        // Core: the staff list view, "top 1 name", a record read back after an insert.
        ReadCase{"v_aa_stafflist a", "*", "", "staffid asc", Measure::Count, "select count(*) from aa_staff",
                 2},
        ReadCase{"aa_company", "top 1 name", "", "companyid asc", Measure::First,
                 "select name from aa_company order by companyid limit 1", 0},
        ReadCase{"v_aa_goodslist a", "*", "goodsid={G1}", "goodsid asc", Measure::Count,
                 "select count(*) from aa_goods where goodsid={G1}", 1},
        // The filter presets of the note and receipt queries, on the server's clock.
        ReadCase{"v_ss_sale a", "*", "1=1 and datediff(day,billdate,getdate())=0", "saleid desc",
                 Measure::Count, "select count(*) from ss_sale where billdate = '2026-12-16'", 1},
        ReadCase{"v_ss_sale a", "*", "1=1 and datediff(day,billdate,getdate())=1", "saleid desc",
                 Measure::Count, "select count(*) from ss_sale where billdate = '2026-12-15'", 1},
        ReadCase{"v_ss_sale a", "*", "1=1 and datediff(week,billdate,getdate())=0", "saleid desc",
                 Measure::Count,
                 "select count(*) from ss_sale where billdate between '2026-12-13' and '2026-12-19'", 3},
        ReadCase{"v_ss_sale a", "*", "1=1 and datediff(week,billdate,getdate())=1", "saleid desc",
                 Measure::Count,
                 "select count(*) from ss_sale where billdate between '2026-12-06' and '2026-12-12'", 1},
        ReadCase{"v_ss_sale a", "*", "1=1 and datediff(month,billdate,getdate())=0", "saleid desc",
                 Measure::Count,
                 "select count(*) from ss_sale where billdate between '2026-12-01' and '2026-12-31'", 5},
        ReadCase{"v_ss_sale a", "*", "1=1 and datediff(month,billdate,getdate())=1", "saleid desc",
                 Measure::Count,
                 "select count(*) from ss_sale where billdate between '2026-11-01' and '2026-11-30'", 1},
        ReadCase{"v_ss_sale a", "*", "1=1 and datediff(year,billdate,getdate())=0", "saleid desc",
                 Measure::Count,
                 "select count(*) from ss_sale where billdate between '2026-01-01' and '2026-12-31'", 7},
        ReadCase{"v_ss_sale a", "*", "1=1 and datediff(year,billdate,getdate())=1", "saleid desc",
                 Measure::Count,
                 "select count(*) from ss_sale where billdate between '2025-01-01' and '2025-12-31'", 1},
        ReadCase{"v_ss_sale a", "*", "1=1 and billstate=2", "saleid desc", Measure::Count,
                 "select count(*) from ss_sale where billstate = 2", 1},
        // The system log: a preset on a time column, a bill's log, the keyword search.
        ReadCase{
            "v_xt_log a", "*", "datediff(week,opdate,getdate())=0", "logid desc", Measure::Count,
            "select count(*) from xt_log where substr(opdate, 1, 10) between '2026-12-13' and '2026-12-19'",
            1},
        ReadCase{"v_xt_log", "*", "billid={T1} and logflag=2", "logid asc", Measure::Count,
                 "select count(*) from xt_log where billid = {T1} and logflag = 2", 2},
        ReadCase{
            "v_xt_log a", "*",
            "(billcode like '%T-1%' or opdate like '%T-1%' or opcontent like '%T-1%' or by_op like '%T-1%' "
            "or "
            "by_opcode like '%T-1%')",
            "logid desc", Measure::Count,
            "select count(*) from v_xt_log where billcode like '%T-1%' or opdate like '%T-1%' or opcontent "
            "like '%T-1%' or by_op like '%T-1%' or by_opcode like '%T-1%'",
            2},
        // Category trees and the goods list of a category.
        ReadCase{"aa_goodstype", "*", "", "tablecode asc", Measure::Count,
                 "select count(*) from aa_goodstype", 1},
        ReadCase{"v_aa_goodslist a", "*", " 1=1 and a.useflag=0 and a.levelcode like '001%'", "goodsid asc",
                 Measure::Count,
                 "select count(*) from aa_goods g join aa_goodstype t on t.goodstypeid = g.goodstypeid "
                 "where g.useflag = 0 and t.levelcode like '001%'",
                 1},
        // The lookup panels' searches, with the extra conditions of their hosts.
        ReadCase{"v_aa_goodslist a", "*",
                 " (a.tablecode like '%可乐%' or  (a.name like '%可乐%' or a.namecode like '%可乐%') or "
                 "a.goodsmodal "
                 "like '%可乐%'  or a.providerno like '%可乐%' or a.barcode like '%可乐%' or a.remark like "
                 "'%可乐%') "
                 "and a.useflag=0",
                 "goodsid asc", Measure::Count,
                 "select count(*) from aa_goods where useflag = 0 and (tablecode like '%可乐%' or name like "
                 "'%可乐%' "
                 "or namecode like '%可乐%' or goodsmodal like '%可乐%' or providerno like '%可乐%' or "
                 "barcode like "
                 "'%可乐%' or remark like '%可乐%')",
                 1},
        ReadCase{"v_aa_goodslist a", "goodsid,name,unit_name", " a.barcode like '%6900000000017%' ",
                 "goodsid asc", Measure::Count,
                 "select count(*) from aa_goods where barcode like '%6900000000017%'", 1},
        ReadCase{"aa_company a", "*",
                 " ((a.name like '%超市%' or a.namecode like '%超市%') or a.tablecode like '%超市%' or "
                 "a.linkman like "
                 "'%超市%' or a.phone like '%超市%' or a.adr like '%超市%') and a.useflag=0",
                 "companyid asc", Measure::Count,
                 "select count(*) from aa_company where useflag = 0 and (name like '%超市%' or namecode like "
                 "'%超市%' "
                 "or tablecode like '%超市%' or linkman like '%超市%' or phone like '%超市%' or adr like "
                 "'%超市%')",
                 1},
        ReadCase{"aa_company a", "companyid,tablecode,name,linkman,phone,adr,disc,useprice",
                 " 1=1 and a.useflag=0", "companyid asc", Measure::Count,
                 "select count(*) from aa_company where useflag = 0", 4},
        ReadCase{"v_aa_stafflist a", "staffid,tablecode,name,namecode,by_department",
                 " ((a.name like '%测试%' or a.namecode like '%测试%') or a.tablecode like '%测试%' or "
                 "a.phone like "
                 "'%测试%' or a.adr like '%测试%' or a.remark like '%测试%') and a.useflag=0 and zg_flag=1",
                 "staffid asc", Measure::Count,
                 "select count(*) from aa_staff where useflag = 0 and zg_flag = 1 and (name like '%测试%' or "
                 "namecode "
                 "like '%测试%' or tablecode like '%测试%' or phone like '%测试%' or adr like '%测试%' or "
                 "remark like "
                 "'%测试%')",
                 1},
        ReadCase{
            "v_aa_stafflist a", "staffid,tablecode,name,namecode,by_department",
            " 1=1 and a.useflag=0 and ywy_flag=1 and (a.by_department='测试销售部' or a.departmentid is "
            "null)",
            "staffid asc", Measure::Count,
            "select count(*) from aa_staff s left join aa_department d on d.departmentid = s.departmentid "
            "where s.useflag = 0 and s.ywy_flag = 1 and (d.name = '测试销售部' or s.departmentid is null)",
            2},
        ReadCase{
            "v_aa_stafflist", "tablecode,name,by_department,namecode,staffid",
            " (tablecode like '%T-S%' or name like '%T-S%' or namecode like '%T-S%' or by_department like "
            "'%T-S%' or by_departmentcode like '%T-S%') and (loginflag_p=1 or loginflag_m=1) and "
            "staffid<>{S1} "
            "and useflag=0",
            "tablecode asc", Measure::Count,
            "select count(*) from aa_staff where tablecode like '%T-S%' and (loginflag_p = 1 or loginflag_m "
            "= 1) "
            "and staffid <> {S1} and useflag = 0",
            1},
        // The defaults loaded after login.
        ReadCase{"aa_staff a", "name", "zg_flag=1 and useflag=0", "name asc", Measure::Count,
                 "select count(*) from aa_staff where zg_flag = 1 and useflag = 0", 1},
        ReadCase{"xt_accountset a", "cfgkey,cfgvalues", "typeflag=0", "accountsetid desc", Measure::Count,
                 "select count(*) from xt_accountset where typeflag = 0", 10},
        // The navigation page's current notices, compared by date.
        ReadCase{"v_oa_callboard", "title,by_op,opdate,callboardid",
                 "convert(nvarchar(20),startdate,23)<=convert(nvarchar(20),getdate(),23) and "
                 "convert(nvarchar(20),enddate,23)>=convert(nvarchar(20),getdate(),23)",
                 "callboardid desc", Measure::Count,
                 "select count(*) from oa_callboard where substr(startdate, 1, 10) <= '2026-12-16' and "
                 "substr(enddate, 1, 10) >= '2026-12-16'",
                 1},
        // Price levels 6 and 8: the latest price, over the join, of a goods (for a customer);
        // a code typed in another case finds it too.
        ReadCase{
            "ss_saledetail a left join ss_sale b on a.saleid=b.saleid", "top 1 price",
            " a.tablecode='T-G1' and b.companyid={C1}", "saledetailid desc", Measure::First,
            "select a.price from ss_saledetail a join ss_sale b on a.saleid = b.saleid where a.tablecode = "
            "'T-G1' and b.companyid = {C1} order by a.saledetailid desc limit 1",
            0},
        ReadCase{
            "ss_saledetail a left join ss_sale b on a.saleid=b.saleid", "top 1 price", " a.tablecode='t-g1'",
            "saledetailid desc", Measure::First,
            "select price from ss_saledetail where tablecode = 'T-G1' order by saledetailid desc limit 1", 0},
        // The note query: a search in the lines, the fuzzy search, the notes still owed.
        ReadCase{
            "v_ss_sale a", "*",
            " exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.tablecode like '%T-G%')",
            "saleid desc", Measure::Count,
            "select count(distinct saleid) from ss_saledetail where tablecode like '%T-G%'", 3},
        ReadCase{
            "v_ss_sale a", "saleid,billtype,billcode,billdate,by_companyname",
            " (a.billcode like '%Tom%' or a.billdate like '%Tom%' or a.by_companyname like '%Tom%' or "
            "a.linkman "
            "like '%Tom%' or a.phone like '%Tom%' or a.adr like '%Tom%' or a.m_remark like '%Tom%')",
            "saleid desc", Measure::Count,
            "select count(*) from v_ss_sale where billcode like '%Tom%' or by_companyname like '%Tom%' or "
            "linkman like '%Tom%' or phone like '%Tom%' or adr like '%Tom%' or m_remark like '%Tom%'",
            4},
        ReadCase{"v_ss_sale", "companyid,by_companyname",
                 "d_rveamt<>0 and billstate=1 group by companyid,by_companyname", "by_companyname asc",
                 Measure::Count,
                 "select count(*) from (select 1 from v_ss_sale where d_rveamt <> 0 and billstate = 1 "
                 "group by companyid, by_companyname)",
                 2},
        ReadCase{"v_ss_sale a", "saleid,billtype,billcode",
                 "1=1 and a.companyid={C1} and d_rveamt<>0 and billstate=1", "saleid desc", Measure::Count,
                 "select count(*) from v_ss_sale where companyid = {C1} and d_rveamt <> 0 and billstate = 1",
                 2},
        ReadCase{"v_ss_sale a", "*", " saleid={T2} or saleid={T3}", "saleid asc", Measure::Count, "select 2",
                 2},
        // The scanner and the import's look-ups: the first match.
        ReadCase{"v_aa_goodslist a", "top 1 *",
                 " (a.tablecode='6900000000017' or a.barcode='6900000000017') and a.useflag=0", "goodsid asc",
                 Measure::First, "select {G1}", 0},
        ReadCase{"aa_goods a", "top 1 *", "(tablecode='T-G2' or name='测试雪碧')", "goodsid asc",
                 Measure::First, "select {G2}", 0},
        ReadCase{"aa_company a", "top 1 *", "name='Tom''s Bistro'", "companyid asc", Measure::First,
                 "select {C1}", 0},
        // The statistics' condition and a monthly summary over lines and their notes.
        ReadCase{"ss_saledetail a left join v_ss_sale b on a.saleid=b.saleid", "a.tablecode,b.billcode",
                 "1=1 and b.billdate>='2026-12-01' and b.billdate<='2026-12-14' and b.by_companyname='Tom''s "
                 "Bistro' "
                 "and b.billstate=1 and a.goodsmodal like '%10%%'",
                 "b.billcode,a.tablecode asc", Measure::Count, "select 1", 1},
        ReadCase{"ss_saledetail a left join v_ss_sale b on a.saleid=b.saleid",
                 "convert(nvarchar(7),b.billdate,120) as by_date,b.by_companyname,sum(a.amt) as by_amt",
                 "1=1 and b.billstate=1 group by convert(nvarchar(7),b.billdate,120),b.by_companyname",
                 "by_date desc,b.by_companyname asc", Measure::Count,
                 "select count(*) from (select 1 from ss_saledetail a join v_ss_sale b on a.saleid = "
                 "b.saleid where "
                 "b.billstate = 1 group by substr(b.billdate, 1, 7), b.by_companyname)",
                 2},
        // SQL Server forms the notes list beyond those: + on text and numbers, isnull, N'..',
        // convert(varchar(10), x, 23), in, between, is not null.
        ReadCase{"aa_goods a", "top 1 a.name + '/' + a.unit_name as label", "goodsid={G1}", "",
                 Measure::First, "select '测试可乐/瓶'", 0},
        ReadCase{"aa_goods a",
                 "top 1 isnull(a.remark,'') + N'（' + convert(varchar(10), a.startdate, 23) + N'）' as label",
                 "goodsid={G1}", "", Measure::First, "select '（2026-12-01）'", 0},
        ReadCase{"aa_goods a", "top 1 a.price + 1 as p", "goodsid={G1}", "", Measure::First, "select 11", 0},
        ReadCase{"aa_goods a", "*",
                 "a.goodsid in ({G1},{G2}) and a.price between 1 and 100 and a.remark is not null", "",
                 Measure::Count, "select 2", 2},
        ReadCase{"aa_company a", "top 1 companyid", "name = N'测试超市甲'", "", Measure::First, "select {C2}",
                 0},
        // Text compares and sorts as under SQL Server's case-insensitive collation.
        ReadCase{"aa_company a", "top 1 companyid", "name='tom''s bistro'", "", Measure::First, "select {C1}",
                 0},
        ReadCase{"v_aa_goodslist a", "*", "a.tablecode in ('t-g1','T-G2')", "", Measure::Count, "select 2",
                 2},
        ReadCase{"aa_company a", "top 1 name", "a.name like 't-ci-%'", "name asc", Measure::First,
                 "select 't-ci-a'", 0}));

namespace {
// Four fragments in the order of a read, and the exact message that has to come back when the
// translator refuses them.
struct SqlRefusedCase
{
    const char *tablename;
    const char *fldname;
    const char *condition;
    const char *sort;
    const char *msg; // what the user reads
};

void PrintTo(const SqlRefusedCase &c, std::ostream *os)
{
    *os << c.tablename << " | " << c.fldname << " | " << c.condition << " | " << c.sort;
}

// Shared by the translator test below and by the HTTP test further down. $FILE is filled in only
// there; here it stays as it is, since ATTACH is refused before a path could matter. The same
// wrong thing appears in different fragments, because a semicolon has to be refused in the table,
// the condition and the sort alike.
const SqlRefusedCase kRefused[] = {
    {"aa_goods", "*", "1=1; drop table aa_goods", "", "查询语句中不允许有多条语句！"},
    {"aa_goods", "*", "; drop table aa_goods", "", "查询语句中不允许有多条语句！"},
    {"aa_goods; delete from aa_goods", "*", "", "", "查询语句中不允许有多条语句！"},
    {"aa_goods", "*", "", "goodsid; delete from aa_goods", "查询语句中不允许有多条语句！"},
    {"aa_goods", "*", "1=1 -- and useflag=0", "", "查询语句中不允许有注释！"},
    {"aa_goods", "* /* all */", "", "", "查询语句中不允许有注释！"},
    {"aa_goods", "*", "1=1 /* open", "", "查询语句中不允许有注释！"},
    {"aa_goods", "*", "1=1 and attach database '$FILE' as x", "", "查询语句中不允许使用 ATTACH 命令！"},
    {"aa_goods", "*", "1=1 and DETACH x", "", "查询语句中不允许使用 DETACH 命令！"},
    {"aa_goods", "*", "", "pragma", "查询语句中不允许使用 PRAGMA 命令！"},
    {"aa_goods", "*", "exists (select 1 from pragma_table_info('aa_staff'))", "",
     "查询语句中不允许访问系统表！"},
    {"aa_goods", "*", "goodsid in (select 1 from sqlite_master)", "", "查询语句中不允许访问系统表！"},
    {"aa_goods", "*", "goodsid in (select 1 from \"SQLITE_MASTER\")", "", "查询语句中不允许访问系统表！"},
    {"sqlite_master", "*", "", "", "查询语句中不允许访问系统表！"},
    {"aa_staff a", "pwdhash", "", "", "查询语句中不允许使用密码字段！"},
    {"aa_staff a", "*, [pwdhash]", "", "", "查询语句中不允许使用密码字段！"},
    {"aa_staff a", "*", "a.pwdhash like '$%'", "", "查询语句中不允许使用密码字段！"},
    {"aa_staff a", "*", "", "pwdhash asc", "查询语句中不允许使用密码字段！"},
    {"v_aa_stafflist a", "*", "staffid in (select staffid from aa_staff where pwdhash is not null)", "",
     "查询语句中不允许使用密码字段！"},
    {"aa_goods", "(select max(pwdhash) from aa_staff) as h", "", "", "查询语句中不允许使用密码字段！"},
    {"xt_missing a", "*", "", "", "未知的数据表或视图：xt_missing！"},
    {"xt_filestore", "*", "", "", "未知的数据表或视图：xt_filestore！"},
    {"aa_goods", "*", "goodsid in (select 1 from xt_loginuser)", "", "未知的数据表或视图：xt_loginuser！"},
    {"aa_goods", "*", "nosuchcolumn = 1", "", "未知的字段：nosuchcolumn！"},
    {"aa_goods a", "*", "b.name = 'x'", "", "未知的表别名：b！"},
    {"aa_goods", "*", "name = 'open", "", "查询语句中的引号不成对！"},
    {"aa_goods", "*", "(useflag=0", "", "查询语句中的括号不成对！"},
    {"aa_goods", "*", "useflag=0)", "", "查询语句中的括号不成对！"},
    {"[aa_goods", "*", "", "", "查询语句中的括号不成对！"},
    {"aa_goods", "*", "load_extension('x') is null", "", "不支持的函数：load_extension！"},
    {"aa_goods", "*", "randomblob(1000000000) is null", "", "不支持的函数：randomblob！"},
    {"aa_goods", "*", "datediff(hour,updatetime,getdate())=0", "", "不支持的日期部分：hour！"},
    {"aa_goods", "*", "1=1 union select 1", "", "查询条件无效！"},
    {"aa_goods", "*", "`name` = 'x'", "", "查询条件无效！"},
    {"aa_goods", "*", "startdate + 1 > getdate()", "", "查询条件无效！"},
    {"main.aa_goods", "*", "", "", "未知的数据表或视图：main！"},
    {"(select * from aa_staff) a", "*", "", "", "数据表名称无效！"},
    {"aa_goods a, aa_goods a", "*", "", "", "数据表名称无效！"},
    {"", "*", "", "", "没有指定数据表！"},
    {"aa_goods", "top 1 percent *", "", "", "字段列表无效！"},
    {"aa_goods", "name, ", "", "", "字段列表无效！"},
    {"aa_goods", "*", "", "name asc desc", "排序方式无效！"},
};

class SqlTranslatorRefusal : public ::testing::TestWithParam<SqlRefusedCase>
{
protected:
    // Shared by the suite's cases: a refused translation yields no statement, so nothing is run
    // that could change the data.
    static void SetUpTestSuite() { s_db = new DemoDatabase; }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    static DemoDatabase *s_db;
};
DemoDatabase *SqlTranslatorRefusal::s_db = nullptr;
} // namespace

TEST_P(SqlTranslatorRefusal, RefusesWithAReasonForTheUser)
{
    // The texts are passed without withIds(), as none of these rows holds an id mark.
    const SqlRefusedCase &c = GetParam();
    QString why;
    const SqlTranslator::ReadFragments f{QString::fromUtf8(c.tablename), QString::fromUtf8(c.fldname),
                                         QString::fromUtf8(c.condition), QString::fromUtf8(c.sort)};
    EXPECT_FALSE(s_db->translator.translateRead(f, &why));
    // The wording is compared as well as the refusal, since a fragment turned down for the wrong
    // reason would tell the user something misleading.
    EXPECT_EQ(why.toStdString(), c.msg);
}

INSTANTIATE_TEST_SUITE_P(Fragments, SqlTranslatorRefusal, ::testing::ValuesIn(kRefused));

namespace {
// Unwraps the server's answer: a JSON object whose first member is an array, whose first element
// is the result object. The member's name is not checked. Anything of another shape, an empty
// array included, gives nullopt, which the caller reports.
std::optional<JsonValue> translatorResultOf(const HttpClient::Result &reply)
{
    const std::optional<JsonValue> root = JsonReader::parse(QString::fromUtf8(reply.body));
    if (!reply.ok || !root || !root->isObject() || root->members().empty())
        return std::nullopt;
    const JsonValue &array = root->members().front().value;
    if (!array.isArray() || array.size() < 1 || !array.at(0).isObject())
        return std::nullopt;
    return array.at(0);
}

// An absent key gives "<missing>" instead of an empty text, so a check that a field is "" cannot
// pass because the field was never sent.
QString translatorKey(const JsonValue &object, const char *name)
{
    const JsonValue *v = object.find(QLatin1String(name));
    return v ? v->text() : QStringLiteral("<missing>");
}

// Sends one read request for the first page and returns the result object. When the answer has the
// wrong shape the failure is recorded and an empty object returned, so later checks on it see
// "<missing>" and do not crash.
JsonValue packData(const TestServer &server, int flag, const QString &table, const QString &fields,
                   const QString &sort, const QString &condition)
{
    JsonValue body = JsonValue::object();
    body.insert("loginflag", "0")
        .insert("accountid", JsonValue::number(1))
        .insert("opid", JsonValue::number(1))
        .insert("flag", JsonValue::number(flag))
        .insert("tablename", table)
        .insert("fldname", fields)
        .insert("sort", sort)
        .insert("curpage", JsonValue::number(1))
        .insert("condition", condition);
    const std::optional<JsonValue> r =
        translatorResultOf(server.post("AA_GetPackData/", JsonWriter::write(body)));
    EXPECT_TRUE(r);
    return r.value_or(JsonValue::object());
}
} // namespace

// Over HTTP, as the client sends them: every hostile fragment is answered with its
// reason and an empty table, and the database is as it was.
TEST(SqlTranslatorServer, RefusesHostileFragmentsAndChangesNothing)
{
    TestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // Beside the server's own database, a directory that exists, so that an ATTACH which slipped
    // through could really create the file.
    const QString attached = QDir(QFileInfo(server.databaseFile()).path()).filePath("x.sqlite");
    // Opens a connection of its own for each call and joins the counts into one text.
    // sqlite_master is counted too: a table dropped or created shows there even when the rows of
    // the others are unchanged.
    const auto counts = [&] {
        ServerDatabase db(server.databaseFile());
        QString error;
        EXPECT_TRUE(db.open(&error)) << error.toStdString();
        QStringList out;
        for (const char *table : {"aa_goods", "aa_company", "aa_staff", "ss_sale", "sqlite_master"})
            out.append(db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toString());
        return out.join(u',');
    };
    const QString before = counts();
    for (const SqlRefusedCase &c : kRefused) {
        SCOPED_TRACE(testing::PrintToString(c));
        QString condition = QString::fromUtf8(c.condition);
        // Changes only the ATTACH row; in the others there is nothing to replace.
        condition.replace("$FILE", attached);
        const JsonValue r = packData(server, 1, QString::fromUtf8(c.tablename), QString::fromUtf8(c.fldname),
                                     QString::fromUtf8(c.sort), condition);
        // A refusal still has the form of a normal answer: the reason in msg, no content and a
        // count of 0.
        EXPECT_EQ(translatorKey(r, "msg").toStdString(), c.msg);
        EXPECT_EQ(translatorKey(r, "datacontent"), "");
        EXPECT_EQ(translatorKey(r, "datacount"), "0");
    }
    // Compared once after the whole list, so a difference says that some fragment had an effect
    // but not which one.
    EXPECT_EQ(counts(), before);
    EXPECT_FALSE(QFileInfo::exists(attached));
}

// The staff table read whole, as the two-level lookup does: the hash is not in the
// payload, yet the rows are all there.
TEST(SqlTranslatorServer, NeverSendsThePasswordHash)
{
    TestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    qint64 staff = 0;
    {
        ServerDatabase db(server.databaseFile());
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        // Without at least one stored hash the checks below would pass on any payload, so this has
        // to hold before they mean anything.
        ASSERT_GT(db.scalar("select count(*) from aa_staff where pwdhash <> ''").toLongLong(), 0)
            << "the demo data has staff with passwords";
        staff = db.scalar("select count(*) from aa_staff").toLongLong();
    }
    // Three ways to ask for all columns: a star on one table, a star over two joined tables, and
    // an empty field list. Each has to leave the column out by itself.
    for (const auto &[table, fields] :
         {std::pair{"aa_staff a", "*"}, std::pair{"aa_goods g, aa_staff s", "*"},
          std::pair{"aa_staff a", ""}}) {
        const JsonValue r = packData(server, 0, table, fields, "", "");
        EXPECT_EQ(translatorKey(r, "msg"), "") << table;
        const QByteArray payload = Base64::decode(translatorKey(r, "datacontent").toLatin1());
        EXPECT_FALSE(payload.isEmpty()) << table;
        // The column's name and the start of a hash are looked for separately, because a value
        // sent under another name would get past the first check. Hash strings made by libsodium
        // begin with $argon2.
        EXPECT_FALSE(payload.contains("pwdhash")) << table;
        EXPECT_FALSE(payload.contains("$argon2")) << table;
    }
    // The star with an alias is a fourth form. The count must equal the number of staff read
    // straight from the file, which shows that a column is withheld and not the rows.
    const JsonValue all = packData(server, 0, "aa_staff a", "a.*", "staffid asc", "");
    EXPECT_EQ(translatorKey(all, "datacount"), QString::number(staff));
    EXPECT_FALSE(Base64::decode(translatorKey(all, "datacontent").toLatin1()).contains("pwdhash"));
}

// getdate() is the server clock's, which tests set.
TEST(SqlTranslatorServer, GetdateIsTheServerClock)
{
    TestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // Set after the server has started, so a time that it had kept from its start would show up as
    // a wrong answer.
    ServerClock::setFixed(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    // The clock is used in two places. In the condition, from 2030-12-31 to 2031-05-06 one year
    // boundary is crossed, so the row is found; in the field list the same moment comes out as
    // text. top 1 keeps the count at one however many companies there are.
    const JsonValue r =
        packData(server, 0, "aa_company a", "top 1 convert(varchar(19), getdate(), 120) as now", "",
                 "datediff(year,'2030-12-31',getdate())=1");
    ServerClock::reset();
    EXPECT_EQ(translatorKey(r, "msg"), "");
    EXPECT_EQ(translatorKey(r, "datacount"), "1");
    EXPECT_TRUE(Base64::decode(translatorKey(r, "datacontent").toLatin1()).contains("2031-05-06 07:08:09"));
}

namespace {
enum class Write
{
    Update,
    Insert,
    Delete,
};

// What first and second hold depends on kind. For Insert they are paired by position, the column
// list with the value list; for Delete first is the condition and second is not used.
struct WriteCase
{
    const char *table;
    Write kind;
    const char *first;  // SET list, column list, or the delete's condition
    const char *second; // condition or value list
    const char *check;  // plain SQLite reading what the write left
    const char *expected;
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.table << " | " << c.first << " | " << c.second;
}

// Runs each write on one shared database inside a transaction that is rolled back, so a case
// starts from the seeded rows whatever the case before it changed.
class SqlTranslatorWrite : public ::testing::TestWithParam<WriteCase>
{
protected:
    static void SetUpTestSuite() { s_db = new DemoDatabase; }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    // If no transaction could be started the case stops here; its write would otherwise stay and
    // alter the results of later cases.
    void SetUp() override { ASSERT_TRUE(s_db->database().transaction()); }
    void TearDown() override { s_db->database().rollback(); }
    static DemoDatabase *s_db;
};
DemoDatabase *SqlTranslatorWrite::s_db = nullptr;
} // namespace

TEST_P(SqlTranslatorWrite, WritesWhatTheFragmentSays)
{
    const WriteCase &c = GetParam();
    DemoDatabase &d = *s_db;
    const QString table = QString::fromUtf8(c.table);
    const QString first = withIds(c.first, d.ids);
    const QString second = withIds(c.second, d.ids);
    QString why;
    // All three builders only return text, or nullopt with the reason in why. The database is not
    // touched until exec() below.
    const std::optional<QString> sql =
        c.kind == Write::Update   ? d.translator.updateStatement(table, first, second, &why)
        : c.kind == Write::Insert ? d.translator.insertStatement(table, first, second, &why)
                                  : d.translator.deleteStatement(table, first, &why);
    ASSERT_TRUE(sql) << why.toStdString();
    {
        // The scope ends before the check is read, because the check is plain SQLite that should
        // see the result without the limits of the write mode. The transaction stays open, so the
        // change is visible to it.
        SqlAuthorizer::Scope writing(d.authorizer, SqlAuthorizer::Mode::Write);
        QSqlQuery q(d.database());
        ASSERT_TRUE(q.exec(*sql)) << sql->toStdString() << "\n" << q.lastError().text().toStdString();
    }
    EXPECT_EQ(d.scalar(withIds(c.check, d.ids)).toString().toStdString(), c.expected) << sql->toStdString();
}

// The expected texts follow from the seed and the clock. G1 starts with an empty remark, so
// appending to it leaves just the added text, and getdate() gives kNow as 2026-12-16 10:30:00.
// Eight notes have codes beginning with T-; deleting T6 or T7 leaves 6. The value '张''三' has to
// arrive with a single quote in it.
INSTANTIATE_TEST_SUITE_P(
    Fragments, SqlTranslatorWrite,
    ::testing::Values(
        WriteCase{"oa_callboard", Write::Update, "viewcnt=viewcnt+1", "callboardid={N1}",
                  "select viewcnt from oa_callboard where callboardid = {N1}", "1"},
        WriteCase{"aa_staff", Write::Update, "idlemin=10,printwayid=null", "staffid={S1}",
                  "select idlemin || '/' || ifnull(printwayid, 'null') from aa_staff where staffid = {S1}",
                  "10/null"},
        WriteCase{
            "aa_staff", Write::Update,
            "name='张''三',birthday=null,departmentid=NULL,updatetime='2026-12-16 10:30:00',updateopid=1",
            "staffid={S1}",
            "select name || '|' || ifnull(birthday, 'null') || '|' || ifnull(departmentid, 'null') || '|' || "
            "updatetime from aa_staff where staffid = {S1}",
            "张'三|null|null|2026-12-16 10:30:00"},
        WriteCase{"aa_goods", Write::Update, "remark=remark + '（已核对）',updatetime=getdate()",
                  "goodsid={G1}", "select remark || '|' || updatetime from aa_goods where goodsid = {G1}",
                  "（已核对）|2026-12-16 10:30:00"},
        WriteCase{
            "aa_company", Write::Insert,
            "name,namecode,linkman,phone,adr,startdate,updatetime,updateop,tablecode",
            "'Tom''s 新店','TSXD','汤姆','138','北京','2026-12-16','2026-12-16 10:30:00','管理员','T-C9'",
            "select name || '|' || startdate from aa_company where tablecode = 'T-C9'",
            "Tom's 新店|2026-12-16"},
        WriteCase{"aa_goods", Write::Delete, "goodsid={G2}", "",
                  "select count(*) from aa_goods where goodsid = {G2}", "0"},
        WriteCase{"ss_sale", Write::Delete, " saleid={T6} or saleid={T7}", "",
                  "select count(*) from ss_sale where billcode like 'T-%'", "6"}));

// The duplicate tests of the saves are case-insensitive, as SQL Server's are.
TEST(SqlTranslatorWrites, CountsDuplicatesWithoutRegardToCase)
{
    DemoDatabase d;
    QString why;
    // The seeded code is T-G1. A comparison by bytes would count 0 for 't-g1', and a save would
    // then take the code for a new one.
    const std::optional<QString> sql = d.translator.countStatement("aa_goods", u"tablecode='t-g1'", &why);
    ASSERT_TRUE(sql) << why.toStdString();
    EXPECT_EQ(d.scalar(*sql).toInt(), 1);
}

TEST(SqlTranslatorWrites, RefusesWhatAWriteMustNotDo)
{
    DemoDatabase d;
    // Taken as a reference for the end of the test. The statements are never executed here, since
    // a refusal leaves none to run.
    const qint64 staff = d.count("aa_staff");
    struct Case
    {
        const char *table;
        Write kind;
        const char *first;
        const char *second;
        const char *msg;
    };
    // A condition of blanks counts as no condition, so it cannot lead to a write on the whole
    // table. A "where" inside the SET list is refused, as it would stand before the real
    // condition. A bare column name as an inserted value is unknown, because an insert has no row
    // to read it from. Two columns with one value fail on their number.
    const Case cases[] = {
        {"aa_staff", Write::Update, "pwdhash='x'", "staffid=1", "查询语句中不允许使用密码字段！"},
        {"aa_staff", Write::Insert, "name,pwdhash", "'x','y'", "查询语句中不允许使用密码字段！"},
        {"aa_staff", Write::Update, "name='x'", "staffid=1; drop table aa_staff",
         "查询语句中不允许有多条语句！"},
        {"aa_staff", Write::Update, "name='x'", "", "修改或删除数据必须有条件！"},
        {"aa_staff", Write::Delete, "  ", "", "修改或删除数据必须有条件！"},
        {"aa_staff", Write::Update, "nosuch=1", "staffid=1", "未知的字段：nosuch！"},
        {"v_aa_stafflist", Write::Update, "name='x'", "staffid=1", "视图不能修改：v_aa_stafflist！"},
        {"sqlite_sequence", Write::Delete, "1=1", "", "未知的数据表：sqlite_sequence！"},
        {"aa_company", Write::Insert, "name,phone", "'x'", "新增内容无效：字段与值的个数不一致！"},
        {"aa_company", Write::Insert, "name", "(select pwdhash from aa_staff)",
         "查询语句中不允许使用密码字段！"},
        {"aa_company", Write::Insert, "name", "name", "未知的字段：name！"},
        {"aa_company", Write::Update, "name='x' where 1=1", "companyid=1", "更新内容无效！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        QString why;
        const QString table = QString::fromUtf8(c.table);
        const QString first = QString::fromUtf8(c.first);
        const QString second = QString::fromUtf8(c.second);
        const std::optional<QString> sql =
            c.kind == Write::Update   ? d.translator.updateStatement(table, first, second, &why)
            : c.kind == Write::Insert ? d.translator.insertStatement(table, first, second, &why)
                                      : d.translator.deleteStatement(table, first, &why);
        EXPECT_FALSE(sql);
        EXPECT_EQ(why.toStdString(), c.msg);
    }
    EXPECT_EQ(d.count("aa_staff"), staff);
}

// A value the translator refuses (a control character, half a surrogate pair, a number
// beyond a double's range) is named by the caption of its column wherever the fragment says
// which column it is for; elsewhere the general words stand.
TEST(SqlTranslatorWrites, NamesTheColumnOfAValueItRefuses)
{
    DemoDatabase d;
    // translatorFor() sets no captions, so they are added here; the expected messages depend on
    // them.
    d.translator.setColumnCaptions(SqlTranslator::defaultColumnCaptions());
    struct Case
    {
        const char *table;
        Write kind;
        // UTF-16, because one case needs half a surrogate pair, which has no valid form in UTF-8.
        const char16_t *first;
        const char16_t *second;
        const char16_t *msg;
    };
    // The first literal is split after \x01 because a hex escape takes all hex digits that follow:
    // "\x01b" would be the one character 0x1B. In an insert the column is found by position, so a
    // bad second value is named after the second column. A value with no column at its position
    // gets the general words. 1e999, 1e400 and 2e308 all exceed the largest double, about 1.8e308.
    // defaultflag is named as it is, having no caption.
    const Case cases[] = {
        {"aa_unit", Write::Update,
         u"namecode='u',name='a\x01"
         u"b'",
         u"unitid=1", u"“单位”中含有无效的控制字符！"},
        {"aa_unit", Write::Insert, u"namecode,name", u"'u','a\x1f'", u"“单位”中含有无效的控制字符！"},
        {"aa_unit", Write::Insert, u"namecode,name", u"'u',('a' + '\xd800')",
         u"“单位”中含有无效的控制字符！"},
        {"aa_goods", Write::Update, u"name='x',price=1e999", u"goodsid=1", u"“单价1”必须是有效的数字！"},
        {"aa_goods", Write::Update, u"price=-(1e400)*2", u"goodsid=1", u"“单价1”必须是有效的数字！"},
        {"aa_goods", Write::Insert, u"tablecode,price", u"'x',2e308", u"“单价1”必须是有效的数字！"},
        {"aa_unit", Write::Insert, u"name,defaultflag", u"'u',1e999", u"“defaultflag”必须是有效的数字！"},
        // No column named: the general words.
        {"aa_unit", Write::Update, u"name='u'", u"unitid=1 and name='\x01'",
         u"查询语句中不允许有控制字符或无效的字符！"},
        {"aa_goods", Write::Update, u"price=1", u"goodsid=1e999", u"数字超出范围：1e999！"},
        {"aa_unit", Write::Update, u"na\x01me='u'", u"unitid=1", u"查询语句中不允许有控制字符或无效的字符！"},
        {"aa_unit", Write::Insert, u"name", u"'u','\x01'", u"查询语句中不允许有控制字符或无效的字符！"},
        {"aa_staff", Write::Update, u"pwdhash='\x01'", u"staffid=1",
         u"查询语句中不允许有控制字符或无效的字符！"},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromUtf8(c.table);
        // Takes the units as they are, so the lone 0xD800 reaches the translator unchanged.
        const QString first = QString::fromUtf16(c.first);
        const QString second = QString::fromUtf16(c.second);
        SCOPED_TRACE(first.toStdString() + " / " + second.toStdString());
        QString why;
        const std::optional<QString> sql = c.kind == Write::Update
                                               ? d.translator.updateStatement(table, first, second, &why)
                                               : d.translator.insertStatement(table, first, second, &why);
        EXPECT_FALSE(sql);
        EXPECT_EQ(why, QString::fromUtf16(c.msg));
    }
}

// Whatever text reaches the connection, a statement under the read mode only reads, and
// the password hash reads as NULL; under the write mode it writes the schema's tables.
TEST(SqlAuthorizerTest, LetsEachModeDoOnlyItsPart)
{
    // Statements are run here as plain SQLite, without the translator, so that the authorizer
    // alone decides.
    DemoDatabase d;
    const QString attached = d.dir.filePath("x.sqlite");
    struct Case
    {
        SqlAuthorizer::Mode mode;
        QString sql;
        // Whether exec() is to succeed. The loop also expects refused() to be the opposite, so a
        // failure for another reason, such as a misspelt column, does not pass for a refusal.
        bool runs;
    };
    using M = SqlAuthorizer::Mode;
    const QString s1 = d.ids["S1"];
    const Case cases[] = {
        {M::Read, "select count(*) from v_aa_goodslist", true},
        {M::Read, "select count(*) from aa_staff", true},
        {M::Read, "delete from aa_goods", false},
        {M::Read, "insert into aa_company (name) values ('x')", false},
        {M::Read, "update aa_goods set name = 'x'", false},
        {M::Read, "drop table aa_goods", false},
        {M::Read, "create table t (a)", false},
        {M::Read, "attach database '" + attached + "' as x", false},
        {M::Read, "pragma user_version = 5", false},
        {M::Read, "select * from pragma_table_info('aa_staff')", false},
        {M::Read, "select count(*) from sqlite_master", false},
        {M::Read, "select count(*) from xt_loginuser", false},
        {M::Read, "select load_extension('x')", false},
        {M::Write, "update aa_goods set remark = 'x' where goodsid = " + d.ids["G1"], true},
        {M::Write, "insert into aa_company (name) values ('x')", true},
        {M::Write, "delete from ss_sale where saleid = " + d.ids["T8"], true},
        {M::Write, "update aa_staff set pwdhash = 'x' where staffid = " + s1, false},
        {M::Write, "update aa_staff set name = 'x' where staffid = " + s1, true},
        {M::Write, "delete from xt_filestore", false},
        {M::Write, "create table t (a)", false},
        {M::Write, "pragma foreign_keys = off", false},
    };
    // The permitted writes really run. The transaction keeps them together until the rollback, so
    // the checks at the end see the seeded data.
    ASSERT_TRUE(d.database().transaction());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        // A new scope for each case, opened before exec(), so that refused() answers for this
        // statement and not for an earlier one.
        SqlAuthorizer::Scope scope(d.authorizer, c.mode);
        QSqlQuery q(d.database());
        EXPECT_EQ(q.exec(c.sql), c.runs) << q.lastError().text().toStdString();
        EXPECT_EQ(scope.refused(), !c.runs);
    }
    {
        // Reading the password column in this mode is no error: the statement runs and the column
        // comes out as NULL. The name "x" shows that the row is the real one, as the write case
        // above left it.
        SqlAuthorizer::Scope scope(d.authorizer, M::Read);
        QSqlQuery q(d.database());
        ASSERT_TRUE(q.exec("select pwdhash, name from aa_staff where staffid = " + s1) && q.next());
        EXPECT_TRUE(q.value(0).isNull());
        EXPECT_EQ(q.value(1).toString(), "x");
    }
    d.database().rollback();
    // The scopes have closed one after another, and the mode is back at the one in force outside
    // them. The next check reads the hash in that mode and finds the seeded text, which also shows
    // that the rollback worked.
    EXPECT_EQ(d.authorizer.mode(), M::Trusted);
    // The server's own statements (the login's check) still see it.
    EXPECT_EQ(d.scalar("select pwdhash from aa_staff where staffid = " + s1).toString(), "SECRET-HASH-1");
    EXPECT_FALSE(QFileInfo::exists(attached));
}

namespace {
// A one-row table of its own, so that expressions can be read as values.
class SqlTranslatorValues : public ::testing::Test
{
protected:
    // Fills one table with ids 1 to 5, names a to e and the dates from Monday 2023-08-07 to Friday
    // 2023-08-11. The counts and values in the tests below rest on these five rows. The schema is
    // read after the table is made, as a later one would not be in it.
    void SetUp() override
    {
        ServerClock::setFixed(kNow);
        m_db = QSqlDatabase::addDatabase("QSQLITE", "sql-translator-values");
        m_db.setDatabaseName(":memory:");
        ASSERT_TRUE(m_db.open());
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.exec("create table one (id integer primary key, name varchar(20), d date)"));
        ASSERT_TRUE(q.exec("insert into one (name, d) values ('a', '2023-08-07'), ('b', '2023-08-08'), "
                           "('c', '2023-08-09'), ('d', '2023-08-10'), ('e', '2023-08-11')"));
        QString error;
        const std::optional<SqlTranslator::Schema> schema = SqlTranslator::readSchema(m_db, &error);
        ASSERT_TRUE(schema) << error.toStdString();
        m_translator.setSchema(*schema);
    }
    // The member still holds the connection after close(). It is replaced by an empty handle
    // first, because removeDatabase() expects that nothing refers to the connection any more; the
    // name is then free for the next test.
    void TearDown() override
    {
        ServerClock::reset();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase("sql-translator-values");
    }

    // The first value of the read, as text; "<refused: why>" when it does not translate.
    QString value(const QString &fields, const QString &condition = {}, const QString &sort = {})
    {
        // Each outcome has a text of its own: a refusal, a failure in SQLite, no row, and NULL. A
        // test can therefore compare with one string, and a mismatch shows the reason in the
        // output.
        QString why;
        const std::optional<SqlTranslator::Read> read =
            m_translator.translateRead({"one", fields, condition, sort}, &why);
        if (!read)
            return QStringLiteral("<refused: ") + why + u'>';
        QSqlQuery q(m_db);
        if (!q.exec(read->statement()))
            return QStringLiteral("<failed: ") + q.lastError().text() + u'>';
        return q.next() ? (q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString()) : "<no row>";
    }
    // Counts the rows a read gives. The negative results cannot be counts: -1 means that the
    // translator refused, -2 that SQLite did not take the statement. Tests use -1 to expect a
    // refusal.
    int rows(const QString &fields, const QString &condition = {}, const QString &sort = {})
    {
        QString why;
        const std::optional<SqlTranslator::Read> read =
            m_translator.translateRead({"one", fields, condition, sort}, &why);
        if (!read)
            return -1;
        QSqlQuery q(m_db);
        if (!q.exec("select count(*) from (" + read->statement() + ")") || !q.next())
            return -2;
        return q.value(0).toInt();
    }

    QSqlDatabase m_db;
    SqlTranslator m_translator;
};
} // namespace

// datediff counts the unit's boundaries crossed from the first moment to the second, as
// SQL Server does: weeks begin on Sunday, and neither the time nor the length between
// counts.
TEST_F(SqlTranslatorValues, DatediffCountsBoundariesCrossed)
{
    struct Case
    {
        const char *unit;
        const char *from;
        const char *to;
        const char *expected;
    };
    // A week is counted by the Sundays passed. From Sunday 2023-08-13 back to Saturday 2023-08-05
    // the steps cross the starts of the 13th and of the 6th, which gives -2. From Monday the 7th
    // back to Sunday the 6th no week begins in between, so the result is 0. One second across
    // midnight is a whole day, and 2023-03 to 2022-03 is -12 months. NULL or a text that is no
    // date gives NULL.
    const Case cases[] = {
        {"day", "'2023-08-07 23:59:59'", "'2023-08-08 00:00:00'", "1"},
        {"day", "'2023-08-08'", "'2023-08-07'", "-1"},
        {"day", "'2023-08-07 00:00:00'", "'2023-08-07 23:59:59'", "0"},
        {"day", "'2024-02-28'", "'2024-03-01'", "2"},
        {"dd", "'2023-02-28'", "'2023-03-01'", "1"},
        {"week", "'2023-08-05'", "'2023-08-06'", "1"}, // Saturday to Sunday
        {"week", "'2023-08-06'", "'2023-08-12 23:00:00'", "0"},
        {"week", "'2023-08-06'", "'2023-08-13'", "1"},
        {"week", "'2023-08-07'", "'2023-08-06'", "0"}, // Monday back to its Sunday
        {"week", "'2023-08-13'", "'2023-08-05'", "-2"},
        {"wk", "'2022-12-31'", "'2023-01-01'", "1"},
        {"month", "'2023-01-31'", "'2023-02-01'", "1"},
        {"month", "'2023-01-01'", "'2023-01-31 23:59:59'", "0"},
        {"month", "'2022-12-31 23:59:59'", "'2023-01-01'", "1"},
        {"mm", "'2023-03-15'", "'2022-03-15'", "-12"},
        {"year", "'2022-12-31'", "'2023-01-01'", "1"},
        {"year", "'2023-01-01'", "'2023-12-31'", "0"},
        {"yyyy", "'2020-06-01'", "'2026-01-01'", "6"},
        {"day", "'2026-12-15'", "getdate()", "1"},
        {"week", "'2026-12-12 23:59:59'", "getdate()", "1"},
        {"week", "d", "'2023-08-13'", "1"},
        {"day", "null", "getdate()", "NULL"},
        {"day", "'not a date'", "getdate()", "NULL"},
    };
    for (const Case &c : cases) {
        // All three texts go into one arg() call, so a percent sign in one of them could not be
        // taken for the mark of the next.
        const QString fields = QStringLiteral("top 1 datediff(%1,%2,%3)")
                                   .arg(QLatin1String(c.unit), QLatin1String(c.from), QLatin1String(c.to));
        // The order with top 1 picks the row with id 1, whose date 2023-08-07 is the value of d in
        // the case that names the column.
        EXPECT_EQ(value(fields, {}, "id asc"), c.expected) << fields.toStdString();
    }
}

// "top N" caps the statement after its order; it may stand in brackets, after distinct
// and in a sub-query.
TEST_F(SqlTranslatorValues, TopCapsTheOrderedRows)
{
    EXPECT_EQ(rows("top 1 name"), 1);
    EXPECT_EQ(rows("top 3 *"), 3);
    EXPECT_EQ(rows("top (2) id"), 2);
    EXPECT_EQ(rows("top 0 *"), 0);
    // A limit above the number of rows is no error and gives the five there are; top 0 above gives
    // none.
    EXPECT_EQ(rows("top 9 *"), 5);
    // substring(name,1,0) is empty for all five rows. distinct leaves one of them, and only then
    // does the limit of 2 apply; limiting first would give the same count here only by way of
    // distinct.
    EXPECT_EQ(rows("distinct top 2 substring(name,1,0) as x"), 1);
    EXPECT_EQ(value("top 1 name", {}, "id desc"), "e");
    EXPECT_EQ(value("top 1 name", "id > 1", "name asc"), "b");
    EXPECT_EQ(rows("*", "id in (select top 2 id from one order by id desc)"), 2);
    // The inner read takes the two highest ids, 5 and 4, by its own order. The outer one sorts
    // those upwards and takes 4, whose name is d. If the inner order were lost, the ids would be 1
    // and 2 and the answer a.
    EXPECT_EQ(value("top 1 name", "id in (select top 2 id from one order by id desc)", "id asc"), "d");
    // Refused, as rows() says with -1: a negative limit, one that is not a number, and a limit
    // with no fields after it.
    EXPECT_EQ(rows("top -1 *"), -1);
    EXPECT_EQ(rows("top x *"), -1);
    EXPECT_EQ(rows("top 1"), -1);
}

// The other SQL Server forms, as values.
TEST_F(SqlTranslatorValues, TranslatesSqlServerFunctionsAndOperators)
{
    struct Case
    {
        const char *fields;
        const char *expected;
    };
    // The plus sign depends on its operands: text is joined, as in "a-a", and numbers are added,
    // as in 12 + 1 = 13. len() ignores trailing blanks, so 'ab  ' has 2. right('abc', 0) must be
    // empty, where SQLite's substr('abc', -0) would give the whole text. year(d) * 100 + month(d)
    // is 2023 * 100 + 8 = 202308.
    const Case cases[] = {
        {"top 1 name + '-' + name", "a-a"},
        {"top 1 'x' + convert(varchar(10), d, 23)", "x2023-08-07"},
        {"top 1 convert(nvarchar(20), '2023-08-07 12:34:56', 23)", "2023-08-07"},
        {"top 1 convert(varchar(7), d, 120)", "2023-08"},
        {"top 1 convert(varchar(8), d, 112)", "20230807"},
        {"top 1 convert(varchar(10), getdate(), 23)", "2026-12-16"},
        {"top 1 convert(varchar(19), getdate(), 120)", "2026-12-16 10:30:00"},
        {"top 1 convert(int, '12') + 1", "13"},
        {"top 1 cast('2.5' as decimal(10,2)) * 2", "5"},
        {"top 1 id + 1", "2"},
        {"top 1 isnull(null, 'y')", "y"},
        {"top 1 N'中文' + name", "中文a"},
        {"top 1 len('ab  ')", "2"},
        {"top 1 left('abc', 2) + right('abc', 2)", "abbc"},
        {"top 1 right('abc', 0)", ""},
        {"top 1 year(d) * 100 + month(d)", "202308"},
        {"top 1 case when id = 1 then 'one' else 'other' end", "one"},
        {"top 1 count(*)", "5"},
        {"top 1 upper(name) + lower('B')", "Ab"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(value(QString::fromUtf8(c.fields), {}, "id asc"), QString::fromUtf8(c.expected))
            << c.fields;
}

// Text compares as SQL Server's default collation does: "=", "<>", in and between ignore
// the case of ASCII letters, as like does; numbers still compare as numbers.
TEST_F(SqlTranslatorValues, ComparesTextWithoutRegardToCase)
{
    // The names are stored in small letters, so a comparison by bytes would find nothing here and
    // all five rows in the next line.
    EXPECT_EQ(rows("*", "name = 'A'"), 1);
    EXPECT_EQ(rows("*", "name <> 'A'"), 4);
    EXPECT_EQ(rows("*", "name != 'A'"), 4);
    EXPECT_EQ(rows("*", "name in ('A', 'B')"), 2);
    EXPECT_EQ(rows("*", "name not in ('A', 'B')"), 3);
    // Capital letters sort before small ones by bytes, which would leave no name between 'B' and
    // 'C'; without regard to case b and c are found.
    EXPECT_EQ(rows("*", "name between 'B' and 'C'"), 2);
    EXPECT_EQ(rows("*", "name like 'A%'"), 1);
    // The values of a sub-query must follow the same rule as a written list: upper(name) gives A,
    // and the row with a has to match.
    EXPECT_EQ(rows("*", "name in (select upper(name) from one where id = 1)"), 1);
    // id is a number and '1' a text. The handling of case must not turn this into a comparison of
    // unlike types, which would match no row.
    EXPECT_EQ(rows("*", "id = '1'"), 1);
    EXPECT_EQ(rows("*", "id in ('1', '2')"), 2);
    EXPECT_EQ(rows("*", "d = '2023-08-07'"), 1);
    EXPECT_EQ(value("top 1 name", {}, "name desc"), "e");
}

// What the translator writes grows with what it was given, never faster: a function that
// needs an argument twice names it once, however deep the nesting.
TEST_F(SqlTranslatorValues, NestingDoesNotMultiplyTheStatement)
{
    // A call is given in halves, so that the loop can nest it to any depth: open three times,
    // inner once, close three times.
    struct Case
    {
        const char *open; // written `depth` times before the innermost argument
        const char *inner;
        const char *close;    // and this after it as often
        const char *expected; // three deep; null: not compared
    };
    const Case cases[] = {
        {"right(", "name", ", 1)", "a"},
        {"left(right(", "name", ", 2), 1)", "a"},
        {"datediff(month, '2023-01-01', dateadd(month, 1, ", "d", "))", nullptr},
        {"datediff(month, ", "d", ", d)", nullptr},
        {"convert(varchar(10), ", "d", ", 23)", "2023-08-07"},
    };
    for (const Case &c : cases) {
        // If each level wrote its argument twice, 22 levels would hold 2^22 copies, more than four
        // million. Depth 1 and 3 keep the plain cases in the test as well.
        for (int depth : {1, 3, 22}) {
            QString fields = QStringLiteral("top 1 ");
            for (int i = 0; i < depth; ++i)
                fields += QLatin1String(c.open);
            fields += QLatin1String(c.inner);
            for (int i = 0; i < depth; ++i)
                fields += QLatin1String(c.close);
            QString why;
            QElapsedTimer t;
            t.start();
            const std::optional<SqlTranslator::Read> read =
                m_translator.translateRead({"one", fields, {}, "id asc"}, &why);
            // An ASSERT, so that a translation which grows too slow ends the test at once and does
            // not go on to the remaining nestings.
            ASSERT_LT(t.elapsed(), 2000) << fields.toStdString();
            if (!read) {
                // Too deep for the translator is a refusal in words, never a blow-up.
                EXPECT_FALSE(why.isEmpty()) << fields.toStdString();
                // A refusal is an accepted outcome at any of the depths, provided it gives a
                // reason; there is then no statement to measure.
                continue;
            }
            // The bound grows in step with the input. right( nested 22 times around name makes 22
            // * 10 characters for the calls, 4 for the name and 6 for "top 1 ", 230 in all, which
            // allows fewer than 40 * 230 + 400 = 9600.
            EXPECT_LT(read->statement().size(), 40 * fields.size() + 400) << fields.toStdString();
            // Deeper nestings may be more than SQLite's parser takes: a failure in words.
            if (depth == 3 && c.expected) {
                // At depth 3 the result is compared too, as a short statement with the wrong
                // meaning would meet the bound as well.
                EXPECT_EQ(value(fields, {}, "id asc"), QString::fromUtf8(c.expected)) << fields.toStdString();
            }
        }
    }
}

// A client's text is never a format string: "%1" in a literal stays "%1".
TEST_F(SqlTranslatorValues, KeepsPercentSignsInLiteralsAsTheyAre)
{
    // The literals pass through functions whose translation has to place arguments into a pattern,
    // where %1 or %2 in the client's own text could be mistaken for a place mark.
    EXPECT_EQ(value("top 1 convert(varchar, 'a%2b')", {}, "id asc"), "a%2b");
    EXPECT_EQ(value("top 1 convert(varchar(10), '%1%2')", {}, "id asc"), "%1%2");
    EXPECT_EQ(value("top 1 '%1' + name + '%2'", {}, "id asc"), "%1a%2");
    EXPECT_EQ(value("top 1 right('%1%2%3', 2)", {}, "id asc"), "%3");
    // Two month boundaries lie between January and March, and the text %1 is 2 characters long,
    // together 4.
    EXPECT_EQ(value("top 1 datediff(month, '2023-01-01', '2023-03-01') + len('%1')", {}, "id asc"), "4");
    EXPECT_EQ(rows("*", "name like '%'"), 5);
    // In like both percent signs stand for any text, so the pattern asks for names ending in 1, of
    // which there are none.
    EXPECT_EQ(rows("*", "name like '%%1'"), 0);
}

// An empty field list reads what "*" reads: on a source with a column no client may see,
// every other column spelled out, never a literal "select *".
TEST_F(SqlTranslatorValues, AnEmptyFieldListIsTheColumnList)
{
    // This table is made after SetUp() read the schema, so the schema is read again and set anew;
    // otherwise keyed would be an unknown table.
    QSqlQuery q(m_db);
    ASSERT_TRUE(
        q.exec("create table keyed (id integer primary key, name varchar(20), pwdhash varchar(200))"));
    ASSERT_TRUE(q.exec("insert into keyed (name, pwdhash) values ('k', 'HASH')"));
    QString why;
    const std::optional<SqlTranslator::Schema> schema = SqlTranslator::readSchema(m_db, &why);
    ASSERT_TRUE(schema) << why.toStdString();
    m_translator.setSchema(*schema);
    for (const char *fields : {"", "*", "  "}) {
        const std::optional<SqlTranslator::Read> read =
            m_translator.translateRead({"keyed", fields, {}, {}}, &why);
        ASSERT_TRUE(read) << why.toStdString();
        // No star may remain, since SQLite would expand it to all three columns, the hidden one
        // with them.
        EXPECT_FALSE(read->statement().contains(u'*')) << read->statement().toStdString();
        EXPECT_FALSE(read->statement().contains("pwdhash")) << read->statement().toStdString();
        ASSERT_TRUE(q.exec(read->statement()) && q.next()) << read->statement().toStdString();
        // Of id, name and pwdhash the first two are left.
        EXPECT_EQ(q.record().count(), 2);
    }
    // The table one has no hidden column, and an empty list works there too. value() takes the
    // first column, which is id, so descending order gives 5.
    EXPECT_EQ(rows(""), 5);
    EXPECT_EQ(value("", {}, "id desc"), "5");
}

TEST(SqlTokenizerTest, SplitsAScriptAtSemicolonsOutsideQuotesAndComments)
{
    // Two statements come out of seven semicolons. Those in the opening comment, the default
    // value, the block comment, the inserted text and the closing comment do not split, and the
    // closing comment alone is not a statement.
    const QStringList statements =
        SqlTokenizer::splitStatements(u"-- head; comment\ncreate table t (a varchar(5) default ';');\n"
                                      u"/* ; */ insert into t values ('x;y');\n  -- only a comment;\n");
    ASSERT_EQ(statements.size(), 2);
    EXPECT_TRUE(statements[0].endsWith(u"create table t (a varchar(5) default ';')"));
    EXPECT_TRUE(statements[1].endsWith(u"insert into t values ('x;y')"));
}

// Quotes, brackets and comments inside text are text: fragments holding them are fine.
TEST(SqlTranslatorQuoting, KeepsTextInQuotesAsText)
{
    SqlTranslator::Schema schema;
    // Written by hand, since translating needs only the names and types of columns. No database is
    // opened in this test, and no statement is run.
    schema.insert("aa_goods", SqlTranslator::Source{
                                  "aa_goods", false, {{"goodsid", "integer"}, {"name", "varchar(20)"}}});
    const SqlTranslator t(schema);
    // The counterpart of the refused list: the same semicolons, comment marks, command words and
    // system table names, but inside quotes. An empty condition is accepted as well, meaning no
    // filter.
    for (const char *condition :
         {"name like '%;%'", "name = 'a--b /* c */'", "name='O''Brien; drop table aa_goods'",
          "name = 'attach pragma'", "name = 'sqlite_master'", "[name] = 'x' and \"name\" = 'y'",
          "name = '中文；名称'", " 1=1", ""}) {
        QString why;
        EXPECT_TRUE(t.translateRead({"aa_goods", "*", condition, "goodsid asc"}, &why))
            << condition << " -> " << why.toStdString();
    }
    // Brackets as deep as a client would ever nest them are fine; far deeper is refused.
    QString why;
    // Opening and closing brackets are equal in number at any depth, so the refusal at 5000 is for
    // depth and not for a missing bracket, which has a message of its own.
    const auto nested = [](int depth) {
        return QString(depth, u'(') + QStringLiteral("goodsid=1") + QString(depth, u')');
    };
    EXPECT_TRUE(t.translateRead({"aa_goods", "*", nested(20), ""}, &why)) << why.toStdString();
    EXPECT_FALSE(t.translateRead({"aa_goods", "*", nested(5000), ""}, &why));
    EXPECT_EQ(why, "查询条件无效！");
    // A name in double quotes is a name: when there is no such column it is refused, never
    // taken for a string as SQLite would.
    EXPECT_FALSE(t.translateRead({"aa_goods", "*", "name = \"x\"", ""}, &why));
    // The message names x as a field, which shows how the double quotes were read. SQLite itself
    // may take an unknown name in double quotes for a string, and the condition would then
    // silently compare with 'x'.
    EXPECT_EQ(why, "未知的字段：x！");
}

namespace {

// A date preset compared with its count reads a range of the column's days; it selects
// exactly the rows that the difference computed on every row selects, dates with a time
// of day and days around every boundary included.
TEST_F(SqlTranslatorValues, DatePresetsReadTheRangeTheirCountSelects)
{
    QSqlQuery q(m_db);
    // Clears the five rows of the fixture, whose dates would otherwise add to the counts.
    ASSERT_TRUE(q.exec("delete from one"));
    const QDate today = kNow.date();
    // Runs from ten days after the clock's day to 800 days before it, 2026-12-26 back to
    // 2024-10-07. The days to come matter as much as the past ones: a range for today without an
    // upper end would take them in.
    for (int back = -10; back <= 800; ++back) {
        const QString day = today.addDays(-back).toString(Qt::ISODate);
        ASSERT_TRUE(q.exec(QStringLiteral("insert into one (name, d) values ('x', '%1')").arg(day)));
        // The second row of each day carries its last second. As text '2026-12-16 23:59:59' sorts
        // after '2026-12-16', so a range that ended with "up to and including the last day" would
        // lose it.
        ASSERT_TRUE(q.exec(QStringLiteral("insert into one (name, d) values ('y', '%1 23:59:59')").arg(day)));
    }
    // The difference from NULL is NULL and equals no number, so the range must pass over this row
    // too.
    ASSERT_TRUE(q.exec("insert into one (name, d) values ('z', null)"));
    for (const char *unit : {"day", "dd", "week", "wk", "month", "mm", "year", "yyyy"}) {
        for (int n : {0, 1, 2, 5, 30}) {
            // The form the translator recognises: the difference between a column and getdate(),
            // compared with a number.
            const QString preset =
                QStringLiteral("datediff(%1,d,getdate())=%2").arg(QLatin1String(unit)).arg(n);
            // Adding 0 leaves the value alone but is no longer the preset's form, so the
            // difference is worked out for each row. This gives the result to measure the range
            // against.
            const QString computed =
                QStringLiteral("datediff(%1,d,getdate())+0=%2").arg(QLatin1String(unit)).arg(n);
            QString why;
            const std::optional<SqlTranslator::Read> read =
                m_translator.translateRead({"one", "*", preset, {}}, &why);
            ASSERT_TRUE(read) << why.toStdString();
            // Shows that the preset really became a range on the column. Without this both sides
            // might be computed the same way, and the comparison below would prove nothing.
            EXPECT_TRUE(read->statement().contains(QStringLiteral("\"d\" >= '")))
                << read->statement().toStdString();
            // For 5 or 30 years back there are no rows, and both counts must then be 0.
            EXPECT_EQ(rows("*", preset), rows("*", computed)) << preset.toStdString();
        }
    }
    // November 2026 has 30 days with two rows each, 60 in all. This rules out that the counts
    // above agreed only because they were all 0.
    EXPECT_GT(rows("*", "datediff(month,d,getdate())=1"), 50);
    // Not a preset: the difference is computed.
    QString why;
    // The second moment is a fixed date and not getdate(), so the range form must not appear in
    // the statement.
    const std::optional<SqlTranslator::Read> other =
        m_translator.translateRead({"one", "*", "datediff(day,d,'2024-01-01')=0", {}}, &why);
    ASSERT_TRUE(other) << why.toStdString();
    EXPECT_FALSE(other->statement().contains(QStringLiteral("\"d\" >= '")));
}

} // namespace
