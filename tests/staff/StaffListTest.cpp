/*
 * Drives the staff list window through its own controls and judges it twice: by the requests the
 * server's journal recorded, and by the rows, pager and message boxes left in the window. Server
 * rows and session rights are set up first, then open() shows the window and waits for its first
 * read, and a test then acts through helpers that call settle(), so that checks run only after the
 * workers have ended. Message answers and the drivers of modal dialogs are put in place before the
 * action that needs them, because that action does not return until the dialog is done. Expected
 * counts are queried from the same database, so they follow the demo data.
 */
#include "core/frames/ListPager.h"
#include "core/session/Rights.h"
#include "platform/grid/DataGrid.h"
#include "server/store/DemoData.h"
#include "shell/MainCommand.h"
#include "staff/TFrm_AA_StaffEdit1.h"
#include "staff/TFrm_Clt_StaffList.h"
#include "staff/TFrm_Clt_StaffSelect1.h"
#include "tests/staff/PagerProbe.h"
#include "tests/staff/StaffFixture.h"
#include "tests/support/FailedRecordsReader.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

// The staff list against the reference server: the conditions it reads with, its paging,
// its delete walk, the password reset and the rights copy.
namespace {

class StaffList : public StaffFixture
{
protected:
    void TearDown() override
    {
        // The window goes first: the base teardown undefines the column settings database and
        // clears the session's rights, and the window should not outlive either.
        window.reset();
        StaffFixture::TearDown();
    }
    // Rows a test wants in the first read must be inserted before this call. A second call
    // destroys the former window, so references returned earlier dangle.
    TFrm_Clt_StaffList &open()
    {
        window = std::make_unique<TFrm_Clt_StaffList>();
        window->show();
        settle();
        return *window;
    }
    QByteArray listBody()
    {
        const QList<RequestJournal::Entry> reads = sent(QStringLiteral("AA_GetPackData"));
        // Walked from the newest entry back, since the same endpoint also serves reads of other
        // tables. With no match the empty body makes member() answer "<missing>", which fails a
        // comparison visibly.
        for (auto it = reads.crbegin(); it != reads.crend(); ++it)
            if (member(it->body, "tablename") == u"v_aa_stafflist a")
                return it->body;
        return {};
    }
    // Compared character by character, leading blank included: an empty search gives " 1=1 and
    // a.useflag=0", while the opening read gives "1=1 and a.useflag=0".
    QString condition() { return member(listBody(), "condition"); }
    // Two members in one text, so a failure shows both: "1/3" is page three of a paged read, "0/1"
    // the read of all rows.
    QString flagAndPage()
    {
        const QByteArray body = listBody();
        return member(body, "flag") + u'/' + member(body, "curpage");
    }
    // One digit per pager button, 1 for enabled: the first of three pages gives 00111, the last
    // 11001, a single page 00000.
    QString buttons() const { return EnabledPagerButtons(window->Pager); }
    QStringList names() const
    {
        QStringList out;
        const int c = window->FDM_Master1.fieldIndex(QStringLiteral("name"));
        // A missing name column gives -1 and an empty result, the same as a list without rows.
        for (int r = 0; c >= 0 && r < window->FDM_Master1.rowCount(); ++r)
            out.append(window->FDM_Master1.value(r, c).toString());
        return out;
    }
    // A disabled button ignores click(), so the journal would still end with the earlier request.
    // Any box or dialog the click opens must have its answer waiting already.
    void click(QAbstractButton *b)
    {
        b->click();
        settle();
    }
    void search(const QString &item, const QString &text)
    {
        window->ComboBox1->setCurrentText(item);
        window->Edit1->setText(text);
        // Return in the text field starts the search; setting the combo box and the text from code
        // does not stand in for it.
        QTest::keyClick(window->Edit1, Qt::Key_Return);
        settle();
    }
    QTreeWidgetItem *department(const QString &name) const
    {
        // Recursive because the departments hang below the root node. Of several departments with
        // the same name the first found is taken; null means there is none.
        const QList<QTreeWidgetItem *> found =
            window->TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void chooseNode(QTreeWidgetItem *node)
    {
        window->TreeView1->setCurrentItem(node);
        // setCurrentItem() does not emit itemClicked, so the signal is sent by hand, after the
        // node has become current, so that both agree.
        Q_EMIT window->TreeView1->itemClicked(node, 0);
        settle();
    }
    void makeCurrent(qint64 staffId)
    {
        const int c = window->FDM_Master1.fieldIndex(QStringLiteral("staffid"));
        for (int r = 0; r < window->FDM_Master1.rowCount(); ++r)
            if (window->FDM_Master1.value(r, c).toLongLong() == staffId)
                window->cxGDBTV_M->setCurrentTableRow(r);
        // Catches an id that is not in the loaded rows. A failed ASSERT leaves only this helper,
        // and the calling test runs on.
        ASSERT_EQ(window->FDM_Master1.value(window->cxGDBTV_M->currentTableRow(), c).toLongLong(), staffId);
    }
    std::unique_ptr<TFrm_Clt_StaffList> window;
};

TEST_F(StaffList, OpensOnTheStaffInServiceWithTheColumnsOfTheSettings)
{
    TFrm_Clt_StaffList &w = open();
    QTreeWidgetItem *root = w.TreeView1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("全部"));
    EXPECT_EQ(root->childCount(),
              count(QStringLiteral("select count(*) from aa_department where useflag=0")));
    const QByteArray body = listBody();
    EXPECT_EQ(member(body, "sort"), QStringLiteral("staffid asc"));
    EXPECT_TRUE(member(body, "fldname").startsWith(u"staffid,tablecode,name,"))
        << member(body, "fldname").toStdString();
    // The neutral 1=1 lets state and department be appended with "and" whether or not there is a
    // search.
    EXPECT_EQ(condition(), QStringLiteral("1=1 and a.useflag=0"));
    EXPECT_EQ(flagAndPage(), QStringLiteral("1/1"));
    // The whole in-service staff can be compared with the loaded rows only because the demo data
    // fits on one page, as the page total below confirms.
    EXPECT_EQ(w.FDM_Master1.rowCount(),
              count(QStringLiteral("select count(*) from aa_staff where useflag=0")));
    EXPECT_GE(w.cxGDBTV_M->gridColumnCount(), 3);
    EXPECT_EQ(w.cxGDBTV_M->gridColumn(1).fieldName, QStringLiteral("name"));
    EXPECT_EQ(w.cxGDBTV_M->currentTableRow(), 0);
    EXPECT_EQ(w.Pager->StatusPanel(1)->text(), QStringLiteral("总页数：1"));
    EXPECT_EQ(buttons(), QStringLiteral("00000"));
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("模糊查询"));
    // The grid's menu in its order.
    QStringList items;
    // Separators become "-", so the comparison also fixes the grouping of the menu.
    for (QAction *a : w.AutoResfreshPop1->actions())
        items.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"刷新", "-", "复制权限", "图文管理", "重置密码", "-", "导出数据", "-",
                                  "表格列配置"}));
}

