/*
 * Checks how the client fills its account settings, company data and new-bill defaults from the
 * server's tables. The first test converts single key and value pairs with no server. The others
 * run LoadAccountSettings or LoadBillDefaults against a test server, after changing its database
 * through a second connection or replacing an endpoint's reply. The results land in the shared
 * session and account settings, where a value that is not read stays as it was, so many tests
 * plant an old value first and look whether it survived.
 */
#include "core/session/AccountSettings.h"
#include "core/session/ErrorLog.h"
#include "core/session/Session.h"
#include "server/store/DemoData.h"
#include "server/store/ServerDatabase.h"
#include "shell/LoadAccountSettings.h"
#include "shell/LoadBillDefaults.h"
#include "tests/support/ErrorLogLines.h"
#include "tests/support/TestServer.h"

#include "core/runtime/Clock.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// --- One row at a time ------------------------------------------------------------------

TEST(ApplyAccountSetting, ConvertsEachKindWithItsFallback)
{
    // A row gives the outcome expected from ApplyAccountSetting and a check on the settings
    // afterwards, since a malformed or ignored row must also leave its field alone.
    struct Case
    {
        const char *key;
        const char16_t *value;
        SettingRow outcome;
        std::function<bool(const AccountSettings &)> check;
    };
    // Three kinds of conversion show here. A flag takes a whole number, with any of the tried
    // non-zero ones (2, -1) as true, and other text, even "" or "1.5", is malformed. A number
    // never fails but falls back: taxrate to 0, the point_ keys to 2, the comma_ keys to 1, and
    // calcflag to 0 for 5 and -1 as well as for "x". Text is stored as it comes, blanks included.
    // Keys are case-sensitive, so "PrintPreview" is ignored.
    const Case cases[] = {
        {"printpreview", u"2", SettingRow::Stored, [](auto &s) { return s.printpreview; }},
        {"printpreview", u"0", SettingRow::Stored, [](auto &s) { return !s.printpreview; }},
        {"printpreview", u"-1", SettingRow::Stored, [](auto &s) { return s.printpreview; }},
        {"printpreview", u"yes", SettingRow::Malformed, [](auto &s) { return s.printpreview; }}, // unchanged
        {"input_companyname", u"", SettingRow::Malformed, [](auto &s) { return s.input_companyname; }},
        {"defaultprint", u"1.5", SettingRow::Malformed, [](auto &s) { return s.defaultprint; }},
        {"calcflag", u"3", SettingRow::Stored, [](auto &s) { return s.calcflag == 3; }},
        {"calcflag", u"5", SettingRow::Stored, [](auto &s) { return s.calcflag == 0; }},
        {"calcflag", u"-1", SettingRow::Stored, [](auto &s) { return s.calcflag == 0; }},
        {"calcflag", u"x", SettingRow::Stored, [](auto &s) { return s.calcflag == 0; }},
        {"taxrate", u"0.13", SettingRow::Stored, [](auto &s) { return s.taxrate == 0.13; }},
        {"taxrate", u"abc", SettingRow::Stored, [](auto &s) { return s.taxrate == 0.0; }},
        {"point_qty", u"7", SettingRow::Stored, [](auto &s) { return s.point_qty == 7; }},
        {"point_qty", u"", SettingRow::Stored, [](auto &s) { return s.point_qty == 2; }},
        {"point_price", u"x", SettingRow::Stored, [](auto &s) { return s.point_price == 2; }},
        {"comma_amt", u"x", SettingRow::Stored, [](auto &s) { return s.comma_amt == 1; }},
        {"comma_qty", u"0", SettingRow::Stored, [](auto &s) { return s.comma_qty == 0; }},
        {"softname", u"  ", SettingRow::Stored, [](auto &s) { return s.softname == QStringLiteral("  "); }},
        {"definecalc0", u"数量*单价", SettingRow::Stored,
         [](auto &s) { return s.definecalc0 == QStringLiteral("数量*单价"); }},
        {"pagesize_p", u"50", SettingRow::Ignored, [](auto &) { return true; }},
        {"PrintPreview", u"1", SettingRow::Ignored, [](auto &s) { return s.printpreview; }},
        {"dbver", u"7", SettingRow::Ignored, [](auto &) { return true; }},
    };
    for (const Case &c : cases) {
        // Each case starts from fresh settings whose preset values differ from the fallbacks:
        // taxrate "abc" must turn 0.5 into 0, and calcflag "5" must turn 2 into 0, so a stored
        // fallback cannot be mistaken for an untouched field.
        AccountSettings s;
        s.printpreview = true;
        s.input_companyname = true;
        s.defaultprint = true;
        s.taxrate = 0.5;
        s.calcflag = 2;
        EXPECT_EQ(ApplyAccountSetting(s, QLatin1String(c.key), QString::fromUtf16(c.value)), c.outcome)
            << c.key << " = " << QString::fromUtf16(c.value).toStdString();
        EXPECT_TRUE(c.check(s)) << c.key << " = " << QString::fromUtf16(c.value).toStdString();
    }
}

