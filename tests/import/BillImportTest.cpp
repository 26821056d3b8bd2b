// Delivery notes imported end to end: bills from consecutive rows, goods and customers
// found or created, every line computed by the line calculation, the AA_EditBill/ bodies
// as the server received them and the notes it holds.
#include "import/BillImport.h"
#include "core/numbers/ChineseAmount.h"
#include "core/numbers/NumberFormats.h"
#include "core/runtime/Clock.h"
#include "core/sales/CalcSaleLine.h"
#include "core/sales/SaleLine.h"
#include "core/sales/SaleLineSettings.h"
#include "core/session/AccountSettings.h"
#include "import/MappingValueDelegate.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/QStringPrinter.h"

#include <QComboBox>
#include <QSqlQuery>

namespace {

// Each test writes a sheet, takes it through the import window and then compares three things: the
// result lines shown, the request bodies sent and the rows stored.
class BillImportTest : public ImportFixture
{
protected:
    // The base runs first, so the values set here stand over whatever it prepared. A test that
    // needs another setting changes it after this.
    void SetUp() override
    {
        ImportFixture::SetUp();
        AccountSettings &a = accountSettings();
        // The rate expected on a line whose tax cell is empty. A rate in the sheet, such as 0.06,
        // takes its place.
        a.taxrate = 0.13;
        a.calcflag = 0;
        a.point_qty = a.point_weight = a.point_marea = a.point_price = a.point_amt = 2;
        a.amtminus = false;
        a.lower2upper = false;
    }
    // `accountSettings()` hands out one shared object, so it is put back to its defaults.
    // Otherwise a test that switches on upper case or negative amounts would affect those run
    // after it.
    void TearDown() override
    {
        accountSettings() = AccountSettings();
        ImportFixture::TearDown();
    }

    // An absent member gives a visible marker and not an empty text, because empty is a valid
    // value here: the bill without a number is expected to send an empty billid.
    static QString member(const JsonValue &v, const char *key)
    {
        const JsonValue *m = v.find(QLatin1String(key));
        return m ? m->text() : QStringLiteral("<missing>");
    }
};

TEST_F(BillImportTest, BillsFromRowCountsWithGoodsAndCustomersFoundOrMadeOnce)
{
    // `rows` joins the columns of a record with a bar, so after the split 0 is the code, 1 the
    // name and 2 the cost price.
    const QStringList goods =
        rows(QStringLiteral("select tablecode, name, costprice from aa_goods order by goodsid limit 1"))
            .first()
            .split(u'|');
    const QString header =
        QStringLiteral("*明细行数,送货单号,送货日期,*客户名称,联系人,联系电话,地址,产品编号,"
                       "产品名称,数量,单价,折扣,税率,生产日期,说明");
    // The 2 in the first row joins rows one and two into one bill, and the count and customer in
    // the second row are ignored. The third row is a bill by itself. The fourth asks for three
    // rows where one is left, so its bill is unfinished.
    const QList<QStringList> sheet = {
        {"2", "IMP-001", "2023/8/7", "新客户甲", "张三", "123", "某路1号", goods.at(0), "", "3", "10.5",
         "0.9", "", "", "头一行"},
        {"任意", "", "", "别的客户", "", "", "", "", "新产品A", "abc", "5", "", "0.06", "2023-08-01", ""},
        {"1", "", "", "新客户甲", "", "", "", "", "新产品A", "2", "4", "", "", "", ""},
        {"3", "", "", "乙", "", "", "", "", "新产品B", "1", "1", "", "", "", ""},
    };
    open(3);
    choose(writeSheet(QStringLiteral("bills.xls"), header.split(u','), sheet));
    next();
    ASSERT_EQ(page(), 1);
    EXPECT_EQ(mapped(QStringLiteral("*明细行数")), QStringLiteral("*明细行数"));
    // The import's own key has a star and the sheet's heading has none, and the two are still
    // matched without a pick by hand.
    EXPECT_EQ(mapped(QStringLiteral("*产品编号")), QStringLiteral("产品编号"));
    runImport();

    // The number in a result line counts bills, not sheet rows: four rows of data give the numbers
    // 1 to 3.
    EXPECT_EQ(window->successLines(), (QStringList{"导入成功！行(1)", "导入成功！行(2)"}));
    EXPECT_EQ(window->errorLines(),
              QStringList{QStringLiteral("导入失败！行(3)") + BillImport::unfinishedText()});
    // The customer appears in two bills and 新产品A in lines of both, yet each is created once. 新产品B
    // exists although its bill was never sent, so goods are created before the bill is known to be
    // complete.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_company where name = '新客户甲'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods where name = '新产品A'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods where name = '新产品B'")),
              1); // made with its line

