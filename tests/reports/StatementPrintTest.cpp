/*
 * Drives the sales detail window's two ways of producing a statement, printing through the style
 * menu and exporting to a workbook, and checks the results against the demo database. The print
 * tests add styles, apply a filter, trigger a menu entry and then look at the journal, the print
 * sink and the text of an exported PDF. The export tests write config.ini, open the window,
 * replace the file chooser with a function and read the saved workbook back through a Python
 * script. Both suites also take the administrator right away to see the action refused.
 */
#include "platform/report/PreparedReport.h"
#include "platform/widgets/PopupEdit.h"
#include "tests/reports/ReportsFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

// Statements of the sales detail window: the style menu, the print datasets asked for and a
// statement of a demo customer as a PDF.
namespace {

class StatementPrint : public ReportsFixture
{
protected:
    // Joins each entry's object name and text as name=text, so one list comparison covers the
    // style id, the file name and the order.
    QStringList menuNames()
    {
        QStringList out;
        for (QAction *a : window->PM_Print->actions())
            out.append(a->objectName() + u'=' + a->text());
        return out;
    }
    // The customer of the demo's first note, with its audited August lines.
    QString customer()
    {
        return scalar(QStringLiteral("select by_companyname from v_ss_sale where saleid = 1")).toString();
    }
    void filterCustomer(const QString &name)
    {
        // The company text counts only with its box ticked, and the filter reaches the report only
        // when SpeedButton3 (统计) is pressed.
        window->checkBox(QStringLiteral("CheckBox6"))->setChecked(true);
        window->lookupBox(QStringLiteral("Box_Company"))->setText(name);
        click(window->SpeedButton3);
    }
};

// Five styles are added and two may appear: those added with 1 and 3 and no further argument. The
// preferred one is added second yet has to be listed first, so insertion order alone cannot
// satisfy the check.
TEST_F(StatementPrint, MenuListsOnlyStatementStylesDefaultFirst)
{
    const int plain = addStyle(1, 3, QStringLiteral("ss_account1.fr3"), QStringLiteral("对账单"));
    const int preferred = addStyle(1, 3, QStringLiteral("ss_account2.fr3"), QStringLiteral("对账单"));
    ASSERT_TRUE(PrintCfgTable().setDefault(preferred));
    addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QStringLiteral("送货单"));
    addStyle(3, 2, QStringLiteral("ss_charge1.fr3"), QStringLiteral("收款单"));
    // Same two numbers and caption as the wanted styles; only the extra last argument keeps this
    // one out of the menu.
    addStyle(1, 3, QStringLiteral("other_account.fr3"), QStringLiteral("对账单"), 1);
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    EXPECT_TRUE(w.SpeedButton1->isVisibleTo(&w));
    click(w.SpeedButton1);
    EXPECT_EQ(menuNames(), (QStringList{QStringLiteral("DefaultName_%1=ss_account2.fr3").arg(preferred),
                                        QStringLiteral("DefaultName_%1=ss_account1.fr3").arg(plain)}));
    w.PM_Print->close();
    // Rebuilt on every press, not appended to.
    click(w.SpeedButton1);
    EXPECT_EQ(w.PM_Print->actions().size(), 2);
    w.PM_Print->close();

    for (const char *other :
         {"TFrm_RE_SS_SaleTotal1", "TFrm_RE_SS_ChargeDetail1", "TFrm_RE_SS_ChargeTotal1"}) {
        // Each open destroys the window before it, so w is no longer valid from here on and the
        // check goes through the window member.
        open(other);
        EXPECT_FALSE(window->SpeedButton1->isVisibleTo(window.get())) << other;
    }
}

