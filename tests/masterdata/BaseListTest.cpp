/*
 * Works the dictionary window and its entry form through their own buttons, then compares the
 * request bodies, the message texts, the window's rows and the database. Each test opens the
 * window first, which already loads the first kind; choose() switches to another and causes a new
 * read. Entry forms run modally, so throughForm() hands the typing over as a callback. An answer
 * to a question has to be queued before the click that raises it. The last test builds the form by
 * hand because it must destroy it while it is shown.
 */
#include "core/lookup/DictionaryKinds.h"
#include "core/frames/TFrm_Clt_ShowBillInfo.h"
#include "masterdata/TFrm_AA_BaseEdit1.h"
#include "masterdata/TFrm_AA_BaseList.h"
#include "tests/masterdata/MasterDataFixture.h"
#include "tests/support/FailedRecordsReader.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

// The dictionary window and the entry form against the reference server: the kinds and
// their reads, inserts and updates with their duplicate tests, deletes of the selected rows
// with the failed ones listed.
namespace {

using masterdatatest::member;
using masterdatatest::members;

class BaseList : public masterdatatest::Fixture
{
protected:
    // The window goes first, while the fixture it was opened against still stands.
    void TearDown() override
    {
        list.reset();
        Fixture::TearDown();
    }
    TFrm_AA_BaseList &open()
    {
        list = std::make_unique<TFrm_AA_BaseList>();
        list->show();
        settle();
        return *list;
    }
    // Setting the current item from code is no click, so the click handler is called by hand. A
    // failed ASSERT leaves only this helper; the calling test goes on with the old kind.
    void choose(const QString &kind)
    {
        const QList<QTreeWidgetItem *> found = list->TreeView1->findItems(kind, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->TreeView1->setCurrentItem(found.first());
        list->TreeView1Click();
        settle();
    }
    // The names come in row order, so names().at(1) belongs to row 1 of the grid.
    QStringList names() const
    {
        QStringList out;
        const int c = list->FDM_Master1.fieldIndex(u"name"_qs);
        for (int r = 0; r < list->FDM_Master1.rowCount(); ++r)
            out.append(list->FDM_Master1.value(r, c).toString());
        return out;
    }
    // Runs the entry form that `button` opens: `fill` types, then the form's button is clicked.
    void throughForm(QPushButton *button, const std::function<void(TFrm_AA_BaseEdit1 &)> &fill)
    {
        // The click does not return while the modal form is open, so what happens on the form has
        // to run from inside it.
        throughModal<TFrm_AA_BaseEdit1>(
            [this, fill](TFrm_AA_BaseEdit1 *e) {
                settle();
                fill(*e);
                settle();
                if (e->isVisible()) {
                    // Left open by a refused save: closed without saving what was typed.
                    if (e->hasUnsavedChanges())
                        messages.answerNext(MessageSink::Answer::No);
                    e->reject();
                }
            },
            [button] { button->click(); });
    }

    std::unique_ptr<TFrm_AA_BaseList> list;
};

TEST_F(BaseList, TheWindowListsTheSeventeenKindsAndStartsWithTheAreas)
{
    TFrm_AA_BaseList &l = open();
    // Fatal on purpose: topLevelItem() gives a null pointer for an index past the end, and the
    // next lines dereference it.
    ASSERT_EQ(l.TreeView1->topLevelItemCount(), 17);
    EXPECT_EQ(l.TreeView1->topLevelItem(0)->text(0), u"客户区域"_qs);
    EXPECT_EQ(l.TreeView1->topLevelItem(16)->text(0), u"打印通道"_qs);
    const QByteArray body = lastBody(u"AA_GetPackData"_qs);
    EXPECT_EQ(member(body, u"tablename"_qs), u"aa_carea"_qs);
    EXPECT_EQ(member(body, u"sort"_qs), u"defaultflag desc,name asc"_qs);
    EXPECT_EQ(member(body, u"condition"_qs), QString());
    EXPECT_EQ(l.FDM_Master1.rowCount(), count(u"select count(*) from aa_carea"_qs));
    EXPECT_EQ(l.cxGrid1->currentTableRow(), 0);

    // The two remark kinds share their table and differ in typeflag.
    db->database().exec(u"insert into aa_remark (name, namecode, typeflag) values ('头备注', 'TBZ', 0), "
                        "('行说明', 'HSM', 1)"_qs);
    // The rows were inserted before this choice because choosing the kind is what reads them.
    choose(u"单据备注"_qs);
    EXPECT_EQ(member(lastBody(u"AA_GetPackData"_qs), u"condition"_qs), u"typeflag=0"_qs);
    EXPECT_TRUE(names().contains(u"头备注"_qs));
    EXPECT_FALSE(names().contains(u"行说明"_qs));
    choose(u"单据说明"_qs);
    EXPECT_EQ(member(lastBody(u"AA_GetPackData"_qs), u"condition"_qs), u"typeflag=1"_qs);
    EXPECT_TRUE(names().contains(u"行说明"_qs));
    EXPECT_FALSE(names().contains(u"头备注"_qs));
    // The two names alone would not show a missing or extra row; the count compares the whole list
    // with the table.
    EXPECT_EQ(names().size(), count(u"select count(*) from aa_remark where typeflag = 1"_qs));
}

TEST_F(BaseList, ALineRemarkIsInsertedWithItsKindAndTestedWithinIt)
{
    TFrm_AA_BaseList &l = open();
    choose(u"单据说明"_qs);
    server.journal().clear();
    throughForm(l.SpBtAdd, [](TFrm_AA_BaseEdit1 &e) {
        EXPECT_EQ(e.windowTitle(), u"说明"_qs);
        EXPECT_EQ(e.Label4->text(), u"说明："_qs);
        EXPECT_EQ(e.Edit1->maxLength(), 255);
        e.Edit1->setText(u"轻'放"_qs);
        // setText() does not move the focus, so the exit that fills the name code is run by hand.
        // It turns 轻'放 into Q'F, quote included.
        e.Edit1Exit();
        e.CheckBox2->setChecked(true);
        e.BitBtn2->click();
    });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // Quotes are doubled in the values and in the condition alike. The values 1,1,0 are typeflag
    // for this kind, defaultflag from the ticked box and useflag. The condition is the duplicate
    // test, and its typeflag=1 keeps it within the line remarks.
    EXPECT_EQ(members(lastBody(u"AA_Insert1"_qs)),
              (QStringList{u"loginflag=0"_qs, u"accountid=1"_qs, u"opid=1"_qs, u"tbname=aa_remark"_qs,
                           u"fldname=name,namecode,typeflag,defaultflag,useflag"_qs,
                           u"fldcontent='轻''放','Q''F',1,1,0"_qs,
                           u"condition=name='轻''放' and typeflag=1"_qs, u"repeat=说明"_qs,
                           u"tbid=remarkid"_qs, u"billflag=0"_qs, u"billid=0"_qs, u"referbillid=0"_qs}));
    EXPECT_EQ(rows(u"select typeflag, defaultflag from aa_remark where name = ?"_qs, {u"轻'放"_qs}),
              QStringList{u"1|1"_qs});
    EXPECT_TRUE(names().contains(u"轻'放"_qs));
    // The same name as a bill remark is no duplicate; a second line remark is.
    choose(u"单据备注"_qs);
    throughForm(l.SpBtAdd, [](TFrm_AA_BaseEdit1 &e) {
        e.Edit1->setText(u"轻'放"_qs);
        e.BitBtn2->click();
    });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    choose(u"单据说明"_qs);
    throughForm(l.SpBtAdd, [](TFrm_AA_BaseEdit1 &e) {
        e.Edit1->setText(u"轻'放"_qs);
        e.BitBtn2->click();
    });
    // The second text comes from closing: the refused save left the form open with unsaved input,
    // so throughForm() rejects it and the form asks, with No already queued.
    EXPECT_EQ(messages.texts(), (QStringList{u"说明已存在，请重新输入！"_qs, u"当前数据已更改，是否保存？"_qs}));
}

TEST_F(BaseList, AnEditSendsOnlyWhatChanged)
{
    TFrm_AA_BaseList &l = open();
    choose(u"计量单位"_qs);
    server.journal().clear();
    // Unchanged: nothing sent, the row copied back, the form closed.
    throughForm(l.SpBtEdit, [](TFrm_AA_BaseEdit1 &e) {
        EXPECT_FALSE(e.Edit1->text().isEmpty());
        e.BitBtn2->click();
        // Lets the close happen inside the callback; otherwise throughForm() would close the form
        // itself and hide a form that stayed open.
        settle();
        EXPECT_FALSE(e.isVisible());
    });
    EXPECT_TRUE(sent(u"AA_Update1"_qs).isEmpty());
    const int id = l.FDM_Master1.value(0, l.FDM_Master1.fieldIndex(u"unitid"_qs)).toInt();
    // Only the default flag.
    throughForm(l.SpBtEdit, [](TFrm_AA_BaseEdit1 &e) {
        e.CheckBox2->setChecked(!e.CheckBox2->isChecked());
        e.BitBtn2->click();
    });
    const QByteArray body = lastBody(u"AA_Update1"_qs);
    // Only the start is compared, as the new value depends on what the flag was before. A changed
    // name would come ahead of it.
    EXPECT_TRUE(member(body, u"fldcontent"_qs).startsWith(u"defaultflag="_qs));
    // With the name untouched there is nothing to test for duplicates, so the check is a condition
    // that positive ids never meet.
    EXPECT_EQ(member(body, u"checkfld"_qs), u"unitid<0"_qs);
    EXPECT_EQ(member(body, u"condition"_qs), u"unitid="_qs + QString::number(id));
    // The name: the duplicate test on the new name.
    throughForm(l.SpBtEdit, [](TFrm_AA_BaseEdit1 &e) {
        e.Edit1->setText(u"打"_qs);
        e.BitBtn2->click();
    });
    EXPECT_EQ(member(lastBody(u"AA_Update1"_qs), u"checkfld"_qs), u"name='打'"_qs);
    EXPECT_EQ(member(lastBody(u"AA_Update1"_qs), u"fldcontent"_qs), u"name='打'"_qs);
    EXPECT_EQ(l.FDM_Master1.value(0, l.FDM_Master1.fieldIndex(u"name"_qs)).toString(), u"打"_qs);
}

// An empty name is refused, but a single blank is saved as it stands: this form does not trim.
TEST_F(BaseList, TheEntryFormChecksTheNameAsTyped)
{
    TFrm_AA_BaseList &l = open();
    server.journal().clear();
    throughForm(l.SpBtAdd, [](TFrm_AA_BaseEdit1 &e) {
        EXPECT_EQ(e.Edit1->maxLength(), 50);
        e.BitBtn1->click();
        EXPECT_TRUE(e.isVisible());
        e.Edit1->setText(u" "_qs);
        e.BitBtn1->click();
    });
    // One message for two clicks: it belongs to the empty name. Neither saving the blank nor
    // closing the form afterwards raised another.
    EXPECT_EQ(messages.texts(), QStringList{u"区域不能为空，请重新输入！"_qs});
    EXPECT_EQ(count(u"select count(*) from aa_carea where name = ' '"_qs), 1);
}

TEST_F(BaseList, RightsGuardTheCommandsAndTheFormsButtons)
{
    session().RightName = u"操作员权限"_qs;
    session().RightDetail = u"0100102,0100103"_qs;
    TFrm_AA_BaseList &l = open();
    // A plain click is enough for these, since a command without its right raises a message and
    // opens no form.
    l.SpBtEdit->click();
    l.SpBtDelete->click();
    l.N8->trigger();
    const QString head =
        u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->系统字典中添加【"_qs;
    EXPECT_EQ(messages.texts(),
              (QStringList{head + u"修改】权限！"_qs, head + u"删除】权限！"_qs, head + u"导出】权限！"_qs}));
    throughForm(l.SpBtAdd, [](TFrm_AA_BaseEdit1 &e) {
        EXPECT_TRUE(e.BitBtn1->isEnabled());
        EXPECT_FALSE(e.BitBtn2->isEnabled());
        QTest::keyClick(e.Edit1, Qt::Key_Return);
        QTest::keyClick(e.Edit2, Qt::Key_Return);
        // BitBtn2 is disabled, so Return from the last field has to land on BitBtn1. focusWidget()
        // reports the form's own focus child, whether or not the window is active.
        EXPECT_EQ(e.focusWidget(), e.BitBtn1);
    });
}

TEST_F(BaseList, DeletingTheSelectedRowsTakesThemOut)
{
    TFrm_AA_BaseList &l = open();
    choose(u"颜色列表"_qs);
    const int before = l.FDM_Master1.rowCount();
    // Rows 0 to 2 are used below.
    ASSERT_GE(before, 3);
    // Two ticked rows; the highlighted one is not among them and stays.
    l.cxGrid1->selectRow(1);
    l.cxGrid1->setRowChecked(0, true);
    l.cxGrid1->setRowChecked(2, true);
    const QString kept = names().at(1);
    // The No must send nothing and leave the ticks alone, because the second click relies on the
    // same two rows.
    messages.answerNext(MessageSink::Answer::No);
    l.SpBtDelete->click();
    settle();
    EXPECT_TRUE(sent(u"AA_Delete1"_qs).isEmpty());
    messages.answerNext(MessageSink::Answer::Yes);
    l.SpBtDelete->click();
    settle();
    const QList<RequestJournal::Entry> deletes = sent(u"AA_Delete1"_qs);
    // Each row is deleted by its own request, while the question comes once per click and not once
    // per row.
    ASSERT_EQ(deletes.size(), 2);
    EXPECT_EQ(messages.texts(), (QStringList{u"是否确定删除？"_qs, u"是否确定删除？"_qs}));
    EXPECT_EQ(names().size(), before - 2);
    EXPECT_TRUE(names().contains(kept));
    EXPECT_EQ(count(u"select count(*) from aa_color"_qs), before - 2);
}

TEST_F(BaseList, ADeleteTheServerRefusesIsListedAndItsRowStays)
{
    TFrm_AA_BaseList &l = open();
    choose(u"颜色列表"_qs);
    ASSERT_GE(l.FDM_Master1.rowCount(), 3);
    const QString middle = names().at(1);
    // The database refuses that one entry, as a store with a rule of its own would.
    QSqlQuery q(db->database());
    // SQLite takes no bound parameters inside a trigger, so the name is written into the
    // statement. raise(abort) undoes only the delete that hit it, and the other rows can still go.
    ASSERT_TRUE(q.exec(u"create trigger keep_colour before delete on aa_color when old.name = '"_qs + middle +
                       u"' begin select raise(abort, '该颜色不能删除'); end"_qs));
    for (int r = 0; r < 3; ++r)
        l.cxGrid1->setRowChecked(r, true);
    // Read now, because the rows move up once the deletes are done.
    const QStringList gone = {names().at(0), names().at(2)};
    FailedRecordsReader failures;
    messages.answerNext(MessageSink::Answer::Yes);
    l.SpBtDelete->click();
    settle();
    QCoreApplication::processEvents();
    const QString text = failures.text();
    // The list counts from 1, so the middle row, index 1, is reported as 2.
    EXPECT_TRUE(text.startsWith(u"序号2："_qs)) << text.toStdString();
    // The prefix 序号2： is four characters long, so anything longer carries a reason.
    EXPECT_GT(text.trimmed().size(), 4); // the server's reason follows
    EXPECT_EQ(text.count(u'\n'), 1);
    EXPECT_TRUE(names().contains(middle));
    // Row 2 comes after the refused one and must be gone too: a refusal does not stop the rest.
    for (const QString &n : gone)
        EXPECT_FALSE(names().contains(n));
    EXPECT_EQ(count(u"select count(*) from aa_color where name = ?"_qs, {middle}), 1);
}

// The entry form deleted while shown, with the name being typed (its list window going while
// it is open): the name's exit, which fills in the name code, must not run on the half-gone
// form.
TEST_F(BaseList, DeletingTheShownEntryFormRunsNoFieldExit)
{
    TFrm_AA_BaseList &l = open();
    // Built and filled by hand instead of through SpBtAdd, whose click would not return before the
    // form had closed. The fields below give it the kind the list is showing.
    auto *e = new TFrm_AA_BaseEdit1(&l);
    e->DictTable = l.DictTable;
    e->DictKeyField = l.DictKeyField;
    e->DictNameField = l.DictNameField;
    e->DictFieldCaption = l.DictFieldCaption;
    e->DictKindCaption = l.KindCaption;
    e->HostView = l.cxGrid1;
    e->show();
    settle();
    e->activateWindow();
    // A widget has the keyboard focus only in an active window, and without the focus in Edit1 the
    // delete would have no exit to set off.
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    e->Edit1->setFocus();
    QTest::keyClicks(e->Edit1, "abc");
    ASSERT_TRUE(e->Edit1->hasFocus());
    // The code must still be empty here, so that an exit run by the delete would show as a change.
    ASSERT_TRUE(e->Edit2->text().isEmpty());
    // The spy is an object of its own, so its count can still be read after Edit2 is gone with the
    // form.
    QSignalSpy codeFilled(e->Edit2, &QLineEdit::textChanged);
    delete e;
    EXPECT_EQ(codeFilled.count(), 0);
}

} // namespace
