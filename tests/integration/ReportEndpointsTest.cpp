/*
 * Sends report requests whose condition, select list, grouping and sort are SQL fragments written
 * by the client, and checks what the server makes of them. Flags 0 and 2 bring the detail lines of
 * sales and receipts, 1 and 3 their grouped sums. The fragments use SQL Server functions such as
 * convert and getdate, while the expected values come from SQLite queries, so a match also shows
 * that the fragments were translated. A reply goes from report() through table() into a MemTable,
 * whose cursor the column helpers move. The last test adds rows of its own to reach the row cap.
 */
#include "core/protocol/BillRequests.h"
#include "core/protocol/Endpoints.h"
#include "tests/integration/EndpointFixture.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

// The four statistics reports against the demo data: their rows and totals are compared with
// direct SQL over the server's database.
namespace {

class ReportEndpointsTest : public EndpointFixture
{
protected:
    // Fragments left out are sent as empty strings. The date flag stays 0 and both dates empty, so
    // a test that wants a period must put it in the condition.
    ServerReply report(int flag, const QString &condition, const QString &select = {},
                       const QString &group = {}, const QString &sort = {})
    {
        // On the wire condition1 is the where fragment, condition2 the select list and condition3
        // the grouping.
        return post(ServerRequest(Endpoint::RE_Report)
                        .number(QStringLiteral("modalflag"), 0)
                        .number(QStringLiteral("reportflag"), flag)
                        .number(QStringLiteral("dateflag"), 0)
                        .text(QStringLiteral("startdate"), QString())
                        .text(QStringLiteral("enddate"), QString())
                        .text(QStringLiteral("condition1"), condition)
                        .text(QStringLiteral("condition2"), select)
                        .text(QStringLiteral("condition3"), group)
                        .text(QStringLiteral("sort"), sort));
    }
    // Leaves the cursor past the last row, so a caller that reads single fields afterwards must go
    // back with first(). An empty table gives 0, and a null adds 0, much as sum() in SQL skips it.
    static double columnSum(MemTable &t, const QString &field)
    {
        double sum = 0;
        for (t.first(); !t.eof(); t.next())
            sum += t.fieldValue(field).toDouble();
        return sum;
    }
    // Keeps row order and duplicates, so comparing the result with a query's rows checks the sort
    // as well as the contents.
    static QStringList columnTexts(MemTable &t, const QString &field)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out.append(t.fieldValue(field).toString());
        return out;
    }
};

// The alias b stands for the bill and has to match the one in the server's report query; a, used
// in the sorts, is the bill's line.
const QString kAugust =
    QStringLiteral(" b.billdate>='2023-08-01' and b.billdate<='2023-08-31' and b.billstate=1");

TEST_F(ReportEndpointsTest, SalesDetailListsTheLinesOfTheConditionInTheSortOrder)
{
    MemTable t = table(report(0, kAugust, {}, {}, QStringLiteral("b.billcode,a.tablecode asc")));
    ASSERT_TRUE(t.isActive());
    // The same condition as kAugust, over the base tables. It starts with a space because the
    // checks below put different select lists directly in front of it.
    const QString where = QStringLiteral(
        " from ss_saledetail a join ss_sale b on b.saleid=a.saleid where b.billdate>='2023-08-01' "
        "and b.billdate<='2023-08-31' and b.billstate=1");
    EXPECT_EQ(t.rowCount(), count(QStringLiteral("select count(*)") + where));
    // Keeps the comparisons from passing on two empty results.
    EXPECT_GT(t.rowCount(), 5);
    // The two sides may add the doubles in a different order, which can change the last bits,
    // hence a tolerance instead of equality.
    EXPECT_NEAR(columnSum(t, QStringLiteral("amt")),
                scalar(QStringLiteral("select sum(a.amt)") + where).toDouble(), 1e-6);
    EXPECT_NEAR(columnSum(t, QStringLiteral("profit")),
                scalar(QStringLiteral("select sum(a.profit)") + where).toDouble(), 1e-6);
    // A bill code repeats for each of its lines, so this checks the order of the bills and the
    // number of lines under each.
    EXPECT_EQ(columnTexts(t, QStringLiteral("billcode")),
              rows(QStringLiteral("select b.billcode") + where +
                   QStringLiteral(" order by b.billcode, a.tablecode")));
    // Every column the default settings name comes back.
    const QStringList columns = columnNames(t);
    for (const char *c : {"billdate",  "billcode",  "billstate",  "printqty",        "by_companyname",
                          "tablecode", "name",      "goodsmodal", "unit_name",       "qty",
                          "price",     "amt",       "costamt",    "profit",          "shph_name",
                          "jhfs_name", "shch_name", "ywy_name",   "department_name", "op_name",
                          "emp_date",  "zf_date",   "linkman",    "phone",           "adr",
                          "skfs_name", "m_remark",  "d_remark",   "costprice",       "disc",
                          "newprice",  "taxamt",    "t_marea",    "t_weight"})
        EXPECT_TRUE(columns.contains(QLatin1String(c))) << c;
    // Stops here if the column is missing, since the index is passed to column() next.
    ASSERT_GE(t.fieldIndex(QStringLiteral("amt")), 0);
    EXPECT_NE(t.column(t.fieldIndex(QStringLiteral("amt"))).kind, FieldKind::String);
    EXPECT_NE(t.column(t.fieldIndex(QStringLiteral("billdate"))).kind, FieldKind::String);
}

