/*
 * Drives the staff picker through its widgets and checks the rows it lists, the condition text of
 * its last AA_GetPackData request and the properties it leaves behind on confirming. SetUp adds
 * members that differ in what makes a mode keep or drop them, and open() shows a picker in a given
 * mode. The last two tests meet a modal window, so a timer polls for it and works it while the
 * click that opened it is still running.
 */
#include "core/grid/TFrm_Clt_GridCfg.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "platform/widgets/PopupEdit.h"
#include "server/store/DemoData.h"
#include "staff/DepartmentTree.h"
#include "staff/TFrm_AA_StaffEdit1.h"
#include "staff/TFrm_Clt_StaffSelect1.h"
#include "tests/staff/StaffFixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

// The staff and operator picker against the reference server: which rows each mode lists,
// the search and department conditions it sends, its sorting and what it hands back.
namespace {

class StaffSelect : public StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        source = addStaff(QStringLiteral("源头"), QStringLiteral("YG0201"));
        peer = addStaff(QStringLiteral("同事"), QStringLiteral("YG0202"), true, false, 2);
        admin2 = addStaff(QStringLiteral("二管"), QStringLiteral("YG0203"), true, true);
        nonOperator = addStaff(QStringLiteral("非操作员"), QStringLiteral("YG0204"), false);
        left = addStaff(QStringLiteral("离开"), QStringLiteral("YG0205"));
        // useflag=1 takes this member out of the lists, because the conditions the picker sends
        // end in useflag=0.
        execSql(QStringLiteral("update aa_staff set useflag=1 where staffid=?"), {left});
    }
    void TearDown() override
    {
        // The window has to go before the base class tears down what the window was opened with.
        picker.reset();
        StaffFixture::TearDown();
    }

    // Replaces the picker held by the fixture and shows the new one. Mode and source are set
    // before show(), since the tests read the first list and its condition as soon as this
    // returns. The returned reference is valid only until the next open(), because the assignment
    // deletes the former window.
    TFrm_Clt_StaffSelect1 &open(int mode, qint64 sourceId = 0)
    {
        picker = std::make_unique<TFrm_Clt_StaffSelect1>();
        picker->SelectMode = mode;
        picker->SourceStaffID = sourceId;
        picker->show();
        QApplication::processEvents();
        return *picker;
    }
    QStringList listedIds() const
    {
        QStringList ids;
        for (int i = 0; i < picker->ListView1->topLevelItemCount(); ++i)
            ids.append(TFrm_Clt_StaffSelect1::StaffIdOf(picker->ListView1->topLevelItem(i)));
        return ids;
    }
    QString lastCondition() { return member(lastBody(QStringLiteral("AA_GetPackData")), "condition"); }
    QString id(qint64 v) const { return QString::number(v); }

    std::unique_ptr<TFrm_Clt_StaffSelect1> picker;
    qint64 source = 0, peer = 0, admin2 = 0, nonOperator = 0, left = 0;
};

TEST_F(StaffSelect, ModeThreeListsOnlyOtherOperatorsWhoAreNoAdministrators)
{
    TFrm_Clt_StaffSelect1 &p = open(3, source);
    EXPECT_EQ(p.windowTitle(), QStringLiteral("选择操其他作员"));
    EXPECT_FALSE(p.Box_CZY->isVisible());
    EXPECT_EQ(lastCondition(), QStringLiteral("1=1 and (loginflag_p=1 or loginflag_m=1) and gly_flag=0 and "
                                              "staffid<>%1 and useflag=0")
                                   .arg(source));
    const QStringList ids = listedIds();
    EXPECT_TRUE(ids.contains(id(peer)));
    EXPECT_TRUE(ids.contains(id(DemoData::kOperatorId)));
    // Each one falls to a different part of the condition: source to staffid<>, admin2 and the
    // demo administrator to gly_flag=0, nonOperator to the two login flags, and left to useflag=0.
    for (const qint64 excluded : {source, admin2, nonOperator, left, qint64(DemoData::kAdminId)})
        EXPECT_FALSE(ids.contains(id(excluded))) << excluded;
}

TEST_F(StaffSelect, ModesZeroAndOneListStaffOrOperators)
{
    open(0);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("选择员工"));
    EXPECT_TRUE(listedIds().contains(id(nonOperator)));
    EXPECT_FALSE(listedIds().contains(id(left)));
    open(1);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("选择操作员"));
    EXPECT_FALSE(listedIds().contains(id(nonOperator)));
    // Mode 1 keeps administrators who may log in, so admin2 is listed here though mode 3 leaves it
    // out.
    EXPECT_TRUE(listedIds().contains(id(admin2)));
}

