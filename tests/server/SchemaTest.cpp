/*
 * Tests the server's SQLite schema and demo rows through ServerDatabase: the catalog, the rules
 * kept by triggers and views, in-place upgrades, password hashes and the column types sent to
 * clients. The fixture gives each test its own database file in a temporary directory, so tests
 * may write, drop and reopen freely. Most checks read rows or one value by SQL and compare stored
 * figures with the same figures worked out afresh. The upgrade tests turn the current file back
 * into an older form, close it, open it again and compare with what was read before.
 */
#include "core/numbers/ChineseAmount.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/PinyinInitials.h"
#include "server/rules/WritePolicy.h"
#include "server/sql/SqlPayload.h"
#include "server/store/DemoData.h"
#include "server/store/PasswordHash.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"
#include "tests/support/DemoDatabaseFile.h"
#include "tests/support/QStringPrinter.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

#include <cmath>
#include <memory>

namespace {

// Reads a whole result into memory, values in select order, so callers index them by position. A
// statement that fails records a test failure and gives an empty list; a loop over that list then
// simply does not run.
QList<QVariantList> rows(const ServerDatabase &db, const QString &sql)
{
    QList<QVariantList> out;
    QSqlQuery q(db.database());
    if (!q.exec(sql)) {
        ADD_FAILURE() << str(sql) << ": " << str(q.lastError().text());
        return out;
    }
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.value(i));
        out.append(row);
    }
    return out;
}

// Keeps the order in which the catalog gives the columns, which the key tests rely on when they
// look at the first one.
QStringList columnNames(const ServerDatabase &db, const QString &source)
{
    QStringList out;
    for (const ServerDatabase::Column &c : db.columns(source))
        out.append(c.name);
    return out;
}

// The one-level dictionaries: tables of named entries with a default flag.
QStringList dictionaries(const ServerDatabase &db)
{
    // The tables are found by their columns, not by a list of names, so a new table with both
    // columns joins the tests that use this, and the count expected in
    // NewBillsFindTheirDefaultsAndStaff has to follow.
    QStringList out;
    for (const QString &source : db.allSources()) {
        const QStringList columns = columnNames(db, source);
        if (!db.isView(source) && columns.contains(QStringLiteral("namecode")) &&
            columns.contains(QStringLiteral("defaultflag")))
            out.append(source);
    }
    // The catalog is a hash set without a fixed order; sorting makes the list the same on each
    // run.
    out.sort();
    return out;
}

// Settings whose operators differ from the defaults, so that the demo provably takes them.
ServerSettings demoSettings()
{
    ServerSettings s;
    s.adminName = QStringLiteral("系统管理员");
    s.adminPassword = QStringLiteral("Adm1n-口令");
    s.operatorName = QStringLiteral("开单员甲");
    s.operatorPassword = QStringLiteral("op-secret-42");
    return s;
}

// A fresh database with the schema, filled with the demo rows.
class SchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the directory has to exist, the demo file is written into it, and
        // only then is it opened. The asserts end SetUp at the first failure, and GoogleTest then
        // skips the test body, so no test runs with an empty db pointer.
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("schema.sqlite"));
        QString error;
        ASSERT_TRUE(DemoDatabaseFile::copyTo(file, settings, &error)) << str(error);
        db = std::make_unique<ServerDatabase>(file);
        ASSERT_TRUE(db->open(&error)) << str(error);
    }

    // An invalid value is recorded as a failure but still returned, so the test goes on and a
    // following toInt() gives 0. A check that expects 0 therefore leans on this one to notice a
    // query that gave nothing.
    QVariant scalar(const QString &sql) const
    {
        const QVariant v = db->scalar(sql);
        EXPECT_TRUE(v.isValid()) << str(sql);
        return v;
    }

    // An upgraded database opened once more is left as it is.
    void expectOpenedAgainWithNothingMade(const QString &file)
    {
        // SQLite raises schema_version with each change of the schema, so an equal number before
        // and after shows that no table, view, index or trigger was made or dropped. Changes to
        // rows do not raise it.
        const int version = scalar(QStringLiteral("pragma schema_version")).toInt();
        // Closes the first connection before the file is opened again, so that the second opening
        // finds the file as a restarted server would.
        db.reset();
        db = std::make_unique<ServerDatabase>(file);
        QString error;
        ASSERT_TRUE(db->open(&error)) << str(error);
        EXPECT_EQ(scalar(QStringLiteral("pragma schema_version")).toInt(), version)
            << "opened again, nothing made";
    }

    // Members are destroyed in reverse order: the database closes first, and then the directory
    // with its file is removed. With db declared above dir, the file would still be open while it
    // is deleted.
    const ServerSettings settings = demoSettings();
    QTemporaryDir dir;
    std::unique_ptr<ServerDatabase> db;
};

// One table or view with what clients expect of it. The column list names what must be there;
// further columns in the database are no failure.
struct SourceCase
{
    const char *name;
    const char *key;     // the first column
    const char *columns; // others the client reads or writes, separated by blanks
};

// GoogleTest finds this by its name and argument types and prints the source's name for a failing
// case; without it the struct would show as raw bytes.
void PrintTo(const SourceCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the fixture with a parameter, so each source in the list below becomes a test of its own
// with its own database.
class SchemaSources : public SchemaTest, public ::testing::WithParamInterface<SourceCase>
{
};

const char kDigits[] = "f1 j1 y1 s1 b1 q1 w1 sw1 bw1 qw1 yy1 sy1 by1 qy1 cnamt";
// Shared by the dictionaries that have no further column to check; aa_remark has its typeflag
// besides and so spells out its own list.
const char kDictionary[] = "name namecode defaultflag useflag";

// The length of this list is compared with the number of tables and views in the file, so a table
// or view added to the schema needs an entry here, private ones included. The key in each entry
// has to be the first column.
const SourceCase kSources[] = {
    {"xt_sysinfo", "sysinfoid", "accountname useflag"},
    {"xt_userinfo", "userinfoid", "reg_name reg_linkman reg_tel reg_fax reg_adr reg_zip"},
    {"xt_accountset", "accountsetid", "cfgkey cfgvalues name remark typeflag"},
    {"xt_billconfig", "billconfigid",
     "billtype billmark codetype separator startno dateseparator notype departmentlimit example"},
    {"xt_authoritydetail", "authoritydetailid", "staffid tablecode"},
    {"xt_log", "logid", "billid logflag loginflag opid opdate billcode opcontent"},
    {"xt_printcfg", "printcfgid",
     "stylename defaultname mydefinename printfile curno flag1 flag2 qty defaultstyle remark postop "
     "postaccountid postdatetime"},
    {"xt_filestore", "filestoreid", "fileflag filename filedata"},
    {"xt_loginuser", "loginuserid", "loginguid staffid loginflag loginclt loginmachine loginstatus"},
    {"xt_viewcoltype", "viewcoltypeid", "viewname colname coltype"},
    {"aa_department", "departmentid", "name namecode controller billmark remark useflag"},
    {"aa_staff", "staffid",
     "tablecode name namecode phone birthday sex place education professional school job departmentid "
     "entrydate leavedate idcard zip adr wxcode e_mail qq remark gly_flag zg_flag kj_flag sk_flag ywy_flag "
     "useflag loginflag_p loginflag_m idlemin printwayid pwdhash startdate updatetime updateopid"},
    {"aa_stafflvcfg", "stafflvcfgid",
     "staffid gridname s_truecolname s_bycolname d_colcaption m_colcaption m_colwidth m_colno m_showflag "
     "d_colproperties d_readonly d_decimalplaces d_coldisplayformat d_footer d_totalfooterkind "
     "d_totalfooterposition d_groupfooter d_groupfooterkind d_groupfooterposition d_popupcontrolflag"},
    {"aa_carea", "careaid", kDictionary},
    {"aa_texture", "textureid", kDictionary},
    {"aa_parea", "pareaid", kDictionary},
    {"aa_unit", "unitid", kDictionary},
    {"aa_brand", "brandid", kDictionary},
    {"aa_color", "colorid", kDictionary},
    {"aa_store", "storeid", kDictionary},
    {"aa_packingtype", "packingtypeid", kDictionary},
    {"aa_approvalno", "approvalnoid", kDictionary},
    {"aa_batchno", "batchnoid", kDictionary},
    {"aa_deliverytype", "deliverytypeid", kDictionary},
    {"aa_carno", "carnoid", kDictionary},
    {"aa_chargetype", "chargetypeid", kDictionary},
    {"aa_invoice", "invoiceid", kDictionary},
    {"aa_remark", "remarkid", "name namecode defaultflag useflag typeflag"},
    {"aa_printway", "printwayid", kDictionary},
    {"aa_house", "houseid", kDictionary},
    {"aa_goodstype", "goodstypeid", "parentid name namecode levelcode tablecode"},
    {"aa_companytype", "companytypeid", "parentid name namecode levelcode tablecode"},
    {"aa_goods", "goodsid",
     "tablecode name namecode goodsmodal providerno goodstypeid texture_name parea_name unit_name brand_name "
     "color_name store_name packingtype_name approvalno_name pdays barcode price price2 price3 price4 price5 "
     "price6 costprice weight suserdef1 suserdef6 fuserdef1 fuserdef6 remark useflag startdate updatetime "
     "updateop"},
    {"aa_company", "companyid",
     "tablecode name namecode companytypeid linkman phone wxcode fax zip adr url e_mail qq taxno bankno bank "
     "carea_name disc useprice remark useflag startdate updatetime updateop"},
    {"aa_goodsprice", "goodspriceid", "goodsid companyid price remark"},
    {"ss_sale", "saleid",
     "billcode billdate billsource billtype billstate op_name companyid kh_name linkman phone adr pactno "
     "m_orderno shph_name jhfs_name shch_name zg_name ywy_name department_name skfs_name m_remark totalqty "
     "totalmarea totalweight totaltaxamt totalamt totalcostamt totalprofit m_t_fuserdef1 m_t_fuserdef2 "
     "m_t_fuserdef3 discamt factamt d_rveamt printqty sndstatus emp_date zf_date f1 qy1 cnamt"},
    {"ss_saledetail", "saledetailid",
     "saleid goodsid tablecode name goodsmodal texture_name parea_name unit_name brand_name color_name "
     "store_name packingtype_name approvalno_name barcode barcodecnt pdays batchno producdate enddate "
     "d_orderno suserdef1 suserdef6 qty price disc taxrate d_weight costprice fuserdef1 fuserdef6 newprice "
     "t_weight d_marea t_marea d_t_fuserdef1 d_t_fuserdef2 d_t_fuserdef3 taxamt amt costamt profit d_remark "
     "goodsmodalid pareaid unitid storeid packingtypeid deliverytypeid c_opid f1 by1 qy1"},
    {"ss_charge", "chargeid",
     "billcode billdate billsource billtype billstate op_name companyid kh_name linkman phone adr zg_name "
     "kj_name skr_name ywy_name department_name skfs_name fplb_name invoiceno invoiceamt totalamt discamt "
     "factamt m_remark printqty emp_date f1 qy1 cnamt"},
    {"ss_chargedetail", "chargedetailid", "chargeid referbilltype referbillid amt d_remark f1 qy1"},
    {"aa_picfile", "picfileid",
     "opid opdate referbilltype refermasterid referdetailid defaultflag bm username filename remark filetype "
     "filesize filepath upstatus showflag"},
    {"oa_callboard", "callboardid",
     "title content opdate opid startdate enddate viewcnt updatetime updateopid"},
    {"oa_note", "noteid", "title content opdate opid flag updatetime updateopid"},
    {"v_aa_stafflist", "staffid",
     "tablecode name namecode phone departmentid useflag zg_flag kj_flag sk_flag ywy_flag gly_flag "
     "loginflag_p "
     "loginflag_m updatetime by_department by_departmentcode by_updateop"},
    {"v_aa_stafflogin", "staffid",
     "tablecode name namecode by_department gly_flag useflag loginflag_p rightname rightdetail leavemin "
     "departmentid departmentname printwayid printwayname"},
    {"v_aa_goodslist", "goodsid",
     "tablecode name namecode useflag by_goodstype levelcode picfile by_filename"},
    {"v_aa_goodsprice", "goodspriceid", "goodsid companyid price remark by_companyname by_companyno"},
    {"v_aa_companylist", "companyid",
     "tablecode name disc useprice by_companytype levelcode t_rvdamt t_rveamt"},
    {"v_ss_sale", "saleid",
     "billtype billcode billdate billstate companyid kh_name by_companyname linkman skfs_name factamt "
     "d_rvdamt "
     "d_rveamt by_disc by_useprice sndstatus printqty emp_date zf_date m_t_fuserdef3 f1 qy1 cnamt"},
    {"v_ss_charge", "chargeid",
     "billtype billcode billdate billstate companyid kh_name by_companyname factamt"},
    {"v_ss_chargedetail", "chargedetailid",
     "chargeid referbilltype referbillid amt d_remark by_billdate by_billcode by_op_name by_ywy_name "
     "by_department_name by_factamt by_d_rveamt f1 qy1"},
    {"v_xt_log", "logid", "billid logflag loginflag opdate billcode opcontent by_op by_opcode"},
    {"v_aa_picfilelist", "picfileid",
     "referbilltype refermasterid referdetailid defaultflag bm username filename filetype filesize showflag "
     "by_refercode by_refername"},
    {"v_oa_callboard", "callboardid",
     "title content opdate opid startdate enddate viewcnt by_op by_updateop"},
    {"v_oa_note", "noteid", "title content opdate opid flag by_op by_updateop"},
};
} // namespace