TEST_F(ReportEndpointsTest, SalesSummaryGroupsByTheExpressionAndTheYearMonth)
{
    // Style 120 writes yyyy-mm-dd first and nvarchar(7) keeps seven characters: 2023-08-15 becomes
    // 2023-08. The expected query gets the same from substr.
    const QString ym = QStringLiteral("convert(nvarchar(7),b.billdate,120)");
    // The grouping repeats the expression without its alias, as SQL Server does not accept a
    // select alias in group by. The second select expression has no alias and comes back as
    // by_name.
    MemTable t = table(report(
        1, QStringLiteral("1=1 and b.billstate=1"), ym + QStringLiteral(" as by_date,b.by_companyname"),
        ym + QStringLiteral(",b.by_companyname"), QStringLiteral("by_date desc,by_name asc")));
    ASSERT_TRUE(t.isActive());
    const QStringList expected = rows(QStringLiteral(
        "select substr(b.billdate,1,7), b.by_companyname, round(sum(a.amt),2), round(sum(a.qty),2) "
        "from ss_saledetail a join v_ss_sale b on b.saleid=a.saleid where b.billstate=1 group by "
        "1, 2 order by 1 desc, 2 collate nocase"));
    QStringList got;
    for (t.first(); !t.eof(); t.next())
        got.append(QStringList{
            t.fieldValue(QStringLiteral("by_date")).toString(),
            t.fieldValue(QStringLiteral("by_name")).toString(),
            QString::number(std::round(t.fieldValue(QStringLiteral("by_totalamt")).toDouble() * 100) / 100),
            QString::number(std::round(t.fieldValue(QStringLiteral("by_totalqty")).toDouble() * 100) / 100)}
                       .join(u'|'));
    QStringList want;
    // The same number may be spelled differently on the two sides, such as 120.0 and 120, so the
    // amount and quantity go through QString::number here as they did for the rows received.
    for (const QString &r : expected) {
        QStringList c = r.split(u'|');
        c[2] = QString::number(c[2].toDouble());
        c[3] = QString::number(c[3].toDouble());
        want.append(c.join(u'|'));
    }
    EXPECT_EQ(got, want);
    for (const char *c :
         {"by_totalqty", "by_totalmarea", "by_totalweight", "by_totaltaxamt", "by_totalamt",
          "by_totalcostamt", "by_totalprofit", "by_m_t_fuserdef1", "by_m_t_fuserdef2", "by_m_t_fuserdef3"})
        EXPECT_TRUE(columnNames(t).contains(QLatin1String(c))) << c;

    // Without the year-month: one row per product code, no by_date.
    MemTable codes = table(report(1, kAugust, QStringLiteral("a.tablecode"), QStringLiteral("a.tablecode"),
                                  QStringLiteral("by_name asc")));
    EXPECT_FALSE(columnNames(codes).contains(QStringLiteral("by_date")));
    // count(distinct) skips nulls while grouping makes a row of them, so equality also needs every
    // August line to have a product code.
    EXPECT_EQ(
        codes.rowCount(),
        count(QStringLiteral("select count(distinct a.tablecode) from ss_saledetail a join ss_sale b on "
                             "b.saleid=a.saleid where b.billdate between '2023-08-01' and '2023-08-31' and "
                             "b.billstate=1")));
}

