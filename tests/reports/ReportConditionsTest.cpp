/*
 * Checks the SQL condition text built from filter rows, comparing whole strings so that spacing,
 * order and quoting all count. Rows(sales) describes the filter rows of the sales or the receipts
 * windows, and a vector of Value holds the state of each row at the same index. Fragment turns one
 * row and its value into one " and ..." piece, Build joins the pieces behind "1=1", and Opening
 * makes the separate condition a window starts with. The tests find rows by check box name, so
 * they don't depend on the row positions.
 */
#include "reports/ReportConditions.h"

#include <gtest/gtest.h>

#include "tests/support/QStringPrinter.h"
#include <ostream>

// The condition text of the statistics windows' filter rows.
namespace {

using Value = ReportConditions::Value;

// Linear search by check box name. The same name can mean different columns in the two sets:
// CheckBox3 is the void date for sales but b.fplb_name for receipts, so the sales flag must match
// the list being indexed. Returns -1 when the set has no such row.
int rowOf(bool sales, const char *checkBox)
{
    const QVector<ReportConditions::Row> &rows = ReportConditions::Rows(sales);
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].checkBox == QLatin1String(checkBox))
            return i;
    return -1;
}

// One default Value per row, at the row's own index. Build gives a bare "1=1" for this vector, so
// a test only fills in the rows it wants to see in the text.
QVector<Value> unticked(bool sales)
{
    return QVector<Value>(ReportConditions::Rows(sales).size());
}

TEST(ReportConditions, DatesCustomerStateAndAPercentModelByteForByte)
{
    QVector<Value> v = unticked(true);
    // The members are, in order: checked, from, to, text and bill state. A row reads just the ones
    // it needs, so the rest stay empty or 0.
    v[rowOf(true, "CheckBox1")] = {true, QDate(2026, 12, 1), QDate(2026, 12, 14), {}, 0};
    v[rowOf(true, "CheckBox6")] = {true, {}, {}, QStringLiteral("Bay's Shop"), 0};
    v[rowOf(true, "CheckBox7")] = {true, {}, {}, {}, 1};
    v[rowOf(true, "CheckBox19")] = {true, {}, {}, QStringLiteral("10%"), 0};
    // Shows two rules for typed text. A single quote is doubled, so Bay's becomes Bay''s, while a
    // percent sign passes through unescaped, so 10% inside the like pattern becomes '%10%%'.
    EXPECT_EQ(
        ReportConditions::Build(true, v),
        QStringLiteral("1=1 and b.billdate>='2026-12-01' and b.billdate<='2026-12-14' and "
                       "b.by_companyname='Bay''s Shop' and b.billstate=0 and a.goodsmodal like '%10%%'"));
}

// Unlike Build's result, this text starts with a space and has no "1=1" in front; the expected
// strings keep that space.
TEST(ReportConditions, OpeningConditionIsTheMonthSoFarOfAuditedBills)
{
    EXPECT_EQ(ReportConditions::Opening(QDate(2026, 12, 14)),
              QStringLiteral(" b.billdate>='2026-12-01' and b.billdate<='2026-12-14' and b.billstate=1"));
    // On the first of the month the range shrinks to that single day.
    EXPECT_EQ(ReportConditions::Opening(QDate(2026, 12, 1)),
              QStringLiteral(" b.billdate>='2026-12-01' and b.billdate<='2026-12-01' and b.billstate=1"));
    // A leap day as the end date: the range starts at the first of that same February.
    EXPECT_EQ(ReportConditions::Opening(QDate(2024, 2, 29)),
              QStringLiteral(" b.billdate>='2024-02-01' and b.billdate<='2024-02-29' and b.billstate=1"));
}