TEST_F(SchemaTest, LoadsIntoAFreshDatabaseAndKeepsItWhenOpenedAgain)
{
    const QStringList statements = ServerDatabase::schemaStatements();
    // A low bound that catches a script that was read empty or cut into too few statements,
    // without being tied to the exact number.
    ASSERT_GT(statements.size(), 50);
    // Every table and view of the file is in the catalog, and nothing else.
    const QSet<QString> inFile = [&] {
        // Read straight from SQLite's own catalog, so that it can judge allSources(). Names
        // beginning with sqlite, such as sqlite_sequence, belong to the engine and are left out;
        // the rest is put in lower case to compare.
        QSet<QString> names;
        for (const QVariantList &r :
             rows(*db, QStringLiteral("select name from sqlite_master where type in "
                                      "('table','view') and name not like 'sqlite%'")))
            names.insert(r[0].toString().toLower());
        return names;
    }();
    EXPECT_EQ(db->allSources(), inFile);
    // Ties the list of cases to the schema: a table without a case would otherwise go untested and
    // unnoticed.
    EXPECT_EQ(inFile.size(), int(std::size(kSources)));

    // A second connection finds the schema and the demo rows and creates nothing.
    ServerDatabase again(db->file());
    QString error;
    ASSERT_TRUE(again.open(&error)) << str(error);
    EXPECT_EQ(again.allSources(), db->allSources());
    EXPECT_EQ(again.scalar(QStringLiteral("select count(*) from aa_goods")).toInt(), DemoData::kGoodsCount);
}

TEST_P(SchemaSources, HasItsKeyFirstAndTheColumnsTheClientUses)
{
    const SourceCase &c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    ASSERT_TRUE(db->allSources().contains(name)) << c.name;
    const QStringList columns = columnNames(*db, name);
    ASSERT_FALSE(columns.isEmpty());
    // The position matters, not just the presence: the key has to come first in views as well as
    // in tables.
    EXPECT_EQ(columns.first(), QString::fromLatin1(c.key)) << c.name;
    for (const QString &column : QString::fromLatin1(c.columns).split(u' ', Qt::SkipEmptyParts))
        EXPECT_TRUE(columns.contains(column)) << c.name << "." << str(column);
    // Holds in both directions: a view must have the v_ prefix, and a table must not.
    EXPECT_EQ(db->isView(name), name.startsWith(QLatin1String("v_")));
    // The key convention: the name without its prefix, plus "id".
    if (!db->isView(name)) {
        // Dropping three characters takes off a two-letter prefix and its underscore:
        // ss_saledetail gives saledetail, and with "id" added saledetailid.
        EXPECT_EQ(QString::fromLatin1(c.key), name.mid(3) + QStringLiteral("id"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SchemaSources, ::testing::ValuesIn(kSources));

TEST_F(SchemaTest, EveryViewSelectsAndEveryColumnHasADeclaredType)
{
    for (const QString &source : db->allSources()) {
        // SQLite does not look up a view's columns when the view is created, so a wrong name
        // inside one comes to light only when it is selected from.
        if (db->isView(source)) {
            QSqlQuery q(db->database());
            EXPECT_TRUE(q.exec(QStringLiteral("select * from ") + source))
                << str(source) << ": " << str(q.lastError().text());
        }
        for (const ServerDatabase::Column &c : db->columns(source))
            EXPECT_FALSE(c.type.isEmpty()) << str(source) << "." << str(c.name);
    }
    // The type table covers only what SQLite leaves untyped: it never overrides a real type.
    for (const QVariantList &r : rows(*db, QStringLiteral("select viewname, colname from xt_viewcoltype"))) {
        const QString view = r[0].toString();
        EXPECT_TRUE(db->isView(view)) << str(view);
        // Asks SQLite itself, past the catalog, which may have filled in a type already. A view
        // column that is computed has an empty type here, while one passed through from a table
        // has that table's type.
        const QVariant raw =
            db->scalar(QStringLiteral("select type from pragma_table_info(?) where name = ?"), {view, r[1]});
        // No row means that the named column is not in the view, which is a different fault from a
        // column that has a type of its own.
        ASSERT_TRUE(raw.isValid()) << str(view) << "." << str(r[1].toString()) << " does not exist";
        EXPECT_TRUE(raw.toString().isEmpty()) << str(view) << "." << str(r[1].toString());
    }
    // The price history joins lines and headers and names price and saledetailid bare.
    EXPECT_FALSE(
        rows(*db, QStringLiteral("select price from ss_saledetail a left join ss_sale b on "
                                 "a.saleid=b.saleid where a.tablecode='SP0001' order by saledetailid "
                                 "desc limit 1"))
            .isEmpty());
}

TEST_F(SchemaTest, DetailReadsCarryOnlyTheirTablesColumnsBesideTheJoinedNames)
{
    // The change-set packer writes back every column of a detail read but the first and
    // the by_ ones: each must be a real column of the table written.
    const std::pair<const char *, const char *> reads[] = {
        {"v_ss_chargedetail", "ss_chargedetail"},
        {"v_aa_goodsprice", "aa_goodsprice"},
    };
    // The view's columns are compared with those of the table its rows are written back to. The
    // key is checked as well, although the packer leaves it out.
    for (const auto &[view, table] : reads) {
        const QStringList own = columnNames(*db, QLatin1String(table));
        for (const QString &column : columnNames(*db, QLatin1String(view)))
            if (!column.contains(QLatin1String("by_"))) {
                EXPECT_TRUE(own.contains(column)) << view << "." << str(column);
            }
    }
}

TEST_F(SchemaTest, ClientsCannotNameThePrivateTablesOrReadTheHash)
{
    const QSet<QString> known = db->sources();
    // Each private name must exist in the full catalog; otherwise a misspelt one would pass the
    // next two checks while the real table stayed open to clients.
    for (const QString &name : ServerDatabase::privateSources()) {
        EXPECT_TRUE(db->allSources().contains(name)) << str(name);
        EXPECT_FALSE(known.contains(name)) << str(name);
        // Asked in capitals because the lookup ignores case, as the V_SS_SALE check below shows:
        // writing a private name another way must not get round the refusal.
        EXPECT_FALSE(db->isKnownSource(name.toUpper())) << str(name);
    }
    EXPECT_TRUE(db->isKnownSource(QStringLiteral("V_SS_SALE")));
    // The sizes show that the private names are the only ones held back. A source lost from the
    // clients' set by mistake would make it one too small.
    EXPECT_EQ(known.size(), db->allSources().size() - ServerDatabase::privateSources().size());
    for (const QString &source : db->allSources()) {
        // Clients read views by name, so a view that passed the hash column on would give out what
        // the private table keeps.
        if (db->isView(source)) {
            EXPECT_FALSE(columnNames(*db, source).contains(QStringLiteral("pwdhash"))) << str(source);
        }
    }
}

TEST_F(SchemaTest, DemoHasBillsInEveryStateAndTheCountsItPromises)
{
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aa_goods")).toInt(), DemoData::kGoodsCount);
    // Together with the count above, the lowest and highest ids pin down where the numbering
    // begins and ends, which other rows depend on when they refer to goods by id.
    EXPECT_EQ(scalar(QStringLiteral("select min(goodsid) || '-' || max(goodsid) from aa_goods")).toString(),
              QStringLiteral("1-169"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from aa_company")).toInt(), DemoData::kCustomerCount);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), DemoData::kSaleCount);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_charge")).toInt(), DemoData::kChargeCount);

    // States are 0 pending, 1 audited and 2 voided. In SQLite "is not null" gives 0 or 1, so the
    // sums count the notes of a state that have an audit time and a void time.
    const QList<QVariantList> sales = rows(
        *db, QStringLiteral("select billstate, count(*), sum(emp_date is not null), sum(zf_date is not null) "
                            "from ss_sale group by billstate order by billstate"));
    ASSERT_EQ(sales.size(), 3) << "pending, audited and voided notes";
    for (const QVariantList &r : sales) {
        EXPECT_GT(r[1].toInt(), 0);
        // All or none: with 5 audited notes the audit times must number 5, and in the other two
        // states 0. A voided note thus has no audit time.
        EXPECT_EQ(r[2].toInt(), r[0].toInt() == 1 ? r[1].toInt() : 0)
            << "audit time of state " << r[0].toInt();
        EXPECT_EQ(r[3].toInt(), r[0].toInt() == 2 ? r[1].toInt() : 0)
            << "void time of state " << r[0].toInt();
    }
    const QList<QVariantList> charges =
        rows(*db, QStringLiteral("select billstate, count(*) from ss_charge group by billstate order by 1"));
    // Receipts come in two states only, pending and audited; there is no voided one among the demo
    // rows.
    ASSERT_EQ(charges.size(), 2);
    EXPECT_EQ(charges[0][0].toInt(), 0);
    EXPECT_EQ(charges[1][0].toInt(), 1);
    // Every note has lines, every receipt too, and receipts collect only for audited notes.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from ss_sale s where not exists (select 1 from ss_saledetail "
                              "d where d.saleid = s.saleid)"))
            .toInt(),
        0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_charge h where not exists (select 1 from "
                                    "ss_chargedetail d where d.chargeid = h.chargeid)"))
                  .toInt(),
              0);
    // "is not 1" is also true for NULL, which the left join gives when a line refers to a note
    // that does not exist. Such a line is counted with those of pending and voided notes, where a
    // plain <> would pass over it.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from ss_chargedetail d left join ss_sale s on s.saleid = "
                              "d.referbillid where s.billstate is not 1"))
            .toInt(),
        0);
    // A note typed without a customer record shows the name as written, under a key of its
    // own: the negative of the first note of that name.
    EXPECT_EQ(
        scalar(QStringLiteral("select by_companyname || '|' || (companyid + saleid) from v_ss_sale where "
                              "saleid in (select saleid from ss_sale where companyid is null)"))
            .toString(),
        QStringLiteral("散客（王先生）|0"));
    // Each bill has log rows.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct billid) from xt_log where logflag = 2")).toInt(),
              DemoData::kSaleCount);
    // Log rows with flag 2 refer to notes and those with flag 3 to receipts. Distinct ids are
    // counted because one bill may have several log rows.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct billid) from xt_log where logflag = 3")).toInt(),
              DemoData::kChargeCount);
}