TEST_F(ReportEndpointsTest, ReceiptsDetailAndSummaryAddUpToTheReceipts)
{
    MemTable lines =
        table(report(2, QStringLiteral("1=1"), {}, {}, QStringLiteral("b.billcode,a.by_billdate asc")));
    ASSERT_TRUE(lines.isActive());
    // The expected count uses the detail table alone, so a join in the report that dropped or
    // doubled lines would show.
    EXPECT_EQ(lines.rowCount(), count(QStringLiteral("select count(*) from ss_chargedetail")));
    EXPECT_NEAR(columnSum(lines, QStringLiteral("amt")),
                scalar(QStringLiteral("select sum(amt) from ss_chargedetail")).toDouble(), 1e-6);
    for (const char *c :
         {"billdate",    "billcode",   "billstate",       "printqty",  "by_companyname", "by_billdate",
          "by_billcode", "by_factamt", "by_d_rveamt",     "amt",       "zg_name",        "kj_name",
          "skr_name",    "ywy_name",   "department_name", "skfs_name", "fplb_name",      "op_name",
          "emp_date",    "linkman",    "phone",           "adr",       "m_remark",       "d_remark"})
        EXPECT_TRUE(columnNames(lines).contains(QLatin1String(c))) << c;

    const QString ym = QStringLiteral("convert(nvarchar(7),b.billdate,120)");
    // "年月统计" with the box ticked: the year-month twice in both fragments.
    MemTable months =
        table(report(3, QStringLiteral("1=1"), ym + QStringLiteral(" as by_date,") + ym,
                     ym + QStringLiteral(",") + ym, QStringLiteral("by_date desc,by_name asc")));
    // All demo receipts fall in one month, so the single row can be compared with totals of the
    // whole table. The reads below rely on the cursor standing on that row.
    ASSERT_EQ(months.rowCount(), 1);
    EXPECT_EQ(months.fieldValue(QStringLiteral("by_date")).toString(), QStringLiteral("2023-08"));
    EXPECT_EQ(months.fieldValue(QStringLiteral("by_name")).toString(), QStringLiteral("2023-08"));
    EXPECT_NEAR(months.fieldValue(QStringLiteral("by_factamt")).toDouble(),
                scalar(QStringLiteral("select sum(factamt) from ss_charge")).toDouble(), 1e-6);

    MemTable people = table(report(3, QStringLiteral("1=1"), QStringLiteral("b.by_companyname"),
                                   QStringLiteral("b.by_companyname"), QStringLiteral("by_name asc")));
    EXPECT_EQ(people.rowCount(),
              count(QStringLiteral("select count(distinct by_companyname) from v_ss_charge")));
    // The groups split the receipts without overlap, so their totals add up to the table's. A
    // receipt's total counted once per detail line would come out too high.
    EXPECT_NEAR(columnSum(people, QStringLiteral("by_totalamt")),
                scalar(QStringLiteral("select sum(totalamt) from ss_charge")).toDouble(), 1e-6);
}

TEST_F(ReportEndpointsTest, DateFunctionsOfTheConditionAreTranslated)
{
    // Each condition must match every line or none. With datediff's arguments swapped, for
    // example, past bills would give negative days and no rows instead of all.
    const qint64 all = count(QStringLiteral("select count(*) from ss_saledetail"));
    struct Case
    {
        const char *condition;
        qint64 rows;
    } cases[] = {
        {"1=1 and convert(nvarchar(10),b.billdate,23)>='2023-08-01'", all},
        {"1=1 and convert(nvarchar(20),b.billdate,120)<'2023-08-01'", 0},
        {"1=1 and datediff(day,b.billdate,getdate())>=0", all},
        {"1=1 and b.billdate>getdate()", 0},
    };
    for (const Case &c : cases) {
        const ServerReply reply = report(0, QLatin1String(c.condition));
        // Where no rows are expected, the count alone might not tell an empty result from a
        // refused request.
        EXPECT_EQ(key(reply, "msg"), QString()) << c.condition;
        EXPECT_EQ(table(reply).rowCount(), c.rows) << c.condition;
    }
}