// Calls SearchCondition directly on a window that is never shown. The text a'b must come back as
// a''b in each pattern, or the quote would end the SQL literal early.
TEST_F(StaffList, EachSearchModeLooksInItsFieldsWithTheQuoteDoubled)
{
    const struct
    {
        const char *item;
        const char *condition;
    } cases[] = {
        {"模糊查询", " ((a.name like '%a''b%' or a.namecode like '%a''b%') or a.tablecode like '%a''b%' or "
                     "a.phone like '%a''b%' or a.adr like '%a''b%' or a.remark like '%a''b%')"},
        {"按员工编号查询", " a.tablecode like '%a''b%'"},
        {"按员工姓名查询", " (a.name like '%a''b%' or a.namecode like '%a''b%')"},
        {"按联系电话查询", " (a.phone like '%a''b%')"},
        {"按地址查询", " (a.adr like '%a''b%')"},
        {"按备注查询", " a.remark like '%a''b%'"},
    };
    TFrm_Clt_StaffList w;
    // The six modes of the table and 显示全部, which is checked on its own below; a new mode has to be
    // added to the table as well.
    ASSERT_EQ(w.ComboBox1->count(), 7);
    for (const auto &c : cases) {
        const int mode = w.ComboBox1->findText(QString::fromUtf8(c.item));
        // Starts as the opposite of the expected result, so the call itself has to set it; the
        // check of 显示全部 starts from true for the same reason.
        bool read = false;
        EXPECT_EQ(w.SearchCondition(mode, QStringLiteral("a'b"), &read), QString::fromUtf8(c.condition))
            << c.item;
        EXPECT_TRUE(read);
    }
    bool read = true;
    w.SearchCondition(w.ComboBox1->findText(QStringLiteral("显示全部")), QStringLiteral("a'b"), &read);
    EXPECT_FALSE(read);
    // Without text the mode's fields drop out and only the neutral term is left, with its leading
    // blank.
    EXPECT_EQ(w.SearchCondition(w.ComboBox1->findText(QStringLiteral("按地址查询")), QString(), &read),
              QStringLiteral(" 1=1"));
}