TEST_F(SchemaTest, BillTotalsAreTheSumsOfTheirLinesWithCapitalsAndDigitBoxes)
{
    // The setting is put before the amount's text when the expected digit boxes are worked out, as
    // it takes a box of its own in front of the figures.
    const QString amtunit =
        scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey='amtunit'")).toString();
    // These names serve the failure messages, while the string below builds the select. Both have
    // to list the boxes in the same order, or a failure would name the wrong column.
    const char *const digitColumns[] = {"f1",  "j1",  "y1",  "s1",  "b1",  "q1",  "w1",
                                        "sw1", "bw1", "qw1", "yy1", "sy1", "by1", "qy1"};
    const QString digits = QStringLiteral("f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1");
    // Compares the 14 boxes of a row with those cut from the amount's text. The argument first is
    // the position of f1 in the row, so one function serves notes, lines and receipts, whose
    // selects put different columns before the boxes.
    auto checkDigits = [&](const QVariantList &r, int first, double amount, const std::string &what) {
        for (int p = 0; p < 14; ++p)
            EXPECT_EQ(r[first + p].toString(), AmountDigitBox(amtunit + AmountBoxText(amount), p, 13))
                << what << " " << digitColumns[p];
    };

    // The positions used below are: 0 the id, 1 to 5 the stored totals, 6 the discount, 7 the
    // final amount, 8 what is owed, 9 the amount in capitals, 10 to 14 the sums over the lines,
    // and the digit boxes from 15. A column added in the middle moves every later index.
    const QList<QVariantList> sales = rows(
        *db, QStringLiteral(
                 "select s.saleid, s.totalamt, s.totalqty, s.totaltaxamt, s.totalcostamt, s.totalprofit, "
                 "s.discamt, s.factamt, s.d_rveamt, s.cnamt, sum(d.amt), sum(d.qty), sum(d.taxamt), "
                 "sum(d.costamt), sum(d.profit), %1 from ss_sale s join ss_saledetail d on d.saleid = "
                 "s.saleid group by s.saleid")
                 .arg(QStringLiteral("s.") + digits.split(u',').join(QStringLiteral(",s."))));
    // The inner join drops a note that has no lines, so the full count shows that none was left
    // out of the comparison.
    ASSERT_EQ(sales.size(), DemoData::kSaleCount);
    for (const QVariantList &r : sales) {
        const std::string note = "note " + std::to_string(r[0].toInt());
        // Total i stands at 1 + i and its sum at 10 + i, so position 1 is compared with 10 and
        // position 5 with 14. The tolerance takes up the rounding that builds up when many
        // decimals are added as doubles.
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(r[1 + i].toDouble(), r[10 + i].toDouble(), 1e-6) << note << " total " << i;
        const double factamt = r[7].toDouble();
        // The final amount is the total less the discount, rounded to cents: 100.00 less 0.50
        // gives 99.5, times 100 is 9950, and back to 99.5.
        EXPECT_NEAR(factamt, std::round((r[1].toDouble() - r[6].toDouble()) * 100) / 100, 1e-9) << note;
        // The stored outstanding amount is what the receipts leave of factamt, as v_ss_sale says
        // (where a void note owes nothing).
        const bool voided =
            scalar(QStringLiteral("select billstate from ss_sale where saleid = %1").arg(r[0].toInt()))
                .toInt() == 2;
        // The stored column and the view differ on purpose for a void note: the table may still
        // hold an amount where the view says 0. So the stored value is replaced by 0 for such a
        // note before the two are compared.
        EXPECT_NEAR(
            voided ? 0.0 : r[8].toDouble(),
            scalar(QStringLiteral("select d_rveamt from v_ss_sale where saleid = %1").arg(r[0].toInt()))
                .toDouble(),
            1e-9)
            << note;
        // Both the capitals and the digit boxes are made from the final amount, after the
        // discount, and not from the total of the lines.
        EXPECT_EQ(r[9].toString(), AmtToCN(factamt)) << note;
        checkDigits(r, 15, factamt, note);
    }
    // Without a note that has a discount and a line that has tax, the checks above would hold even
    // if both were ignored.
    EXPECT_GT(scalar(QStringLiteral("select count(*) from ss_sale where discamt > 0")).toInt(), 0);
    EXPECT_GT(scalar(QStringLiteral("select count(*) from ss_saledetail where taxamt > 0")).toInt(), 0);

    // Lines have boxes of their own, for the line's amount. Here the amount is at position 0 and
    // the boxes start at 1.
    for (const QVariantList &r :
         rows(*db, QStringLiteral("select amt, ") + digits + QStringLiteral(" from ss_saledetail")))
        checkDigits(r, 1, r[0].toDouble(), "line");

    // Positions here: 0 the id, 1 the total, 2 the final amount, 3 the capitals, 4 the sum of the
    // lines, and the boxes from 5. As with the notes, the count below catches a receipt dropped by
    // the join.
    const QList<QVariantList> charges = rows(
        *db, QStringLiteral(
                 "select h.chargeid, h.totalamt, h.factamt, h.cnamt, sum(d.amt), %1 from ss_charge h join "
                 "ss_chargedetail d on d.chargeid = h.chargeid group by h.chargeid")
                 .arg(QStringLiteral("h.") + digits.split(u',').join(QStringLiteral(",h."))));
    ASSERT_EQ(charges.size(), DemoData::kChargeCount);
    for (const QVariantList &r : charges) {
        const std::string receipt = "receipt " + std::to_string(r[0].toInt());
        EXPECT_NEAR(r[1].toDouble(), r[4].toDouble(), 1e-9) << receipt;
        EXPECT_EQ(r[3].toString(), AmtToCN(r[2].toDouble())) << receipt;
        checkDigits(r, 5, r[2].toDouble(), receipt);
    }
}