    const QList<JsonValue> sent = requests("AA_EditBill");
    // The unfinished bill sends no request. The check also guards the use of `at(1)` below.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(memberNames(sent.at(0)).mid(0, 14),
              (QStringList{"loginflag", "accountid", "opid", "modalflag", "billflag", "updateflag", "tbid",
                           "masterpk", "masterfldname", "masterfldcontent", "passflag", "tbcnt", "picfilecnt",
                           "billid"}));
    const JsonValue &first = sent.at(0);
    EXPECT_EQ(member(first, "modalflag"), QStringLiteral("1"));
    EXPECT_EQ(member(first, "billflag"), QStringLiteral("0"));
    EXPECT_EQ(member(first, "updateflag"), QStringLiteral("1"));
    EXPECT_EQ(member(first, "tbid"), QStringLiteral("0"));
    EXPECT_EQ(member(first, "masterpk"), QStringLiteral("saleid"));
    EXPECT_EQ(member(first, "passflag"), QStringLiteral("0"));
    EXPECT_EQ(member(first, "tbcnt"), QStringLiteral("1"));
    EXPECT_EQ(member(first, "picfilecnt"), QStringLiteral("0"));
    EXPECT_EQ(member(first, "billid"), QStringLiteral("IMP-001"));
    // The second bill has no number in the sheet and sends an empty one. The number it has in the
    // database at the end is the generated one.
    EXPECT_EQ(member(sent.at(1), "billid"), QString());
    EXPECT_EQ(member(first, "detailtbname0"), QStringLiteral("ss_saledetail"));
    // There is one detail table, so tbcnt is 1 and its members end in 0. The counts are the lines
    // of each bill, 2 and 1.
    EXPECT_EQ(member(first, "insertcnt0"), QStringLiteral("2"));
    EXPECT_EQ(member(sent.at(1), "insertcnt0"), QStringLiteral("1"));
    EXPECT_EQ(member(first, "masterfldname"),
              QStringLiteral(
                  "billdate,kh_name,linkman,phone,adr,op_name,billsource,billtype,companyid,discamt,factamt,"
                  "d_rveamt,totalqty,totalmarea,totalweight,totaltaxamt,totalamt,totalcostamt,totalprofit,"
                  "m_t_fuserdef1,m_t_fuserdef2,m_t_fuserdef3,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,"
                  "by1,qy1"));
    // The customer was created by this import, so the id is looked up afterwards and cannot be
    // written into the expected text.
    const qint64 customer = count(QStringLiteral("select companyid from aa_company where name = '新客户甲'"));
    // The values stand in the order of the field names above: 2023/8/7 has become 2023-08-07, the
    // operator is filled in without a column for it, and the customer id comes after the two zeros
    // of billsource and billtype.
    EXPECT_TRUE(
        member(first, "masterfldcontent")
            .startsWith(QStringLiteral("'2023-08-07','新客户甲','张三','123','某路1号','管理员',0,0,%1,0,")
                            .arg(customer)))
        << member(first, "masterfldcontent").toStdString();

    // The positions in this select are used as plain indexes below: 0 to 4 are the inputs, 5 to 9
    // the computed figures, 10 to 12 digit boxes, then name, code, remark and production date. A
    // column added in the middle shifts them all.
    const QStringList stored = rows(QStringLiteral(
        "select d.qty, d.price, d.disc, d.taxrate, d.costprice, d.newprice, d.taxamt, d.amt, d.costamt, "
        "d.profit, "
        "d.f1, d.y1, d.s1, d.name, d.tablecode, d.d_remark, d.producdate from ss_saledetail d "
        "join ss_sale s on s.saleid = d.saleid where s.billcode = 'IMP-001' order by d.saledetailid"));
    ASSERT_EQ(stored.size(), 2);
    // Every stored line has the line calculation's figures for its inputs.
    const SaleLineSettings settings = SaleLineSettings::fromAccount(accountSettings());
    double net = 0;
    double tax = 0;
    for (const QString &row : stored) {
        const QStringList v = row.split(u'|');
        // Only the five inputs are copied from the stored row. The rest of the line comes from
        // `CalcSaleLine`, under the same account settings as the import.
        SaleLine line;
        line.qty = v.at(0).toDouble();
        line.price = v.at(1).toDouble();
        line.disc = v.at(2).toDouble();
        line.taxrate = v.at(3).toDouble();
        line.costprice = v.at(4).toDouble();
        CalcSaleLine(line, settings);
        EXPECT_DOUBLE_EQ(v.at(5).toDouble(), line.newprice);
        EXPECT_NEAR(v.at(6).toDouble(), line.taxamt, 1e-6);
        EXPECT_NEAR(v.at(7).toDouble(), line.amt, 1e-6);
        EXPECT_NEAR(v.at(8).toDouble(), line.costamt, 1e-6);
        EXPECT_NEAR(v.at(9).toDouble(), line.profit, 1e-6);
        // The digit boxes are numbered in the order f1, j1, y1, s1, so f1, y1 and s1 are 0, 2 and
        // 3.
        EXPECT_EQ(v.at(10), line.digits[0]);
        EXPECT_EQ(v.at(11), line.digits[2]);
        EXPECT_EQ(v.at(12), line.digits[3]);
        // Without this a line of zeros on both sides would pass the comparisons above.
        EXPECT_GT(line.amt, 0);
        net += line.amt;
        tax += line.taxamt;
    }
    // The header: the sums, the capital amount and the digit boxes of the net amount.
    const QStringList head =
        rows(QStringLiteral("select totalamt, factamt, d_rveamt, discamt, totaltaxamt, cnamt, "
                            "f1, y1, s1 from ss_sale where billcode = 'IMP-001'"))
            .first()
            .split(u'|');
    // With a discount amount of 0 the total, the amount due and the amount received are all the
    // plain sum of the lines.
    EXPECT_NEAR(head.at(0).toDouble(), net, 1e-6);
    EXPECT_NEAR(head.at(1).toDouble(), net, 1e-4);
    EXPECT_NEAR(head.at(2).toDouble(), net, 1e-4);
    EXPECT_EQ(head.at(3).toDouble(), 0);
    EXPECT_NEAR(head.at(4).toDouble(), tax, 1e-6);
    EXPECT_EQ(head.at(5), AmtToCN(net));
    EXPECT_EQ(head.mid(6, 3), (QStringList{AmtDigitAt(0, net), AmtDigitAt(2, net), AmtDigitAt(3, net)}));
    // The first line: the goods found by code; 3 at 10.5 less 10 %, tax 0.13 by default.
    EXPECT_EQ(stored.at(0).split(u'|').mid(0, 4), (QStringList{"3", "10.5", "0.9", "0.13"}));
    // The name cell of this row is empty in the sheet, so the name must come from the goods found
    // by the code.
    EXPECT_EQ(stored.at(0).split(u'|').at(13), goods.at(1));
    EXPECT_EQ(stored.at(0).split(u'|').at(15), QStringLiteral("头一行"));
    // The second: an unreadable quantity is 1; the goods was made and numbered.
    EXPECT_EQ(stored.at(1).split(u'|').mid(0, 4), (QStringList{"1", "5", "1", "0.06"}));
    EXPECT_EQ(stored.at(1).split(u'|').at(13), QStringLiteral("新产品A"));
    // The sheet gave no code for 新产品A, so a code here was assigned when the goods was created.
    EXPECT_FALSE(stored.at(1).split(u'|').at(14).isEmpty());
    EXPECT_EQ(stored.at(1).split(u'|').at(16), QStringLiteral("2023-08-01"));

    // The notes: the imported number and a generated one.
    const QStringList notes =
        rows(QStringLiteral("select billcode, kh_name, companyid, billstate, totalqty, totalamt, "
                            "factamt from ss_sale order by saleid desc limit 2"));
    // Newest first: index 0 is the second bill and index 1 is IMP-001.
    ASSERT_EQ(notes.size(), 2);
    // The 0 is the bill state and the 4 the total quantity: 3 from the first line and 1 for the
    // unreadable one.
    EXPECT_TRUE(notes.at(1).startsWith(QStringLiteral("IMP-001|新客户甲|%1|0|4|").arg(customer)))
        << notes.at(1).toStdString();
    const QString generated = notes.at(0).section(u'|', 0, 0);
    EXPECT_FALSE(generated.isEmpty());
    EXPECT_NE(generated, QStringLiteral("IMP-001"));
}