TEST_F(StaffList, SearchStateAndDepartmentMakeOneCondition)
{
    TFrm_Clt_StaffList &w = open();
    search(QStringLiteral("按员工姓名查询"), QStringLiteral("a'b"));
    // The brackets matter: "and" binds tighter than "or", so without them the state would limit
    // only the namecode half.
    EXPECT_EQ(condition(),
              QStringLiteral(" (a.name like '%a''b%' or a.namecode like '%a''b%') and a.useflag=0"));
    EXPECT_TRUE(w.FDM_Master1.isEmpty());
    search(QStringLiteral("模糊查询"), QString());
    EXPECT_EQ(condition(), QStringLiteral(" 1=1 and a.useflag=0"));

    // 孙悦 has left her department: 离职 after a search drops the search and keeps the department.
    const qint64 departmentId = count(QStringLiteral("select departmentid from aa_staff where name='孙悦'"));
    const QString departmentName =
        rows(QStringLiteral("select name from aa_department where departmentid=?"), {departmentId}).value(0);
    QTreeWidgetItem *node = department(departmentName);
    ASSERT_NE(node, nullptr);
    chooseNode(node);
    // Her name does not contain 王, so a search surviving the change of state would leave the list
    // empty instead of showing her row.
    search(QStringLiteral("按员工姓名查询"), QStringLiteral("王"));
    click(w.RadioButton3);
    EXPECT_EQ(condition(),
              QStringLiteral("1=1 and a.useflag=1 and a.departmentid=") + QString::number(departmentId));
    EXPECT_EQ(names(), QStringList{QStringLiteral("孙悦")});
    EXPECT_EQ(w.Pager->StatusPanel(2)->text(), QStringLiteral("当前页：1"));

    // This button removes the state term and keeps the department; choosing the root node
    // afterwards removes the department too, leaving the bare 1=1.
    click(w.RadioButton1);
    EXPECT_EQ(condition(), QStringLiteral("1=1 and a.departmentid=") + QString::number(departmentId));
    chooseNode(w.TreeView1->topLevelItem(0));
    EXPECT_EQ(condition(), QStringLiteral("1=1"));
    EXPECT_EQ(w.FDM_Master1.rowCount(), count(QStringLiteral("select count(*) from aa_staff")));

    // 显示全部 reads the whole list again; Enter in the combo box moves on to the text.
    search(QStringLiteral("按员工编号查询"), QStringLiteral("YG"));
    w.ComboBox1->setCurrentText(QStringLiteral("显示全部"));
    // Choosing an entry from code does not emit activated(), the signal a user's choice sends, so
    // it is emitted here.
    Q_EMIT w.ComboBox1->activated(w.ComboBox1->currentIndex());
    settle();
    EXPECT_EQ(condition(), QStringLiteral("1=1"));
    w.ComboBox1->setFocus();
    QTest::keyClick(w.ComboBox1, Qt::Key_Return);
    EXPECT_TRUE(w.Edit1->hasFocus() || QApplication::focusWidget() == w.Edit1);
}

