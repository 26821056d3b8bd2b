/*
 * Drives the log window through its own widgets, then checks two sides of each action: the last
 * request body sent, and the rows, pager buttons and status texts that came of it. The fixture
 * fixes the server clock and replaces the log's contents before each test, so the expected counts
 * follow from the 253 rows it inserts. Each test gets its window from open(), and the helpers read
 * from that window or from the requests the base fixture recorded.
 */
#include "core/frames/ListPager.h"
#include "platform/grid/DataGrid.h"
#include "server/sql/ServerClock.h"
#include "server/store/DemoData.h"
#include "staff/TFrm_Clt_SysLog.h"
#include "tests/staff/PagerProbe.h"
#include "tests/staff/StaffFixture.h"
#include "tests/support/FailedRecordsReader.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

// The system log against the reference server: what it reads at first and after each preset,
// keyword and paging button, and its delete.
namespace {

class SysLog : public StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        // The inserted dates are literals, so today has to be 2023-08-20 for the presets' day and
        // year differences to select them.
        ServerClock::setFixed(QDateTime(QDate(2023, 8, 20), QTime(10, 0)));
        // Rows already in the log would add to the totals. The delete test also names logid 248,
        // which relies on numbering that begins at 1 with the rows below.
        execSql(QStringLiteral("delete from xt_log"));
        // 250 rows today (three pages of 100), two yesterday, one with a quote last year.
        execSql(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) "
            "insert into xt_log (billid, logflag, loginflag, opid, opdate, billcode, opcontent) "
            "select i, 2, 0, 1, '2023-08-20 08:00:00', 'SH-' || i, '审核' from n"));
        // The doubled quotes store 客户'老王'的收款单, which the keyword test looks for. These rows come
        // after today's in logid order although their dates are older.
        execSql(QStringLiteral(
            "insert into xt_log (billid, logflag, loginflag, opid, opdate, billcode, opcontent) "
            "values (0, 0, 1, 2, '2023-08-19 08:00:00', '', '登录系统'), "
            "(0, 0, 0, 2, '2023-08-19 18:00:00', '', '退出系统'), "
            "(9, 3, 0, 1, '2022-05-05 05:05:05', 'SK-9', '客户''老王''的收款单')"));
    }
    void TearDown() override
    {
        // The window is a member, so without this it would live on until after the base fixture
        // has been torn down.
        window.reset();
        // The fixed time is set through a static call and would otherwise carry over into the
        // tests that follow.
        ServerClock::reset();
        StaffFixture::TearDown();
    }
    // Settling after show() lets the first read arrive, so a test can check rows and requests at
    // once.
    TFrm_Clt_SysLog &open()
    {
        window = std::make_unique<TFrm_Clt_SysLog>();
        window->show();
        settle();
        return *window;
    }
    // Looks at the most recent read only: after an action that sends no read, this is still the
    // condition of the one before.
    QString condition() { return member(lastBody(QStringLiteral("AA_GetPackData")), "condition"); }
    // Joins the two paging fields for one comparison: "1/2" asks for the second page, "0/1" is
    // what 全部 sends.
    QString flagAndPage()
    {
        const QByteArray body = lastBody(QStringLiteral("AA_GetPackData"));
        return member(body, "flag") + u'/' + member(body, "curpage");
    }
    // One digit for each button, 1 when enabled, in the order 首页, 上一页, 下一页, 尾页, 全部.
    QString buttons() const { return EnabledPagerButtons(window->Pager); }
    QStringList status() const { return PagerStatusTexts(window->Pager); }
    void click(QAbstractButton *b)
    {
        b->click();
        settle();
    }
    std::unique_ptr<TFrm_Clt_SysLog> window;
};