// The statement must use the condition of the last 统计, not what the filter boxes hold at the
// moment of printing. The first half checks the requests, the second half the text of the
// resulting PDF.
TEST_F(StatementPrint, PrintsTheLastStatisticsConditionAsAPdf)
{
    const int style = addStyle(1, 3, QStringLiteral("ss_account1.fr3"), QStringLiteral("对账单"));
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    const QString name = customer();
    filterCustomer(name);
    // A copy taken before the company box is changed below, to compare with what the print
    // requests send.
    const QString condition = w.ReportCondition;
    ASSERT_TRUE(condition.contains(QStringLiteral("b.by_companyname='")));
    ASSERT_GT(w.FDM_Master1.rowCount(), 0);
    // A box changed without 统计 does not change the statement's filter.
    w.lookupBox(QStringLiteral("Box_Company"))->setText(QStringLiteral("别的客户"));

    // Drops the requests of the statistics run, so that only those caused by printing are counted.
    server.journal().clear();
    click(w.SpeedButton1);
    ASSERT_EQ(w.PM_Print->actions().size(), 1);
    w.PM_Print->actions().first()->trigger();
    w.PM_Print->close();
    const QList<JsonValue> requests = printRequests();
    ASSERT_EQ(requests.size(), 3);
    // One print asks for three datasets that differ only in flag2, which runs 0, 1, 2 in request
    // order; the condition is the same text in each.
    for (int i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(whole(requests[i], "flag"), 0);
        EXPECT_EQ(whole(requests[i], "flag1"), 1);
        EXPECT_EQ(whole(requests[i], "flag2"), i);
        EXPECT_EQ(whole(requests[i], "tbid"), 0);
        EXPECT_EQ(requests[i].find(QStringLiteral("condition"))->text(), condition);
    }
    // Exactly one job reaches the sink, and it gets there without a print dialog or a message.
    ASSERT_EQ(sink->printed.size(), 1);
    EXPECT_EQ(sink->dialogs, 0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    (void)style;

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without the tool the test ends here as skipped; the request and sink checks above have
    // already run.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Exports what the engine still holds from the print just made, so this part depends on the
    // menu entry having been triggered first.
    ReportEngine &engine = dm->frxReport1;
    const QString pdf = path("Tmp/statement.pdf");
    QDir().mkpath(path("Tmp"));
    ReportExportFilter *filter = engine.exportFilter(ReportExportFilter::Format::Pdf);
    ASSERT_NE(filter, nullptr);
    engine.exportTo(*filter, pdf);
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Text extraction can put spaces between glyphs that sit apart on the page. They are removed
    // here and from the customer's name, so that layout does not decide the match.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(u' ');
    EXPECT_TRUE(text.contains(QString(name).remove(u' '))) << text.toStdString();
    // States the window's filter again in SQL, customer plus the whole of August, so the expected
    // bill codes and total come from the database and not from the window.
    const QString where =
        QStringLiteral(" from ss_saledetail a join v_ss_sale b on b.saleid=a.saleid where "
                       "b.by_companyname = ? and b.billdate between '2023-08-01' and '2023-08-31'");
    const QStringList codes = rows(QStringLiteral("select distinct b.billcode") + where, {name});
    ASSERT_FALSE(codes.isEmpty());
    for (const QString &code : codes)
        EXPECT_TRUE(text.contains(code)) << code.toStdString();
    const double total = scalar(QStringLiteral("select sum(a.amt)") + where, {name}).toDouble();
    // Rounded to cents before formatting, always with two decimals and a dot, whatever the
    // machine's locale.
    const QString totalText = QLocale::c().toString(std::round(total * 100) / 100, 'f', 2);
    QString grouped = totalText;
    // The template writes thousands separators.
    if (total >= 1000) {
        const qsizetype dot = grouped.indexOf(u'.');
        // Works leftwards from the dot so that earlier insertions do not shift later positions.
        // For 1234567.89 the dot is at 7: a comma goes in at 4, then at 1, giving 1,234,567.89.
        // Stopping at i > 0 avoids a leading comma, as in 123456.00, where i goes from 3 to 0.
        for (qsizetype i = dot - 3; i > 0; i -= 3)
            grouped.insert(i, u',');
    }
    EXPECT_TRUE(text.contains(grouped)) << grouped.toStdString() << '\n' << text.toStdString();
}

// With no rows in the grid, triggering a style must stop before any dataset is requested: no
// request, no job, only the message that there is no data.
TEST_F(StatementPrint, AnEmptyReportPrintsNothingAndSaysSo)
{
    addStyle(1, 3, QStringLiteral("ss_account1.fr3"), QStringLiteral("对账单"));
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    filterCustomer(QStringLiteral("没有这个客户"));
    ASSERT_EQ(w.FDM_Master1.rowCount(), 0);
    server.journal().clear();
    click(w.SpeedButton1);
    w.PM_Print->actions().first()->trigger();
    w.PM_Print->close();
    EXPECT_TRUE(printRequests().isEmpty());
    EXPECT_TRUE(sink->printed.isEmpty());
    EXPECT_EQ(messages.last().text, QStringLiteral("当前无数据！"));
}

// An operator without the print right gets the refusal as soon as the button is pressed. The menu
// stays empty, which shows that the check comes before the styles are listed.
TEST_F(StatementPrint, PrintNeedsItsRight)
{
    addStyle(1, 3, QStringLiteral("ss_account1.fr3"), QStringLiteral("对账单"));
    session().RightName = QStringLiteral("操作员权限");
    session().RightDetail = QStringLiteral("0101802");
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    click(w.SpeedButton1);
    EXPECT_EQ(messages.last().text,
              QStringLiteral(
                  "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->送货明细"
                  "统计中添加【打印】权限！"));
    EXPECT_TRUE(w.PM_Print->actions().isEmpty());
}

} // namespace