TEST_F(StaffList, PagesThroughTheStaffAndAllRowsDisablesThePaging)
{
    // 230 rows on top of the demo staff make three pages. They must exist before open(), whose
    // read fixes the page total.
    execSql(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 230) "
                           "insert into aa_staff (tablecode, name, namecode, startdate) "
                           "select 'PG' || i, '分页' || i, 'FY', '2023-06-01' from n"));
    TFrm_Clt_StaffList &w = open();
    EXPECT_EQ(w.Pager->StatusPanel(1)->text(), QStringLiteral("总页数：3"));
    EXPECT_EQ(buttons(), QStringLiteral("00111"));
    click(w.Pager->SpBtLast);
    EXPECT_EQ(flagAndPage(), QStringLiteral("1/3"));
    EXPECT_EQ(buttons(), QStringLiteral("11001"));
    click(w.Pager->SpBtAll);
    EXPECT_EQ(flagAndPage(), QStringLiteral("0/1"));
    EXPECT_EQ(buttons(), QStringLiteral("00000"));
    EXPECT_EQ(w.FDM_Master1.rowCount(),
              count(QStringLiteral("select count(*) from aa_staff where useflag=0")));
    // The slot is called directly because the buttons are all disabled after reading all rows, and
    // click() on a disabled button does nothing. It must lead back to paged reading: flag 1, page
    // 1.
    w.Pager->SpBtFirstClick();
    settle();
    EXPECT_EQ(flagAndPage(), QStringLiteral("1/1"));
    EXPECT_EQ(buttons(), QStringLiteral("00111"));
}

