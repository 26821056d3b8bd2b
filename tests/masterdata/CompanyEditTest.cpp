/*
 * Opens the customer form on rows read into a host grid, changes its widgets, saves through its
 * buttons and compares the request body, the stored record and the host's rows. The host has to be
 * filled before the form opens, because an edit takes its record from there and a save writes the
 * row back. EditFlag decides between insert and update, and 保存新增 (BitBtn1) turns an edit into an
 * insert for good. The remaining tests cover refusals, the name aids, the area picker, the Enter
 * order, the rights and destroying the form while it is shown.
 */
#include "core/session/AccountSettings.h"
#include "core/lookup/NODEDATA.h"
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "masterdata/TFrm_AA_CompanyEdit1.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"
#include "tests/masterdata/RecordFormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

// The customer edit form against the reference server: the AA_Insert1/ and AA_Update1/
// bodies, the checks, the rows it puts into its opener's grid, and its input aids.
namespace {

using masterdatatest::member;
using masterdatatest::members;

// Closes the set list of every update in these tests, even one in which no field changed.
const QString kCompanyStamp = QStringLiteral("updatetime='2023-08-08 10:20:30',updateop='管理员'");

class CompanyEdit : public masterdatatest::RecordFormFixture<TFrm_AA_CompanyEdit1>
{
protected:
    // For an edit the host holds just the record asked for, as row 0. For an insert companyid is
    // ignored and the host holds the customers up to id 3, so a saved one lands behind them.
    TFrm_AA_CompanyEdit1 &open(int editFlag, int companyid = 1)
    {
        readHost(QStringLiteral("v_aa_companylist a"), QStringLiteral("companyid asc"),
                 editFlag == 1 ? QStringLiteral("companyid=%1").arg(companyid)
                               : QStringLiteral("companyid<=3"));
        return openForm(editFlag);
    }
};

TEST_F(CompanyEdit, AnInsertWithoutACodeLeavesTheNumberToTheServer)
{
    TFrm_AA_CompanyEdit1 &f = open(0);
    EXPECT_DOUBLE_EQ(f.Edit12->value(), 1.0);
    EXPECT_EQ(f.Box_Useprice->currentIndex(), 0);
    EXPECT_EQ(f.Box_Useprice->count(), 9);
    // The leading blank and the quote are both deliberate: the blank must survive into the
    // database, and the quote must be doubled in the request only.
    f.Edit1->setText(u" 新'客户"_qs);
    f.Edit5->setText(u"王五"_qs);
    f.Box_Useprice->setCurrentIndex(7);
    click(f.BitBtn2);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // There are nine field names but eight values. tablecode stands last without a value, and
    // billflag=1 goes with that, leaving the server to add the number. With a code typed in, the
    // value is sent and billflag is 0.
    EXPECT_EQ(
        members(lastBody(u"AA_Insert1"_qs)),
        (QStringList{u"loginflag=0"_qs, u"accountid=1"_qs, u"opid=1"_qs, u"tbname=aa_company"_qs,
                     u"fldname=name,linkman,disc,useprice,useflag,startdate,updatetime,updateop,tablecode"_qs,
                     u"fldcontent=' 新''客户','王五',1,7,0,'2023-08-08','2023-08-08 10:20:30','管理员'"_qs,
                     u"condition=tablecode=''"_qs, u"repeat=客户编号"_qs, u"tbid=companyid"_qs,
                     u"billflag=1"_qs, u"billid=2"_qs, u"referbillid=0"_qs}));
    EXPECT_FALSE(f.isVisible());
    const QStringList saved =
        rows(u"select tablecode, useprice, linkman from aa_company where name = ?"_qs, {u" 新'客户"_qs});
    ASSERT_EQ(saved.size(), 1);
    // The row is joined with | and tablecode comes first, so a leading | would mean that no number
    // was given.
    EXPECT_FALSE(saved.first().startsWith(u'|'));
    // The host has the row as the view gives it, sums and all.
    ASSERT_EQ(hostRows.rowCount(), 4);
    EXPECT_EQ(hostText(3, "name"), u" 新'客户"_qs);
    EXPECT_EQ(hostText(3, "t_rveamt"), u"0"_qs);
}

TEST_F(CompanyEdit, ACodeWithAQuoteIsDoubled)
{
    TFrm_AA_CompanyEdit1 &f = open(0);
    f.Edit1->setText(u"引号客户"_qs);
    f.Edit3->setText(u"K'9"_qs);
    click(f.BitBtn1);
    const QByteArray body = lastBody(u"AA_Insert1"_qs);
    EXPECT_TRUE(member(body, u"fldcontent"_qs).endsWith(u",'管理员','K''9'"_qs));
    EXPECT_EQ(member(body, u"condition"_qs), u"tablecode='K''9'"_qs);
    EXPECT_EQ(member(body, u"billflag"_qs), u"0"_qs);
    EXPECT_TRUE(f.isVisible()); // 保存新增 stays for the next one
    EXPECT_EQ(f.Edit1->text(), QString());
}

// All cases edit customer 2 one after another, and each opens the form on what the earlier ones
// saved. The row read at the end therefore holds the changes of all of them.
TEST_F(CompanyEdit, AnUpdateSendsWhatChangedWithTheCodeCheck)
{
    struct Case
    {
        const char *what;
        std::function<void(TFrm_AA_CompanyEdit1 &)> change;
        QString set;
        // The duplicate test is made only when the code changed; otherwise it is companyid<0,
        // which positive ids never meet.
        QString checkfld;
    } cases[] = {
        {"nothing", [](TFrm_AA_CompanyEdit1 &) {}, kCompanyStamp, u"companyid<0"_qs},
        {"the code", [](TFrm_AA_CompanyEdit1 &f) { f.Edit3->setText(u"KH'X"_qs); },
         u"tablecode='KH''X',"_qs + kCompanyStamp, u"tablecode='KH''X'"_qs},
        {"the root category",
         [](TFrm_AA_CompanyEdit1 &f) {
             // The tree's top item stands for no category, so picking it stores NULL and not an
             // id.
             f.TreeView1->setCurrentItem(f.TreeView1->topLevelItem(0));
             f.TreeView1DblClick();
         },
         u"companytypeid=NULL,"_qs + kCompanyStamp, u"companyid<0"_qs},
        {"level, discount and stop flag",
         [](TFrm_AA_CompanyEdit1 &f) {
             // The level is set before the discount here, yet disc comes first in the expected
             // text: the order follows the form and not the typing.
             f.Box_Useprice->setCurrentIndex(8);
             f.Edit12->setValue(0.875);
             f.CheckBox1->setChecked(true);
         },
         u"disc=0.875,useprice=8,useflag=1,"_qs + kCompanyStamp, u"companyid<0"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFrm_AA_CompanyEdit1 &f = open(1, 2);
        c.change(f);
        click(f.BitBtn2);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(members(lastBody(u"AA_Update1"_qs)),
                  (QStringList{u"loginflag=0"_qs, u"accountid=1"_qs, u"opid=1"_qs, u"tbname=aa_company"_qs,
                               u"fldcontent="_qs + c.set, u"checkid=companyid=2"_qs,
                               u"checkfld="_qs + c.checkfld, u"condition=companyid=2"_qs}));
        EXPECT_FALSE(f.isVisible());
        messages.clear();
    }
    // coalesce() turns the missing category into the text NULL, so that it cannot be mistaken for
    // an empty value.
    EXPECT_EQ(
        rows(u"select tablecode, coalesce(companytypeid, 'NULL'), useprice, disc, useflag from aa_company "
             "where companyid = 2"_qs),
        QStringList{u"KH'X|NULL|8|0.875|1"_qs});
    EXPECT_EQ(hostText(0, "useprice"), u"8"_qs);
    EXPECT_EQ(hostText(0, "by_companytype"), QString());
}

TEST_F(CompanyEdit, SaveNewInAWindowOpenedToEditInserts)
{
    TFrm_AA_CompanyEdit1 &f = open(1, 3);
    const qint64 before = count(u"select count(*) from aa_company"_qs);
    f.Edit1->setText(u"另一家"_qs);
    // Without this the new customer would carry the code of customer 3 and run into the duplicate
    // test.
    f.Edit3->clear();
    click(f.BitBtn1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(sent(u"AA_Insert1"_qs).isEmpty());
    EXPECT_TRUE(sent(u"AA_Update1"_qs).isEmpty());
    EXPECT_EQ(count(u"select count(*) from aa_company"_qs), before + 1);
    EXPECT_EQ(f.EditFlag, 0);
    // The edited record was the host's only row; the new one is added and does not replace it.
    EXPECT_EQ(hostRows.rowCount(), 2);
    // From now on it adds.
    f.Edit1->setText(u"第三家"_qs);
    // The same button sent an update while the form was editing; with EditFlag at 0 it must
    // insert.
    click(f.BitBtn2);
    EXPECT_EQ(sent(u"AA_Insert1"_qs).size(), 2);
    EXPECT_EQ(count(u"select count(*) from aa_company"_qs), before + 2);
}

TEST_F(CompanyEdit, ChecksAndRefusalsKeepTheInput)
{
    TFrm_AA_CompanyEdit1 &f = open(1, 4);
    // Blanks alone count as empty here, although a leading blank before other text is kept.
    f.Edit1->setText(u"   "_qs);
    click(f.BitBtn2);
    EXPECT_EQ(messages.texts(), QStringList{u"客户名称不能为空，请重新输入！"_qs});
    f.Edit1->setText(u"有名"_qs);
    f.Edit3->setText(u" "_qs);
    click(f.BitBtn2);
    EXPECT_EQ(messages.last().text, u"客户编号不能为空，请重新输入！"_qs);
    // Both checks must stop the save before a request goes out.
    EXPECT_TRUE(sent(u"AA_Update1"_qs).isEmpty());
    // A code another customer has: the server's refusal, the window as it was.
    const QString taken = scalar(u"select tablecode from aa_company where companyid = 1"_qs).toString();
    // This code passes the form's own checks, so the refusal has to come from the server.
    f.Edit3->setText(taken);
    click(f.BitBtn2);
    EXPECT_EQ(messages.last().text, u"编号已存在，请重新输入！"_qs);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Edit3->text(), taken);
    EXPECT_EQ(f.Edit1->text(), u"有名"_qs);
}

TEST_F(CompanyEdit, NameAidsAndTheUpperCaseSetting)
{
    accountSettings().lower2upper = true;
    TFrm_AA_CompanyEdit1 &f = open(0);
    f.Edit1->setText(u"abc超市d"_qs);
    f.Edit1Exit();
    EXPECT_EQ(f.Edit1->text(), u"ABC超市D"_qs);
    // Letters are taken over and each Chinese character gives its initial: ABC, then C and S for
    // 超市, then D.
    EXPECT_EQ(f.Edit2->text(), u"ABCCSD"_qs);
    accountSettings().lower2upper = false;
    // A code that is already there must survive the name's exit, which fills only an empty one.
    f.Edit2->setText(u"own"_qs);
    f.Edit1->setText(u"xyz"_qs);
    f.Edit1Exit();
    EXPECT_EQ(f.Edit1->text(), u"xyz"_qs);
    EXPECT_EQ(f.Edit2->text(), u"own"_qs);
}

TEST_F(CompanyEdit, TheEditShowsTheRecordAndTheLookupName)
{
    TFrm_AA_CompanyEdit1 &f = open(1, 5);
    EXPECT_EQ(f.Edit1->text(), u"金鼎酒楼"_qs);
    EXPECT_EQ(f.Box_Goodstype->text(), u"餐饮"_qs);
    EXPECT_EQ(f.Box_Carea->text(), u"西城区"_qs);
    EXPECT_EQ(f.Box_Useprice->currentText(), u"单价3"_qs);
    EXPECT_DOUBLE_EQ(f.Edit12->value(), 0.95);
    EXPECT_TRUE(f.LB_UpdateLog->text().endsWith(u"最后更新于2023-06-05 10:00:00"_qs));

    // The condition 1=0 matches no record, which leaves the host empty but with its columns.
    readRows(hostRows, QStringLiteral("aa_company a"), QStringLiteral("companyid asc"),
             QStringLiteral("1=0"));
    form = std::make_unique<TFrm_AA_CompanyEdit1>(&host);
    form->HostView = hostGrid;
    // Set before show(), so that the name is in the field when the form comes up.
    form->InitialName = u"从面板来"_qs;
    form->show();
    settle();
    EXPECT_EQ(form->Edit1->text(), u"从面板来"_qs);
    EXPECT_TRUE(form->LB_UpdateLog->isHidden());
    click(form->BitBtn1);
    // After the save the form is cleared for the next customer; InitialName must not come back.
    EXPECT_EQ(form->Edit1->text(), QString());
}

TEST_F(CompanyEdit, TheAreaPickerAndTheEnterChain)
{
    TFrm_AA_CompanyEdit1 &f = open(0);
    // The key goes to the inner line edit, because that is the part of the popup box that takes
    // the typing.
    QTest::keyClick(f.Box_Carea->lineEdit(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(f.PL_OneQuery->isVisible());
    EXPECT_EQ(member(lastBody(u"AA_GetPackData"_qs), u"tablename"_qs), u"aa_carea a"_qs);
    QTest::keyClick(f.Frm_AA_OneQuery1->Edit1, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.Box_Carea->text().isEmpty());
    EXPECT_FALSE(f.PL_OneQuery->isVisible());

    f.Edit1->setFocus();
    QStringList walked;
    // Twenty rounds for the twenty fields expected below; each notes the focused field and then
    // leaves it with Return.
    for (int i = 0; i < 20; ++i) {
        QWidget *w = f.focusWidget();
        // In a popup box the focus sits on the inner editor, which has the same object name in
        // each box, so the box's own name is noted instead.
        const bool inBox = w->objectName() == u"PopupEditText" && w->parentWidget();
        walked.append(inBox ? w->parentWidget()->objectName() : w->objectName());
        QTest::keyClick(w, Qt::Key_Return);
    }
    EXPECT_EQ(walked.join(u','),
              u"Edit1,Edit2,Edit3,Edit4,Box_Goodstype,Edit5,Edit6,Edit7,Edit8,Edit9,Edit10,"
              u"Edit11,Box_Carea,Edit12,Box_Useprice,Edit13,Edit14,Edit15,Edit16,Memo1"_qs);
}

TEST_F(CompanyEdit, RightsEnableTheSaveButtons)
{
    session().RightName = u"操作员权限"_qs;
    session().RightDetail = u"0100603"_qs;
    TFrm_AA_CompanyEdit1 &f = open(0);
    // Saving and staying is allowed with this right, saving through BitBtn2 is not, and BitBtn3
    // stays usable.
    EXPECT_TRUE(f.BitBtn1->isEnabled());
    EXPECT_FALSE(f.BitBtn2->isEnabled());
    EXPECT_TRUE(f.BitBtn3->isEnabled());
}

// The form deleted while shown, with the name being typed (as when its opener goes while it
// is open): the name's exit, which fills in the name code, must not run on the half-gone form.
TEST_F(CompanyEdit, DeletingTheShownFormRunsNoFieldExit)
{
    TFrm_AA_CompanyEdit1 &f = open(0);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Edit1->setFocus();
    QTest::keyClicks(f.Edit1, "abc");
    ASSERT_TRUE(f.Edit1->hasFocus());
    // Together with the focus in Edit1 this gives the exit something to do, so a run of it could
    // not go unnoticed.
    ASSERT_TRUE(f.Edit2->text().isEmpty());
    QSignalSpy codeFilled(f.Edit2, &QLineEdit::textChanged);
    // The fixture owns the form, so it is destroyed through its pointer; f dangles from here on
    // and must not be used.
    form.reset();
    EXPECT_EQ(codeFilled.count(), 0);
}

} // namespace