// --- Against the reference server -------------------------------------------------------

class SessionSettingsLoad : public ::testing::Test
{
protected:
    // The server must be running before its address and database file are used. The session fields
    // and the account settings outlive a test, and loading keeps what it cannot read, so they are
    // emptied here; otherwise a value from an earlier test could pass for a loaded one.
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        Session &s = session();
        s.AppDir = appDir.path();
        s.SrvBaseUrl = server.baseUrl();
        s.AccountID = DemoData::kAccountSetId;
        s.OpID = DemoData::kAdminId;
        s.OpName = QStringLiteral("管理员");
        for (QString *v : {&s.CompanyName, &s.CompanyLinkman, &s.CompanyTel, &s.CompanyFax, &s.CompanyAddr,
                           &s.CompanyZip, &s.DefBatchNo, &s.DefDeliveryType, &s.DefCarNo, &s.DefChargeType,
                           &s.DefInvoice, &s.DefSupervisor, &s.DefAccountant, &s.DefCollector})
            v->clear();
        accountSettings() = AccountSettings{};
        // Opens the same file the test server answers from, so a change made here shows in the
        // next load.
        db = std::make_unique<ServerDatabase>(server.databaseFile());
        QString error;
        ASSERT_TRUE(db->open(&error)) << error.toStdString();
    }
    // Closes this connection while the server is still alive; the fixture's members are destroyed
    // only after TearDown.
    void TearDown() override { db.reset(); }

    // A failed statement fails the test but ends only this helper; the body of the calling test
    // goes on.
    void exec(const QString &sql)
    {
        QSqlQuery q(db->database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // Changes each row of the key with typeflag 0, so a test that wants two different rows must
    // call this before it inserts the second. An update that matches no row also succeeds.
    void setValue(const char *key, const QString &value)
    {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("update xt_accountset set cfgvalues = ? where cfgkey = ? and typeflag = 0"));
        q.addBindValue(value);
        q.addBindValue(QLatin1String(key));
        ASSERT_TRUE(q.exec());
    }
    // False means that a malformed setting stopped the reading; a failed request still gives true,
    // as FailedSettingsRequestChangesNothing shows.
    bool load() { return LoadAccountSettings(client, table); }

    TestServer server;
    QTemporaryDir appDir;
    HttpClient client;
    MemTable table;
    std::unique_ptr<ServerDatabase> db;
};

TEST_F(SessionSettingsLoad, DemoAccountSetGivesEveryKeyAndTheCompany)
{
    ASSERT_TRUE(load());
    const AccountSettings &a = accountSettings();
    EXPECT_EQ(a.softname, QStringLiteral("送货单管理系统"));
    EXPECT_TRUE(a.printpreview);
    EXPECT_TRUE(a.defaultprint);
    EXPECT_TRUE(a.editbilldate);
    EXPECT_FALSE(a.editbillcode);
    EXPECT_EQ(a.amtunit, QStringLiteral("￥"));
    EXPECT_EQ(a.modalcalc, QStringLiteral("规格尺寸/1000000"));
    EXPECT_EQ(a.definecalc0, QStringLiteral("数量*单价"));
    for (int v : {a.point_qty, a.point_weight, a.point_marea, a.point_price, a.point_amt, a.point_ratio})
        EXPECT_EQ(v, 2);
    for (int v : {a.comma_qty, a.comma_weight, a.comma_marea, a.comma_price, a.comma_amt})
        EXPECT_EQ(v, 1);
    EXPECT_EQ(session().CompanyName, QStringLiteral("北京华商配送有限公司"));
    EXPECT_FALSE(session().CompanyTel.isEmpty());

    // Every key the client reads stands in the demo account set.
    const char *const keys[] = {"printpreview",
                                "softname",
                                "useaccountname",
                                "amtminus",
                                "amtunit",
                                "printfixed",
                                "lower2upper",
                                "editbillcode",
                                "editbilldate",
                                "taxrate",
                                "calcflag",
                                "modalcalc",
                                "definecalc0",
                                "definecalc1",
                                "definecalc2",
                                "definecalc3",
                                "defaultprint",
                                "point_qty",
                                "point_weight",
                                "point_marea",
                                "point_price",
                                "point_amt",
                                "point_ratio",
                                "comma_qty",
                                "comma_weight",
                                "comma_marea",
                                "comma_price",
                                "comma_amt",
                                "autosave_billboxdata",
                                "input_companyname"};
    // The load itself does not report an absent key, so the rows are counted in the database:
    // exactly one for each key, as a second row would make the value depend on the order of
    // reading.
    for (const char *key : keys)
        EXPECT_EQ(
            db->scalar(QStringLiteral("select count(*) from xt_accountset where typeflag = 0 and cfgkey = ?"),
                       {QLatin1String(key)})
                .toInt(),
            1)
            << key;
}

