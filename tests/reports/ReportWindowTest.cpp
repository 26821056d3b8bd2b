/*
 * Drives the four statistics windows through their own controls and compares three things: the
 * request body sent to RE_Report, the rows and totals the grid shows, and what direct SQL on the
 * same database returns. A test opens a window by class name, changes boxes, radio items or dates,
 * starts a report, and then reads the last request from the server's journal. Reports load on
 * worker threads, so results are read after the fixture has settled. A window starts with the
 * opening condition of the month; 统计 replaces it with the one built from the ticked rows, while 刷新
 * sends the current one again.
 */
#include "core/runtime/MainTabHost.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "platform/data/LocalDatabase.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/PopupEdit.h"
#include "tests/reports/ReportsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

// The four statistics windows against the reference server and its demo data (August 2023),
// the clock fixed on 2023-08-31.
namespace {

// Adds a short way to change the statistics radio to the shared fixture.
class ReportWindows : public ReportsFixture
{
protected:
    // Works on the window opened last, so open() has to come first. The tests follow it with a
    // click or a refresh before they read the next report.
    void pickRadio(int index) { window->setRadioIndex(index); }
};

// The clock stands on the last day of August, so the month so far is the whole month. The leading
// space belongs to the text and is compared too.
const QString kOpening =
    QStringLiteral(" b.billdate>='2023-08-01' and b.billdate<='2023-08-31' and b.billstate=1");
// Style 120 writes a date as yyyy-mm-dd, so the first seven characters are the year and month,
// such as 2023-08.
const QString kYearMonth = QStringLiteral("convert(nvarchar(7),b.billdate,120)");

// For each window, checks the request sent on opening and then compares the row count and one
// footer total with queries on the base tables. The expected values come from SQL that doesn't
// pass through the report endpoint, so an error in the report's own grouping or joins would show
// as a difference.
TEST_F(ReportWindows, EachWindowOpensOnTheMonthAndListsWhatTheDatabaseSums)
{
    // condition2 serves as the expected condition3 as well, since without the year-month box the
    // two are equal. It also decides what rowsSql has to count: the detail windows have one row
    // per line, the sales summary one per distinct tablecode and the receipts summary one per
    // distinct billdate.
    struct Case
    {
        const char *className;
        int reportflag;
        const char *sort;
        const char *condition2;
        const char *rowsSql;
        const char *sumField;
        const char *sumSql;
    } cases[] = {
        {"TFrm_RE_SS_SaleDetail1", 0, "b.billcode,a.tablecode asc", "",
         "select count(*) from ss_saledetail a join ss_sale b on b.saleid=a.saleid where b.billdate between "
         "'2023-08-01' and '2023-08-31' and b.billstate=1",
         "amt",
         "select sum(a.amt) from ss_saledetail a join ss_sale b on b.saleid=a.saleid where b.billdate "
         "between "
         "'2023-08-01' and '2023-08-31' and b.billstate=1"},
        {"TFrm_RE_SS_SaleTotal1", 1, "by_name asc", "a.tablecode",
         "select count(distinct a.tablecode) from ss_saledetail a join ss_sale b on b.saleid=a.saleid where "
         "b.billdate between '2023-08-01' and '2023-08-31' and b.billstate=1",
         "by_totalamt",
         "select sum(a.amt) from ss_saledetail a join ss_sale b on b.saleid=a.saleid where b.billdate "
         "between "
         "'2023-08-01' and '2023-08-31' and b.billstate=1"},
        {"TFrm_RE_SS_ChargeDetail1", 2, "b.billcode,a.by_billdate asc", "",
         "select count(*) from ss_chargedetail a join ss_charge b on b.chargeid=a.chargeid where b.billdate "
         "between '2023-08-01' and '2023-08-31' and b.billstate=1",
         "amt",
         "select sum(a.amt) from ss_chargedetail a join ss_charge b on b.chargeid=a.chargeid where "
         "b.billdate "
         "between '2023-08-01' and '2023-08-31' and b.billstate=1"},
        {"TFrm_RE_SS_ChargeTotal1", 3, "by_name asc", "b.billdate",
         "select count(distinct billdate) from ss_charge b where b.billdate between '2023-08-01' and "
         "'2023-08-31' and b.billstate=1",
         "by_factamt",
         "select sum(factamt) from ss_charge b where b.billdate between '2023-08-01' and '2023-08-31' and "
         "b.billstate=1"},
    };
    for (const Case &c : cases) {
        // Empties the journal so that the body read below belongs to this window and not to the
        // one before it.
        server.journal().clear();
        ReportWindow &w = open(c.className);
        EXPECT_EQ(w.picker(QStringLiteral("DateTimePicker1"))->date(), QDate(2023, 8, 1)) << c.className;
        EXPECT_EQ(w.picker(QStringLiteral("DateTimePicker2"))->date(), QDate(2023, 8, 31)) << c.className;
        EXPECT_EQ(w.ReportCondition, kOpening);
        const QByteArray body = lastReport();
        // Compares names and order from modalflag onwards; whatever keys come before it are left
        // out of the comparison.
        EXPECT_EQ(keysOf(body).mid(keysOf(body).indexOf(QStringLiteral("modalflag"))),
                  (QStringList{"modalflag", "reportflag", "dateflag", "startdate", "enddate", "condition1",
                               "condition2", "condition3", "sort"}));
        EXPECT_EQ(member(body, "modalflag"), QStringLiteral("0"));
        EXPECT_EQ(member(body, "reportflag"), QString::number(c.reportflag));
        EXPECT_EQ(member(body, "dateflag"), QStringLiteral("0"));
        EXPECT_EQ(member(body, "startdate"), QString());
        EXPECT_EQ(member(body, "condition1"), kOpening);
        EXPECT_EQ(member(body, "condition2"), QLatin1String(c.condition2));
        EXPECT_EQ(member(body, "condition3"), QLatin1String(c.condition2));
        EXPECT_EQ(member(body, "sort"), QLatin1String(c.sort));
        // Numbers as numbers.
        EXPECT_TRUE(body.contains("\"reportflag\":" + QByteArray::number(c.reportflag))) << body.constData();

        const qint64 rowCount = count(QLatin1String(c.rowsSql));
        // Without this an empty month would let the comparisons below pass with zero on both
        // sides.
        EXPECT_GT(rowCount, 0) << c.className;
        EXPECT_EQ(w.FDM_Master1.rowCount(), rowCount) << c.className;
        // Sums of doubles can differ in the last digits depending on the order of adding, hence a
        // tolerance instead of equality.
        EXPECT_NEAR(footerSum(QLatin1String(c.sumField)), scalar(QLatin1String(c.sumSql)).toDouble(), 1e-6)
            << c.className;
        EXPECT_TRUE(w.isEnabled());
        // The first display row is focused (a group row when grouped).
        EXPECT_EQ(w.cxGDBTV_M->currentIndex().row(), 0) << c.className;
        EXPECT_EQ(w.cxGDBTV_M->toolTip(), QStringLiteral("单击右键更多操作......"));
        // Destroys the window before the next class is opened; the reference w must not be used
        // after this.
        window.reset();
    }
}

// A note collected by two receipts stands on two receipt lines, each repeating the note's
// 实际金额 and 未收金额: the totals and subtotals take each note once, as the database sums
// the notes themselves, while 本次收款 adds up every line.
TEST_F(ReportWindows, TheReceiptDetailSumsEachNotesAmountsOnce)
{
    // A second audited receipt in the month for a note the demo collected only in part.
    const qint64 note =
        scalar(QStringLiteral("select min(d.referbillid) from ss_chargedetail d join ss_charge h on "
                              "h.chargeid = d.chargeid join ss_sale s on s.saleid = d.referbillid where "
                              "h.billstate = 1 and s.d_rveamt > 1"))
            .toLongLong();
    // min() over no rows is null and converts to 0, so this stops the test when the demo data has
    // no partly collected note. The query asks for more than 1 still owing, which leaves a rest
    // after the payment of 1 below.
    ASSERT_GT(note, 0);
    const double part = 1.0;
    // Copies companyid and the name columns from the note's receipt with the lowest chargeid, so
    // the new receipt belongs to the same customer and both lines fall into one subtotal. It goes
    // in with billstate 0 and is set to 1 after its line has been added.
    execSql(QStringLiteral(
                "insert into ss_charge (billcode, billdate, billstate, op_name, companyid, kh_name, zg_name, "
                "kj_name, skr_name, ywy_name, department_name, skfs_name, fplb_name, totalamt, factamt, "
                "printqty) select 'SK-20230825-0099', '2023-08-25', 0, op_name, companyid, kh_name, zg_name, "
                "kj_name, skr_name, ywy_name, department_name, skfs_name, fplb_name, ?, ?, 0 from ss_charge "
                "where chargeid = (select min(chargeid) from ss_chargedetail where referbillid = ?)"),
            {part, part, note});
    const qint64 charge =
        scalar(QStringLiteral("select chargeid from ss_charge where billcode = 'SK-20230825-0099'"))
            .toLongLong();
    ASSERT_GT(charge, 0);
    execSql(QStringLiteral("insert into ss_chargedetail (chargeid, referbilltype, referbillid, amt) values "
                           "(?, 0, ?, ?)"),
            {charge, note, part});
    execSql(QStringLiteral("update ss_charge set billstate = 1 where chargeid = ?"), {charge});
    // The case needs the note on exactly two lines: with one there would be nothing to count
    // twice.
    ASSERT_EQ(count(QStringLiteral("select count(*) from ss_chargedetail where referbillid = ?"), {note}), 2);

    ReportWindow &w = open("TFrm_RE_SS_ChargeDetail1");
    // Ends inside the where clause on purpose, so that the subtotal query further down can append
    // its customer condition.
    const QString lines = QStringLiteral(
        "from v_ss_chargedetail a join v_ss_charge b on b.chargeid = a.chargeid where b.billdate between "
        "'2023-08-01' and '2023-08-31' and b.billstate = 1");
    // Each note once: its amount, and what it still owes after all its receipts.
    const QString notes =
        QStringLiteral("select distinct a.referbillid, a.by_factamt, a.by_d_rveamt ") + lines;
    // The distinct rows include referbillid, so two notes with equal amounts both count, while the
    // repeated lines of one note fold into one. A note of 100 on two receipt lines adds 100 here,
    // not 200.
    EXPECT_NEAR(footerSum(QStringLiteral("by_factamt")),
                scalar(QStringLiteral("select sum(by_factamt) from (%1)").arg(notes)).toDouble(), 1e-6);
    EXPECT_NEAR(footerSum(QStringLiteral("by_d_rveamt")),
                scalar(QStringLiteral("select sum(by_d_rveamt) from (%1)").arg(notes)).toDouble(), 1e-6);
    // Summed over all lines without distinct, because each line is a payment of its own.
    EXPECT_NEAR(footerSum(QStringLiteral("amt")),
                scalar(QStringLiteral("select sum(a.amt) ") + lines).toDouble(), 1e-6);
    // The same in each customer's subtotal.
    ASSERT_EQ(w.cxGDBTV_M->groupFields(), QStringList{QStringLiteral("by_companyname")});
    const QVector<GridSummaryItem> &items = model().groupSummaries();
    // Looks up the position of the sum in the list of group summaries, which is the index
    // groupSummaryValue expects. It stays -1 if the grid has no such item, and the assertion below
    // stops the test.
    int factamt = -1;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].fieldName == u"by_factamt" && items[i].kind == SummaryKind::Sum)
            factamt = i;
    ASSERT_GE(factamt, 0);
    const int customer = w.FDM_Master1.fieldIndex(QStringLiteral("by_companyname"));
    int checked = 0;
    // Starts at 1 because each footer is identified through the row above it.
    for (int r = 1; r < model().rowCount(); ++r) {
        if (model().rowType(r) != GridModel::RowType::GroupFooter)
            continue;
        // The customer is taken from the table row behind the display row just above the footer,
        // the last line of that group.
        const QString name = w.FDM_Master1.value(model().tableRow(r - 1), customer).toString();
        QSqlQuery q(db->database());
        q.prepare(
            QStringLiteral("select sum(by_factamt) from (select distinct a.referbillid, a.by_factamt ") +
            lines + QStringLiteral(" and b.by_companyname = ?)"));
        q.addBindValue(name);
        ASSERT_TRUE(q.exec() && q.next()) << name.toStdString();
        EXPECT_NEAR(model().groupSummaryValue(r, factamt).toDouble(), q.value(0).toDouble(), 1e-6)
            << name.toStdString();
        ++checked;
    }
    // Makes sure the loop met at least one group footer, since it would otherwise pass without
    // comparing anything.
    EXPECT_GT(checked, 0);
}