TEST_F(SysLog, OpensOnTodaysFirstPageNewestFirst)
{
    TFrm_Clt_SysLog &w = open();
    EXPECT_EQ(w.TreeView1->currentItem()->text(0), QStringLiteral("今日"));
    EXPECT_EQ(condition(), QStringLiteral("datediff(day,opdate,getdate())=0"));
    const QByteArray body = lastBody(QStringLiteral("AA_GetPackData"));
    EXPECT_EQ(member(body, "tablename"), QStringLiteral("v_xt_log a"));
    EXPECT_EQ(member(body, "sort"), QStringLiteral("logid desc"));
    EXPECT_EQ(flagAndPage(), QStringLiteral("1/1"));
    ASSERT_EQ(w.FDM_Master1.rowCount(), 100);
    EXPECT_EQ(w.FDM_Master1.value(0, w.FDM_Master1.fieldIndex(QStringLiteral("billcode"))).toString(),
              QStringLiteral("SH-250"));
    EXPECT_EQ(status(), (QStringList{"总记录：250", "总页数：3", "当前页：1"}));
    // On the first of three pages there is nothing to go back to, so only the first two buttons
    // are off.
    EXPECT_EQ(buttons(), QStringLiteral("00111"));
}

TEST_F(SysLog, PagingFollowsThePageCount)
{
    TFrm_Clt_SysLog &w = open();
    // The steps build on each other and cannot be reordered: from page 1 they go to 2, 3, back to
    // 2, to the last page 3, and then to all rows at once.
    const struct
    {
        QToolButton *ListPager::*button;
        const char *sent;    // flag/curpage
        const char *enabled; // 首页 上一页 下一页 尾页 全部
        const char *page;
    } steps[] = {
        {&ListPager::SpBtNext, "1/2", "11111", "当前页：2"},
        {&ListPager::SpBtNext, "1/3", "11001", "当前页：3"},
        {&ListPager::SpBtPrior, "1/2", "11111", "当前页：2"},
        {&ListPager::SpBtLast, "1/3", "11001", "当前页：3"},
        {&ListPager::SpBtAll, "0/1", "00000", "当前页：1"},
    };
    for (const auto &s : steps) {
        QToolButton *b = w.Pager->*s.button;
        // Qt ignores click() on a disabled button, and the checks below would then compare the
        // previous step's request. The failure is recorded here and the remaining steps still run.
        if (b->isEnabled())
            click(b);
        else
            ADD_FAILURE() << s.sent << " not enabled";
        EXPECT_EQ(flagAndPage(), QLatin1String(s.sent));
        EXPECT_EQ(buttons(), QLatin1String(s.enabled)) << s.sent;
        EXPECT_EQ(status().at(2), QString::fromUtf8(s.page)) << s.sent;
    }
    EXPECT_EQ(w.FDM_Master1.rowCount(), 250);
    // 首页's step (its button stays disabled after 全部) reads page 1 again.
    w.Pager->SpBtFirstClick();
    settle();
    EXPECT_EQ(flagAndPage(), QStringLiteral("1/1"));
    EXPECT_EQ(buttons(), QStringLiteral("00111"));
    EXPECT_EQ(w.FDM_Master1.rowCount(), 100);
}

TEST_F(SysLog, OnePageLeavesTheOtherPagesDisabled)
{
    TFrm_Clt_SysLog &w = open();
    QTreeWidgetItem *root = w.TreeView1->topLevelItem(0);
    QTreeWidgetItem *yesterday = root->child(1);
    w.TreeView1->setCurrentItem(yesterday);
    // setCurrentItem() alone does not emit itemClicked, so the signal is emitted by hand as a
    // mouse click would cause it.
    Q_EMIT w.TreeView1->itemClicked(yesterday, 0);
    settle();
    EXPECT_EQ(condition(), QStringLiteral("datediff(day,opdate,getdate())=1"));
    EXPECT_EQ(w.FDM_Master1.rowCount(), 2);
    // With a single page even 全部 is off, as it would show the same two rows.
    EXPECT_EQ(buttons(), QStringLiteral("00000"));
    EXPECT_EQ(status(), (QStringList{"总记录：2", "总页数：1", "当前页：1"}));
}