TEST_F(SchemaTest, ReceiptsLowerWhatNotesAndCustomersStillOwe)
{
    // Positions: 0 the id, 1 the final amount, 2 what was received, 3 what is owed, 4 the receipt
    // lines' sum worked out here, 5 the state. The inner coalesce makes a note without receipt
    // lines read 0 and not NULL.
    const QList<QVariantList> notes = rows(
        *db, QStringLiteral(
                 "select v.saleid, v.factamt, v.d_rvdamt, v.d_rveamt, (select coalesce(sum(amt), 0) "
                 "from ss_chargedetail d where d.referbillid = v.saleid), v.billstate from v_ss_sale v"));
    int paidInFull = 0;
    int paidInPart = 0;
    for (const QVariantList &r : notes) {
        EXPECT_NEAR(r[2].toDouble(), r[4].toDouble(), 1e-9) << "note " << r[0].toInt();
        // A void note owes nothing.
        EXPECT_NEAR(r[3].toDouble(), r[5].toInt() == 2 ? 0.0 : r[1].toDouble() - r[4].toDouble(), 1e-9)
            << "note " << r[0].toInt();
        // Receipts may bring a note down to 0 but not below it.
        EXPECT_GE(r[3].toDouble(), 0);
        // The conditional picks one of the two counters, and the increment acts on the one picked.
        // Comparing with exactly 0 is deliberate: a remainder of a tiny fraction would put a paid
        // note among the partly paid.
        if (r[4].toDouble() > 0)
            ++(r[3].toDouble() == 0 ? paidInFull : paidInPart);
    }
    EXPECT_GT(paidInFull, 0);
    EXPECT_GT(paidInPart, 0);
    // A note paid in full is exactly 0, so it leaves the notes awaiting payment.
    const QList<QVariantList> awaiting =
        rows(*db, QStringLiteral(
                      "select companyid, by_companyname from v_ss_sale where d_rveamt<>0 and billstate=1 "
                      "group by companyid, by_companyname order by by_companyname asc"));
    // One row for each customer is wanted, though the list groups by key and name together. A
    // customer shown under two names would give two rows and break the equality, as would an
    // audited note that owes less than 0, which <> 0 takes and > 0 does not.
    EXPECT_EQ(awaiting.size(), scalar(QStringLiteral("select count(distinct companyid) from v_ss_sale where "
                                                     "d_rveamt > 0 and billstate = 1"))
                                   .toInt());
    // The loop counted notes that have receipts and owe nothing, while this counts audited notes
    // that owe nothing. They agree when receipts stand for audited notes only, and an audited note
    // comes to 0 through its receipts.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from v_ss_sale where d_rveamt = 0 and billstate = 1")).toInt(),
        paidInFull);

    // A line of a pending receipt may take what its note owed before it: the note's amount
    // less the other receipts' lines; a line of an audited receipt shows what the note owes.
    int pendingLines = 0;
    for (const QVariantList &r :
         rows(*db, QStringLiteral(
                       "select d.chargedetailid, d.amt, d.by_d_rveamt, v.d_rveamt, h.billstate from "
                       "v_ss_chargedetail d join v_ss_sale v on v.saleid = d.referbillid join ss_charge h on "
                       "h.chargeid = d.chargeid"))) {
        // If a note owes 70 after a pending line of 30, that line shows 70 + 30 = 100. The same
        // line on an audited receipt shows 70.
        const bool pending = r[4].toInt() == 0;
        pendingLines += pending ? 1 : 0;
        EXPECT_NEAR(r[2].toDouble(), r[3].toDouble() + (pending ? r[1].toDouble() : 0.0), 1e-9)
            << "line " << r[0].toInt();
    }
    // At least one pending line is needed, or the branch that adds the line's own amount would go
    // untested.
    EXPECT_GT(pendingLines, 0);

    // A customer's totals count audited notes only. The view's two figures, received and owed, are
    // set against sums over v_ss_sale for the same customer, and a customer without notes has to
    // read 0 in both.
    for (const QVariantList &r :
         rows(*db, QStringLiteral(
                       "select c.companyid, c.t_rvdamt, c.t_rveamt, (select coalesce(sum(d_rvdamt), 0) from "
                       "v_ss_sale v where v.companyid = c.companyid and v.billstate = 1), (select "
                       "coalesce(sum(d_rveamt), 0) from v_ss_sale v where v.companyid = c.companyid and "
                       "v.billstate = 1) from v_aa_companylist c"))) {
        EXPECT_NEAR(r[1].toDouble(), r[3].toDouble(), 1e-9) << "customer " << r[0].toInt();
        EXPECT_NEAR(r[2].toDouble(), r[4].toDouble(), 1e-9) << "customer " << r[0].toInt();
    }
    EXPECT_GT(scalar(QStringLiteral("select sum(t_rvdamt) from v_aa_companylist")).toDouble(), 0);
}

// Whoever writes a note or its receipt lines, and however, the stored outstanding amount
// the lists filter on is what the receipt lines say, checked after every step against the
// lines' own sum.
TEST_F(SchemaTest, StoredOutstandingAmountsFollowEveryWriteOfNotesAndLines)
{
    QSqlQuery q(db->database());
    // Audited notes of one customer and a pending receipt of his: a line collects only for
    // such a note, within what it owes, and a note's amount changes only while it is pending
    // and collected for by no line.
    ASSERT_TRUE(
        q.exec(QStringLiteral("insert into ss_sale (billcode, billstate, companyid, factamt, d_rveamt) "
                              "values ('T-A', 1, 1, 100, 100), ('T-B', 1, 1, 40.5, 0)")));
    // The receipt is pending, and of the same customer as both notes, so its lines can be added,
    // changed and deleted in the steps below.
    ASSERT_TRUE(q.exec(
        QStringLiteral("insert into ss_charge (billcode, billstate, companyid) values ('T-C', 0, 1)")));
    const qint64 a = scalar(QStringLiteral("select saleid from ss_sale where billcode = 'T-A'")).toLongLong();
    const qint64 b = scalar(QStringLiteral("select saleid from ss_sale where billcode = 'T-B'")).toLongLong();
    const qint64 charge =
        scalar(QStringLiteral("select chargeid from ss_charge where billcode = 'T-C'")).toLongLong();
    // The steps build on each other, so their order counts. Note A starts at 100 and B at 40.5,
    // although B was inserted with 0 owed. A line of 30 leaves A 70; cut to 10 it leaves 90; moved
    // to B it gives A back its 100 and takes B from 40.25 to 30.25. A is then made pending, which
    // lets its amount change to 120. Writing 0 into B's stored amount changes nothing, and the
    // deletes bring B back to 40.5.
    const struct
    {
        const char *step;
        double owedA, owedB;
    } steps[] = {
        {"insert into ss_chargedetail (chargeid, referbilltype, referbillid, amt) values (%3, 0, %1, 30)", 70,
         40.5},
        {"insert into ss_chargedetail (chargeid, referbilltype, referbillid, amt) values (%3, 0, %2, 0.25)",
         70, 40.25},
        {"update ss_chargedetail set amt = 10 where referbillid = %1", 90, 40.25},
        {"update ss_chargedetail set referbillid = %2 where referbillid = %1", 100, 30.25},
        {"update ss_sale set billstate = 0 where saleid = %1", 100, 30.25},
        {"update ss_sale set factamt = 120, d_rveamt = 120 where saleid = %1", 120, 30.25},
        {"update ss_sale set d_rveamt = 0 where saleid = %2", 120, 30.25},
        {"delete from ss_chargedetail where referbillid = %2 and amt = 10", 120, 40.25},
        {"delete from ss_chargedetail where referbillid = %2", 120, 40.5},
    };
    for (const auto &step : steps) {
        // The places are filled by replace and not by arg(), which fills the lowest number left in
        // the text: a step that has no %1 would get the wrong id.
        const QString sql = QString::fromLatin1(step.step)
                                .replace(QStringLiteral("%1"), QString::number(a))
                                .replace(QStringLiteral("%2"), QString::number(b))
                                .replace(QStringLiteral("%3"), QString::number(charge));
        ASSERT_TRUE(q.exec(sql)) << str(sql) << ": " << str(q.lastError().text());
        // Both notes are checked after each step, also the one the statement does not name,
        // because moving a line changes two notes at once.
        for (const auto &[id, owed] : {std::pair{a, step.owedA}, std::pair{b, step.owedB}}) {
            // Position 0 is what the view says is owed, 1 what was received, 2 the amount owed
            // worked out from the lines, and 3 the note's final amount.
            const QList<QVariantList> r = rows(
                *db, QStringLiteral(
                         "select v.d_rveamt, v.d_rvdamt, v.factamt - coalesce((select sum(d.amt) from "
                         "ss_chargedetail d where d.referbilltype = 0 and d.referbillid = v.saleid), 0), "
                         "v.factamt from v_ss_sale v where v.saleid = %1")
                         .arg(id));
            ASSERT_EQ(r.size(), 1);
            // These amounts are whole or end in .5 or .25, which a double holds exactly, so a
            // near-exact comparison is fair here.
            EXPECT_DOUBLE_EQ(r[0][0].toDouble(), owed) << str(sql) << " note " << id;
            EXPECT_DOUBLE_EQ(r[0][0].toDouble(), r[0][2].toDouble()) << str(sql) << " note " << id;
            EXPECT_NEAR(r[0][1].toDouble(), r[0][3].toDouble() - owed, 1e-9) << str(sql) << " note " << id;
        }
    }
}

namespace {
// A note's customer key as the notes list computed it before it was stored.
const char *const kComputedCustomerKey =
    "case when s.companyid is null or s.companyid = 0 then -(select min(t.saleid) from ss_sale t where "
    "(t.companyid is null or t.companyid = 0) and t.kh_name = s.kh_name) else s.companyid end";
} // namespace

// Whoever writes notes, and however, each note's stored customer key is the one the notes
// list computed from the customer and the typed names, checked over every note after each
// step: typed names that share a key, the first of them deleted, a note moved between
// names and customers, and a key written by hand.
TEST_F(SchemaTest, StoredCustomerKeysFollowEveryWriteOfNotes)
{
    QSqlQuery q(db->database());
    // With no other notes of these names, K-B and K-C share the key minus K-B's id. When K-B is
    // deleted, K-C becomes the first of the name and its own id makes the key. Renamed to K-D's
    // name, K-C has the lower id, so K-D's key changes too although K-D was not written. One write
    // may thus alter the keys of other notes, which is why the check covers the whole table.
    const char *steps[] = {
        "insert into ss_sale (billcode, companyid, kh_name) values ('K-A', 3, 'x')",
        "insert into ss_sale (billcode, companyid, kh_name) values ('K-B', null, '散客甲')",
        "insert into ss_sale (billcode, companyid, kh_name) values ('K-C', 0, '散客甲')",
        "insert into ss_sale (billcode, companyid, kh_name) values ('K-D', null, '散客乙')",
        "delete from ss_sale where billcode = 'K-B'",
        "update ss_sale set kh_name = '散客乙' where billcode = 'K-C'",
        "update ss_sale set companyid = 2 where billcode = 'K-D'",
        "update ss_sale set companyid = 0, kh_name = '散客甲' where billcode = 'K-A'",
        "update ss_sale set companykey = 99 where billcode like 'K-%'",
        "update ss_sale set companyid = 3 where billcode = 'K-A'",
        "delete from ss_sale where billcode = 'K-C'",
    };
    // Counts the notes whose stored key differs from the computed one. "is not" also counts a
    // stored NULL, for which <> would give NULL and the note would go uncounted.
    const QString wrong = QStringLiteral("select count(*) from ss_sale s where s.companykey is not (%1)")
                              .arg(QLatin1String(kComputedCustomerKey));
    // Tried before the first step, so that a key already wrong in the demo rows is not blamed on a
    // step.
    ASSERT_EQ(scalar(wrong).toInt(), 0) << "the demo notes";
    for (const char *step : steps) {
        ASSERT_TRUE(q.exec(QLatin1String(step))) << step << ": " << str(q.lastError().text());
        EXPECT_EQ(scalar(wrong).toInt(), 0) << step;
    }
    // K-D was given customer 2 and later had 99 written into its key by hand, so 2 shows that the
    // handwritten value did not stay.
    EXPECT_EQ(scalar(QStringLiteral("select companykey from ss_sale where billcode = 'K-D'")).toInt(), 2)
        << "a customer's own id";
}