// Follows the panel's state into the request. The date box is never ticked here, yet the dates
// appear in the condition, so that row is already ticked when the window opens.
TEST_F(ReportWindows, StatisticsButtonSendsTheConditionOfTheTickedRows)
{
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    w.picker(QStringLiteral("DateTimePicker1"))->setDate(QDate(2026, 12, 1));
    w.picker(QStringLiteral("DateTimePicker2"))->setDate(QDate(2026, 12, 14));
    w.checkBox(QStringLiteral("CheckBox6"))->setChecked(true);
    // Set from code because the lookup box ignores typed characters; Edit6 below is an ordinary
    // field and takes real key strokes.
    w.lookupBox(QStringLiteral("Box_Company"))->setText(QStringLiteral("Bay's Shop"));
    w.checkBox(QStringLiteral("CheckBox7"))->setChecked(true);
    // Index 1 of the list, sent as billstate=0.
    w.Box_BillState->setCurrentIndex(1);
    w.checkBox(QStringLiteral("CheckBox19"))->setChecked(true);
    QTest::keyClicks(w.edit(QStringLiteral("Edit6")), QStringLiteral("10%"));
    click(w.SpeedButton3);
    const QString example = QStringLiteral(
        "1=1 and b.billdate>='2026-12-01' and b.billdate<='2026-12-14' and b.by_companyname='Bay''s "
        "Shop' and b.billstate=0 and a.goodsmodal like '%10%%'");
    EXPECT_EQ(w.ReportCondition, example);
    EXPECT_EQ(member(lastReport(), "condition1"), example);
    // No rows because none match, not because the report failed.
    EXPECT_TRUE(w.FDM_Master1.isActive());
    // Columns without rows show that the reply was a proper, empty result.
    EXPECT_GT(w.FDM_Master1.columnCount(), 0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(w.FDM_Master1.rowCount(), 0);
    EXPECT_TRUE(w.isEnabled());

    // 全清 then 统计: every bill; 全勾 ticks every row of the three tabs.
    click(w.SpeedButton27);
    click(w.SpeedButton3);
    EXPECT_EQ(member(lastReport(), "condition1"), QStringLiteral("1=1"));
    // 全清 removes the date row as well, so lines of every date and state come back and the plain
    // count of the table is the right measure.
    EXPECT_EQ(w.FDM_Master1.rowCount(), count(QStringLiteral("select count(*) from ss_saledetail")));
    click(w.SpeedButton26);
    // Looks each box up by the name in the row list, so a row without its box on the panel would
    // be noticed here too.
    for (const ReportConditions::Row &row : ReportConditions::Rows(true))
        EXPECT_TRUE(w.checkBox(row.checkBox)->isChecked()) << row.checkBox.toStdString();
}

// Walks one window through three states: customers with the year-month box, customers without it,
// and year-month statistics with it. Each step checks the request fragments together with the
// grouping and labels they lead to.
TEST_F(ReportWindows, ReceiptsSummaryRequestWithAndWithoutTheYearMonthBox)
{
    ReportWindow &w = open("TFrm_RE_SS_ChargeTotal1");
    EXPECT_FALSE(w.CheckBox23->isChecked());
    EXPECT_EQ(w.CheckBox23->text(), QStringLiteral("按年月分组小计"));
    pickRadio(1); // 客户名称统计
    // This click alone brings the new report, without 统计, and it also takes up the radio item
    // picked just before.
    click(w.CheckBox23);
    QByteArray body = lastReport();
    // condition2 gives the year-month expression the name by_date, which the sort text uses.
    // condition3 repeats the same expressions without the name.
    EXPECT_EQ(member(body, "condition2"),
              QStringLiteral("convert(nvarchar(7),b.billdate,120) as by_date,b.by_companyname"));
    EXPECT_EQ(member(body, "condition3"),
              QStringLiteral("convert(nvarchar(7),b.billdate,120),b.by_companyname"));
    EXPECT_EQ(member(body, "sort"), QStringLiteral("by_date desc,by_name asc"));
    EXPECT_EQ(w.LB_Msg->text(), QStringLiteral("客户名称统计【按年月分组小计】"));
    EXPECT_EQ(w.cxGDBTV_M->groupFields(), QStringList{QStringLiteral("by_date")});
    // The first configured column (by_date) has no summary: 小计 in the group footers, 合计 below.
    EXPECT_EQ(model().footerText(gridColumn(QStringLiteral("by_date"))), QStringLiteral("合计"));
    const QStringList subtotals = groupFooterTexts(QStringLiteral("by_date"));
    // An empty list would let the loop below pass without checking a label.
    ASSERT_FALSE(subtotals.isEmpty());
    for (const QString &t : subtotals)
        EXPECT_EQ(t, QStringLiteral("小计"));
    // The rows are per customer and month, but the condition still covers August alone, so the
    // number of distinct customers equals the number of rows.
    EXPECT_EQ(
        w.FDM_Master1.rowCount(),
        count(QStringLiteral("select count(distinct by_companyname) from v_ss_charge where billstate=1 and "
                             "billdate between '2023-08-01' and '2023-08-31'")));

    // The box clear: by_date hidden, 合计 under the second column, the first never labelled.
    click(w.CheckBox23);
    body = lastReport();
    EXPECT_EQ(member(body, "condition2"), QStringLiteral("b.by_companyname"));
    EXPECT_EQ(member(body, "condition3"), QStringLiteral("b.by_companyname"));
    EXPECT_EQ(member(body, "sort"), QStringLiteral("by_name asc"));
    EXPECT_TRUE(w.cxGDBTV_M->groupFields().isEmpty());
    // The column stays in the grid and is merely hidden, which is why its footer text can still be
    // asked for below.
    EXPECT_TRUE(w.cxGDBTV_M->isColumnHidden(gridColumn(QStringLiteral("by_date"))));
    EXPECT_EQ(model().footerText(gridColumn(QStringLiteral("by_name"))), QStringLiteral("合计"));
    EXPECT_EQ(model().footerText(gridColumn(QStringLiteral("by_date"))), QString());
    EXPECT_EQ(w.LB_Msg->text(), QStringLiteral("客户名称统计"));

    // 年月统计 with the box: the year-month twice in both fragments; 刷新 takes the radio at once.
    click(w.CheckBox23);
    // The statistics item is now the year-month itself, so the expression appears once for the box
    // and once for the item.
    pickRadio(9);
    w.Refresh1->trigger();
    // trigger() returns before the report has arrived, so the test has to wait before it reads the
    // request and the rows.
    settle();
    body = lastReport();
    EXPECT_EQ(member(body, "condition2"), kYearMonth + QStringLiteral(" as by_date,") + kYearMonth);
    EXPECT_EQ(member(body, "condition3"), kYearMonth + QStringLiteral(",") + kYearMonth);
    // One month in the condition makes one row, named by its year and month.
    ASSERT_EQ(w.FDM_Master1.rowCount(), 1);
    EXPECT_EQ(w.FDM_Master1.value(0, w.FDM_Master1.fieldIndex(QStringLiteral("by_name"))).toString(),
              QStringLiteral("2023-08"));
}

// Separates what a refresh changes from what a rebuild changes. After another radio item is
// picked, 刷新 sends one more request and updates the label, but the grid keeps its old group column
// until 统计 or the box builds it again.
TEST_F(ReportWindows, SalesDetailGroupsByTheRadioColumnOnlyAtTheNextBuild)
{
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    EXPECT_TRUE(w.CheckBox23->isChecked());
    EXPECT_EQ(w.cxGDBTV_M->groupFields(), QStringList{QStringLiteral("tablecode")});
    EXPECT_EQ(w.LB_Msg->text(), QStringLiteral("产品编号统计"));
    EXPECT_EQ(model().footerText(gridColumn(QStringLiteral("billdate"))), QStringLiteral("合计"));
    const QStringList subtotals = groupFooterTexts(QStringLiteral("billdate"));
    ASSERT_FALSE(subtotals.isEmpty());
    EXPECT_EQ(subtotals.first(), QStringLiteral("小计"));
    // The configured group summaries: none in the defaults, so only the label.
    EXPECT_GT(footerSum(QStringLiteral("amt")), 0);

    // 刷新 after another radio item: only LB_Msg changes.
    pickRadio(2);
    // Kept to compare sizes, which shows that the refresh sent exactly one request.
    const QList<RequestJournal::Entry> before = server.journal().forEndpoint(QStringLiteral("RE_Report"));
    w.Refresh1->trigger();
    settle();
    EXPECT_EQ(server.journal().forEndpoint(QStringLiteral("RE_Report")).size(), before.size() + 1);
    EXPECT_EQ(w.LB_Msg->text(), QStringLiteral("客户名称统计"));
    EXPECT_EQ(w.cxGDBTV_M->groupFields(), QStringList{QStringLiteral("tablecode")});
    // The refresh repeats the opening condition; it doesn't build one from the ticked rows.
    EXPECT_EQ(member(lastReport(), "condition1"), kOpening);
    // 统计 rebuilds: grouped by the customer now.
    click(w.SpeedButton3);
    EXPECT_EQ(w.cxGDBTV_M->groupFields(), QStringList{QStringLiteral("by_companyname")});

    // The box clear: no groups, 合计 under the first column.
    click(w.CheckBox23);
    EXPECT_TRUE(w.cxGDBTV_M->groupFields().isEmpty());
    EXPECT_EQ(model().footerText(gridColumn(QStringLiteral("billdate"))), QStringLiteral("合计"));
    EXPECT_TRUE(groupFooterTexts(QStringLiteral("billdate")).isEmpty());
    // A void note shows 已作废.
    click(w.SpeedButton27);
    w.checkBox(QStringLiteral("CheckBox7"))->setChecked(true);
    // Index 3 of the list asks for billstate=2. The grouping was switched off above, so display
    // row 0 is a data row and its cell text can be read directly.
    w.Box_BillState->setCurrentIndex(3);
    click(w.SpeedButton3);
    ASSERT_GT(w.FDM_Master1.rowCount(), 0);
    EXPECT_EQ(model().cellText(0, gridColumn(QStringLiteral("billstate"))), QStringLiteral("已作废"));
}

// Switches on group sums for two columns in the local settings, then compares every goods footer
// with a query for that one tablecode.
TEST_F(ReportWindows, EachGoodsSubtotalIsTheDatabasesSum)
{
    // The column settings ask for the amount's sum under every group.
    {
        // A connection with its own name leaves the default connection alone. The block ends
        // before removeDatabase() because Qt requires that no QSqlDatabase or QSqlQuery still uses
        // a connection when it is removed.
        QSqlDatabase cfg =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("subtotal-cfg"));
        cfg.setDatabaseName(LocalDatabase::fileOf(session().ConDefGridCfg));
        ASSERT_TRUE(cfg.open());
        QSqlQuery q(cfg);
        ASSERT_TRUE(
            q.exec(QStringLiteral("update s_gridcfg set d_groupfooter = -1, d_groupfooterkind = 5 where "
                                  "gridname = '送货统计明细' and s_truecolname in ('amt', 'qty')")));
        // One row each for amt and qty. Any other number means the grid or column names no longer
        // match the settings, and the sums below would be missing.
        ASSERT_EQ(q.numRowsAffected(), 2);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("subtotal-cfg"));
    // Opened after the update, so that the grid is built with the changed settings.
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    ASSERT_EQ(w.cxGDBTV_M->groupFields(), QStringList{QStringLiteral("tablecode")});
    const QVector<GridSummaryItem> &items = model().groupSummaries();
    // Returns the index of a field's sum among the group summaries, or -1. It refers to the
    // model's own list, so the grid must not be rebuilt while it is in use.
    const auto itemOf = [&items](const char *field) {
        for (int i = 0; i < items.size(); ++i)
            if (items[i].fieldName == QLatin1String(field) && items[i].kind == SummaryKind::Sum)
                return i;
        return -1;
    };
    ASSERT_GE(itemOf("amt"), 0);
    ASSERT_GE(itemOf("qty"), 0);
    const int code = w.FDM_Master1.fieldIndex(QStringLiteral("tablecode"));
    int footers = 0;
    for (int r = 1; r < model().rowCount(); ++r) {
        if (model().rowType(r) != GridModel::RowType::GroupFooter)
            continue;
        const int above = model().tableRow(r - 1);
        // A negative row would mean that the line above the footer isn't a data row, and then the
        // goods code could not be read from it.
        ASSERT_GE(above, 0);
        const QString goods = w.FDM_Master1.value(above, code).toString();
        // Names the goods code in the message of any comparison that fails in this round.
        SCOPED_TRACE(goods.toStdString());
        const QString sums = QStringLiteral(
            "select sum(a.amt), sum(a.qty) from ss_saledetail a join ss_sale b on b.saleid = a.saleid where "
            "b.billdate between '2023-08-01' and '2023-08-31' and b.billstate = 1 and a.tablecode = ?");
        QSqlQuery q(db->database());
        q.prepare(sums);
        q.addBindValue(goods);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_NEAR(model().groupSummaryValue(r, itemOf("amt")).toDouble(), q.value(0).toDouble(), 1e-6);
        EXPECT_NEAR(model().groupSummaryValue(r, itemOf("qty")).toDouble(), q.value(1).toDouble(), 1e-6);
        ++footers;
    }
    // Counts the other way round: one footer per distinct tablecode, so a missing or an extra
    // subtotal fails even if the sums that are there agree.
    EXPECT_EQ(footers,
              count(QStringLiteral("select count(distinct a.tablecode) from ss_saledetail a join ss_sale b "
                                   "on b.saleid = a.saleid where b.billdate between '2023-08-01' and "
                                   "'2023-08-31' and b.billstate = 1")));
}