TEST_F(SessionSettingsLoad, FlagTwoIsTrue)
{
    setValue("printpreview", QStringLiteral("2"));
    setValue("printfixed", QStringLiteral("2"));
    ASSERT_TRUE(load());
    EXPECT_TRUE(accountSettings().printpreview);
    EXPECT_TRUE(accountSettings().printfixed);
}

// Rows are read from the largest id down. point_ratio comes before the bad flag and is stored as
// 3, while softname comes after it and keeps its old value. The stop also skips the company
// request, and the error log gets the key with its bad value.
TEST_F(SessionSettingsLoad, MalformedFlagStopsTheReadingAndLeavesTheCompanyUnread)
{
    setValue("printpreview", QStringLiteral("yes"));
    setValue("softname", QStringLiteral("不应读到")); // a row after it (smaller id)
    setValue("point_ratio", QStringLiteral("3"));     // a row before it (larger id)
    accountSettings().softname = QStringLiteral("上一个账套");
    // Leaves only the requests of this load in the journal, so the empty list below proves that
    // the company was not asked for.
    server.journal().clear();
    EXPECT_FALSE(load());
    EXPECT_EQ(accountSettings().softname, QStringLiteral("上一个账套"));
    EXPECT_EQ(accountSettings().point_ratio, 3);
    EXPECT_TRUE(session().CompanyName.isEmpty());
    EXPECT_TRUE(server.journal().forEndpoint(QStringLiteral("XT_GetUserInfo")).isEmpty());
    const QStringList lines = ErrorLogLines(Clock::today());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.constLast().contains(QStringLiteral("printpreview")))
        << lines.constLast().toStdString();
    EXPECT_TRUE(lines.constLast().contains(QStringLiteral("yes")));
}

// With ids read in descending order, the inserted row is stored first and the older one then
// overwrites it. The older row gets its text before the insert, because setValue afterwards would
// change both.
TEST_F(SessionSettingsLoad, SmallerIdWinsAKeyThatOccursTwice)
{
    setValue("softname", QStringLiteral("第一行"));
    exec(QStringLiteral("insert into xt_accountset (cfgkey, cfgvalues, name, remark, typeflag) "
                        "values ('softname', '后加的行', '软件名称', '', 0)"));
    ASSERT_TRUE(load());
    EXPECT_EQ(accountSettings().softname, QStringLiteral("第一行"));
}

// Loading does not reset the settings first: with no row for taxrate nothing writes the field, and
// 0.17 stays.
TEST_F(SessionSettingsLoad, MissingKeyKeepsThePreviousAccountSetsValue)
{
    exec(QStringLiteral("delete from xt_accountset where cfgkey = 'taxrate'"));
    accountSettings().taxrate = 0.17;
    ASSERT_TRUE(load());
    EXPECT_EQ(accountSettings().taxrate, 0.17);
}

// The inserted printpreview row has typeflag 1 and a malformed flag; had it been read, the load
// would have stopped and returned false. The dbver row is one that ApplyAccountSetting ignores
// whatever its value.
TEST_F(SessionSettingsLoad, ServerOnlySettingsAreNotRead)
{
    exec(QStringLiteral("update xt_accountset set cfgvalues = 'x' where cfgkey = 'dbver'"));
    exec(QStringLiteral("insert into xt_accountset (cfgkey, cfgvalues, name, remark, typeflag) "
                        "values ('printpreview', 'yes', '', '', 1)"));
    EXPECT_TRUE(load());
}

// The reply has name, linkman and telephone but no fax. The three are stored, the reading ends at
// the fax, which keeps its old value, and the load still counts as successful.
TEST_F(SessionSettingsLoad, CompanyReadingEndsAtTheFirstMissingKey)
{
    session().CompanyFax = QStringLiteral("旧传真");
    server.setCannedReply(
        QStringLiteral("XT_GetUserInfo"),
        R"({"result":[{"reg_name":"\u65b0\u516c\u53f8","reg_linkman":"\u674e\u56db","reg_tel":"123"}]})");
    ASSERT_TRUE(load());
    EXPECT_EQ(session().CompanyName, QStringLiteral("新公司"));
    EXPECT_EQ(session().CompanyLinkman, QStringLiteral("李四"));
    EXPECT_EQ(session().CompanyTel, QStringLiteral("123"));
    EXPECT_EQ(session().CompanyFax, QStringLiteral("旧传真"));
}