// A database made before the notes stored their customer key: no column, the list's view
// computing the key for every note. Opening it adds the column and fills it, and the notes
// list reads the same rows and the same payload bytes as before, now through the key's index.
TEST_F(SchemaTest, AnOlderDatabaseWithoutStoredCustomerKeysGetsThemAndItsListReadsTheSame)
{
    // The path is kept now because db is destroyed before the file is opened again.
    const QString file = db->file();
    QSqlQuery q(db->database());
    // The first two notes share a typed name, one with a NULL customer and one with 0, and so must
    // come out with the same negative key. The third has a name of its own.
    for (const char *sql :
         {"insert into ss_sale (billcode, companyid, kh_name) values ('U-1', null, '散客甲')",
          "insert into ss_sale (billcode, companyid, kh_name) values ('U-2', 0, '散客甲')",
          "insert into ss_sale (billcode, companyid, kh_name) values ('U-3', null, '散客乙')"})
        ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql << ": " << str(q.lastError().text());
    const QString view =
        scalar(QStringLiteral("select sql from sqlite_master where name = 'v_ss_sale'")).toString();
    // The older view is made from the present one by putting the computed key in place of the
    // stored column, so the rest of the view stays alike and the rows can be compared in full.
    QString oldView = view;
    oldView.replace(QStringLiteral("s.companykey as companyid"),
                    QLatin1String(kComputedCustomerKey) + QStringLiteral(" as companyid"));
    // If the view's text no longer holds the phrase, the replacement does nothing; the test stops
    // here instead of passing on an unchanged view.
    ASSERT_NE(oldView, view);
    // SQLite refuses to drop a column that an index, trigger or view still names, so those go
    // first, then the column, and the old view is created last. The view's key is now computed and
    // has no declared type, so a row in xt_viewcoltype supplies it.
    for (const QString &sql :
         {QStringLiteral("drop trigger ss_sale_companykey_insert"),
          QStringLiteral("drop trigger ss_sale_companykey_insert_typed"),
          QStringLiteral("drop trigger ss_sale_companykey_update"),
          QStringLiteral("drop trigger ss_sale_companykey_delete"),
          QStringLiteral("drop index ss_sale_companykey"),
          // The value rules name every column, and the receipts' rules the stored key.
          QStringLiteral("drop trigger rule_ss_sale_values_insert"),
          QStringLiteral("drop trigger rule_ss_sale_values_update"),
          QStringLiteral("drop trigger rule_chargeline_collects_insert"),
          QStringLiteral("drop trigger rule_chargeline_collects_update"),
          QStringLiteral("drop trigger rule_charge_customer"), QStringLiteral("drop view v_ss_sale"),
          QStringLiteral("alter table ss_sale drop column companykey"), oldView,
          QStringLiteral("insert into xt_viewcoltype (viewname, colname, coltype) values ('v_ss_sale', "
                         "'companyid', 'integer')")})
        ASSERT_TRUE(q.exec(sql)) << str(sql) << ": " << str(q.lastError().text());
    // Ends the last statement so that it holds nothing open on the connection while the list is
    // read and the database closed.
    q.finish();
    const QString list = QStringLiteral("select * from v_ss_sale order by saleid");
    // Turns the list into the bytes a client would get. It takes db by reference, so after the
    // file is opened again the same function reads through the new connection.
    const auto read = [&] {
        QSqlQuery r(db->database());
        r.setForwardOnly(true);
        EXPECT_TRUE(r.exec(list)) << str(r.lastError().text());
        return SqlPayload::fromQuery(r, QStringLiteral("v_ss_sale"),
                                     db->declaredTypes(QStringLiteral("v_ss_sale")));
    };
    // The rows and the payload are both kept: the payload also holds the column types, which could
    // change while the values stayed equal.
    const QList<QVariantList> before = rows(*db, list);
    const QByteArray payloadBefore = read();
    db.reset();

    QString error;
    db = std::make_unique<ServerDatabase>(file);
    ASSERT_TRUE(db->open(&error)) << str(error);
    // While the keys are worked out, and once they are.
    EXPECT_EQ(rows(*db, list), before);
    EXPECT_EQ(read(), payloadBefore);
    // The reads above ran without waiting, so the list has to be right in the middle of the
    // upgrade as well. From here on the work is finished, and the stored keys themselves can be
    // checked.
    ASSERT_TRUE(db->waitForUpgrade());
    // The view's text has to be exactly the current one again, not merely one that gives the same
    // rows.
    EXPECT_EQ(scalar(QStringLiteral("select sql from sqlite_master where name = 'v_ss_sale'")).toString(),
              view);
    EXPECT_EQ(rows(*db, list), before);
    EXPECT_EQ(read(), payloadBefore);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_sale s where s.companykey is not (%1)")
                         .arg(QLatin1String(kComputedCustomerKey)))
                  .toInt(),
              0);
    // The last column of a query plan row is SQLite's description of the step. It must name the
    // index, which could not be used while the view computed the key.
    EXPECT_TRUE(
        rows(*db, QStringLiteral("explain query plan select count(*) from v_ss_sale where companyid = 3"))
            .constFirst()
            .constLast()
            .toString()
            .contains(QLatin1String("ss_sale_companykey")));

    expectOpenedAgainWithNothingMade(file);
}

// Whoever writes, a number column of a table clients write never takes an infinity, nor a
// NULL where it takes none (what SQLite makes of a NaN): each such column the catalog lists is
// tried by an insert and by an update of a row that may still change. The outstanding amount
// alone takes any value, which the schema works out again at once.
TEST_F(SchemaTest, NoColumnClientsWriteStoresANumberThatIsNotFinite)
{
    // Anchored at the start and ended at a word boundary, so decimal(18,6) matches with its size,
    // while date and varchar columns do not.
    static const QRegularExpression numberType(QStringLiteral("^(integer|boolean|money|decimal)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The bills' own rules keep audited bills as they are.
    const QHash<QString, QString> changeable = {
        {QStringLiteral("ss_sale"), QStringLiteral("billstate = 0")},
        {QStringLiteral("ss_charge"), QStringLiteral("billstate = 0")},
        {QStringLiteral("ss_saledetail"),
         QStringLiteral("saleid in (select saleid from ss_sale where billstate = 0)")},
        {QStringLiteral("ss_chargedetail"),
         QStringLiteral("chargeid in (select chargeid from ss_charge where billstate = 0)")},
    };
    // The end of the message, which says that the column must be a valid number. It begins with
    // the closing quotation mark, so the column's caption stands before it.
    const QString refusal = QString::fromUtf16(u"”必须是有效的数字！");
    QSqlQuery q(db->database());
    int columns = 0;
    int updates = 0;
    for (const QString &table : db->allSources()) {
        // Views cannot be written this way, and the tables owned by the server are not written by
        // clients, so the rule is not asked of them.
        if (db->isView(table) || WritePolicy::serverOwnedTables().contains(table))
            continue;
        // Tables without an entry get the condition 1, which is true for each row.
        const QString where = changeable.value(table, QStringLiteral("1"));
        const bool hasRow =
            scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt() > 0;
        // The name notnull is quoted because NOTNULL is an operator in SQLite. The fields are the
        // column's name, its type, whether it refuses NULL, and its place in the primary key, 0
        // when it has none.
        for (const QVariantList &c : rows(*db, QStringLiteral("select name, type, \"notnull\", pk from "
                                                              "pragma_table_info('%1')")
                                                   .arg(table))) {
            const QString column = c[0].toString();
            if (c[3].toInt() != 0 || !numberType.match(c[1].toString()).hasMatch())
                continue;
            ++columns;
            // 9e999 is read as infinity at once, while -1e308 * 10 becomes minus infinity by
            // arithmetic, since a double ends near 1.8e308. Both ways and both signs are tried.
            QStringList values = {QStringLiteral("9e999"), QStringLiteral("-1e308 * 10")};
            // Infinity less infinity is a NaN, which SQLite turns into NULL. It is tried only
            // where the column refuses NULL, as elsewhere it is an accepted value.
            if (c[2].toInt() != 0)
                values.append(QStringLiteral("(9e999) - (9e999)"));
            for (const QString &value : std::as_const(values)) {
                QStringList writes = {
                    QStringLiteral("insert into %1 (%2) values (%3)").arg(table, column, value)};
                // The update goes to a single row, the first that the table's own rules still let
                // change. Otherwise the refusal could come from a rule about audited bills and say
                // nothing about the number.
                if (hasRow)
                    writes.append(
                        QStringLiteral("update %1 set %2 = %3 where rowid = (select min(rowid) from %1 "
                                       "where %4)")
                            .arg(table, column, value, where));
                updates += hasRow ? 1 : 0;
                for (const QString &sql : std::as_const(writes)) {
                    // For this column the result of the write is not looked at, because the schema
                    // replaces the value afterwards. The count that follows the loops demands that
                    // no NULL and no infinity is left in it.
                    if (table == u"ss_sale" && column == u"d_rveamt") {
                        q.exec(sql);
                        continue;
                    }
                    EXPECT_FALSE(q.exec(sql)) << str(sql);
                    // The message is checked as well as the refusal: the insert leaves other
                    // columns out, so it might fail for a reason that has nothing to do with the
                    // number.
                    EXPECT_TRUE(q.lastError().databaseText().startsWith(u'“') &&
                                q.lastError().databaseText().endsWith(refusal))
                        << str(sql) << ": " << str(q.lastError().text());
                }
            }
        }
    }
    // Low bounds for both counts, so that a type pattern that no longer matches, or tables without
    // a changeable row, cannot leave the loops with next to nothing to do.
    EXPECT_GT(columns, 150);
    EXPECT_GT(updates, 300);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_sale where d_rveamt is null or d_rveamt in "
                                    "(9e999, -9e999)"))
                  .toInt(),
              0);

    // Named by the column's caption where a grid gives one.
    EXPECT_FALSE(q.exec(QStringLiteral("update aa_goods set price = 1e308 * 10 where goodsid = 1")));
    EXPECT_EQ(q.lastError().databaseText(), QString::fromUtf16(u"“单价1”必须是有效的数字！"));
    // A discount of 1 multiplied twice by 1e300 would be 1e600, far beyond a double, so it becomes
    // infinity by way of the column's own value.
    EXPECT_FALSE(q.exec(QStringLiteral("update aa_company set disc = disc * 1e300 * 1e300")));
    EXPECT_EQ(q.lastError().databaseText(), QString::fromUtf16(u"“折扣”必须是有效的数字！"));
    // A column that takes NULL keeps taking it, whatever made it; numbers in text are numbers.
    EXPECT_TRUE(q.exec(QStringLiteral("update aa_goods set goodstypeid = (9e999) - (9e999), price = '12.5' "
                                      "where goodsid = 1")))
        << str(q.lastError().text());
    // NULL written plainly has to be taken just like the NULL that came from a NaN in the
    // statement before.
    EXPECT_TRUE(q.exec(QStringLiteral("update aa_staff set departmentid = null where staffid = 2")));
    // The text '12.5' has come back as the number 12.5, since the column's type makes SQLite
    // convert it on storing, and "is null" reads as 1.
    EXPECT_EQ(rows(*db, QStringLiteral("select goodstypeid is null, price from aa_goods where goodsid = 1")),
              (QList<QVariantList>{{1, 12.5}}));
}