// Calls the painter directly with a field name and a value, without a window or a grid. In the
// painted columns a zero turns grey and loses the bold face, whether it is stored as int or
// double. An empty value isn't treated as zero and stays plain, and the None painter leaves even a
// zero as it was.
TEST(ReportCellPainters, ColourTheAmountsOfEachKind)
{
    using P = ReportWindowLayout::Painter;
    const QColor grey(0x80, 0x80, 0x80);
    const QColor green(0x00, 0xA6, 0x53);
    const QColor plain(Qt::black);
    // A default QColor is invalid, which stands for a background the painter has not set.
    const QColor none;
    // The amount and quantity colours are read from the session when the table is built, so the
    // cases follow the session's settings, whereas the red, green and grey are fixed.
    struct Case
    {
        P painter;
        const char *field;
        QVariant value;
        QColor text;
        QColor background;
        bool bold;
    } cases[] = {
        {P::ChargeDetail, "amt", 12.5, QColor(0xFF, 0, 0), none, true},
        {P::ChargeDetail, "amt", 0.0, grey, none, false},
        {P::ChargeDetail, "by_factamt", 0, grey, none, false},
        {P::ChargeDetail, "by_d_rveamt", 3.0, plain, none, false},
        {P::ChargeDetail, "amt", QVariant(), plain, none, false},
        {P::SaleTotal, "by_totalamt", 0.0, grey, none, false},
        {P::SaleTotal, "by_totalamt", 8.0, QColor(Qt::white), session().ColorAmt, true},
        {P::SaleTotal, "by_totalqty", 2, session().ColorQty, none, true},
        {P::SaleTotal, "by_totalprofit", 1.5, QColor(Qt::white), green, true},
        {P::SaleTotal, "by_m_t_fuserdef3", 0, grey, none, false},
        {P::SaleDetail, "profit", 3.25, QColor(Qt::white), green, true},
        {P::SaleDetail, "qty", 4, session().ColorQty, none, true},
        {P::SaleDetail, "amt", 0, grey, none, false},
        {P::None, "amt", 0, plain, none, false},
    };
    for (const Case &c : cases) {
        GridDataCell cell;
        cell.fieldName = QLatin1String(c.field);
        cell.value = c.value;
        // A fresh style for each case, so no colour or bold face carries over. The text starts as
        // black, which is therefore what an untouched cell is expected to keep.
        GridCellStyle style;
        style.text = plain;
        ReportWindow::PaintReportCell(c.painter, style, cell);
        EXPECT_EQ(style.text, c.text) << c.field << ' ' << c.value.toString().toStdString();
        EXPECT_EQ(style.background, c.background) << c.field;
        EXPECT_EQ(style.font.bold(), c.bold) << c.field;
    }
}