TEST_F(StaffSelect, ModeTwoStartsFromTheOperatorAndFollowsTheChosenSource)
{
    TFrm_Clt_StaffSelect1 &p = open(2);
    EXPECT_EQ(p.windowTitle(), QStringLiteral("选择其他操作员"));
    EXPECT_TRUE(p.Box_CZY->isVisible());
    // open(2) passes no source, so the box falls back on the logged-in operator, here the demo
    // administrator, and that one is missing from the list.
    EXPECT_EQ(p.Box_CZY->tag(), DemoData::kAdminId);
    EXPECT_EQ(p.Box_CZY->text(), session().OpName);
    EXPECT_FALSE(listedIds().contains(id(DemoData::kAdminId)));
    EXPECT_TRUE(listedIds().contains(id(source)));
    // A pick writes the source; the list follows at the next search.
    p.Box_CZY->setTag(source);
    p.Box_CZY->setText(QStringLiteral("源头"));
    EXPECT_TRUE(listedIds().contains(id(source)));
    QTest::keyClick(p.Edit3, Qt::Key_Return);
    EXPECT_FALSE(listedIds().contains(id(source)));
    EXPECT_TRUE(listedIds().contains(id(DemoData::kAdminId)));
    // open(2) set SourceStaffID to 0; after the search it holds the id written to the box's tag.
    EXPECT_EQ(p.property("SourceStaffID").toInt(), source);
}

TEST_F(StaffSelect, TheSearchDoublesQuotesInEveryPatternAndTheRootDropsIt)
{
    TFrm_Clt_StaffSelect1 &p = open(0);
    p.Edit3->setText(QStringLiteral("a'b"));
    QTest::keyClick(p.Edit3, Qt::Key_Return);
    // The quote in a'b arrives doubled in all five patterns, which keeps it inside the SQL string.
    // The search group takes the place of the 1=1 that starts a condition without a search.
    EXPECT_EQ(lastCondition(),
              QStringLiteral(" (tablecode like '%a''b%' or name like '%a''b%' or namecode like "
                             "'%a''b%' or by_department like '%a''b%' or by_departmentcode like "
                             "'%a''b%') and useflag=0"));
    EXPECT_TRUE(p.Edit3->hasFocus());
    // A department narrows the list; the root shows every department again.
    QTreeWidgetItem *root = p.TreeView1->topLevelItem(0);
    ASSERT_GT(root->childCount(), 1);
    QTreeWidgetItem *department = root->child(0);
    p.TreeView1->setCurrentItem(department);
    // Setting the current item from code does not count as a click, so the signal is emitted by
    // hand. The condition then starts with 1=1 again, which shows that choosing a department
    // already drops the search.
    Q_EMIT p.TreeView1->itemClicked(department, 0);
    const QString departmentId = QString::number(DepartmentTree::IdOf(department));
    EXPECT_EQ(lastCondition(),
              QStringLiteral("1=1 and departmentid=") + departmentId + QStringLiteral(" and useflag=0"));
    p.TreeView1->setCurrentItem(root);
    Q_EMIT p.TreeView1->itemClicked(root, 0);
    EXPECT_EQ(lastCondition(), QStringLiteral("1=1 and useflag=0"));
}

TEST_F(StaffSelect, HeaderClicksSortDescendingThenAscending)
{
    TFrm_Clt_StaffSelect1 &p = open(0);
    const auto codes = [&p] {
        QStringList out;
        for (int i = 0; i < p.ListView1->topLevelItemCount(); ++i)
            out.append(p.ListView1->topLevelItem(i)->text(0));
        return out;
    };
    // The expected orders are worked out from the listed rows themselves, ignoring case, so the
    // test does not depend on which staff the demo data holds.
    QStringList sorted = codes();
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList reversed = sorted;
    std::reverse(reversed.begin(), reversed.end());
    p.ListView1->header()->sectionClicked(0);
    EXPECT_EQ(codes(), reversed);
    p.ListView1->header()->sectionClicked(0);
    EXPECT_EQ(codes(), sorted);
    p.ListView1->header()->sectionClicked(1); // another column, and the direction flips on
    QStringList names;
    for (int i = 0; i < p.ListView1->topLevelItemCount(); ++i)
        names.append(p.ListView1->topLevelItem(i)->text(1));
    QStringList byName = names;
    // Descending, because this is the third click: down, up, down. A new column does not start
    // over.
    std::sort(byName.begin(), byName.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) > 0; });
    EXPECT_EQ(names, byName);
}

TEST_F(StaffSelect, ConfirmingHandsBackTheTickedRows)
{
    TFrm_Clt_StaffSelect1 &p = open(3, source);
    QTest::mouseClick(p.SpeedButton2, Qt::LeftButton);
    EXPECT_TRUE(p.property("SelectOK").toBool()); // rows listed, none ticked
    // SelectOK tells only that the confirmation went through; the list of ids can still be empty.
    EXPECT_TRUE(p.property("CheckedStaffIDs").toStringList().isEmpty());

    TFrm_Clt_StaffSelect1 &q = open(3, source);
    q.ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
    q.ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(q.SpeedButton2, Qt::LeftButton);
    // The fixture still owns the picker after the confirmation, so the expected ids can be read
    // from its rows. They come back in list order.
    EXPECT_EQ(q.property("CheckedStaffIDs").toStringList(),
              (QStringList{TFrm_Clt_StaffSelect1::StaffIdOf(q.ListView1->topLevelItem(0)),
                           TFrm_Clt_StaffSelect1::StaffIdOf(q.ListView1->topLevelItem(1))}));
}