// Runs one row at a time, so a wrong column name or operator is reported with its check box. Texts
// picked from a list compare with =, free texts with like. For bill number rows an empty text or a
// cleared box yields nothing, yet a single space is kept as a search text. The bill state is a
// list index: 0 adds no condition, and 1 to 3 become billstate 0 to 2.
TEST(ReportConditions, EachRowsFragment)
{
    const QDate from(2026, 12, 1);
    const QDate to(2026, 12, 14);
    struct Case
    {
        bool sales;
        const char *box;
        Value value;
        const char *fragment;
    } cases[] = {
        {true,
         "CheckBox1",
         {true, from, to, {}, 0},
         " and b.billdate>='2026-12-01' and b.billdate<='2026-12-14'"},
        // The audit and void times hold a time of day: the to day counts whole.
        {true,
         "CheckBox2",
         {true, from, to, {}, 0},
         " and b.emp_date>='2026-12-01' and b.emp_date<'2026-12-15'"},
        {true,
         "CheckBox3",
         {true, from, to, {}, 0},
         " and b.zf_date>='2026-12-01' and b.zf_date<'2026-12-15'"},
        {true, "CheckBox4", {true, {}, {}, "SH-", 0}, " and b.billcode like '%SH-%'"},
        {true, "CheckBox4", {true, {}, {}, " ", 0}, " and b.billcode like '% %'"},
        {true, "CheckBox4", {true, {}, {}, "", 0}, ""},
        {true, "CheckBox4", {false, {}, {}, "SH-", 0}, ""},
        {true, "CheckBox5", {true, {}, {}, "O'Neil", 0}, " and b.op_name='O''Neil'"},
        {true, "CheckBox6", {true, {}, {}, "甲", 0}, " and b.by_companyname='甲'"},
        {true, "CheckBox7", {true, {}, {}, {}, 0}, ""},
        {true, "CheckBox7", {true, {}, {}, {}, 1}, " and b.billstate=0"},
        {true, "CheckBox7", {true, {}, {}, {}, 2}, " and b.billstate=1"},
        {true, "CheckBox7", {true, {}, {}, {}, 3}, " and b.billstate=2"},
        {true, "CheckBox8", {true, {}, {}, "张", 0}, " and b.linkman like '%张%'"},
        {true, "CheckBox15", {true, {}, {}, "138", 0}, " and b.phone like '%138%'"},
        {true, "CheckBox9", {true, {}, {}, "路", 0}, " and b.adr like '%路%'"},
        {true, "CheckBox16", {true, {}, {}, "P1", 0}, " and b.shph_name='P1'"},
        {true, "CheckBox10", {true, {}, {}, "自提", 0}, " and b.jhfs_name='自提'"},
        {true, "CheckBox17", {true, {}, {}, "A1", 0}, " and b.shch_name='A1'"},
        {true, "CheckBox11", {true, {}, {}, "王", 0}, " and b.ywy_name='王'"},
        {true, "CheckBox12", {true, {}, {}, "销售部", 0}, " and b.department_name='销售部'"},
        {true, "CheckBox13", {true, {}, {}, "现金", 0}, " and b.skfs_name='现金'"},
        {true, "CheckBox14", {true, {}, {}, "a_b", 0}, " and b.m_remark like '%a_b%'"},
        {true, "CheckBox18", {true, {}, {}, "G0", 0}, " and a.tablecode like '%G0%'"},
        {true, "CheckBox25", {true, {}, {}, "螺丝", 0}, " and a.name like '%螺丝%'"},
        {true, "CheckBox19", {true, {}, {}, "10%", 0}, " and a.goodsmodal like '%10%%'"},
        {false,
         "CheckBox1",
         {true, from, to, {}, 0},
         " and b.billdate>='2026-12-01' and b.billdate<='2026-12-14'"},
        {false,
         "CheckBox2",
         {true, from, to, {}, 0},
         " and b.emp_date>='2026-12-01' and b.emp_date<'2026-12-15'"},
        {false, "CheckBox4", {true, {}, {}, "SK", 0}, " and b.billcode like '%SK%'"},
        {false, "CheckBox5", {true, {}, {}, "李", 0}, " and b.op_name='李'"},
        {false, "CheckBox6", {true, {}, {}, "乙", 0}, " and b.by_companyname='乙'"},
        {false, "CheckBox7", {true, {}, {}, {}, 2}, " and b.billstate=1"},
        {false, "CheckBox8", {true, {}, {}, "x", 0}, " and b.linkman like '%x%'"},
        {false, "CheckBox15", {true, {}, {}, "x", 0}, " and b.phone like '%x%'"},
        {false, "CheckBox9", {true, {}, {}, "x", 0}, " and b.adr like '%x%'"},
        {false, "CheckBox16", {true, {}, {}, "x", 0}, " and b.zg_name='x'"},
        {false, "CheckBox10", {true, {}, {}, "x", 0}, " and b.kj_name='x'"},
        {false, "CheckBox17", {true, {}, {}, "x", 0}, " and b.skr_name='x'"},
        {false, "CheckBox11", {true, {}, {}, "x", 0}, " and b.ywy_name='x'"},
        {false, "CheckBox12", {true, {}, {}, "x", 0}, " and b.department_name='x'"},
        {false, "CheckBox13", {true, {}, {}, "x", 0}, " and b.skfs_name='x'"},
        {false, "CheckBox3", {true, {}, {}, "x", 0}, " and b.fplb_name='x'"},
        {false, "CheckBox14", {true, {}, {}, "x", 0}, " and b.m_remark like '%x%'"},
    };
    for (const Case &c : cases) {
        const int r = rowOf(c.sales, c.box);
        // Has to stop the test here, because the next line uses r as an index and -1 would read
        // before the first row.
        ASSERT_GE(r, 0) << c.box;
        EXPECT_EQ(ReportConditions::Fragment(ReportConditions::Rows(c.sales)[r], c.value),
                  QString::fromUtf8(c.fragment))
            << c.sales << ' ' << c.box;
    }
}