TEST_F(BillImportTest, NumberAndDateCellsOfRealWorkbooksAndALineWithoutACode)
{
    // Goods stored without a code, as a picture import once made them: no line is theirs.
    QSqlQuery q(db->database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("insert into aa_goods (tablecode, name, namecode, startdate, updatetime, "
                              "updateop) values ('', '照片一', 'ZPY', '2023-08-01', '2023-08-01 "
                              "08:00:00', '管理员')")));
    // Kept to show that a line with an empty code cell is not matched to this goods through its
    // equally empty code.
    const qint64 photo = q.lastInsertId().toLongLong();
    const QStringList goods =
        rows(QStringLiteral("select goodsid, tablecode from aa_goods order by goodsid limit 1"))
            .first()
            .split(u'|');
    const QStringList header = {"*明细行数", "送货单号", "送货日期", "*客户名称", "联系电话",
                                "产品编号",  "产品名称", "数量",     "单价",      "折扣"};
    // The same rows are written in both workbook formats. The bill numbers differ, so the second
    // round's queries by billcode do not find the first round's note.
    const struct Case
    {
        const char *file;
        double billNumber;
        QDate day;
    } cases[] = {{"typed.xlsx", 20230807, QDate(2023, 8, 7)}, {"typed.xls", 20230912, QDate(2023, 9, 12)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Numbers go in as doubles and the day as a date, not as text. The phone number and the
        // bill number must come out as plain digits, without a decimal point or an exponent.
        const QList<QVariantList> sheet = {
            {2.0, c.billNumber, c.day, QStringLiteral("表格客户"), 13800138000.0, goods.at(1), QVariant(),
             3.0, 10.5, 0.9},
            {QVariant(), QVariant(), QVariant(), QStringLiteral("表格客户"), QVariant(), QVariant(),
             QStringLiteral("新产品C"), 2.0, 4.25, QVariant()},
        };
        open(3);
        choose(writeTypedSheet(QLatin1String(c.file), header, sheet));
        next();
        ASSERT_EQ(page(), 1);
        runImport();
        EXPECT_EQ(window->successLines(), QStringList{"导入成功！行(1)"});
        EXPECT_TRUE(window->errorLines().isEmpty()) << window->errorLines().join(u'\n').toStdString();
        // Converted to an integer first, because `QString::number` on a double keeps six
        // significant digits and would turn 20230807 into 2.02308e+07.
        const QString code = QString::number(qint64(c.billNumber));
        EXPECT_EQ(rows(QStringLiteral("select billdate, phone from ss_sale where billcode = '%1'").arg(code)),
                  QStringList{c.day.toString(Qt::ISODate) + QStringLiteral("|13800138000")});
        const QStringList lines =
            rows(QStringLiteral("select d.goodsid, d.tablecode, d.name, d.qty, d.price, d.disc from "
                                "ss_saledetail d join ss_sale s on "
                                "s.saleid = d.saleid where s.billcode = '%1' order by d.saledetailid")
                     .arg(code));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.at(0).startsWith(goods.at(0) + u'|' + goods.at(1) + u'|'))
            << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("|3|10.5|0.9"))) << lines.at(0).toStdString();
        const QStringList made = lines.at(1).split(u'|');
        // The second line has a name and no code: it must get a goods of its own with a code, and
        // its empty discount cell counts as 1.
        EXPECT_NE(made.at(0).toLongLong(), photo);
        EXPECT_FALSE(made.at(1).isEmpty());
        EXPECT_EQ(made.mid(2), (QStringList{"新产品C", "2", "4.25", "1"}));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_saledetail where goodsid = %1").arg(photo)), 0);
    // The second workbook has to find the 新产品C made by the first, so the count stays 1 after both
    // rounds.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_goods where name = '新产品C'")), 1);
}

