/*
 * Works the customer list window through its buttons, boxes and menu actions, as an operator
 * would, and compares what reached the server with exact texts. The checks look in up to three
 * places: the recorded request bodies, the database behind the server, and the rows held in
 * FDM_Master1. Where an action reads the list, settle() has to run before the check, or the
 * previous condition and rows would still be the ones compared. Modal dialogs are driven by a step
 * handed over together with the action that opens them. The painting rules are checked without a
 * window, on style and cell values built by hand.
 */
#include "core/frames/ListPager.h"
#include "core/frames/TFrm_Clt_ShowBillInfo.h"
#include "masterdata/TFrm_AA_CompanyEdit1.h"
#include "masterdata/TFrm_AA_CompanyList.h"
#include "masterdata/TFrm_AA_PatchEdit1.h"
#include "masterdata/TFrm_Clt_TreeList.h"
#include "tests/masterdata/MasterListFixture.h"
#include "tests/support/FailedRecordsReader.h"
#include "tests/support/QStringPrinter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

// The customer list against the reference server: the conditions of its search modes,
// status radios and category tree, its batch updates and deletes over the selected rows,
// and the painting of the customers' sums. The master-list base is proven through it.
namespace {

using masterdatatest::member;

class CompanyList : public masterdatatest::MasterListFixture<TFrm_AA_CompanyList>
{
protected:
    TFrm_AA_CompanyList &open() { return openList(700); }
    // The alias a belongs to the key: the reads are picked by the view with its alias, and the
    // conditions compared below qualify their columns with the same a.
    QString lastCondition() { return lastConditionOf(u"v_aa_companylist a"_qs); }
    // Counts single-record reads of the view too, so it suits tests that open no customer form;
    // where one is opened, pageReads() is the one to use.
    int listReads() { return int(readsOf(u"v_aa_companylist a"_qs).size()); }
    // The list's own page reads, not the customer form's reads of one record.
    qsizetype pageReads()
    {
        qsizetype n = 0;
        // A body counts 0 when its condition starts with companyid= and 1 otherwise, so a form's
        // read of customer 12 with companyid=12 is left out while a page read with 1=1 and
        // a.useflag=0 is counted.
        for (const QByteArray &body : readsOf(u"v_aa_companylist a"_qs))
            n += member(body, u"condition"_qs).startsWith(u"companyid="_qs) ? 0 : 1;
        return n;
    }
    // Picks the entry of the value picker that the action opens.
    void pickValue(QAction *action, const QString &entry)
    {
        // An entry missing from the box makes findText return -1, which leaves the box with no
        // choice at all, so a misspelt entry shows up as a failed check rather than as another
        // value picked.
        pickValueWith(action, [entry](QComboBox *box) { box->setCurrentIndex(box->findText(entry)); });
    }
    // Takes the text of the failed-records dialog the step shows, after whatever it opens first.
    QString failedRecordsOf(const std::function<void()> &step)
    {
        // The reader has to exist before the step runs, because the dialog appears during the step
        // and its text is collected then.
        FailedRecordsReader failures;
        step();
        settle();
        QCoreApplication::processEvents();
        return failures.text();
    }
    // An empty or non-numeric key converts to 0, which lets a test tell a blank row from a real
    // customer by asking for an id above 0.
    qint64 idAt(int row) const { return cell(row, "companyid").toLongLong(); }
};

// Runs each search mode with the text ab'c and compares the whole condition, spaces included. The
// leading space matters: a search sends " 1=1" for an empty text, while the opening read and 显示全部
// send "1=1", so the comparison also tells which of the two ways was taken.
TEST_F(CompanyList, EverySearchModeSendsItsFragmentWithTheQuoteDoubled)
{
    TFrm_AA_CompanyList &l = open();
    // Indexes 0 to 6 are the seven searches listed in expected, in that order, and index 7 is
    // 显示全部. A mode added or moved in the box has to be followed here.
    ASSERT_EQ(l.ComboBox1->count(), 8);
    EXPECT_EQ(lastCondition(), u"1=1 and a.useflag=0"_qs);
    const QString t = u"ab''c"_qs;
    // For tablecode this gives " a.tablecode like '%ab''c%'", with its own leading space, so the
    // joined fragment of mode 0 only needs " or" between two parts.
    auto like = [&t](const char *f) { return u" a."_qs + QLatin1String(f) + u" like '%"_qs + t + u"%'"_qs; };
    const QStringList expected = {
        u" ((a.name like '%"_qs + t + u"%' or a.namecode like '%"_qs + t + u"%') or"_qs + like("tablecode") +
            u" or"_qs + like("linkman") + u" or"_qs + like("phone") + u" or"_qs + like("adr") + u")"_qs,
        like("tablecode"),
        u" (a.name like '%"_qs + t + u"%' or a.namecode like '%"_qs + t + u"%')"_qs,
        u" (a.linkman like '%"_qs + t + u"%')"_qs,
        u" (a.phone like '%"_qs + t + u"%')"_qs,
        like("adr"),
        like("remark"),
    };
    l.Edit1->setText(u"ab'c"_qs);
    for (int mode = 0; mode < expected.size(); ++mode) {
        SCOPED_TRACE(mode);
        l.ComboBox1->setCurrentIndex(mode);
        l.SpeedButton3->click();
        settle();
        EXPECT_EQ(lastCondition(), expected[mode] + u" and a.useflag=0"_qs);
        // A search starts again from the first page, since the page reached under the old
        // condition may not exist under the new one.
        EXPECT_EQ(l.Pager->CurPage, 1);
    }
    // 显示全部 with a text typed reads nothing; Enter in the box neither.
    const int reads = listReads();
    // Setting the index from code does not emit activated, so the box stands on 显示全部 here without
    // the read that an operator's choice would cause.
    l.ComboBox1->setCurrentIndex(7);
    l.SpeedButton3->click();
    QTest::keyClick(l.Edit1, Qt::Key_Return);
    settle();
    EXPECT_EQ(listReads(), reads);
    // An empty text reads " 1=1" whatever the mode, by Enter too.
    l.Edit1->clear();
    QTest::keyClick(l.Edit1, Qt::Key_Return);
    settle();
    EXPECT_EQ(lastCondition(), u" 1=1 and a.useflag=0"_qs);
    // Choosing 显示全部 reads at once with "1=1".
    l.Edit1->setText(u"x"_qs);
    l.ComboBox1->setCurrentIndex(0);
    QTest::keyClick(l.Edit1, Qt::Key_Return);
    settle();
    // The box still stands on index 0 with x typed, so the expected "1=1" also shows that the
    // index carried by the signal decides, and the text is left where it was.
    Q_EMIT l.ComboBox1->activated(7);
    settle();
    EXPECT_EQ(lastCondition(), u"1=1 and a.useflag=0"_qs);
    EXPECT_EQ(l.Edit1->text(), u"x"_qs);
}

// Follows one search text through the status radios and the category tree. Each of them replaces
// the search condition instead of adding to it, yet the typed text stays in the box for the next
// press of the search button.
TEST_F(CompanyList, RadiosAndTheTreeNarrowTheListAndDropTheSearch)
{
    TFrm_AA_CompanyList &l = open();
    ASSERT_NE(node(u"餐饮"_qs), nullptr);
    l.Edit1->setText(u"王"_qs);
    l.SpeedButton3->click();
    settle();
    l.RadioButton3->click();
    settle();
    EXPECT_EQ(lastCondition(), u"1=1 and a.useflag=1"_qs);
    l.RadioButton1->click();
    settle();
    EXPECT_EQ(lastCondition(), u"1=1"_qs);
    // Searches once more so that a search condition is in force when the tree is clicked;
    // otherwise the check below could not show that the click drops it.
    l.SpeedButton3->click();
    settle();
    l.TreeView1->setCurrentItem(node(u"餐饮"_qs));
    // Called directly because setCurrentItem only moves the current node and is not a click.
    l.TreeView1Click();
    settle();
    // The prefix match takes in the category's own code and those below it, so 002 and 002001 both
    // fit '002%'. No useflag part appears, because the radio was last set to the one without a
    // status condition.
    EXPECT_EQ(lastCondition(), u"1=1 and a.levelcode like '002%'"_qs);
    EXPECT_EQ(l.Edit1->text(), u"王"_qs);
    EXPECT_EQ(l.FDM_Master1.rowCount(), 3);
    EXPECT_EQ(l.DefaultGroupName(), u"餐饮"_qs);
    // The root lists every category again and gives no default group.
    l.TreeView1->setCurrentItem(l.TreeView1->topLevelItem(0));
    l.TreeView1Click();
    settle();
    EXPECT_EQ(lastCondition(), u"1=1"_qs);
    EXPECT_EQ(l.DefaultGroupID(), 0);
    EXPECT_EQ(l.DefaultGroupName(), QString());
}

TEST_F(CompanyList, ThePriceLevelBatchWritesEveryTickedCustomerAndChangesTheRows)
{
    TFrm_AA_CompanyList &l = open();
    ASSERT_GE(l.FDM_Master1.rowCount(), 3);
    // Nothing selected: nothing is sent.
    l.cxGDBTV_M->clearSelection();
    pickValue(l.N4, u"客户产品价格"_qs);
    EXPECT_TRUE(sent(u"AA_Update1"_qs).isEmpty());

    // The keys are taken before the batch so that the later checks do not depend on what it does
    // to the rows. Row 1 between them stays unticked, which shows that the ticks are used and not
    // a range.
    const qint64 first = idAt(0), third = idAt(2);
    l.cxGDBTV_M->setRowChecked(0, true);
    l.cxGDBTV_M->setRowChecked(2, true);
    pickValue(l.N4, u"客户产品价格"_qs);
    const QList<RequestJournal::Entry> updates = sent(u"AA_Update1"_qs);
    ASSERT_EQ(updates.size(), 2);
    // Bottom-up.
    EXPECT_EQ(member(updates[0].body, u"condition"_qs), u"companyid="_qs + QString::number(third));
    // Besides the value, each update carries the time and the operator, and the whole text is
    // compared, so a further column slipping into the batch would fail here.
    EXPECT_EQ(member(updates[0].body, u"fldcontent"_qs),
              u"useprice=7,updatetime='2023-08-08 10:20:30',updateop='"_qs + session().OpName + u"'"_qs);
    EXPECT_EQ(member(updates[0].body, u"checkfld"_qs), u"companyid=0"_qs);
    EXPECT_EQ(member(updates[0].body, u"tbname"_qs), u"aa_company"_qs);
    EXPECT_EQ(count(u"select count(*) from aa_company where useprice = 7 and companyid in (?, ?)"_qs,
                    {first, third}),
              2);
    EXPECT_EQ(cell(0, "useprice").toInt(), 7);
    EXPECT_EQ(cell(2, "useprice").toInt(), 7);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// One of three ticked customers is deleted behind the list's back. With the batch running
// bottom-up, row 2 is written first, row 1 is refused and row 0 must still be sent, hence three
// requests. The refused row is reported as 2, its index 1 counted from one, and keeps its old
// useflag in the list.
TEST_F(CompanyList, ARowTheServerRefusesIsListedByItsPositionAndTheOthersGoOn)
{
    TFrm_AA_CompanyList &l = open();
    ASSERT_GE(l.FDM_Master1.rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        l.cxGDBTV_M->setRowChecked(r, true);
    const qint64 second = idAt(1);
    QSqlQuery q(db->database());
    ASSERT_TRUE(q.exec(u"delete from aa_company where companyid = "_qs + QString::number(second)));
    const QString failures = failedRecordsOf([&] { pickValue(l.N2, u"停用"_qs); });
    EXPECT_EQ(failures, u"序号：2：要保存的记录不存在，可能已被删除！\n"_qs);
    EXPECT_EQ(cell(0, "useflag").toInt(), 1);
    EXPECT_EQ(cell(1, "useflag").toInt(), 0);
    EXPECT_EQ(cell(2, "useflag").toInt(), 1);
    EXPECT_EQ(sent(u"AA_Update1"_qs).size(), 3);
}

// The root of the tree stands for no category. The request writes null and not 0, the database
// holds NULL, and the row in memory reads as an empty name and the number 0.
TEST_F(CompanyList, TheCategoryBatchToTheRootClearsTheCategory)
{
    TFrm_AA_CompanyList &l = open();
    const qint64 id = idAt(0);
    ASSERT_FALSE(cell(0, "by_companytype").toString().isEmpty());
    l.cxGDBTV_M->selectRow(0);
    // The first function runs on the dialog once it is open, the second is what opens it; control
    // returns here after the dialog has closed.
    throughModal<TFrm_Clt_TreeList>(
        [](TFrm_Clt_TreeList *t) {
            settle();
            EXPECT_EQ(t->windowTitle(), u"客户分类"_qs);
            EXPECT_FALSE(t->SpeedButton1->isHidden());
            t->TreeView1->setCurrentItem(t->TreeView1->topLevelItem(0));
            t->TreeView1->topLevelItem(0)->setSelected(true);
            t->SpeedButton1->click();
        },
        [&l] { l.N20->trigger(); });
    EXPECT_TRUE(member(lastBody(u"AA_Update1"_qs), u"fldcontent"_qs)
                    .startsWith(u"companytypeid=null,updatetime="_qs));
    EXPECT_EQ(rows(u"select companytypeid from aa_company where companyid = ?"_qs, {id}),
              QStringList{u"NULL"_qs});
    EXPECT_EQ(cell(0, "by_companytype").toString(), QString());
    EXPECT_EQ(cell(0, "companytypeid").toInt(), 0);
    // It still lists under 全部.
    l.Pager->Refresh();
    settle();
    EXPECT_EQ(idAt(0), id);
}

TEST_F(CompanyList, TheAreaBatchWritesOnlyTheName)
{
    TFrm_AA_CompanyList &l = open();
    const qint64 id = idAt(0);
    l.cxGDBTV_M->selectRow(0);
    pickValue(l.N3, u"海淀区"_qs);
    // updatetime follows the name directly, so no area key is written between the two.
    EXPECT_TRUE(member(lastBody(u"AA_Update1"_qs), u"fldcontent"_qs)
                    .startsWith(u"carea_name='海淀区',updatetime="_qs));
    EXPECT_EQ(rows(u"select carea_name from aa_company where companyid = ?"_qs, {id}),
              QStringList{u"海淀区"_qs});
    EXPECT_EQ(cell(0, "carea_name").toString(), u"海淀区"_qs);
}

// Deletes two ticked customers of which only one can go, then checks that the list, its total, the
// ticks and the database agree about the one that stayed.
TEST_F(CompanyList, ACustomerABillNamesIsNotDeleted)
{
    TFrm_AA_CompanyList &l = open();
    const int before = l.FDM_Master1.rowCount();
    // A customer without bills, and the first demo customer, whom the demo notes name.
    QSqlQuery q(db->database());
    ASSERT_TRUE(
        q.exec(u"insert into aa_company (tablecode, name, useflag) values ('KH9999', '新客户', 0)"_qs));
    l.Pager->Refresh();
    settle();
    // The new customer has useflag 0 and so passes the list's opening condition. The later steps
    // take it to be the last row, at index before.
    ASSERT_EQ(l.FDM_Master1.rowCount(), before + 1);
    const qint64 named = idAt(0);
    // Without at least one sale for the first customer there would be nothing to refuse the
    // delete, and the test would prove nothing.
    ASSERT_GT(count(u"select count(*) from ss_sale where companyid = ?"_qs, {named}), 0);
    l.cxGDBTV_M->setRowChecked(0, true);
    l.cxGDBTV_M->setRowChecked(before, true);
    // The answer is queued ahead of the click because the question is asked while the click is
    // still being handled.
    messages.answerNext(MessageSink::Answer::Yes);
    const QString failures = failedRecordsOf([&] { l.SpBtDelete->click(); });
    EXPECT_EQ(failures, u"序号1：该客户已有单据，不能删除！\n"_qs);
    EXPECT_EQ(l.FDM_Master1.rowCount(), before);
    EXPECT_EQ(l.Pager->StatusPanel(0)->text(),
              u"总记录："_qs +
                  QString::number(count(u"select count(*) from aa_company where useflag = 0"_qs)));
    EXPECT_EQ(idAt(0), named);
    EXPECT_EQ(count(u"select count(*) from aa_company where name = '新客户'"_qs), 0);
    // The refused row keeps its tick, and no other row gets one.
    EXPECT_TRUE(l.cxGDBTV_M->isRowChecked(0));
    for (int r = 1; r < l.FDM_Master1.rowCount(); ++r)
        EXPECT_FALSE(l.cxGDBTV_M->isRowChecked(r)) << r;
}

TEST_F(CompanyList, RightsRefuseWithTheCustomerListsModule)
{
    // The rights are put in place before the list opens. The refusals are then collected in the
    // order of the presses, so the expected list below has to keep that order.
    session().RightName = u"操作员权限"_qs;
    session().RightDetail = u"0100602"_qs;
    TFrm_AA_CompanyList &l = open();
    l.SpBtAdd->click();
    l.SpBtEdit->click();
    l.SpBtDelete->click();
    l.N4->trigger();
    l.N8->trigger();
    const QString head =
        u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->客户目录中添加【"_qs;
    EXPECT_EQ(messages.texts(),
              (QStringList{head + u"新增】权限！"_qs, head + u"修改】权限！"_qs, head + u"删除】权限！"_qs,
                           head + u"修改】权限！"_qs, head + u"导出】权限！"_qs}));
}

TEST_F(CompanyList, TheSumsArePaintedByWhetherTheyAreZero)
{
    // A zero sum is gray and not bold. A non-zero t_rvdamt is bold in ColorAmt, while a non-zero
    // t_rveamt is bold white on a ColorAmt background: 12.5 colours the text, 3.0 colours the
    // cell.
    struct Case
    {
        const char *field;
        QVariant value;
        bool bold;
        QColor text;
        bool amountBackground;
    } cases[] = {
        {"t_rvdamt", 0.0, false, Qt::gray, false},
        {"t_rvdamt", 12.5, true, session().ColorAmt, false},
        {"t_rveamt", 0, false, Qt::gray, false},
        {"t_rveamt", 3.0, true, Qt::white, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        GridCellStyle style;
        style.text = Qt::black;
        GridDataCell cell;
        cell.fieldName = QLatin1String(c.field);
        cell.value = c.value;
        TFrm_AA_CompanyList::PaintCompanyCell(style, cell);
        EXPECT_EQ(style.font.bold(), c.bold);
        EXPECT_EQ(style.text, c.text);
        EXPECT_EQ(style.background == session().ColorAmt, c.amountBackground);
    }
    // A column that is not a sum keeps its colour even when its value is 0, so the zero rule must
    // go by the field name first.
    GridCellStyle other;
    other.text = Qt::black;
    GridDataCell name;
    name.fieldName = u"name"_qs;
    name.value = 0;
    TFrm_AA_CompanyList::PaintCompanyCell(other, name);
    EXPECT_EQ(other.text, QColor(Qt::black));
}

TEST_F(CompanyList, ASavedCustomerTheFormCouldNotReadBackReadsThePageAgain)
{
    TFrm_AA_CompanyList &l = open();
    const int before = l.FDM_Master1.rowCount();
    // Taken after the list has opened, so that only the read caused by the save is counted.
    const qsizetype reads = pageReads();
    throughModal<TFrm_AA_CompanyEdit1>(
        [this](TFrm_AA_CompanyEdit1 *f) {
            f->Edit1->setText(u"读不回来的客户"_qs);
            // The read-back after the save gets a page it cannot parse.
            server.setCannedReply(u"AA_GetPackData"_qs, "not json");
            f->BitBtn2->click();
        },
        [&l] { l.SpBtAdd->click(); });
    settle();
    EXPECT_EQ(count(u"select count(*) from aa_company where name = ?"_qs, {u"读不回来的客户"_qs}), 1);
    EXPECT_EQ(pageReads(), reads + 1);
    // The page read again lists the new customer once, with its key; no empty row.
    ASSERT_EQ(l.FDM_Master1.rowCount(), before + 1);
    int found = 0;
    for (int r = 0; r < l.FDM_Master1.rowCount(); ++r) {
        // A row appended from the unreadable answer would have no key and read as 0 here.
        ASSERT_GT(idAt(r), 0) << r;
        found += cell(r, "name").toString() == u"读不回来的客户"_qs ? 1 : 0;
    }
    EXPECT_EQ(found, 1);
}

} // namespace