TEST_F(StaffList, DeletingThreeRowsOfWhichTheSecondIsNamedByABillListsThatOne)
{
    const qint64 first = addStaff(QStringLiteral("删甲"), QStringLiteral("YG0301"), false);
    addStaff(QStringLiteral("删乙"), QStringLiteral("YG0302"), false);
    const qint64 third = addStaff(QStringLiteral("删丙"), QStringLiteral("YG0303"), false);
    // The sale refers to the staff member by name, which is enough for the server to refuse the
    // delete.
    execSql(
        QStringLiteral("update ss_sale set ywy_name='删乙' where saleid=(select min(saleid) from ss_sale)"));
    TFrm_Clt_StaffList &w = open();
    search(QStringLiteral("按员工姓名查询"), QStringLiteral("删"));
    ASSERT_EQ(names(), (QStringList{"删甲", "删乙", "删丙"}));
    ASSERT_EQ(w.Pager->StatusPanel(0)->text(), QStringLiteral("总记录：3"));
    // The ticks decide what is deleted, here rows 0, 1 and 2; the refused one is in the middle, so
    // the walk has to go on past a failure.
    for (int r : {0, 1, 2})
        w.cxGDBTV_M->setRowChecked(r, true);
    // The answer to the confirmation and the reader of the failure list both have to be ready
    // before the click, which runs into them.
    messages.answerNext(MessageSink::Answer::Yes);
    FailedRecordsReader failures;
    click(w.SpBtDelete);
    EXPECT_EQ(sent(QStringLiteral("AA_Delete1")).size(), 3);
    // The first request names the last row: the walk runs from the bottom up, so a removed row
    // does not shift the numbers of those still to come, and the refused row is reported as 序号2.
    EXPECT_EQ(member(sent(QStringLiteral("AA_Delete1")).first().body, "condition"),
              QStringLiteral("staffid=") + QString::number(third));
    ASSERT_TRUE(failures.seen());
    EXPECT_EQ(failures.text().trimmed(), QStringLiteral("序号2：员工【删乙】已被单据引用，不能删除！"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("删乙")});
    // Row 0 now, formerly row 1, because the row above it has gone.
    EXPECT_TRUE(w.cxGDBTV_M->isRowChecked(0)) << "the refused row keeps its tick";
    EXPECT_EQ(w.Pager->StatusPanel(0)->text(), QStringLiteral("总记录：1"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_staff where staffid in (?, ?)"), {first, third}),
              0);
}

TEST_F(StaffList, OnlyAnAdministratorResetsAPasswordToEmpty)
{
    // Several staff rights, but not the administrator's role: the codes alone must not be enough.
    actWithRights(QStringLiteral("0100302,0100303,0100304,0100305"));
    TFrm_Clt_StaffList &w = open();
    makeCurrent(DemoData::kOperatorId);
    w.N2->trigger();
    settle();
    EXPECT_EQ(messages.last().text, AdminRefusal());
    EXPECT_TRUE(sent(QStringLiteral("XT_LoginPWD")).isEmpty());

    // Changed while the window stays open, so the second attempt succeeds only if the role is
    // looked up when the command runs.
    session().RightName = QStringLiteral("管理员权限");
    messages.answerNext(MessageSink::Answer::Yes);
    w.N2->trigger();
    settle();
    const QByteArray body = lastBody(QStringLiteral("XT_LoginPWD"));
    EXPECT_EQ(member(body, "editflag"), QStringLiteral("1"));
    EXPECT_EQ(member(body, "newpwd"), QString());
    EXPECT_EQ(member(body, "newopid"), QString::number(DemoData::kOperatorId));
    EXPECT_EQ(messages.last().text, QStringLiteral("重置密码成功！"));
    // Resetting stores null, not the hash of an empty text.
    EXPECT_TRUE(
        scalar(QStringLiteral("select pwdhash from aa_staff where staffid=?"), {DemoData::kOperatorId})
            .isNull());
}

TEST_F(StaffList, TheRightsCopyReplacesTheTickedOperatorsRights)
{
    const qint64 source = addStaff(QStringLiteral("源头"), QStringLiteral("YG0401"));
    const qint64 a = addStaff(QStringLiteral("甲方"), QStringLiteral("YG0402"));
    const qint64 b = addStaff(QStringLiteral("乙方"), QStringLiteral("YG0403"));
    grant(source, {"0100302", "0100902"});
    // A right the source lacks. If the copy only added rights, this one would remain and the
    // comparison with the source would fail.
    grant(a, {"0101302"});
    TFrm_Clt_StaffList &w = open();
    makeCurrent(source);

    // No ticked row: nothing is sent.
    messages.answerNext(MessageSink::Answer::Yes);
    // Confirms the dialog without a tick. The run count shows that it really opened, so the
    // missing request is due to the empty choice.
    ModalDriver<TFrm_Clt_StaffSelect1> none([](TFrm_Clt_StaffSelect1 *p) { p->SpeedButton2->click(); });
    w.N3->trigger();
    settle();
    EXPECT_EQ(none.runs(), 1);
    EXPECT_TRUE(sent(QStringLiteral("XT_RightCopy")).isEmpty());

    messages.answerNext(MessageSink::Answer::Yes);
    // Made before the trigger, because the dialog is modal and the trigger returns only once it
    // has closed.
    ModalDriver<TFrm_Clt_StaffSelect1> pick([a, b](TFrm_Clt_StaffSelect1 *p) {
        EXPECT_EQ(p->SelectMode, 3);
        for (int i = 0; i < p->ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = p->ListView1->topLevelItem(i);
            const QString id = TFrm_Clt_StaffSelect1::StaffIdOf(item);
            if (id == QString::number(a) || id == QString::number(b))
                item->setCheckState(0, Qt::Checked);
        }
        p->SpeedButton2->click();
    });
    w.N3->trigger();
    settle();
    const QByteArray body = lastBody(QStringLiteral("XT_RightCopy"));
    // Fixes the order of the keys too. The targets are numbered from 0, so a rowcnt of 2 goes with
    // insertdata0 and insertdata1.
    EXPECT_EQ(keysOf(body), (QStringList{"loginflag", "accountid", "opid", "souid", "rowcnt", "insertdata0",
                                         "insertdata1"}));
    EXPECT_EQ(member(body, "souid"), QString::number(source));
    EXPECT_EQ(member(body, "rowcnt"), QStringLiteral("2"));
    EXPECT_EQ(items(body, "insertdata0") + items(body, "insertdata1"),
              (QStringList{QString::number(a), QString::number(b)}));
    EXPECT_EQ(messages.last().text, QStringLiteral("复制成功！"));
    EXPECT_EQ(rightsOf(a), rightsOf(source));
    EXPECT_EQ(rightsOf(b), rightsOf(source));
    // Emptied after the copy, so these targets cannot carry over into the next one.
    EXPECT_TRUE(w.CopyTargets.isEmpty());
}

TEST_F(StaffList, EachCommandAsksForItsRight)
{
    // Only the right that the main window's command for this list asks for; each command below
    // needs a different one.
    actWithRights(QStringLiteral("0100302"));
    TFrm_Clt_StaffList &w = open();
    const struct
    {
        std::function<void()> command;
        QString refusal;
    } cases[] = {
        {[&w] { w.SpBtAdd->click(); }, RightRefusal(QStringLiteral("0100303"), RefusalPath::BaseData)},
        {[&w] { w.SpBtEdit->click(); }, RightRefusal(QStringLiteral("0100304"), RefusalPath::BaseData)},
        {[&w] { w.SpBtDelete->click(); }, RightRefusal(QStringLiteral("0100305"), RefusalPath::BaseData)},
        {[&w] { w.N8->trigger(); }, RightRefusal(QStringLiteral("0100310"), RefusalPath::BaseData)},
        {[&w] { w.N3->trigger(); }, RightRefusal(QStringLiteral("0102803"), RefusalPath::StaffRecord)},
    };
    for (const auto &c : cases) {
        messages.clear();
        c.command();
        settle();
        // Exactly one message: the refusal comes before any confirmation or dialog, and clearing
        // beforehand keeps the previous case out.
        EXPECT_EQ(messages.texts(), QStringList{c.refusal});
    }
    // Spelled out in full because the loop compares the window with the helper's text, and a
    // mistake shared by both would pass there.
    EXPECT_EQ(RightRefusal(QStringLiteral("0100303"), RefusalPath::BaseData),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->"
                             "员工资料->员工目录中添加【新增】权限！"));
    EXPECT_EQ(RightRefusal(QStringLiteral("0102803"), RefusalPath::StaffRecord),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->"
                             "员工资料->权限设置中添加【新增】权限！"));
    EXPECT_TRUE(sent(QStringLiteral("AA_Delete1")).isEmpty());
}