TEST_F(BillImportTest, ItemColumnsGiveOneLineEachAtTheirPrice)
{
    open(3);
    window->Box_Type->setCurrentIndex(1);
    // `setCurrentIndex` does not send `activated`, which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    Q_EMIT window->Box_Type->activated(1);
    choose(writeSheet(QStringLiteral("items.xls"), {"*明细行数", "*客户名称", "钢板", "铝板", "铜板", "说明"},
                      {{"1", "客户丙", "10", "0", "5", "备注x"}}));
    next();
    pick(QStringLiteral("*项目1"), QStringLiteral("钢板"));
    pick(QStringLiteral("项目2"), QStringLiteral("铝板"));
    pick(QStringLiteral("项目3"), QStringLiteral("铜板"));
    runImport();
    EXPECT_EQ(window->successLines(), QStringList{QStringLiteral("导入成功！行(1)")});
    // Each item column gives a line with its heading as name, its value as price and a quantity of
    // 1. The 0 under 铝板 gives no line, and the remark is repeated on both lines.
    EXPECT_EQ(rows(QStringLiteral(
                  "select d.name, d.qty, d.price, d.d_remark from ss_saledetail d join ss_sale s on "
                  "s.saleid = d.saleid where s.kh_name = '客户丙' order by d.saledetailid")),
              (QStringList{"钢板|1|10|备注x", "铜板|1|5|备注x"}));
}