// A database made before the notes' outstanding amounts were kept by the schema: the old
// view summing receipts per row, no triggers, the stored amounts stale. Opening it brings
// the schema up to date in place, keeps every row and works the stored amounts out once;
// opening it again changes nothing.
TEST_F(SchemaTest, AnOlderDatabaseIsUpgradedInPlaceKeepingItsRows)
{
    const QString file = db->file();
    const qint64 notes = scalar(QStringLiteral("select count(*) from ss_sale")).toLongLong();
    const qint64 lines = scalar(QStringLiteral("select count(*) from ss_chargedetail")).toLongLong();
    // Taken before anything is dropped, as the text that the upgrade must bring back.
    const QString currentView =
        scalar(QStringLiteral("select sql from sqlite_master where name = 'v_ss_sale'")).toString();
    {
        // The query lives in this inner block so that it is gone before the database is closed
        // below.
        QSqlQuery q(db->database());
        // The triggers go first; had they stayed, the last statement would not leave wrong
        // amounts, because they would correct each one as it was written. That statement sets what
        // is owed to the full amount, as if no receipt existed.
        for (const char *sql :
             {"drop trigger ss_sale_rveamt_insert", "drop trigger ss_sale_rveamt_update",
              "drop trigger ss_chargedetail_rveamt_insert", "drop trigger ss_chargedetail_rveamt_delete",
              "drop trigger ss_chargedetail_rveamt_update", "drop view v_ss_sale",
              "create view v_ss_sale as select s.saleid, s.billstate, s.companyid, s.factamt, "
              "round(coalesce((select sum(d.amt) from ss_chargedetail d where d.referbilltype = 0 and "
              "d.referbillid = s.saleid), 0), 4) as d_rvdamt, round(s.factamt - coalesce((select sum(d.amt) "
              "from ss_chargedetail d where d.referbilltype = 0 and d.referbillid = s.saleid), 0), 4) as "
              "d_rveamt from ss_sale s",
              "insert or replace into xt_viewcoltype (viewname, colname, coltype) values ('v_ss_sale', "
              "'d_rveamt', 'money')",
              "update ss_sale set d_rveamt = factamt"})
            ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql << ": " << str(q.lastError().text());
    }
    // Shows that the stored amounts really are out of date now. If no note had receipts, they
    // would be right already and the upgrade would have nothing to prove.
    ASSERT_GT(scalar(QStringLiteral("select count(*) from ss_sale s where d_rveamt <> (select d_rveamt from "
                                    "v_ss_sale v where v.saleid = s.saleid)"))
                  .toInt(),
              0)
        << "the fixture has notes with receipts";
    db.reset();

    QString error;
    db = std::make_unique<ServerDatabase>(file);
    ASSERT_TRUE(db->open(&error)) << str(error);
    // The stored amounts are read only after this, when the work the upgrade goes on with after
    // open() is done.
    ASSERT_TRUE(db->waitForUpgrade());
    EXPECT_EQ(scalar(QStringLiteral("select sql from sqlite_master where name = 'v_ss_sale'")).toString(),
              currentView);
    // Five triggers with this part in their names were dropped above, and the same number has to
    // be back.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sqlite_master where type = 'trigger' and name like "
                                    "'%rveamt%'"))
                  .toInt(),
              5);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_sale")).toLongLong(), notes);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_chargedetail")).toLongLong(), lines);
    // The expected amount is worked out from the receipt lines here, in the statement itself, and
    // not taken from the view, so a mistake in the new view cannot hide one in the stored column.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from ss_sale s where d_rveamt <> round(factamt - "
                              "coalesce((select sum(d.amt) from ss_chargedetail d where d.referbilltype = 0 "
                              "and d.referbillid = s.saleid), 0), 4)"))
            .toInt(),
        0);
    // The view computes what a note owes (nothing when void): its declared type is kept.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from xt_viewcoltype where viewname = 'v_ss_sale' and "
                                    "colname = 'd_rveamt'"))
                  .toInt(),
              1);
    // The type must also reach those who ask the catalog for it, not merely be a row in the type
    // table.
    EXPECT_EQ(db->declaredTypes(QStringLiteral("v_ss_sale")).value(QStringLiteral("d_rveamt")),
              QStringLiteral("money"));

    expectOpenedAgainWithNothingMade(file);
}

TEST_F(SchemaTest, PasswordsAreStoredOnlyAsHashesThatVerify)
{
    const QList<QVariantList> operators = rows(
        *db,
        QStringLiteral("select staffid, name, pwdhash from aa_staff where pwdhash is not null order by 1"));
    // Just the two operators from the settings have a hash; other members of staff have NULL and
    // are not in the result.
    ASSERT_EQ(operators.size(), 2);
    // The field other holds the second operator's password, so that each hash is also tried with a
    // password that is real but not its own.
    const struct
    {
        int id;
        QString name;
        QString password;
        QString other;
    } expected[] = {
        {DemoData::kAdminId, settings.adminName, settings.adminPassword, settings.operatorPassword},
        {DemoData::kOperatorId, settings.operatorName, settings.operatorPassword, settings.adminPassword}};
    for (int i = 0; i < 2; ++i) {
        const QString hash = operators[i][2].toString();
        EXPECT_EQ(operators[i][0].toInt(), expected[i].id);
        EXPECT_EQ(operators[i][1].toString(), expected[i].name);
        // The prefix is libsodium's mark for an Argon2id hash, which carries its cost and salt in
        // the same string.
        EXPECT_TRUE(hash.startsWith(QLatin1String("$argon2id$"))) << str(hash);
        // The shipped server's demo keeps the interactive cost.
        EXPECT_EQ(crypto_pwhash_str_needs_rehash(hash.toLatin1().constData(),
                                                 crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                 crypto_pwhash_MEMLIMIT_INTERACTIVE),
                  0)
            << str(hash);
        EXPECT_TRUE(PasswordHash::verify(hash, expected[i].password));
        EXPECT_FALSE(PasswordHash::verify(hash, expected[i].other));
        // An empty password must not open an account that has one set.
        EXPECT_FALSE(PasswordHash::verify(hash, QString()));
        EXPECT_FALSE(hash.contains(expected[i].password));
    }
    // The hashes are compared as stored. Equal ones would mean that one operator's password served
    // both accounts.
    EXPECT_NE(operators[0][2], operators[1][2]);
    // Someone without a hash cannot log in, not even with an empty password: two empty strings are
    // not taken as a match.
    EXPECT_FALSE(PasswordHash::verify(QString(), QString()));
    // A string with the right prefix but a broken rest has to be refused like a wrong password.
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("$argon2id$v=19$broken"), settings.adminPassword));

    // No text anywhere in the database holds a password in clear.
    for (const QString &source : db->allSources()) {
        if (db->isView(source))
            continue;
        for (const ServerDatabase::Column &c : db->columns(source)) {
            // Both sides are cast to blobs, so instr compares plain bytes whatever type the column
            // has, and a password inside a longer text or a stored file is found too. The password
            // is bound as a value, which keeps its characters out of the statement's syntax.
            for (const QString &password : {settings.adminPassword, settings.operatorPassword}) {
                const QVariant hits = db->scalar(
                    QStringLiteral(
                        "select count(*) from %1 where instr(cast(%2 as blob), cast(? as blob)) > 0")
                        .arg(source, c.name),
                    {password});
                EXPECT_EQ(hits.toInt(), 0) << str(source) << "." << str(c.name);
            }
        }
    }
}