namespace {

// Export tests share a config.ini writer and a file chooser set on the ReportWindow class, not on
// a window.
class StatementExport : public ReportsFixture
{
protected:
    // The chooser is static and would outlive the test, while some of the lambdas below hold
    // references to a test's local variables; it is cleared before the fixture goes.
    void TearDown() override
    {
        ReportWindow::SetStatementFileChooser({});
        ReportsFixture::TearDown();
    }
    void writeConfig(const QByteArray &text)
    {
        // Replaces the whole file, so each call has to give the full configuration. The file is
        // closed on return, which puts the text on disk before the next window opens.
        QFile f(path("config.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

// Three states are told apart: without the setting the two entries exist but are hidden, with it
// they show, and on the charge detail window N11 is null. The window is opened again after the
// configuration is written, and w must not be used past that point.
TEST_F(StatementExport, HiddenUnlessTheInstallationAsksForIt)
{
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    ASSERT_NE(w.N11, nullptr);
    EXPECT_FALSE(w.N11->isVisible());
    EXPECT_FALSE(w.N21->isVisible());
    EXPECT_EQ(w.N11->text(), QStringLiteral("定制导出1"));
    writeConfig("[Other]\nCustomExport=1\n");
    ReportWindow &shown = open("TFrm_RE_SS_SaleDetail1");
    EXPECT_TRUE(shown.N11->isVisible());
    EXPECT_TRUE(shown.N21->isVisible());
    // Only the sales detail has them.
    open("TFrm_RE_SS_ChargeDetail1");
    EXPECT_EQ(window->N11, nullptr);
}

// Follows one export from the proposed file name to the cells of the workbook, then the two ways
// it ends without a file: a cancelled chooser and a missing right.
TEST_F(StatementExport, WritesTheReportRowsWithTheConfiguredTexts)
{
    writeConfig(
        QStringLiteral("[Other]\nCustomExport=1\n[Statement]\nIssuerName=华商配送\nAccountLine1=工商银行   "
                       "朝阳支行   户名：华商 6222 0000 1111 2222\nAccountLine2=\nAccountLine3=\n"
                       "ContactLine=办公室电话：010-1\n")
            .toUtf8());
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    ASSERT_GT(w.FDM_Master1.rowCount(), 0);
    QString proposed;
    const QString file = path("statement.xlsx");
    // Stands in for the save dialog: it records the proposed name and answers with a fixed path.
    // An empty answer, used further down, means cancelled.
    ReportWindow::SetStatementFileChooser([&](QWidget *, const QString &name) {
        proposed = name;
        return file;
    });
    w.N11->trigger();
    // The completion message and the file are looked at only after the workers have ended.
    settle();
    EXPECT_EQ(proposed, QStringLiteral("对账单_20230831100000.xlsx"));
    EXPECT_EQ(w.StatementKind, 0);
    EXPECT_EQ(messages.last().text, QStringLiteral("导出完成！"));
    EXPECT_TRUE(w.isEnabled());
    ASSERT_TRUE(QFile::exists(file));

    QProcess p;
    // Prints five values, one to a line: the row count, A2, A3, the first cell of the last row
    // without outer spaces, and the first cell four rows above the last.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "print(ws.max_row)\nprint(ws['A2'].value)\nprint(ws['A3'].value)\n"
                            "print(ws.cell(row=ws.max_row, column=1).value.strip())\n"
                            "print(ws.cell(row=ws.max_row - 4, column=1).value)"),
             file});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(lines.size(), 5) << p.readAllStandardError().constData();
    // Three rows stand above the lines, then come the report rows, one totals row and six closing
    // rows. With 20 report rows the sheet ends at row 30, and the first account line is in row 26.
    EXPECT_EQ(lines[0].toInt(), 3 + w.FDM_Master1.rowCount() + 1 + 6);
    EXPECT_EQ(lines[1], QStringLiteral("2023年08月01日-2023年08月31日 对账单"));
    EXPECT_EQ(lines[2], QStringLiteral("送货日期"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("华商配送"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("做账日期:2023年08月31日")));
    EXPECT_EQ(lines[4], QStringLiteral("工商银行   朝阳支行   户名：华商 6222 0000 1111 2222"));

    // Cancelled: nothing; no right: refused.
    ReportWindow::SetStatementFileChooser([](QWidget *, const QString &) { return QString(); });
    // Clears the completion message of the first export; otherwise the check that cancelling stays
    // silent would fail.
    messages.clear();
    w.N21->trigger();
    settle();
    EXPECT_TRUE(messages.texts().isEmpty());
    session().RightName = QStringLiteral("操作员权限");
    session().RightDetail = QStringLiteral("0101802");
    w.N21->trigger();
    EXPECT_EQ(messages.last().text,
              QStringLiteral(
                  "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->送货明细"
                  "统计中添加【导出】权限！"));
}

// The period row says the span the figures were filtered by, and the state columns say what
// the grid says, by keyboard on the filter panel as the operator sets it.
TEST_F(StatementExport, ThePeriodIsTheFiltersAndTheStatesAreWords)
{
    writeConfig("[Other]\nCustomExport=1\n");
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    // Exports under the given name and returns the workbook's texts: [0] the period row, [1] the
    // document states and [2] the print states, each joined with |. An empty cell becomes an empty
    // string instead of None. The last row is the number of lines plus 10, so with 5 lines
    // range(4, 9) reads rows 4 to 8 and leaves out the totals and closing rows.
    const auto exported = [&](const char *name) {
        const QString file = path(QLatin1String(name));
        // The path is captured by value because the chooser stays installed after this lambda has
        // returned.
        ReportWindow::SetStatementFileChooser([file](QWidget *, const QString &) { return file; });
        w.N11->trigger();
        settle();
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                     "print(ws['A2'].value or '')\n"
                     "cols = {ws.cell(row=3, column=c).value: c for c in range(1, ws.max_column + 1)}\n"
                     "for cap in ('单据状态', '打印状态'):\n"
                     "    print('|'.join(str(ws.cell(row=r, column=cols[cap]).value or '') for r in "
                     "range(4, ws.max_row - 6)))\n"),
                 file});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    };
    // Types the date as eight digits starting in the year section, for example 20230701, and
    // leaves the field with Tab. The assertion makes sure the picker took the date before a test
    // relies on it.
    const auto typeDate = [&](const char *picker, const QDate &d) {
        QDateEdit *e = w.picker(QLatin1String(picker));
        e->setFocus();
        e->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(e, d.toString(QStringLiteral("yyyyMMdd")));
        QTest::keyClick(e, Qt::Key_Tab);
        ASSERT_EQ(e->date(), d) << picker;
    };