// Two independent cases: an export stopped by the missing right, and a report whose reply can't be
// read as rows.
TEST_F(ReportWindows, ExportNeedsTheWindowsRightAndAFailedReplyLeavesAnEmptyUsableWindow)
{
    session().RightName = QStringLiteral("操作员权限");
    session().RightDetail = QStringLiteral("0102002");
    ReportWindow &w = open("TFrm_RE_SS_ChargeDetail1");
    click(w.SpeedButton2);
    // Compares the whole message, including the line breaks and the window's name in it.
    EXPECT_EQ(messages.last().text,
              QStringLiteral(
                  "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收款明细"
                  "统计中添加【导出】权限！"));
    window.reset();

    // The server now answers every report with valid JSON whose result is a plain list of numbers
    // instead of a dataset.
    server.setCannedReply(QStringLiteral("RE_Report"), QByteArrayLiteral("{\"result\":[1,2]}"));
    ReportWindow &broken = open("TFrm_RE_SS_SaleTotal1");
    EXPECT_FALSE(broken.FDM_Master1.isActive());
    EXPECT_EQ(broken.cxGDBTV_M->recordCount(), 0);
    EXPECT_TRUE(broken.isEnabled());
    // The grid still has its columns although no data arrived, so the layout doesn't depend on the
    // reply.
    EXPECT_GT(broken.cxGDBTV_M->gridColumnCount(), 0);
}

} // namespace