// Pins the row counts of both sets, then the joined text at its two extremes: nothing ticked, and
// everything ticked with no text entered.
TEST(ReportConditions, RowsInPanelOrderAndWholeConditions)
{
    EXPECT_EQ(ReportConditions::Rows(true).size(), 20);
    EXPECT_EQ(ReportConditions::Rows(false).size(), 17);
    EXPECT_EQ(ReportConditions::Build(true, unticked(true)), QStringLiteral("1=1"));
    EXPECT_EQ(ReportConditions::Build(false, unticked(false)), QStringLiteral("1=1"));

    // 全勾 with every text empty: the date ranges and the bill state shown.
    for (bool sales : {true, false}) {
        QVector<Value> v = unticked(sales);
        // Every row gets the same dates and state whatever its kind. Text rows still add nothing
        // because their text is empty, and for receipts that includes CheckBox3, which explains
        // why zf_date is missing from the second expected string.
        for (Value &x : v) {
            x.checked = true;
            x.from = QDate(2026, 12, 1);
            x.to = QDate(2026, 12, 14);
            // List index 2, which appears in the expected text as billstate=1.
            x.billState = 2;
        }
        const QString expected =
            sales ? QStringLiteral(
                        "1=1 and b.billdate>='2026-12-01' and b.billdate<='2026-12-14' and "
                        "b.emp_date>='2026-12-01' and b.emp_date<'2026-12-15' and b.zf_date>='2026-12-01' "
                        "and b.zf_date<'2026-12-15' and b.billstate=1")
                  : QStringLiteral("1=1 and b.billdate>='2026-12-01' and b.billdate<='2026-12-14' and "
                                   "b.emp_date>='2026-12-01' and b.emp_date<'2026-12-15' and b.billstate=1");
        EXPECT_EQ(ReportConditions::Build(sales, v), expected) << sales;
    }
    // The receipts list is one entry shorter than the sales list, so the highest index it offers
    // is 2.
    EXPECT_EQ(ReportConditions::BillStateItems(true).size(), 4);
    EXPECT_EQ(ReportConditions::BillStateItems(false).size(), 3);
}

} // namespace