// The body is compared byte for byte, so neither the account nor the operator set in SetUp may
// appear in it.
TEST_F(SessionSettingsLoad, CompanyRequestCarriesOnlyTheLoginFlag)
{
    ASSERT_TRUE(load());
    const auto sent = server.journal().forEndpoint(QStringLiteral("XT_GetUserInfo"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.constFirst().body, QByteArray(R"({"loginflag":"0"})"));
}

// Neither reply can be used: the settings come with status 500 and no JSON, the company as an
// empty array. Old values stay, and the result is true because no setting was malformed.
TEST_F(SessionSettingsLoad, FailedSettingsRequestChangesNothing)
{
    server.setCannedReply(QStringLiteral("AA_GetPackData"), "not json", 500);
    server.setCannedReply(QStringLiteral("XT_GetUserInfo"), "[]");
    accountSettings().softname = QStringLiteral("旧");
    EXPECT_TRUE(load());
    EXPECT_EQ(accountSettings().softname, QStringLiteral("旧"));
    EXPECT_TRUE(session().CompanyName.isEmpty());
}

// --- New-bill defaults --------------------------------------------------------------------

TEST_F(SessionSettingsLoad, BillDefaultsOfTheDemoData)
{
    LoadBillDefaults(client, table);
    const Session &s = session();
    EXPECT_EQ(s.DefBatchNo, QStringLiteral("20230801"));
    EXPECT_EQ(s.DefDeliveryType, QStringLiteral("送货上门"));
    EXPECT_EQ(s.DefCarNo, QStringLiteral("京A·12345"));
    EXPECT_EQ(s.DefChargeType, QStringLiteral("现金"));
    EXPECT_EQ(s.DefInvoice, QStringLiteral("不开票"));
    EXPECT_EQ(s.DefSupervisor, QStringLiteral("王建国"));
    EXPECT_EQ(s.DefAccountant, QStringLiteral("刘芳"));
    EXPECT_EQ(s.DefCollector, QStringLiteral("陈晨")); // 孙悦 has left
}

// An answer without a default entry clears the field, unlike a failed request, which keeps it. The
// fields read after the car number are still filled.
TEST_F(SessionSettingsLoad, NoDefaultEntryGivesEmptyAndTheReadingGoesOn)
{
    exec(QStringLiteral("update aa_carno set defaultflag = 0"));
    session().DefCarNo = QStringLiteral("旧车号");
    LoadBillDefaults(client, table);
    EXPECT_EQ(session().DefCarNo, QString());
    EXPECT_EQ(session().DefChargeType, QStringLiteral("现金"));
    EXPECT_EQ(session().DefCollector, QStringLiteral("陈晨"));
}

// Two more marked collectors beside the one of the demo data make the choice ambiguous, so the
// operator's name from SetUp is taken. The supervisor has no such fallback: with no one marked,
// the old name gives way to an empty one.
TEST_F(SessionSettingsLoad, CollectorIsTheOperatorUnlessExactlyOneIsMarked)
{
    exec(QStringLiteral("update aa_staff set sk_flag = 1 where staffid in (3, 4)")); // three active now
    exec(QStringLiteral("update aa_staff set zg_flag = 0"));
    session().DefSupervisor = QStringLiteral("旧主管");
    LoadBillDefaults(client, table);
    EXPECT_EQ(session().DefCollector, QStringLiteral("管理员"));
    EXPECT_EQ(session().DefSupervisor, QString());
    EXPECT_EQ(session().DefAccountant, QStringLiteral("刘芳"));
}

// The first call fills the defaults, and the second gets "{}", a reply of status 200 without a
// result. The batch flag is cleared in between, so a reading that went through would have emptied
// DefBatchNo. The collector does not fall back to the operator either.
TEST_F(SessionSettingsLoad, FailedDefaultsRequestEndsTheReadingSilently)
{
    LoadBillDefaults(client, table);
    server.setCannedReply(QStringLiteral("AA_GetPackData"), "{}", 200);
    exec(QStringLiteral("update aa_batchno set defaultflag = 0"));
    LoadBillDefaults(client, table);
    EXPECT_EQ(session().DefBatchNo, QStringLiteral("20230801")); // kept
    EXPECT_EQ(session().DefCollector, QStringLiteral("陈晨"));
}

} // namespace