namespace {

// Opens the customer panel by keyboard, picks its first row and checks which fields are filled.
// Filling a field and ticking its row are separate, so a picked address takes no part in the
// condition until its box is ticked.
TEST_F(ReportWindows, PickingACustomerFillsTheContactRowsWithoutTickingThem)
{
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    PopupEdit *box = w.lookupBox(QStringLiteral("Box_Company"));
    // Brings the page to the front before the box is given the focus for the key press below.
    w.PageControl1->setCurrentIndex(0);
    box->setFocus();
    server.journal().clear();
    // The Down key opens the panel and makes it search; the request is read from the journal
    // cleared just above.
    QTest::keyClick(box->lineEdit(), Qt::Key_Down);
    settle();
    QApplication::processEvents();
    const QByteArray search = lastBody(QStringLiteral("AA_GetPackData"));
    EXPECT_TRUE(member(search, "tablename").startsWith(QStringLiteral("aa_company"))) << search.constData();
    ASSERT_GT(w.Frm_AA_TwoQuery1->FDM_Pop.rowCount(), 0);
    // Puts the table on its first record to read the expected name and address, before the pick
    // can change anything.
    w.Frm_AA_TwoQuery1->FDM_Pop.first();
    const QString name = w.Frm_AA_TwoQuery1->FDM_Pop.fieldValue(QStringLiteral("name")).toString();
    const QString adr = w.Frm_AA_TwoQuery1->FDM_Pop.fieldValue(QStringLiteral("adr")).toString();
    // Selects the same first row in the grid, since the pick is meant to take the record whose
    // values were just read.
    w.Frm_AA_TwoQuery1->cxGrid1->setCurrentTableRow(0);
    w.Frm_AA_TwoQuery1->PickRow();
    settle();
    EXPECT_EQ(box->text(), name);
    EXPECT_EQ(w.edit(QStringLiteral("Edit4"))->text(), adr);
    EXPECT_FALSE(w.edit(QStringLiteral("Edit5"))->text().isEmpty());
    EXPECT_FALSE(w.checkBox(QStringLiteral("CheckBox6"))->isChecked());
    EXPECT_FALSE(w.checkBox(QStringLiteral("CheckBox9"))->isChecked());
    // Typing into a lookup box does nothing: a value comes only from the panel.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("xyz"));
    EXPECT_EQ(box->text(), name);

    w.checkBox(QStringLiteral("CheckBox9"))->setChecked(true);
    click(w.SpeedButton3);
    // The address box is ticked but the customer box isn't, so the picked name is missing from the
    // condition even though its field is filled. Quotes in the address are doubled in the expected
    // text, as the condition builder does.
    EXPECT_EQ(
        member(lastReport(), "condition1"),
        QStringLiteral("1=1 and b.billdate>='2023-08-01' and b.billdate<='2023-08-31' and b.adr like '%") +
            QString(adr).replace(u'\'', QStringLiteral("''")) + QStringLiteral("%'"));
}

// Checks that the main controls lie inside a window of this size, then runs load, reload and close
// with keys alone.
TEST_F(ReportWindows, ByKeyboardAt1024x768)
{
    ReportWindow &w = open("TFrm_RE_SS_ChargeDetail1");
    w.resize(1024, 768);
    QApplication::processEvents();
    for (QWidget *c :
         std::initializer_list<QWidget *>{w.SpeedButton3, w.SpeedButton26, w.SpeedButton27, w.SpeedButton2,
                                          w.SpBtClose, w.CheckBox23, w.cxGDBTV_M}) {
        EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
        // Converts each control's position to window coordinates, because controls sit in
        // different parents and their own positions can't be compared with the window.
        const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), w.size()).contains(r)) << c->objectName().toStdString();
    }
    // Space on 统计 loads with the panel's condition; F5 reloads; Esc closes.
    w.SpeedButton3->setFocus();
    const qsizetype before = server.journal().forEndpoint(QStringLiteral("RE_Report")).size();
    QTest::keyClick(w.SpeedButton3, Qt::Key_Space);
    settle();
    // The opening condition limited the bills to billstate=1. 统计 uses the ticked rows instead, and
    // the state row isn't ticked at the start, so that limit is gone.
    EXPECT_EQ(member(lastReport(), "condition1"),
              QStringLiteral("1=1 and b.billdate>='2023-08-01' and b.billdate<='2023-08-31'"));
    QTest::keyClick(w.cxGDBTV_M, Qt::Key_F5);
    settle();
    // One request for Space and one for F5.
    EXPECT_EQ(server.journal().forEndpoint(QStringLiteral("RE_Report")).size(), before + 2);
    QTest::keyClick(&w, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(w.isVisible());
}