TEST_F(SysLog, AKeywordReplacesThePresetAndAPresetTheKeyword)
{
    TFrm_Clt_SysLog &w = open();
    // The quotes are part of the keyword: each must be doubled inside the SQL literal, so '老王'
    // becomes '%''老王''%'.
    w.Edit1->setText(QStringLiteral("'老王'"));
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    settle();
    EXPECT_TRUE(condition().startsWith(u"(billcode like '%''老王''%'"));
    // The row found is from 2022, which shows that the preset for today no longer narrows the
    // search.
    ASSERT_EQ(w.FDM_Master1.rowCount(), 1);
    EXPECT_EQ(w.FDM_Master1.value(0, w.FDM_Master1.fieldIndex(QStringLiteral("billcode"))).toString(),
              QStringLiteral("SK-9"));
    QTreeWidgetItem *thisYear = w.TreeView1->topLevelItem(0)->child(6);
    ASSERT_EQ(thisYear->text(0), QStringLiteral("今年"));
    w.TreeView1->setCurrentItem(thisYear);
    Q_EMIT w.TreeView1->itemClicked(thisYear, 0);
    settle();
    EXPECT_EQ(condition(), QStringLiteral("datediff(year,opdate,getdate())=0"));
    // 250 rows of today and two of yesterday make 252; the row of 2022 stays out.
    EXPECT_EQ(status().at(0), QStringLiteral("总记录：252"));
    // An empty keyword is sent as 1=1, which also brings in the row of 2022: 252 + 1 = 253.
    w.Edit1->clear();
    click(w.SpeedButton3);
    EXPECT_EQ(condition(), QStringLiteral("1=1"));
    EXPECT_EQ(status().at(0), QStringLiteral("总记录：253"));
}

TEST_F(SysLog, DeletesTheTickedRowsOneByOne)
{
    TFrm_Clt_SysLog &w = open();
    // Taken before the delete and compared after it, to show that the window adjusts its rows and
    // total without reading the page again.
    const qsizetype reads = sent(QStringLiteral("AA_GetPackData")).size();
    for (int r : {0, 1, 2})
        w.cxGDBTV_M->setRowChecked(r, true);
    // The question comes up during the click, so its answer has to be queued beforehand.
    messages.answerNext(MessageSink::Answer::Yes);
    click(w.SpBtDel);
    EXPECT_EQ(sent(QStringLiteral("AA_Delete1")).size(), 3);
    // Rows 0, 1 and 2 hold logid 250, 249 and 248, so the first request is for the lowest ticked
    // row. Going upwards, removing a row leaves the indexes of those still to come unchanged.
    EXPECT_EQ(member(sent(QStringLiteral("AA_Delete1")).first().body, "condition"),
              QStringLiteral("logid=248"));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from xt_log where billid in (248, 249, 250) and logflag=2")),
        0);
    EXPECT_EQ(w.FDM_Master1.rowCount(), 97);
    EXPECT_EQ(sent(QStringLiteral("AA_GetPackData")).size(), reads); // not read again
    // The total drops with the deleted rows, 250 - 3 = 247, just as the page keeps 100 - 3 = 97.
    EXPECT_EQ(status().at(0), QStringLiteral("总记录：247"));
}

TEST_F(SysLog, ADeleteRefusedForEveryRowListsEachOne)
{
    // The operator is set before the window opens, so both the reading and the refused deletes run
    // under that account.
    actAs(DemoData::kOperatorId, server.settings().operatorName);
    TFrm_Clt_SysLog &w = open();
    w.cxGDBTV_M->setRowChecked(0, true);
    w.cxGDBTV_M->setRowChecked(1, true);
    messages.answerNext(MessageSink::Answer::Yes);
    // Has to exist before the click, because the dialog comes up while the click is being handled.
    FailedRecordsReader failures;
    click(w.SpBtDel);
    ASSERT_TRUE(failures.seen());
    EXPECT_EQ(failures.text().split(u'\n', Qt::SkipEmptyParts).size(), 2);
    // Rows are tried from the bottom up, so the second ticked row heads the list. Both stay in the
    // grid, which keeps its 100 rows.
    EXPECT_TRUE(failures.text().startsWith(u"序号2：")) << failures.text().toStdString();
    EXPECT_EQ(w.FDM_Master1.rowCount(), 100);
}

TEST_F(SysLog, DeleteWithNothingSelectedAsksAndSendsNothing)
{
    TFrm_Clt_SysLog &w = open();
    // With no row ticked and none selected, the delete has nothing to act on.
    w.cxGDBTV_M->clearSelection();
    messages.answerNext(MessageSink::Answer::Yes);
    click(w.SpBtDel);
    // The question is asked even so; only after the Yes does it turn out that no request is
    // needed.
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定删除？"));
    EXPECT_TRUE(sent(QStringLiteral("AA_Delete1")).isEmpty());
}

} // namespace
