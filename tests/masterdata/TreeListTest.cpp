/*
 * Drives the category tree window and its editor through their buttons, menu actions and keys,
 * then checks the outcome in up to three places: the request body in the server's journal, the
 * rows in the database and the messages shown. The fixture owns one tree window and one editor,
 * and opening another destroys the one before, so a reference from an earlier call must not be
 * used afterwards. An answer to a question has to be queued before the click that raises it. Some
 * tests build on rows that their own earlier steps saved, so the order of their blocks matters.
 */
#include "core/lookup/NODEDATA.h"
#include "masterdata/TFrm_Clt_TreeEdit1.h"
#include "masterdata/TFrm_Clt_TreeList.h"
#include "tests/masterdata/MasterDataFixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// The category trees against the reference server: the AA_Tree1/ bodies of inserts and
// updates, the level codes the server keeps, deletes one by one and all at once, the close
// question of the editor, rights, and pick mode.
namespace {

using masterdatatest::member;
using masterdatatest::members;

class TreeList : public masterdatatest::Fixture
{
protected:
    // Both windows are destroyed while the base fixture is still up, since its own TearDown()
    // comes last.
    void TearDown() override
    {
        list.reset();
        editor.reset();
        Fixture::TearDown();
    }
    // Builds a window the way an opener does: fields first, then PreparePickMode() for mode 1,
    // then show(). The key field follows from the table, with companytypeid for anything but
    // aa_goodstype. The journal is cleared after settling, so a test sees the requests of its own
    // actions and not those of the first read.
    TFrm_Clt_TreeList &open(int pickMode, const QString &table = u"aa_goodstype"_qs)
    {
        list = std::make_unique<TFrm_Clt_TreeList>();
        list->PickMode = pickMode;
        list->TreeTable = table;
        list->TreeKeyField = table == u"aa_goodstype" ? u"goodstypeid"_qs : u"companytypeid"_qs;
        if (pickMode == 1)
            list->PreparePickMode();
        list->show();
        settle();
        server.journal().clear();
        return *list;
    }
    // Searches the first column at any depth for the whole text, so 子1 does not find 子10. It gives
    // null when nothing matches. Look an item up again after the tree has been reread instead of
    // keeping the pointer.
    QTreeWidgetItem *find(const QString &name)
    {
        const QList<QTreeWidgetItem *> found =
            list->TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Qt tracks the current item and the selection separately, so both are set here. The item must
    // not be null, which means that a name passed through find() has to exist in the tree.
    void select(QTreeWidgetItem *item)
    {
        list->TreeView1->clearSelection();
        list->TreeView1->setCurrentItem(item);
        item->setSelected(true);
    }
    // Adds through the editor that `button` opens: one category per name, by 保存新增.
    void addThrough(QPushButton *button, const QStringList &names, const QString &code = {})
    {
        // The first callable works inside the modal editor and the second makes the click that
        // opens it. BitBtn1 saves and leaves the editor open for the next name; BitBtn3 closes it
        // at the end, which lets the click return.
        throughModal<TFrm_Clt_TreeEdit1>(
            [names, code](TFrm_Clt_TreeEdit1 *e) {
                for (const QString &n : names) {
                    e->Edit1->setText(n);
                    e->Edit2->setText(code);
                    e->BitBtn1->click();
                }
                e->BitBtn3->click();
            },
            [button] { button->click(); });
    }
    QString level(const QString &name)
    {
        return scalar(u"select levelcode from aa_goodstype where name = ?"_qs, {name}).toString();
    }
    // Opens the editor without a tree window, taking NodeID and ParentID from the row that has
    // this name. The name and code are filled in before show(), so they count as the starting
    // state: saving them untouched sends nothing. Mode 0 adds and mode 2 edits; code is whatever
    // the test wants in Edit2 and is not read from the row.
    TFrm_Clt_TreeEdit1 &editorFor(int mode, const QString &name, const QString &code)
    {
        editor = std::make_unique<TFrm_Clt_TreeEdit1>();
        editor->TreeEditMode = mode;
        editor->TreeTable = u"aa_goodstype"_qs;
        editor->TreeKeyField = u"goodstypeid"_qs;
        editor->NodeID =
            int(scalar(u"select goodstypeid from aa_goodstype where name = ?"_qs, {name}).toLongLong());
        editor->ParentID =
            int(scalar(u"select parentid from aa_goodstype where name = ?"_qs, {name}).toLongLong());
        editor->Edit1->setText(name);
        editor->Edit2->setText(code);
        editor->show();
        return *editor;
    }

    std::unique_ptr<TFrm_Clt_TreeList> list;
    std::unique_ptr<TFrm_Clt_TreeEdit1> editor;
};

TEST_F(TreeList, ManageModeShowsTheTreeWithoutItsRoot)
{
    TFrm_Clt_TreeList &l = open(0);
    // The expected count comes from the rows whose parentid is -1: these are the top categories,
    // and the root itself gets no item in this mode.
    EXPECT_EQ(l.TreeView1->topLevelItemCount(),
              count(u"select count(*) from aa_goodstype where parentid = -1"_qs));
    EXPECT_EQ(l.TreeView1->topLevelItem(0)->text(0), u"饮料"_qs);
    EXPECT_EQ(l.TreeView1->topLevelItem(0)->childCount(), 3);
    EXPECT_TRUE(find(u"全部"_qs) == nullptr);
    EXPECT_FALSE(l.SpeedButton1->isVisible());
    // A double click picks nothing in manage mode.
    select(find(u"茶饮料"_qs));
    l.TreeView1DblClick();
    EXPECT_TRUE(l.isVisible());
    EXPECT_EQ(l.PickOK, 0);
}

TEST_F(TreeList, AnInsertWithoutACodeAsksForOne)
{
    TFrm_Clt_TreeList &l = open(0);
    addThrough(l.SpBtAdd1, {u"果'汁"_qs});
    // Quotes are doubled in each value: 果'汁 is sent as '果''汁', and its pinyin initials keep the
    // quote and go as 'G''Z'. With no code typed, tbcode is empty and the condition carries
    // zqv2020; the stored row still ends up with a tablecode, as checked below.
    EXPECT_EQ(members(lastBody(u"AA_Tree1"_qs)),
              (QStringList{u"loginflag=0"_qs, u"accountid=1"_qs, u"opid=1"_qs, u"treeflag=0"_qs,
                           u"tbname=aa_goodstype"_qs, u"fldcontent='果''汁','G''Z',-1"_qs,
                           u"condition=tablecode='zqv2020'"_qs, u"keyid=goodstypeid"_qs, u"parentid=-1"_qs,
                           u"tbcode="_qs}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // The tree was read again and shows it at the top.
    ASSERT_NE(find(u"果'汁"_qs), nullptr);
    EXPECT_EQ(find(u"果'汁"_qs)->parent(), nullptr);
    EXPECT_FALSE(
        scalar(u"select tablecode from aa_goodstype where name = ?"_qs, {u"果'汁"_qs}).toString().isEmpty());

    // With a code of its own, quote doubled; beside a child it goes under that child's parent.
    select(find(u"茶饮料"_qs));
    addThrough(l.SpBtAdd1, {u"咖啡"_qs}, u"K'1"_qs);
    const QByteArray body = lastBody(u"AA_Tree1"_qs);
    EXPECT_EQ(member(body, u"condition"_qs), u"tablecode='K''1'"_qs);
    EXPECT_EQ(member(body, u"tbcode"_qs), u"K''1"_qs);
    // SpBtAdd1 adds a sibling: 茶饮料 is selected, so the new row takes the id of its parent 饮料.
    // SpBtAdd2, used in the next test, adds below the selected item instead.
    EXPECT_EQ(member(body, u"parentid"_qs), QString::number(NodeDataOf(find(u"饮料"_qs)).id));
    EXPECT_EQ(scalar(u"select tablecode from aa_goodstype where name = '咖啡'"_qs).toString(), u"K'1"_qs);
}

TEST_F(TreeList, TheServerNumbersChildrenWithThreeDigitsUnderTheirParent)
{
    TFrm_Clt_TreeList &l = open(0);
    // Queued first because the action asks before it deletes everything. The request then carries
    // treeflag=2 and the table, with no key or parent.
    messages.answerNext(MessageSink::Answer::Yes);
    l.N4->trigger();
    EXPECT_EQ(members(lastBody(u"AA_Tree1"_qs)),
              (QStringList{u"loginflag=0"_qs, u"accountid=1"_qs, u"opid=1"_qs, u"treeflag=2"_qs,
                           u"tbname=aa_goodstype"_qs}));
    EXPECT_EQ(l.TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(count(u"select count(*) from aa_goodstype"_qs), 0);

    addThrough(l.SpBtAdd2, {u"甲"_qs}); // nothing selected: the top
    EXPECT_EQ(member(lastBody(u"AA_Tree1"_qs), u"parentid"_qs), u"-1"_qs);
    EXPECT_EQ(level(u"甲"_qs), u"001"_qs);
    select(find(u"甲"_qs));
    // Numbering starts afresh in the emptied table: 甲 is 001, and its children append three digits
    // each, giving 001001 and 001002 in the order they were added.
    addThrough(l.SpBtAdd2, {u"乙"_qs, u"丙"_qs});
    EXPECT_EQ(level(u"乙"_qs), u"001001"_qs);
    EXPECT_EQ(level(u"丙"_qs), u"001002"_qs);
    ASSERT_NE(find(u"丙"_qs), nullptr);
    EXPECT_EQ(find(u"丙"_qs)->parent(), find(u"甲"_qs));
    // Ten siblings later the prefix of the first still selects only its own subtree.
    select(find(u"甲"_qs));
    QStringList more;
    // 乙 and 丙 are the first two children, so nine more make eleven and 子10 is the tenth, 001010.
    // Because the digits are padded, the pattern 001001% matches 乙 alone; numbers without padding
    // would let 1 match 10 and 11 as well.
    for (int i = 3; i <= 11; ++i)
        more.append(u"子"_qs + QString::number(i));
    addThrough(l.SpBtAdd2, more);
    EXPECT_EQ(level(u"子10"_qs), u"001010"_qs);
    EXPECT_EQ(count(u"select count(*) from aa_goodstype where levelcode like '001001%'"_qs), 1);
}

TEST_F(TreeList, AParentIsNotDeletedBeforeItsChildren)
{
    TFrm_Clt_TreeList &l = open(0);
    select(find(u"饮料"_qs));
    // Yes gets past the question, and the window then refuses by itself: both texts appear but no
    // AA_Delete1 request leaves.
    messages.answerNext(MessageSink::Answer::Yes);
    l.SpBtDelete->click();
    EXPECT_EQ(messages.texts(),
              (QStringList{u"是否确定删除数据？"_qs, u"该类别包含下级分类，请先删除下级分类！"_qs}));
    EXPECT_TRUE(sent(u"AA_Delete1"_qs).isEmpty());

    // The server refuses it too, and keeps everything.
    QString msg;
    HttpClient c;
    // Calling SrvDelete1 directly goes round the window's own check, so the message here is the
    // server's answer.
    SrvDelete1(msg, c, u"aa_goodstype"_qs,
               u"goodstypeid="_qs + QString::number(NodeDataOf(find(u"饮料"_qs)).id));
    EXPECT_EQ(msg, u"该类别包含下级分类，请先删除下级分类！"_qs);
    EXPECT_EQ(count(u"select count(*) from aa_goodstype where name = '饮料'"_qs), 1);

    // A category without children goes, from the server and from the tree; No keeps it.
    messages.clear();
    select(find(u"茶饮料"_qs));
    messages.answerNext(MessageSink::Answer::No);
    l.SpBtDelete->click();
    EXPECT_NE(find(u"茶饮料"_qs), nullptr);
    messages.answerNext(MessageSink::Answer::Yes);
    l.SpBtDelete->click();
    // The question appears twice, once for No and once for Yes. 饮料 had three children at the start
    // and keeps two.
    EXPECT_EQ(messages.texts(), (QStringList{u"是否确定删除数据？"_qs, u"是否确定删除数据？"_qs}));
    EXPECT_EQ(find(u"茶饮料"_qs), nullptr);
    EXPECT_EQ(find(u"饮料"_qs)->childCount(), 2);
    EXPECT_EQ(count(u"select count(*) from aa_goodstype where name = '茶饮料'"_qs), 0);
    // Its goods stay, without a category row.
    EXPECT_GT(count(u"select count(*) from aa_goods g where not exists "
                    "(select 1 from aa_goodstype t where t.goodstypeid = g.goodstypeid)"_qs),
              0);
}

TEST_F(TreeList, RightsOfTheTableGuardTheEdits)
{
    session().RightName = u"操作员权限"_qs;
    // The first two codes belong to the goods categories and the last two to the customer
    // categories. Neither pair covers the actions tried on its table: delete and edit on the
    // first, add on the second.
    session().RightDetail = u"0100802,0100803,0100502,0100505"_qs;
    TFrm_Clt_TreeList &l = open(0);
    select(find(u"茶饮料"_qs));
    l.SpBtDelete->click();
    l.SpBtEdit->click();
    EXPECT_EQ(
        messages.texts(),
        (QStringList{u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                     u"产品分类中添加【删除】权限！"_qs,
                     u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                     u"产品分类中添加【修改】权限！"_qs}));
    messages.clear();
    // This replaces the goods window, so l must not be touched from here on.
    TFrm_Clt_TreeList &c = open(0, u"aa_companytype"_qs);
    EXPECT_EQ(c.TreeView1->topLevelItemCount(), 3);
    c.SpBtAdd1->click();
    EXPECT_EQ(
        messages.texts(),
        QStringList{u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                    u"客户分类中添加【新增】权限！"_qs});
    // The argument returns as the last digits of the code, behind the digits for the table: 5
    // gives 0100505 for aa_companytype.
    EXPECT_EQ(c.RightOf(5), u"0100505"_qs);
}

TEST_F(TreeList, AnUpdateSendsWhatChangedWithTheCodeCheck)
{
    {
        TFrm_Clt_TreeEdit1 &e = editorFor(2, u"茶饮料"_qs, u"001002"_qs);
        e.Edit1->setText(u"茗'茶"_qs);
        e.BitBtn2->click();
        const QByteArray body = lastBody(u"AA_Tree1"_qs);
        // A changed name takes its new initials and the code along, although the code was not
        // touched. checkfld then holds zqv2020; in the next block, where the code itself changes,
        // it holds the new code, and the name is left out.
        EXPECT_EQ(members(body),
                  (QStringList{u"loginflag=0"_qs, u"accountid=1"_qs, u"opid=1"_qs, u"treeflag=1"_qs,
                               u"updateflag=0"_qs, u"tbname=aa_goodstype"_qs,
                               u"fldcontent=name='茗''茶',namecode='M''C',tablecode='001002'"_qs,
                               u"checkfld='zqv2020'"_qs, u"keyid=goodstypeid"_qs,
                               u"tbid="_qs + QString::number(e.NodeID),
                               u"parentid="_qs + QString::number(e.ParentID)}));
        EXPECT_EQ(e.SavedFlag, 1);
        EXPECT_FALSE(e.isVisible());
    }
    {
        // Finds the row by the name the block above saved, so it fails if that update did not
        // reach the database.
        TFrm_Clt_TreeEdit1 &e = editorFor(2, u"茗'茶"_qs, u"001002"_qs);
        e.Edit2->setText(u"C'1"_qs);
        e.BitBtn1->click();
        const QByteArray body = lastBody(u"AA_Tree1"_qs);
        EXPECT_EQ(member(body, u"fldcontent"_qs), u"tablecode='C''1'"_qs);
        EXPECT_EQ(member(body, u"checkfld"_qs), u"'C''1'"_qs);
        EXPECT_EQ(rows(u"select name, tablecode from aa_goodstype where goodstypeid = ?"_qs, {e.NodeID}),
                  QStringList{u"茗'茶|C'1"_qs});
    }
    // The two updates above are still in the journal and would spoil the check that an unchanged
    // record sends nothing.
    server.journal().clear();
    {
        TFrm_Clt_TreeEdit1 &e = editorFor(2, u"纸品"_qs, u"004001"_qs);
        e.BitBtn2->click();
        EXPECT_TRUE(sent(u"AA_Tree1"_qs).isEmpty());
        EXPECT_EQ(e.SavedFlag, 0);
        EXPECT_FALSE(e.isVisible());
    }
    // A code another category has is refused and the editor stays.
    TFrm_Clt_TreeEdit1 &e = editorFor(2, u"纸品"_qs, u"004001"_qs);
    e.Edit2->setText(u"001001"_qs);
    e.BitBtn2->click();
    EXPECT_EQ(messages.texts(), QStringList{u"编号已存在，请重新输入！"_qs});
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.Edit2->text(), u"001001"_qs);
}

TEST_F(TreeList, TheEditorAsksBeforeLosingAChangeItCouldSave)
{
    {
        TFrm_Clt_TreeEdit1 &e = editorFor(2, u"纸品"_qs, u"004001"_qs);
        e.Edit1->setText(u"纸"_qs);
        // Cancel leaves the same editor open with its change, so the second reject() has to ask
        // again; No then closes it without a request.
        messages.answerNext(MessageSink::Answer::Cancel);
        e.reject();
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(messages.last().text, u"当前数据已更改，是否保存？"_qs);
        EXPECT_EQ(messages.last().buttons, MessageSink::Buttons::YesNoCancel);
        messages.answerNext(MessageSink::Answer::No);
        e.reject();
        EXPECT_FALSE(e.isVisible());
        EXPECT_TRUE(sent(u"AA_Tree1"_qs).isEmpty());
    }
    messages.clear();
    {
        TFrm_Clt_TreeEdit1 &e = editorFor(2, u"纸品"_qs, u"004001"_qs);
        e.Edit1->setText(u"纸类"_qs);
        messages.answerNext(MessageSink::Answer::Yes);
        e.reject();
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(scalar(u"select count(*) from aa_goodstype where name = '纸类'"_qs).toInt(), 1);
    }
    messages.clear();
    {
        // 取消退出 never asks; nor does an add-mode editor after 保存新增.
        TFrm_Clt_TreeEdit1 &e = editorFor(2, u"纸类"_qs, u"004001"_qs);
        e.Edit1->setText(u"别的"_qs);
        e.BitBtn3->click();
        EXPECT_FALSE(e.isVisible());
        // This call destroys the editor behind e. After the save the name is blank and the code
        // stays, and that state counts as unchanged, so reject() closes without a question.
        TFrm_Clt_TreeEdit1 &a = editorFor(0, u"纸类"_qs, QString());
        a.Edit1->setText(u"新的"_qs);
        a.Edit2->setText(u"X9"_qs);
        a.BitBtn1->click();
        EXPECT_EQ(a.Edit1->text(), QString());
        EXPECT_EQ(a.Edit2->text(), u"X9"_qs);
        a.reject();
        EXPECT_FALSE(a.isVisible());
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // Without the mode's save right nothing is asked.
    session().RightName = u"操作员权限"_qs;
    // With this right alone, BitBtn2 is disabled in edit mode. The change could not be saved, so
    // closing drops it without asking.
    session().RightDetail = u"0100803"_qs;
    TFrm_Clt_TreeEdit1 &e = editorFor(2, u"纸类"_qs, u"004001"_qs);
    EXPECT_TRUE(e.BitBtn1->isEnabled());
    EXPECT_FALSE(e.BitBtn2->isEnabled());
    e.Edit1->setText(u"再改"_qs);
    QTest::keyClick(e.Edit1, Qt::Key_Return);
    // focusWidget() reports the window's focus child even when the window is not active, so the
    // check does not depend on the desktop giving it focus. Return moves from the name to the code
    // and then to BitBtn1.
    EXPECT_EQ(e.focusWidget(), e.Edit2);
    QTest::keyClick(e.Edit2, Qt::Key_Return);
    EXPECT_EQ(e.focusWidget(), e.BitBtn1);
    e.reject();
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(TreeList, AnEmptyNameIsRefused)
{
    TFrm_Clt_TreeEdit1 &e = editorFor(0, u"纸品"_qs, QString());
    // editorFor() has filled in the name, so it is emptied here to reach the refusal, which comes
    // before any request.
    e.Edit1->clear();
    e.BitBtn1->click();
    EXPECT_EQ(messages.texts(), QStringList{u"名称不能为空！"_qs});
    EXPECT_TRUE(sent(u"AA_Tree1"_qs).isEmpty());
}

TEST_F(TreeList, PickModeHandsBackTheChosenNodeOrTheRoot)
{
    TFrm_Clt_TreeList &l = open(1);
    EXPECT_TRUE(l.SpBtAdd1->isHidden());
    EXPECT_TRUE(l.SpBtDelete->isHidden());
    EXPECT_FALSE(l.N4->isVisible());
    EXPECT_FALSE(l.SpeedButton1->isHidden());
    ASSERT_EQ(l.TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(l.TreeView1->topLevelItem(0)->text(0), u"全部"_qs);
    l.TreeView1->clearSelection();
    // Both the selection and the current item are cleared, so the button has nothing to hand back
    // and must ask for a choice.
    l.TreeView1->setCurrentItem(nullptr);
    l.SpeedButton1->click();
    EXPECT_EQ(messages.texts(), QStringList{u"请先选择类别！"_qs});
    EXPECT_EQ(l.PickOK, 0);
    select(l.TreeView1->topLevelItem(0));
    l.SpeedButton1->click();
    EXPECT_EQ(l.PickOK, 1);
    EXPECT_FALSE(l.isVisible());
    // The root's id is -1, the value top categories carry as parentid, and the choice can still be
    // read after the window has closed.
    EXPECT_EQ(l.SelectedNode().id, -1);

    TFrm_Clt_TreeList &p = open(1);
    select(find(u"糖果"_qs));
    p.TreeView1DblClick();
    EXPECT_EQ(p.PickOK, 1);
    const NODEDATA picked = p.SelectedNode();
    EXPECT_EQ(picked.name, u"糖果"_qs);
    EXPECT_EQ(picked.levelcode, u"002003"_qs);
}

TEST_F(TreeList, TheMenuExpandsCollapsesAndRefreshes)
{
    TFrm_Clt_TreeList &l = open(0);
    l.N8->trigger();
    EXPECT_TRUE(find(u"饮料"_qs)->isExpanded());
    l.N9->trigger();
    EXPECT_FALSE(find(u"饮料"_qs)->isExpanded());
    // Written straight to the database, so the window can learn of the row only by reading again.
    // With parentid -1 it belongs at the top.
    db->database().exec(u"insert into aa_goodstype (parentid, name, levelcode, tablecode) "
                        "values (-1, '外加', '009', '009')"_qs);
    QTest::keyClick(l.TreeView1, Qt::Key_F5);
    settle();
    EXPECT_NE(find(u"外加"_qs), nullptr);
}

} // namespace