// The main window's tab strip as a report window reaches it.
class ReportWindowsTabs : public MainTabHost
{
public:
    // Records the call and does nothing else, so the tests can check both the flag and the caption
    // in the order they came.
    void syncMainTab(bool activate, const QString &caption) override
    {
        calls << qMakePair(activate, caption);
    }
    QList<QPair<bool, QString>> calls;
};

// Covers three moments in the life of a window: it reports itself as the active tab, refuses to
// close while its report is running, and on closing gives up the tab and its rows.
TEST_F(ReportWindows, TheWindowFollowsItsTabAndStaysOpenWhileItsReportLoads)
{
    ReportWindowsTabs tabs;
    MainTabHost::setCurrent(&tabs);
    ReportWindow &w = open("TFrm_RE_SS_SaleTotal1");
    const QString caption = w.windowTitle();
    w.activateWindow();
    // Activation is reported by the window system at some later time, so the recorded calls are
    // read after it has really happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Looks for the call among all those recorded, since opening the window may have caused
    // others.
    EXPECT_TRUE(tabs.calls.contains(qMakePair(true, caption)));

    // Delays the reply so that the worker is still running when the busy state and the refused
    // close are checked.
    server.setStall(1, 1500);
    // Uses the button's own click(), which returns at once. The fixture's click helper is used
    // elsewhere where the finished report is read directly afterwards.
    w.SpeedButton3->click();
    ASSERT_TRUE(WorkerRegistry::instance().isBusy(&w));
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    settle();
    ASSERT_TRUE(w.FDM_Master1.isActive());

    // Closed, it frees its tab and lets its rows go.
    tabs.calls.clear();
    EXPECT_TRUE(w.close());
    // The list was emptied just before, so this demands a single call with the flag false and the
    // window's caption.
    EXPECT_EQ(tabs.calls, (QList<QPair<bool, QString>>{{false, caption}}));
    EXPECT_FALSE(w.FDM_Master1.isActive());
}

// The renamed column is stored under the detail window's grid name alone, so the summary window
// can show it only by reading the detail settings.
TEST_F(ReportWindows, TheSummaryWindowsShowTheDetailWindowsCaptions)
{
    // The operator's own caption of 客户名称 in the detail settings renames the row in both.
    execSql(QStringLiteral(
                "insert into aa_stafflvcfg (staffid, gridname, s_truecolname, d_colcaption, m_colcaption, "
                "m_colno, m_showflag) values (?, '送货统计明细', 'by_companyname', '客户名称', '购货单位', "
                "1, 1)"),
            {DemoData::kAdminId});
    for (const char *c : {"TFrm_RE_SS_SaleDetail1", "TFrm_RE_SS_SaleTotal1"}) {
        ReportWindow &w = open(c);
        const QLabel *caption = w.GridPanel1->findChild<QLabel *>(QStringLiteral("Label_Box_Company"));
        ASSERT_NE(caption, nullptr);
        // The label adds a full-width colon to the caption from the settings.
        EXPECT_EQ(caption->text(), QStringLiteral("购货单位：")) << c;
        EXPECT_FALSE(w.AID_Label->isVisible());
    }
}

} // namespace