TEST_F(StaffList, TheEditorTakesTheChosenDepartmentAndAnEditHidesSaveAndNew)
{
    TFrm_Clt_StaffList &w = open();
    // Starts as true so that the check fails unless the driver really saw the button hidden.
    bool saveAndNewShown = true;
    ModalDriver<TFrm_AA_StaffEdit1> edit([&](TFrm_AA_StaffEdit1 *e) {
        EXPECT_EQ(e->EditFlag, 1);
        // Read while the editor is open; once it has closed, visibility would say nothing.
        saveAndNewShown = e->BitBtn1->isVisible();
        e->BitBtn3->click();
    });
    ASSERT_FALSE(w.FDM_Master1.isEmpty());
    // Sends the grid's activation signal for the first row directly, in place of the user's
    // gesture.
    Q_EMIT w.cxGDBTV_M->tableRowActivated(0);
    settle();
    EXPECT_EQ(edit.runs(), 1);
    EXPECT_FALSE(saveAndNewShown);

    QTreeWidgetItem *node = w.TreeView1->topLevelItem(0)->child(0);
    ASSERT_NE(node, nullptr);
    chooseNode(node);
    // An impossible id, so the check for a positive one fails if the editor never opened or got no
    // department.
    qint64 group = -1;
    QString groupName;
    ModalDriver<TFrm_AA_StaffEdit1> add([&](TFrm_AA_StaffEdit1 *e) {
        group = e->DefaultGroupID;
        groupName = e->DefaultGroupName;
        EXPECT_EQ(e->EditFlag, 0);
        EXPECT_TRUE(e->BitBtn1->isVisible());
        e->BitBtn3->click();
    });
    click(w.SpBtAdd);
    EXPECT_EQ(add.runs(), 1);
    EXPECT_EQ(groupName, node->text(0));
    EXPECT_GT(group, 0);
}

TEST_F(StaffList, EscClosesTheListAndItsRowsGoWithIt)
{
    TFrm_Clt_StaffList &w = open();
    ASSERT_FALSE(w.FDM_Master1.isEmpty());
    // The key goes to the text field, so Esc has to work while a child widget receives it. The
    // fixture owns the window, which is why it can still be examined after closing.
    QTest::keyClick(w.Edit1, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.FDM_Master1.isActive());
}

TEST_F(StaffList, TheMainWindowsCommandOpensTheListAsATab)
{
    const MainCommand *command = MainCommand::find(QStringLiteral("B_B_StaffList"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->right, QStringLiteral("0100302"));
    // Relies on RegisterStaffWindows in the fixture's SetUp; the command holds only the window's
    // name, and the registry turns it into a widget.
    ASSERT_TRUE(WindowFactoryRegistry::instance().containsChild(command->window));
    // Created without a parent, so the test owns the widget and has to delete it.
    std::unique_ptr<QWidget> w(WindowFactoryRegistry::instance().createChild(command->window, nullptr));
    ASSERT_NE(qobject_cast<TFrm_Clt_StaffList *>(w.get()), nullptr);
    EXPECT_EQ(w->windowTitle(), command->caption);
}

} // namespace