TEST_F(ReportEndpointsTest, RefusesWhatIsNoReportAndFragmentsThatTryMore)
{
    // In order: two flags without a report, a second statement, a union, an unknown column, a
    // summary without select and grouping, one without grouping, and a subquery in the select
    // list.
    struct Case
    {
        int flag;
        const char *condition;
        const char *select;
        const char *group;
    } cases[] = {
        {4, "1=1", "", ""},
        {-1, "1=1", "", ""},
        {0, "1=1; delete from ss_sale", "", ""},
        {0, "1=1 union select * from aa_staff", "", ""},
        {2, "b.nosuchcolumn=1", "", ""},
        {1, "1=1", "", ""},
        {1, "1=1", "b.by_companyname", ""},
        {3, "1=1", "(select pwd from aa_staff)", "b.by_companyname"},
    };
    // Counted before and after, because an error message alone would not prove that the delete in
    // the third case never ran.
    const qint64 sales = count(QStringLiteral("select count(*) from ss_sale"));
    for (const Case &c : cases) {
        const ServerReply reply =
            report(c.flag, QLatin1String(c.condition), QLatin1String(c.select), QLatin1String(c.group));
        EXPECT_NE(key(reply, "msg"), QString()) << c.condition;
        EXPECT_FALSE(table(reply).isActive()) << c.condition;
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_sale")), sales);
}

TEST_F(ReportEndpointsTest, TheClientsRequestLoadsTheTable)
{
    MemTable t;
    // The client's own function builds this request instead of report(), so its field names must
    // agree with the server's too.
    SrvReport(t, client, 0, 3, 0, QString(), QString(), QStringLiteral("1=1"), QStringLiteral("b.skfs_name"),
              QStringLiteral("b.skfs_name"), QStringLiteral("by_name asc"));
    ASSERT_TRUE(t.isActive());
    EXPECT_EQ(columnTexts(t, QStringLiteral("by_name")),
              rows(QStringLiteral("select distinct skfs_name from ss_charge order by skfs_name")));
}

// A read of more rows than the server gives is refused in the row cap's words, an ordered
// one before its rows are sorted; at the row cap itself every row comes, and a page of the
// same rows still comes with their count.
TEST_F(ReportEndpointsTest, AReadPastTheRowCapIsRefusedInTheCapsWordsAndOneAtTheCapIsNot)
{
    const qint64 cap = server.settings().maxResultRows;
    ASSERT_GT(cap, 0);
    // addLines runs on this same query object, so lastError() below describes its failures.
    QSqlQuery q(db->database());
    ASSERT_TRUE(q.exec(QStringLiteral("insert into ss_sale (billcode, billdate, billstate) values "
                                      "('CAP-NOTE', '2031-01-02', 0)")))
        << q.lastError().text().toStdString();
    // The recursive part counts from 1 to n and is crossed with the one CAP-NOTE bill: n = 3 gives
    // three lines. Calls add up, so addLines(cap) followed by addLines(1) leaves cap + 1 lines.
    const auto addLines = [&](qint64 n) {
        return q.exec(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                           "insert into ss_saledetail (saleid, name) select saleid, 'x' from ss_sale, n "
                           "where billcode = 'CAP-NOTE'")
                .arg(n));
    };
    // Flag 0 asks for the whole result, flag 1 for one page together with the total in datacount.
    const auto allLines = [&](int flag = 0) {
        return post(
            ServerRequest(QStringLiteral("AA_GetPackData/"))
                .number(QStringLiteral("flag"), flag)
                .text(QStringLiteral("tablename"), QStringLiteral("ss_saledetail a"))
                .text(QStringLiteral("fldname"), QStringLiteral("a.saledetailid"))
                .text(QStringLiteral("sort"), QStringLiteral("a.saledetailid desc"))
                .number(QStringLiteral("curpage"), 1)
                .text(QStringLiteral("condition"),
                      QStringLiteral("a.saleid in (select saleid from ss_sale where billcode='CAP-NOTE')")));
    };
    ASSERT_TRUE(addLines(cap)) << q.lastError().text().toStdString();
    const ServerReply atCap = allLines();
    EXPECT_EQ(key(atCap, "msg"), QString());
    EXPECT_EQ(table(atCap).rowCount(), cap);

    ASSERT_TRUE(addLines(1)) << q.lastError().text().toStdString();
    const ServerReply past = allLines();
    EXPECT_EQ(key(past, "msg"), QStringLiteral("查询结果超过了%1行，请缩小查询范围后重试！").arg(cap));
    EXPECT_FALSE(table(past).isActive());
    // The cap limits the rows sent, not those counted: a page holds pageSize rows while datacount
    // says cap + 1.
    const ServerReply page = allLines(1);
    EXPECT_EQ(key(page, "msg"), QString());
    EXPECT_EQ(key(page, "datacount"), QString::number(cap + 1));
    EXPECT_EQ(table(page).rowCount(), server.settings().pageSize);
    // The variable hides the method of the same name, so the call needs this->. The condition
    // leaves out billstate, as the added bill has state 0.
    const ServerReply report = this->report(0, QStringLiteral("b.billcode='CAP-NOTE'"), {}, {},
                                            QStringLiteral("a.saledetailid desc"));
    EXPECT_EQ(key(report, "msg"), QStringLiteral("查询结果超过了%1行，请缩小查询范围后重试！").arg(cap));
    EXPECT_FALSE(table(report).isActive());
}

} // namespace
