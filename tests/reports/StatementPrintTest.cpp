#include "platform/report/PreparedReport.h"
#include "platform/widgets/PopupEdit.h"
#include "tests/reports/ReportsFixture.h"

#include <QCheckBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <cmath>

// Statements of the sales detail window: the style menu, the print datasets asked for and a
// statement of a demo customer as a PDF.
namespace {

class StatementPrint : public ReportsFixture
{
protected:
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
        window->checkBox(QStringLiteral("CheckBox6"))->setChecked(true);
        window->lookupBox(QStringLiteral("Box_Company"))->setText(name);
        click(window->SpeedButton3);
    }
};

TEST_F(StatementPrint, MenuListsOnlyStatementStylesDefaultFirst)
{
    const int plain = addStyle(1, 3, QStringLiteral("ss_account1.fr3"), QStringLiteral("对账单"));
    const int preferred = addStyle(1, 3, QStringLiteral("ss_account2.fr3"), QStringLiteral("对账单"));
    ASSERT_TRUE(PrintCfgTable().setDefault(preferred));
    addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QStringLiteral("送货单"));
    addStyle(3, 2, QStringLiteral("ss_charge1.fr3"), QStringLiteral("收款单"));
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
        open(other);
        EXPECT_FALSE(window->SpeedButton1->isVisibleTo(window.get())) << other;
    }
}

TEST_F(StatementPrint, PrintsTheLastStatisticsConditionAsAPdf)
{
    const int style = addStyle(1, 3, QStringLiteral("ss_account1.fr3"), QStringLiteral("对账单"));
    ReportWindow &w = open("TFrm_RE_SS_SaleDetail1");
    const QString name = customer();
    filterCustomer(name);
    const QString condition = w.ReportCondition;
    ASSERT_TRUE(condition.contains(QStringLiteral("b.by_companyname='")));
    ASSERT_GT(w.FDM_Master1.rowCount(), 0);
    // A box changed without 统计 does not change the statement's filter.
    w.lookupBox(QStringLiteral("Box_Company"))->setText(QStringLiteral("别的客户"));

    server.journal().clear();
    click(w.SpeedButton1);
    ASSERT_EQ(w.PM_Print->actions().size(), 1);
    w.PM_Print->actions().first()->trigger();
    w.PM_Print->close();
    const QList<JsonValue> requests = printRequests();
    ASSERT_EQ(requests.size(), 3);
    for (int i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(whole(requests[i], "flag"), 0);
        EXPECT_EQ(whole(requests[i], "flag1"), 1);
        EXPECT_EQ(whole(requests[i], "flag2"), i);
        EXPECT_EQ(whole(requests[i], "tbid"), 0);
        EXPECT_EQ(requests[i].find(QStringLiteral("condition"))->text(), condition);
    }
    ASSERT_EQ(sink->printed.size(), 1);
    EXPECT_EQ(sink->dialogs, 0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    (void)style;

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    ReportEngine &engine = dm->frxReport1;
    const QString pdf = path("Tmp/statement.pdf");
    QDir().mkpath(path("Tmp"));
    ReportExportFilter *filter = engine.exportFilter(ReportExportFilter::Format::Pdf);
    ASSERT_NE(filter, nullptr);
    engine.exportTo(*filter, pdf);
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(u' ');
    EXPECT_TRUE(text.contains(QString(name).remove(u' '))) << text.toStdString();
    const QString where =
        QStringLiteral(" from ss_saledetail a join v_ss_sale b on b.saleid=a.saleid where "
                       "b.by_companyname = ? and b.billdate between '2023-08-01' and '2023-08-31'");
    const QStringList codes = rows(QStringLiteral("select distinct b.billcode") + where, {name});
    ASSERT_FALSE(codes.isEmpty());
    for (const QString &code : codes)
        EXPECT_TRUE(text.contains(code)) << code.toStdString();
    const double total = scalar(QStringLiteral("select sum(a.amt)") + where, {name}).toDouble();
    const QString totalText = QLocale::c().toString(std::round(total * 100) / 100, 'f', 2);
    QString grouped = totalText;
    // The template writes thousands separators.
    if (total >= 1000) {
        const qsizetype dot = grouped.indexOf(u'.');
        for (qsizetype i = dot - 3; i > 0; i -= 3)
            grouped.insert(i, u',');
    }
    EXPECT_TRUE(text.contains(grouped)) << grouped.toStdString() << '\n' << text.toStdString();
}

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

class StatementExport : public ReportsFixture
{
protected:
    void TearDown() override
    {
        ReportWindow::SetStatementFileChooser({});
        ReportsFixture::TearDown();
    }
    void writeConfig(const QByteArray &text)
    {
        QFile f(path("config.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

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
    ReportWindow::SetStatementFileChooser([&](QWidget *, const QString &name) {
        proposed = name;
        return file;
    });
    w.N11->trigger();
    settle();
    EXPECT_EQ(proposed, QStringLiteral("对账单_20230831100000.xlsx"));
    EXPECT_EQ(w.StatementKind, 0);
    EXPECT_EQ(messages.last().text, QStringLiteral("导出完成！"));
    EXPECT_TRUE(w.isEnabled());
    ASSERT_TRUE(QFile::exists(file));

    QProcess p;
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
    EXPECT_EQ(lines[0].toInt(), 3 + w.FDM_Master1.rowCount() + 1 + 6);
    EXPECT_EQ(lines[1], QStringLiteral("2023年08月01日-2023年08月31日 对账单"));
    EXPECT_EQ(lines[2], QStringLiteral("送货日期"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("华商配送"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("做账日期:2023年08月31日")));
    EXPECT_EQ(lines[4], QStringLiteral("工商银行   朝阳支行   户名：华商 6222 0000 1111 2222"));

    // Cancelled: nothing; no right: refused.
    ReportWindow::SetStatementFileChooser([](QWidget *, const QString &) { return QString(); });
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

} // namespace