// The first four fields are the cells of a one-row sheet. The code cell is left empty in the test,
// so the goods is known by its name alone.
struct BillFailureCase
{
    const char *count;
    const char *customer;
    const char *name;
    const char *price;
    bool amtminus;
    const char *line; // the result line
};

class BillFailureTest : public BillImportTest, public ::testing::WithParamInterface<BillFailureCase>
{
};

TEST_P(BillFailureTest, GivesItsLine)
{
    const BillFailureCase &c = GetParam();
    // Has to come after SetUp, which turned negative amounts off.
    allowNegativeAmounts(c.amtminus);
    open(3);
    choose(writeSheet(QStringLiteral("bill.xls"),
                      {"*明细行数", "*客户名称", "*产品编号", "*产品名称", "单价"},
                      {{c.count, c.customer, "", c.name, c.price}}));
    next();
    runImport();
    // Both lists are joined, so the comparison also proves that the bill gave exactly one line,
    // whether it succeeded or failed.
    const QStringList lines = window->successLines() + window->errorLines();
    EXPECT_EQ(lines, QStringList{QString::fromUtf8(c.line)});
}

// The row with a bad count, no customer and no goods shows which fault is reported first: the
// customer. The two rows with -5 differ only in the setting that permits a negative total.
INSTANTIATE_TEST_SUITE_P(
    Cases, BillFailureTest,
    ::testing::Values(BillFailureCase{"x", "甲", "螺丝", "1", false, "导入失败！行(1)明细行数错误！"},
                      BillFailureCase{"0", "甲", "螺丝", "1", false, "导入失败！行(1)明细行数错误！"},
                      BillFailureCase{"1", "", "螺丝", "1", false, "导入失败！行(1)客户名称为空！"},
                      BillFailureCase{"1", "甲", "", "1", false, "导入失败！行(1)产品明细为空！"},
                      BillFailureCase{"x", "", "", "1", false, "导入失败！行(1)客户名称为空！"},
                      BillFailureCase{"1", "甲", "螺丝", "-5", false, "导入失败！行(1)总金额不能为负数！"},
                      BillFailureCase{"1", "甲", "螺丝", "-5", true, "导入成功！行(1)"},
                      BillFailureCase{"1", "甲", "螺丝", "1", false, "导入成功！行(1)"}));

} // namespace