// Stands outside the fixture because it needs a database filled under another setting, and the
// fixture fills its own in SetUp from settings that do not change.
TEST(SchemaCheapHashes, TestServersDemoHashesAreCheapAndStillVerify)
{
    QTemporaryDir dir;
    ServerSettings settings = demoSettings();
    // Has to be set before the file is made, since the hashes are written along with the demo
    // rows.
    settings.cheapDemoHashes = true;
    const QString file = dir.filePath(QStringLiteral("cheap.sqlite"));
    QString error;
    ASSERT_TRUE(DemoDatabaseFile::copyTo(file, settings, &error)) << str(error);
    ServerDatabase db(file);
    ASSERT_TRUE(db.open(&error)) << str(error);
    const QList<QVariantList> hashes =
        rows(db, QStringLiteral("select pwdhash from aa_staff where pwdhash is not null order by staffid"));
    ASSERT_EQ(hashes.size(), 2);
    const QString admin = hashes[0][0].toString();
    const QString op = hashes[1][0].toString();
    // libsodium returns 0 only when the hash was made with the given cost. It also returns
    // something else for a string it cannot read, so the verify calls that follow are needed to
    // show that these are working hashes of another cost.
    EXPECT_NE(crypto_pwhash_str_needs_rehash(admin.toLatin1().constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                             crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0)
        << str(admin);
    EXPECT_TRUE(PasswordHash::verify(admin, settings.adminPassword));
    EXPECT_FALSE(PasswordHash::verify(admin, settings.operatorPassword));
    EXPECT_TRUE(PasswordHash::verify(op, settings.operatorPassword));
    EXPECT_FALSE(PasswordHash::verify(op, settings.adminPassword));
}

TEST_F(SchemaTest, TheLoginViewGivesTheRoleRightsAndSettingsOfEachOperator)
{
    // A useflag of 0 means in use, while 1 marks what has been stopped, so the list holds active
    // staff who have the login flag.
    const QList<QVariantList> logins =
        rows(*db, QStringLiteral(
                      "select staffid, name, rightname, rightdetail, leavemin, departmentid, departmentname, "
                      "printwayid, printwayname from v_aa_stafflogin where loginflag_p = 1 and useflag = 0 "
                      "order by staffid"));
    ASSERT_EQ(logins.size(), 2);
    const QVariantList &admin = logins[0];
    EXPECT_EQ(admin[1].toString(), settings.adminName);
    EXPECT_TRUE(admin[2].toString().contains(QStringLiteral("管理员权限")));
    // The administrator's detailed rights are empty: the role's name, checked above, is what marks
    // him out.
    EXPECT_EQ(admin[3].toString(), QString());
    EXPECT_EQ(admin[5].toInt(), 0) << "no department reads 0";
    EXPECT_EQ(admin[7].toInt(), 0) << "no print way reads 0";
    // toInt() gives 0 for NULL as well, so the check for 0 above could not tell the two apart. The
    // view has to deliver a real 0.
    EXPECT_TRUE(admin[5].isValid() && !admin[5].isNull());

    const QVariantList &op = logins[1];
    EXPECT_EQ(op[1].toString(), settings.operatorName);
    EXPECT_FALSE(op[2].toString().contains(QStringLiteral("管理员权限")));
    // The rights come as one text separated by commas. Both lists are sorted so that the
    // comparison does not depend on the order in which they were stored.
    QStringList granted = op[3].toString().split(u',');
    QStringList wanted = DemoData::operatorRights();
    granted.sort();
    wanted.sort();
    EXPECT_EQ(granted, wanted);
    EXPECT_EQ(op[4].toInt(), 30);
    EXPECT_EQ(op[6].toString(), QStringLiteral("销售部"));
    EXPECT_EQ(op[5].toInt(),
              scalar(QStringLiteral("select departmentid from aa_department where name = '销售部'")).toInt());
    EXPECT_FALSE(op[8].toString().isEmpty());
    // The account-set list of the login dialog.
    EXPECT_EQ(
        rows(*db, QStringLiteral("select sysinfoid, accountname from xt_sysinfo a where a.useflag=0")).size(),
        1);
    // Two account sets exist but only one was listed above, which shows that the filter on useflag
    // leaves one out.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from xt_sysinfo")).toInt(), 2);
}

TEST_F(SchemaTest, AccountSettingsHoldEveryKeyTheClientReadsInAFormItAccepts)
{
    // Pairs a setting's key with the form its value must have. Adding a key here demands that the
    // demo rows hold it exactly once.
    struct Key
    {
        const char *key;
        char kind; // b yes/no flag, i whole number, d decimal, t text
    };
    const Key keys[] = {
        {"pagesize_p", 'i'},        {"printpreview", 'b'}, {"softname", 't'},
        {"useaccountname", 'b'},    {"amtminus", 'b'},     {"amtunit", 't'},
        {"printfixed", 'b'},        {"lower2upper", 'b'},  {"editbillcode", 'b'},
        {"editbilldate", 'b'},      {"taxrate", 'd'},      {"calcflag", 'i'},
        {"modalcalc", 't'},         {"definecalc0", 't'},  {"definecalc1", 't'},
        {"definecalc2", 't'},       {"definecalc3", 't'},  {"defaultprint", 'b'},
        {"point_qty", 'i'},         {"point_weight", 'i'}, {"point_marea", 'i'},
        {"point_price", 'i'},       {"point_amt", 'i'},    {"point_ratio", 'i'},
        {"comma_qty", 'b'},         {"comma_weight", 'b'}, {"comma_marea", 'b'},
        {"comma_price", 'b'},       {"comma_amt", 'b'},    {"autosave_billboxdata", 'b'},
        {"input_companyname", 'b'},
    };
    EXPECT_EQ(columnNames(*db, QStringLiteral("xt_accountset")).first(), QStringLiteral("accountsetid"));
    // This exact remark marks a setting as a yes/no flag. The flags must carry it word for word,
    // and the other settings must not have it.
    const QString yesNo = QStringLiteral("1---是   0---否");
    for (const Key &k : keys) {
        // Rows with typeflag 0 are the clients' settings. The count of one that follows refuses a
        // missing key and a doubled one alike.
        const QList<QVariantList> found = rows(
            *db, QStringLiteral(
                     "select cfgvalues, remark, name from xt_accountset where typeflag=0 and cfgkey='%1'")
                     .arg(QLatin1String(k.key)));
        ASSERT_EQ(found.size(), 1) << k.key;
        const QString value = found[0][0].toString();
        EXPECT_FALSE(found[0][2].toString().isEmpty()) << k.key;
        bool ok = true;
        // Text settings have no case here: any text will do, and for them only the name and the
        // remark are checked.
        switch (k.kind) {
        case 'b':
            // A flag is stored as the single character 0 or 1, so a value such as "true" or an
            // empty one is refused.
            EXPECT_EQ(found[0][1].toString(), yesNo) << k.key;
            EXPECT_TRUE(value == QLatin1String("0") || value == QLatin1String("1")) << k.key;
            break;
        case 'i':
            value.toInt(&ok);
            EXPECT_TRUE(ok) << k.key << " = " << str(value);
            break;
        case 'd':
            value.toDouble(&ok);
            EXPECT_TRUE(ok) << k.key << " = " << str(value);
            break;
        }
        // The other direction: a number or text carrying the flags' remark would be presented as a
        // yes/no choice.
        if (k.kind != 'b') {
            EXPECT_NE(found[0][1].toString(), yesNo) << k.key;
        }
    }
    // Bill-number rules for notes and receipts, and the server's own rows kept apart.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from xt_billconfig where billtype in ('送货单','收款单')"))
            .toInt(),
        2);
    // Rows of another typeflag do exist, so the filter used for the keys above has something to
    // keep out.
    EXPECT_GT(scalar(QStringLiteral("select count(*) from xt_accountset where typeflag <> 0")).toInt(), 0);
}

TEST_F(SchemaTest, NewBillsFindTheirDefaultsAndStaff)
{
    // Each of these dictionaries needs an entry that is the default and still in use, because the
    // query filters on both flags. A default that has been stopped would leave it empty.
    for (const char *table : {"aa_batchno", "aa_deliverytype", "aa_carno", "aa_chargetype", "aa_invoice"})
        EXPECT_FALSE(
            rows(*db, QStringLiteral("select name from %1 a where defaultflag=1 and useflag=0 order by "
                                     "defaultflag asc,name asc limit 1")
                          .arg(QLatin1String(table)))
                .isEmpty())
            << table;
    // Exactly one person in use for each of the three flags, so the choice on a new bill has a
    // single answer.
    for (const char *flag : {"zg_flag", "kj_flag", "sk_flag"})
        EXPECT_EQ(rows(*db, QStringLiteral("select name from aa_staff a where %1=1 and useflag=0")
                                .arg(QLatin1String(flag)))
                      .size(),
                  1)
            << flag;
    EXPECT_GT(scalar(QStringLiteral("select count(*) from aa_staff where sk_flag=1 and useflag=1")).toInt(),
              0)
        << "a collector who left shows that the stop flag counts";
    // Remarks come in two types, 0 and 1, and each needs at least one entry in use.
    for (int typeflag : {0, 1})
        EXPECT_GT(scalar(QStringLiteral("select count(*) from aa_remark where useflag=0 and typeflag=%1")
                             .arg(typeflag))
                      .toInt(),
                  0);
    const QStringList kinds = dictionaries(*db);
    EXPECT_EQ(kinds.size(), 17) << "sixteen tables of the seventeen kinds, and the warehouses";
    // One entry would make a list without a choice, so each dictionary has to hold at least two.
    for (const QString &source : kinds) {
        EXPECT_GT(scalar(QStringLiteral("select count(*) from ") + source).toInt(), 1) << str(source);
    }
}

TEST_F(SchemaTest, DemoNameCodesArePinyinInitials)
{
    // Sources with names and codes that are not dictionaries are listed by hand, since they have
    // no default flag and dictionaries() does not find them.
    QStringList sources = {QStringLiteral("aa_goods"), QStringLiteral("aa_company"),
                           QStringLiteral("aa_department"), QStringLiteral("aa_goodstype"),
                           QStringLiteral("aa_companytype")};
    sources += dictionaries(*db);
    for (const QString &source : sources)
        for (const QVariantList &r : rows(*db, QStringLiteral("select name, namecode from ") + source))
            EXPECT_EQ(r[1].toString(), PinyinInitials(r[0].toString()))
                << str(source) << " " << str(r[0].toString());
    // Staff whose names come from the settings have no code yet; the others have theirs.
    for (const QVariantList &r :
         rows(*db, QStringLiteral("select name, namecode from aa_staff where staffid > 2")))
        EXPECT_EQ(r[1].toString(), PinyinInitials(r[0].toString())) << str(r[0].toString());
}

TEST_F(SchemaTest, ColumnSettingsNameColumnsOfTheirGridsData)
{
    // Says where each grid gets its rows. Several grids may read one view, as the two on v_ss_sale
    // do; a grid that gains column settings in the demo needs an entry here.
    const QHash<QString, QString> gridSource = {
        {QStringLiteral("产品目录主项"), QStringLiteral("v_aa_goodslist")},
        {QStringLiteral("客户目录主项"), QStringLiteral("v_aa_companylist")},
        {QStringLiteral("员工目录主项"), QStringLiteral("v_aa_stafflist")},
        {QStringLiteral("送货查询主项"), QStringLiteral("v_ss_sale")},
        {QStringLiteral("待收款送货单主项"), QStringLiteral("v_ss_sale")},
        {QStringLiteral("送货查询明细1"), QStringLiteral("ss_saledetail")},
        {QStringLiteral("收款查询主项"), QStringLiteral("v_ss_charge")},
        {QStringLiteral("收款查询明细1"), QStringLiteral("v_ss_chargedetail")},
    };
    const QList<QVariantList> settingsRows = rows(
        *db,
        QStringLiteral("select gridname, s_truecolname, s_bycolname, staffid from aa_stafflvcfg order by 1"));
    EXPECT_GE(settingsRows.size(), 10);
    QSet<QString> grids;
    for (const QVariantList &r : settingsRows) {
        const QString grid = r[0].toString();
        grids.insert(grid);
        // Stops at an unknown grid: without a source there would be no columns, and the checks
        // after it would fail with a message that hides the cause.
        ASSERT_TRUE(gridSource.contains(grid)) << str(grid);
        const QStringList columns = columnNames(*db, gridSource.value(grid));
        EXPECT_TRUE(columns.contains(r[1].toString())) << str(grid) << " " << str(r[1].toString());
        // The second column name is optional, so an empty one is passed over; where it is given it
        // must be in the same source.
        if (!r[2].toString().isEmpty()) {
            EXPECT_TRUE(columns.contains(r[2].toString())) << str(grid) << " " << str(r[2].toString());
        }
        EXPECT_EQ(r[3].toInt(), DemoData::kOperatorId);
    }
    // At least ten settings could all belong to one grid, so the number of different grids has a
    // lower bound of its own.
    EXPECT_GE(grids.size(), 3);
}