    // Pickers moved without 统计: the figures are still the month's, and so is the period.
    typeDate("DateTimePicker1", QDate(2023, 7, 1));
    // Both pickers now lie outside the reported month, so a period row built from them would read
    // July and not August.
    typeDate("DateTimePicker2", QDate(2023, 7, 15));
    QStringList out = exported("moved.xlsx");
    ASSERT_GE(out.size(), 3);
    EXPECT_EQ(out[0], QStringLiteral("2023年08月01日-2023年08月31日 对账单"));
    // Every audited line says 已审核; a line not printed yet says 待打印, a printed one nothing.
    const int rows = w.FDM_Master1.rowCount();
    // Expects the same word once per row, so three rows give 已审核|已审核|已审核.
    EXPECT_EQ(out[1], QStringList(rows, QStringLiteral("已审核")).join(u'|'));
    QStringList printed;
    const int qty = w.FDM_Master1.fieldIndex(QStringLiteral("printqty"));
    for (int r = 0; r < rows; ++r)
        printed << (w.FDM_Master1.value(r, qty).toInt() == 0 ? QStringLiteral("待打印") : QString());
    // Printed lines add an empty text but keep their separator: with only the second of three
    // lines printed, the text is 待打印||待打印.
    EXPECT_EQ(out[2], printed.join(u'|'));
    // A digit here would mean that a stored number had reached the sheet in place of the word.
    EXPECT_FALSE(out[2].contains(u'1'));