namespace {

TEST_F(BillImportTest, HeaderDefaultsUpperCaseNamesAndRowsWithoutLines)
{
    accountSettings().lower2upper = true;
    // Code of one goods, name of another: the lower goodsid wins.
    const QStringList low =
        rows(QStringLiteral("select goodsid, tablecode from aa_goods order by goodsid limit 1"))
            .first()
            .split(u'|');
    // The highest goodsid supplies the name and the lowest the code, so one row of the sheet
    // points at two different goods.
    const QStringList high =
        rows(QStringLiteral("select goodsid, name from aa_goods order by goodsid desc limit 1"))
            .first()
            .split(u'|');
    // The date cell is empty, so the note takes the current day. The clock is fixed to make that
    // day known, and released after the import so that later tests see the real time.
    Clock::setFixed(QDateTime(QDate(2023, 8, 7), QTime(10, 0)));
    open(3);
    choose(writeSheet(QStringLiteral("bills.xls"),
                      {"*明细行数", "开单人", "送货日期", "*客户名称", "*产品编号", "*产品名称", "数量"},
                      {{"3", "", "", "abc公司x", low.at(1), high.at(1), "2"},
                       {"", "", "", "", "", "", "9"}, // neither code nor name: no line, but a row of the bill
                       {"", "", "", "", low.at(1), "", ""}}));
    next();
    runImport();
    Clock::clearFixed();
    EXPECT_EQ(window->successLines(), QStringList{QStringLiteral("导入成功！行(1)")});
    const JsonValue sent = requests("AA_EditBill").first();
    // With a 开单人 column mapped, the operator stands right after the date, while in the first test,
    // without that column, it came after the address. The name abc公司x is sent in upper case, its
    // Chinese part unchanged.
    EXPECT_TRUE(
        member(sent, "masterfldcontent").startsWith(QStringLiteral("'2023-08-07','管理员','ABC公司X',")))
        << member(sent, "masterfldcontent").toStdString();
    // The bill takes three rows, but the middle one has neither code nor name and adds no line.
    EXPECT_EQ(member(sent, "insertcnt0"), QStringLiteral("2"));
    // Both lines have the goods of the code, although the first row names another. The last row's
    // empty quantity becomes 1.
    EXPECT_EQ(rows(QStringLiteral("select d.goodsid, d.qty from ss_saledetail d join ss_sale s on s.saleid = "
                                  "d.saleid where s.kh_name = 'ABC公司X' order by d.saledetailid")),
              (QStringList{low.at(0) + QStringLiteral("|2"), low.at(0) + QStringLiteral("|1")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_company where name = 'ABC公司X'")), 1);
}

TEST_F(BillImportTest, ItemValuesNegativeMakeLinesAndUnmappedItemsNone)
{
    allowNegativeAmounts(true);
    open(3);
    window->Box_Type->setCurrentIndex(1);
    Q_EMIT window->Box_Type->activated(1);
    choose(writeSheet(QStringLiteral("items.xls"), {"*明细行数", "*客户名称", "运费", "折让", "杂费"},
                      {{"1", "客户丁", "8", "-2", "3"}}));
    next();
    pick(QStringLiteral("*项目1"), QStringLiteral("运费"));
    pick(QStringLiteral("项目2"), QStringLiteral("折让"));
    runImport(); // 杂费 has no item key
    EXPECT_EQ(window->successLines(), QStringList{QStringLiteral("导入成功！行(1)")});
    // A negative value makes a line as a positive one does. The 3 under 杂费 is dropped because the
    // column was not picked for an item.
    EXPECT_EQ(rows(QStringLiteral("select d.name, d.price from ss_saledetail d join ss_sale s on s.saleid = "
                                  "d.saleid where s.kh_name = '客户丁' order by d.saledetailid")),
              (QStringList{"运费|8", "折让|-2"}));
}

} // namespace

namespace {

TEST_F(BillImportTest, ARowOfLineValuesWithoutGoodsIsListedAndTheImporterWritesTheNote)
{
    const QString code =
        rows(QStringLiteral("select tablecode from aa_goods order by goodsid limit 1")).first();
    open(3);
    // No 开单人 nor 送货日期 column; the bill's second row has only a header cell (ignored
    // there), its third a quantity and a price but no goods.
    choose(writeSheet(QStringLiteral("bills.xls"),
                      {"*明细行数", "*客户名称", "*产品编号", "*产品名称", "数量", "单价"},
                      {{"4", "丙公司", code, "", "2", "3"},
                       {"", "别的客户", "", "", "", ""},
                       {"", "", "", "", "5", "8"},
                       {"", "", code, "", "1", "1"}}));
    next();
    runImport();
    // The same bill gives a success and an error line: the note is stored, and the row that had
    // values but no goods is reported beside it.
    EXPECT_EQ(window->successLines(), QStringList{QStringLiteral("导入成功！行(1)")});
    // The 4 is the row in the sheet: the heading is row 1, so the bill's third row is row 4. The
    // row with only a customer is not listed.
    EXPECT_EQ(window->errorLines(),
              QStringList{QStringLiteral("导入失败！行(1)") + BillImport::skippedRowText(4)});
    // Two lines are stored out of the four rows. With no columns for them, the operator is the
    // server's admin name and the date is today. The single result row also shows that one note
    // was made.
    EXPECT_EQ(rows(QStringLiteral(
                  "select s.op_name, s.billdate, count(d.saledetailid) from ss_sale s join "
                  "ss_saledetail d on d.saleid = s.saleid where s.kh_name = '丙公司' group by s.saleid")),
              QStringList{server.settings().adminName + u'|' +
                          Clock::today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|2")});
}

} // namespace