TEST_F(SchemaTest, OfficeRowsAndAttachmentsReadThroughTheirViews)
{
    // The notice stays current, whatever the day the demo runs.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from v_oa_callboard where date(startdate) <= date('now') and "
                              "date(enddate) >= date('now') and by_op is not null"))
            .toInt(),
        1);
    // One note with flag 0 is expected, read through the view, so a join that lost or doubled the
    // row would show.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from v_oa_note where flag = 0")).toInt(), 1);
    // The attachments' flags, written -1 as the client writes them, list as 1; every file is
    // stored, and the pictures have their small copies.
    const QList<QVariantList> files = rows(
        *db,
        QStringLiteral(
            "select p.defaultflag, p.bm, p.by_refercode, p.by_refername, length(f.filedata), "
            "p.filetype, p.showflag, (select count(*) from xt_filestore s where s.filename in "
            "('l_' || p.filename, 's_' || p.filename)) from v_aa_picfilelist p join xt_filestore f "
            "on f.filename = p.filename and f.fileflag = 1 order by p.defaultflag desc, p.picfileid asc"));
    // The join needs a stored file with the same name and fileflag 1, so an attachment whose
    // content is missing drops out and the count falls below 12.
    ASSERT_EQ(files.size(), 12);
    QStringList types;
    for (const QVariantList &f : files) {
        EXPECT_EQ(f[1].toInt(), 0);
        EXPECT_EQ(f[2].toString(), QStringLiteral("SP0001"));
        EXPECT_EQ(f[3].toString(), QStringLiteral("可乐"));
        EXPECT_GT(f[4].toInt(), 0);
        // The last field counts the small copies, stored under the file's name with l_ or s_
        // before it. A file with showflag 1 must have both, any other file none.
        EXPECT_EQ(f[7].toInt(), f[6].toInt() == 1 ? 2 : 0) << f[5].toString().toStdString();
        types.append(f[5].toString());
    }
    // Two files are flagged as default, and the sort on that flag puts them first; the third shows
    // that the flag ends there.
    EXPECT_EQ(files[0][0].toInt(), 1);
    EXPECT_EQ(files[1][0].toInt(), 1);
    EXPECT_EQ(files[2][0].toInt(), 0);
    // The order follows from the query: the two defaults first, then the others by their id. The
    // text file thus stands before the first picture.
    EXPECT_EQ(types, (QStringList{".txt", ".png", ".jpg", ".psd", ".pdf", ".xlsx", ".xls", ".xml", ".ini",
                                  ".htm", ".rtf", ".docx"}));
    // The goods list names the default picture, not the document listed before it.
    EXPECT_EQ(scalar(QStringLiteral("select by_filename from v_aa_goodslist where goodsid = 1")).toString(),
              QStringLiteral("{1A2B3C4D-0001-4E5F-8A9B-0C1D2E3F4A01}.png"));
}

TEST_F(SchemaTest, FillingAgainGivesTheSameRowsAndIds)
{
    // Joins id, bill number and amount of each note into one text, so that a single comparison
    // covers them all. It is read before the second filling.
    const QString before =
        scalar(QStringLiteral("select group_concat(saleid || ':' || billcode || ':' || factamt) "
                              "from ss_sale"))
            .toString();
    QString error;
    // Filled over rows that are already there. The notes must come back with the same ids, because
    // other rows refer to them by id.
    ASSERT_TRUE(db->fillDemoData(settings, &error)) << str(error);
    EXPECT_EQ(scalar(QStringLiteral(
                         "select group_concat(saleid || ':' || billcode || ':' || factamt) from ss_sale"))
                  .toString(),
              before);
    // Numbering that went on after the first filling would show here as a range that starts above
    // 1.
    EXPECT_EQ(scalar(QStringLiteral("select min(goodsid) || '-' || max(goodsid) from aa_goods")).toString(),
              QStringLiteral("1-169"));
    EXPECT_EQ(scalar(QStringLiteral("select min(staffid) from aa_staff where gly_flag = 1")).toInt(),
              DemoData::kAdminId);
    // A second filling that added to the old rows would leave this key twice.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from xt_accountset where cfgkey = 'printpreview'")).toInt(),
        1);
}

namespace {
// A column and how it must be described to the client. Size is for text, precision and scale are
// for decimals; where a type has no use for a figure it is 0.
struct TypeCase
{
    const char *source;
    const char *column;
    const char *dataType;
    int size;
    int precision;
    int scale;
};

// Names a failing case by source and column, as in v_ss_sale.by_disc.
void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.source << "." << c.column;
}

// Gives each column case the fixture's database, as SchemaSources does for whole sources.
class SchemaPayloadTypes : public SchemaTest, public ::testing::WithParamInterface<TypeCase>
{
};
} // namespace

TEST_P(SchemaPayloadTypes, GiveTheClientsColumnTypes)
{
    const TypeCase &c = GetParam();
    const QHash<QString, QString> types = db->declaredTypes(QLatin1String(c.source));
    // Checked first because value() gives an empty text for a column that is not there, and the
    // failure would then look like a wrong type.
    ASSERT_TRUE(types.contains(QLatin1String(c.column))) << c.source << "." << c.column;
    // Goes the way a payload goes, from the declared type in the catalog to the client's type, so
    // a fault in either step shows here.
    const PayloadColumn col =
        SqlPayload::columnFor(QLatin1String(c.column), types.value(QLatin1String(c.column)));
    EXPECT_EQ(col.dataType, QLatin1String(c.dataType));
    EXPECT_EQ(col.size, c.size);
    EXPECT_EQ(col.precision, c.precision);
    EXPECT_EQ(col.scale, c.scale);
}

// Covers stored columns, columns that views pass through, and computed ones such as d_rveamt,
// whose type SQLite does not know. A view may describe one amount as Currency while a line table
// gives FmtBCD with precision 18 and scale 6.
INSTANTIATE_TEST_SUITE_P(Columns, SchemaPayloadTypes,
                         ::testing::Values(TypeCase{"ss_sale", "saleid", "Int32", 0, 0, 0},
                                           TypeCase{"ss_sale", "billdate", "Date", 0, 0, 0},
                                           TypeCase{"ss_sale", "emp_date", "DateTime", 0, 0, 0},
                                           TypeCase{"v_ss_sale", "factamt", "Currency", 0, 0, 0},
                                           TypeCase{"v_ss_sale", "d_rveamt", "Currency", 0, 0, 0},
                                           TypeCase{"v_ss_sale", "by_companyname", "WideString", 200, 0, 0},
                                           TypeCase{"v_ss_sale", "by_disc", "FmtBCD", 0, 18, 6},
                                           TypeCase{"ss_saledetail", "qty", "FmtBCD", 0, 18, 6},
                                           TypeCase{"ss_saledetail", "amt", "FmtBCD", 0, 18, 6},
                                           TypeCase{"ss_saledetail", "producdate", "Date", 0, 0, 0},
                                           TypeCase{"ss_saledetail", "f1", "WideString", 10, 0, 0},
                                           TypeCase{"aa_goods", "name", "WideString", 200, 0, 0},
                                           TypeCase{"v_aa_goodslist", "price", "Currency", 0, 0, 0},
                                           TypeCase{"v_aa_goodslist", "picfile", "Blob", 0, 0, 0},
                                           TypeCase{"v_aa_goodslist", "updatetime", "DateTime", 0, 0, 0},
                                           TypeCase{"aa_stafflvcfg", "m_showflag", "Boolean", 0, 0, 0},
                                           TypeCase{"xt_billconfig", "dateseparator", "Boolean", 0, 0, 0},
                                           TypeCase{"v_aa_picfilelist", "defaultflag", "Boolean", 0, 0, 0},
                                           TypeCase{"v_aa_stafflogin", "rightdetail", "WideString", 4000, 0,
                                                    0},
                                           TypeCase{"v_aa_stafflogin", "departmentid", "Int32", 0, 0, 0},
                                           TypeCase{"v_aa_companylist", "t_rveamt", "Currency", 0, 0, 0},
                                           TypeCase{"v_ss_chargedetail", "by_d_rveamt", "Currency", 0, 0, 0},
                                           TypeCase{"v_ss_chargedetail", "by_billdate", "Date", 0, 0, 0},
                                           TypeCase{"oa_callboard", "content", "WideMemo", 0, 0, 0},
                                           TypeCase{"xt_accountset", "cfgvalues", "WideString", 500, 0, 0}));

TEST_F(SchemaTest, AnEmptyReadOfAViewStillTypesItsComputedColumns)
{
    QSqlQuery q(db->database());
    // No note has the id 0, so the read is empty and no value is there from which a type could be
    // guessed.
    ASSERT_TRUE(q.exec(QStringLiteral("select * from v_ss_sale a where saleid=0")));
    const QByteArray stream =
        SqlPayload::fromQuery(q, QStringLiteral("v_ss_sale"), db->declaredTypes(QStringLiteral("v_ss_sale")));
    // The fragments are compared letter for letter, so the order of the fields in the payload is
    // fixed by them as well. Between them they cover a text with its size, an amount and a date.
    for (const char *column :
         {R"("Name":"by_companyname","SourceName":"by_companyname","DataType":"WideString","Size":200)",
          R"("Name":"d_rveamt","SourceName":"d_rveamt","DataType":"Currency")",
          R"("Name":"billdate","SourceName":"billdate","DataType":"Date")"})
        EXPECT_TRUE(stream.contains(column)) << column;
    // The list of rows is still written when it is empty, so the client finds the columns and an
    // empty list side by side.
    EXPECT_TRUE(stream.contains(R"("RowList":[])"));
}