    // A span applied with 统计 is the period.
    typeDate("DateTimePicker1", QDate(2023, 8, 5));
    typeDate("DateTimePicker2", QDate(2023, 8, 20));
    click(w.SpeedButton3);
    out = exported("span.xlsx");
    EXPECT_EQ(out.value(0), QStringLiteral("2023年08月05日-2023年08月20日 对账单"));

    // The date row unticked (space on its box): a report of every date claims no span.
    QCheckBox *box = w.checkBox(QStringLiteral("CheckBox1"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_FALSE(box->isChecked());
    click(w.SpeedButton3);
    // Makes sure the date really left the condition; only then does a title without a span show
    // what the test is after.
    ASSERT_FALSE(w.ReportCondition.contains(QStringLiteral("b.billdate")));
    out = exported("all.xlsx");
    EXPECT_EQ(out.value(0), QStringLiteral("对账单"));
}

// Checks which columns of the default layout carry formulas, and that the values cached beside
// them agree with the cells, with the totals and with the database. A reader that does not
// calculate sees only those cached values.
TEST_F(StatementExport, TheShippedColumnsGetFormulasWhereTheirFieldsStandWithTheirValuesCached)
{
    writeConfig("[Other]\nCustomExport=1\n");
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    ASSERT_GT(w.FDM_Master1.rowCount(), 0);
    const QString file = path("shipped.xlsx");
    ReportWindow::SetStatementFileChooser([&](QWidget *, const QString &) { return file; });
    w.N11->trigger();
    settle();
    ASSERT_TRUE(QFile::exists(file));
    // Per column of the header: the caption, whether any line holds a formula, whether every
    // line's cached value equals its formula worked out from the cells, and the totals row's
    // formula with its cached value and the sum of the cached values above it.
    const char *script = R"PY(
import json, re, sys, openpyxl
f = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
v = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
total = next(r for r in range(4, f.max_row + 1) if f.cell(row=r, column=1).value == "合计：")
def num(x):
    return float(x) if isinstance(x, (int, float)) else 0.0
def work(formula):
    text = re.sub(r"([A-Z]+)([0-9]+)", lambda m: repr(num(v[m.group(0)].value)), formula[1:])
    return eval(text.replace("SUM", ""))
out = []
for c in range(1, f.max_column + 1):
    lines = [f.cell(row=r, column=c).value for r in range(4, total)]
    formulas = [isinstance(x, str) and x.startswith("=") for x in lines]
    cached_ok = all(abs(num(v.cell(row=r, column=c).value) - work(f.cell(row=r, column=c).value)) < 1e-9
                    for r in range(4, total) if formulas[r - 4])
    t = f.cell(row=total, column=c).value
    out.append({"caption": f.cell(row=3, column=c).value, "formulas": any(formulas),
                "everyLine": all(formulas), "cachedOk": cached_ok,
                "total": t if isinstance(t, str) and t.startswith("=") else "",
                "totalCached": num(v.cell(row=total, column=c).value),
                "above": sum(num(v.cell(row=r, column=c).value) for r in range(4, total))})
print(json.dumps(out, ensure_ascii=False))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QJsonArray columns = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // A script that failed prints no JSON, which parses to an empty array; its error output is
    // then shown with the failure.
    ASSERT_FALSE(columns.isEmpty()) << p.readAllStandardError().constData();
    QStringList withFormulas;
    QStringList totalled;
    QJsonObject amount;
    for (const QJsonValue &c : columns) {
        const QJsonObject o = c.toObject();
        const QString caption = o.value(QStringLiteral("caption")).toString();
        SCOPED_TRACE(caption.toStdString());
        if (o.value(QStringLiteral("formulas")).toBool())
            withFormulas << caption;
        // Also true for a column without formulas, because there is nothing to compare; which
        // columns do have them is checked separately through withFormulas.
        EXPECT_TRUE(o.value(QStringLiteral("cachedOk")).toBool());
        if (!o.value(QStringLiteral("total")).toString().isEmpty()) {
            totalled << caption;
            EXPECT_NEAR(o.value(QStringLiteral("totalCached")).toDouble(),
                        o.value(QStringLiteral("above")).toDouble(), 1e-6);
        }
        // Kept for the last check, which allows half a cent per row because stored amounts are
        // rounded line by line: 200 rows may differ by up to 1.00.
        if (caption == QStringLiteral("金额"))
            amount = o;
    }
    // Only the amount carries line formulas (where its shown columns make it); nothing else,
    // the goods name least of all, is overwritten.
    EXPECT_EQ(withFormulas, QStringList{QStringLiteral("金额")});
    QStringList amounts;
    for (const QJsonValue &c : columns)
        if (const QString caption = c.toObject().value(QStringLiteral("caption")).toString();
            QStringList({"金额", "成本金额", "利润", "税额"}).contains(caption))
            amounts << caption;
    // The money captions were collected in header order, so equality means that each of those
    // present has a totals formula, that no other column has one, and that the order agrees.
    EXPECT_EQ(totalled, amounts);
    // Without this, a layout that had lost its profit column would still pass the comparison
    // above.
    EXPECT_TRUE(amounts.contains(QStringLiteral("利润")));
    // The totals are the database's own sums where no formula stands above them.
    const QString month =
        QStringLiteral("from ss_saledetail a join ss_sale b on b.saleid = a.saleid where b.billdate "
                       "between '2023-08-01' and '2023-08-31' and b.billstate = 1");
    // The comparison query takes the audited notes of August for all customers, matching a window
    // that was opened without a further filter.
    for (const QJsonValue &c : columns) {
        const QJsonObject o = c.toObject();
        const QString caption = o.value(QStringLiteral("caption")).toString();
        const char *field = caption == QStringLiteral("成本金额") ? "costamt"
                            : caption == QStringLiteral("利润")   ? "profit"
                                                                  : nullptr;
        // Only cost and profit are compared here; other captions leave field null and are passed
        // over.
        if (field) {
            EXPECT_NEAR(
                o.value(QStringLiteral("totalCached")).toDouble(),
                scalar(QStringLiteral("select sum(a.%1) ").arg(QLatin1String(field)) + month).toDouble(),
                1e-6)
                << field;
        }
    }
    // The amount's formulas reproduce the stored amounts to the cent.
    EXPECT_NEAR(amount.value(QStringLiteral("totalCached")).toDouble(),
                scalar(QStringLiteral("select sum(a.amt) ") + month).toDouble(),
                0.005 * w.FDM_Master1.rowCount());
}

} // namespace