TEST_F(StaffSelect, AnEmptyListOrAMissingSourceHandsNothingBack)
{
    TFrm_Clt_StaffSelect1 &p = open(0);
    p.Edit3->setText(QStringLiteral("没有这个人"));
    QTest::keyClick(p.Edit3, Qt::Key_Return);
    ASSERT_EQ(p.ListView1->topLevelItemCount(), 0);
    QTest::mouseClick(p.SpeedButton2, Qt::LeftButton);
    // With no rows at all the window closes as well, but SelectOK stays false, unlike the case of
    // rows listed and none ticked.
    EXPECT_FALSE(p.property("SelectOK").toBool());
    EXPECT_FALSE(p.isVisible());

    TFrm_Clt_StaffSelect1 &q = open(2);
    // Tag 0 stands for no source. Mode 2 then refuses to confirm and stays open, so that another
    // operator can be chosen.
    q.Box_CZY->setTag(0);
    QTest::mouseClick(q.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(messages.last().text, QStringLiteral("源操作员不能为空，请重新选择！"));
    EXPECT_TRUE(q.isVisible());
    EXPECT_FALSE(q.property("SelectOK").toBool());
}

TEST_F(StaffSelect, TheColumnSettingsCopyPicksItsOperatorsHere)
{
    TFrm_Clt_GridCfg dialog;
    dialog.CfgGridName = QStringLiteral("员工目录主项");
    dialog.show();
    settle();
    server.journal().clear();
    // The answer is queued before the click, because the question comes up while that click is
    // still being handled.
    messages.answerNext(MessageSink::Answer::Yes);
    bool seen = false;
    QTimer watcher;
    // The click below does not return while the picker is open, so the ticking and confirming
    // happen here, from the modal window's own event loop. Until the picker is the active modal
    // window each tick returns and tries again 20 ms later; after that the timer stops, so the
    // work is done once.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *p = qobject_cast<TFrm_Clt_StaffSelect1 *>(QApplication::activeModalWidget());
        if (!p)
            return;
        watcher.stop();
        seen = p->SelectMode == 2;
        for (int i = 0; i < p->ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = p->ListView1->topLevelItem(i);
            const QString staff = TFrm_Clt_StaffSelect1::StaffIdOf(item);
            if (staff == QString::number(source) || staff == QString::number(peer))
                item->setCheckState(0, Qt::Checked);
        }
        p->SpeedButton2->click();
    });
    watcher.start(20);
    QTest::mouseClick(dialog.SpeedButton6, Qt::LeftButton);
    settle();
    EXPECT_TRUE(seen);
    const QByteArray body = lastBody(QStringLiteral("XT_ColCopy"));
    EXPECT_EQ(member(body, "souid"), QString::number(DemoData::kAdminId));
    EXPECT_EQ(member(body, "rowcnt"), QStringLiteral("2"));
    // Each target travels in an insertdata entry of its own, numbered from 0, and rowcnt gives
    // their number. Both lists are sorted because only the set of ids matters.
    QStringList targets =
        items(body, QStringLiteral("insertdata0")) + items(body, QStringLiteral("insertdata1"));
    targets.sort();
    QStringList expected{QString::number(source), QString::number(peer)};
    expected.sort();
    EXPECT_EQ(targets, expected);
    dialog.reject();
}

TEST_F(StaffSelect, TheStaffPanelsAddOpensTheEditorWithTheTypedName)
{
    TFrm_Clt_StaffSelect1 &p = open(2);
    p.Box_CZY->showPopup();
    settle();
    TFrm_AA_TwoQuery *panel = p.Frm_AA_TwoQuery1;
    panel->Edit1->setText(QStringLiteral("新来的"));
    settle();
    QString shownName;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *editor = qobject_cast<TFrm_AA_StaffEdit1 *>(QApplication::activeModalWidget());
        // A busy editor is left alone until a later tick, so the name is read and the button
        // clicked only once its background work has ended.
        if (!editor || WorkerRegistry::instance().isBusy(editor))
            return;
        watcher.stop();
        shownName = editor->Edit1->text();
        editor->BitBtn2->click();
    });
    watcher.start(20);
    // click() does nothing on a disabled button, so without this stop the editor would simply
    // never appear.
    ASSERT_TRUE(panel->SpBtAdd->isEnabled());
    panel->SpBtAdd->click();
    settle();
    EXPECT_EQ(shownName, QStringLiteral("新来的"));
    // The row shows that the editor's BitBtn2 stored the typed name, beyond merely showing it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from aa_staff where name='新来的'")), 1);
}

} // namespace
