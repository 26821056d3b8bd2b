/*
 * Fills in the goods form as an operator would, presses a save button and compares the complete
 * request with an expected list of members, then looks at the database and at the opener's rows.
 * open() first loads those host rows and then shows the form over them, with flag 0 for a new
 * goods and 1 for a change of one. insertBody() and updateBody() hold the parts of a request that
 * stay the same, so each test states only columns, values and code. Account settings, rights and
 * operator are set before the form opens. The later tests send keys to whichever widget has the
 * focus and so also prove the order of the fields.
 */
#include "core/session/AccountSettings.h"
#include "core/lookup/NODEDATA.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "masterdata/MasterDataWindowFactories.h"
#include "masterdata/TFrm_AA_GoodsEdit1.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"
#include "tests/masterdata/RecordFormFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

// The goods edit form against the reference server: the exact AA_EditMulit/ bodies of
// inserts and updates, the checks before a save, what a refused save keeps, the rows it
// puts into its opener's grid, and the input aids (name code, category picker, Enter chain,
// rights, number kinds).
namespace {

using masterdatatest::member;
using masterdatatest::members;

// The tail of an update's value list for the default operator. It depends on the fixed clock and
// operator of the test session, so a test acting as someone else writes out its own.
const QString kStamp = QStringLiteral("updatetime='2023-08-08 10:20:30',updateop='管理员'");

class GoodsEdit : public masterdatatest::RecordFormFixture<TFrm_AA_GoodsEdit1>
{
protected:
    // The host's rows: one goods (edit) or the first five (add).
    void readHost(int goodsid)
    {
        RecordFormFixture::readHost(QStringLiteral("v_aa_goodslist a"), QStringLiteral("goodsid asc"),
                                    goodsid > 0 ? QStringLiteral("goodsid=%1").arg(goodsid)
                                                : QStringLiteral("goodsid<=5"));
    }
    // goodsid counts only when editFlag is 1; a new goods gets the first five goods as host rows
    // instead. The function passed on hides the save-and-new button for a change, as an opener
    // does that edits an existing record.
    TFrm_AA_GoodsEdit1 &open(int editFlag, int goodsid = 1)
    {
        readHost(editFlag == 1 ? goodsid : 0);
        return openForm(editFlag, [editFlag](TFrm_AA_GoodsEdit1 &f) {
            if (editFlag == 1)
                f.BitBtn1->hide();
        });
    }
    QStringList sentBody() { return members(lastBody(QStringLiteral("AA_EditMulit"))); }
    // The opener's rows, not the database's: a test compares this number before and after a save
    // to see whether the form appended its record.
    int hostCount() const { return hostRows.rowCount(); }
};

// Builds the expected insert in sending order, since the lists are compared member by member. The
// code goes in with its quotes already doubled and serves twice: A''B gives tablecode='A''B' as
// both condition and checkid, and an empty code gives tablecode=''. m_tbid is 0 because the record
// has no key yet. billflag is 1 when the code was left empty and 0 when one was typed. The three
// counts at the end are 0, so this fits only a save without price rows.
QStringList insertBody(const QString &fldname, const QString &fldcontent, const QString &code, int billflag)
{
    const QString condition = QStringLiteral("tablecode='%1'").arg(code);
    return {u"loginflag=0"_qs,
            u"accountid=1"_qs,
            u"opid=1"_qs,
            u"updateflag=1"_qs,
            u"tbcnt=1"_qs,
            u"tbname=aa_goods"_qs,
            u"fldname="_qs + fldname,
            u"fldcontent="_qs + fldcontent,
            u"condition="_qs + condition,
            u"repeat=产品编号"_qs,
            u"tbid=goodsid"_qs,
            u"checkid="_qs + condition,
            u"checkfld="_qs,
            u"m_tbid=0"_qs,
            u"billflag="_qs + QString::number(billflag),
            u"billid=1"_qs,
            u"referbillid=0"_qs,
            u"detailtbname0=aa_goodsprice"_qs,
            u"insertcnt0=0"_qs,
            u"editcnt0=0"_qs,
            u"delcnt0=0"_qs};
}

// Builds the expected update, where the key takes the place of the code: goods 2 gives goodsid=2
// as condition and checkid, and 2 as m_tbid. fldname stays empty because set already carries its
// columns as name=value pairs. The caller passes checkfld, which is goodsid<0 while the code is
// unchanged and tablecode='...' with the new code once it has changed.
QStringList updateBody(int goodsid, const QString &set, const QString &checkfld)
{
    const QString condition = QStringLiteral("goodsid=%1").arg(goodsid);
    return {u"loginflag=0"_qs,
            u"accountid=1"_qs,
            u"opid=1"_qs,
            u"updateflag=2"_qs,
            u"tbcnt=1"_qs,
            u"tbname=aa_goods"_qs,
            u"fldname="_qs,
            u"fldcontent="_qs + set,
            u"condition="_qs + condition,
            u"repeat=产品编号"_qs,
            u"tbid=goodsid"_qs,
            u"checkid="_qs + condition,
            u"checkfld="_qs + checkfld,
            u"m_tbid="_qs + QString::number(goodsid),
            u"billflag=0"_qs,
            u"billid=1"_qs,
            u"referbillid=0"_qs,
            u"detailtbname0=aa_goodsprice"_qs,
            u"insertcnt0=0"_qs,
            u"editcnt0=0"_qs,
            u"delcnt0=0"_qs};
}

// Fourteen zeros, one for each name in kNumberColumns; the two have to grow together. An insert
// sends its numbers even when they are 0, whereas text boxes left empty are not sent at all.
const QString kZeros = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0");
// The first eight names are the prices, the cost price and the weight, the last six the user
// numbers. The test of all fields cuts the list at that place, so the order matters beyond the
// insert.
const QString kNumberColumns = QStringLiteral(
    "price,price2,price3,price4,price5,price6,costprice,weight,fuserdef1,fuserdef2,fuserdef3,fuserdef4,"
    "fuserdef5,fuserdef6");

// With only a name typed, the list has twenty columns but nineteen values: tablecode stands last
// without a value, and billflag 1 goes with it. Someone evening out the two lists would break what
// the server is expected to receive.
TEST_F(GoodsEdit, AnEmptyCodeLeavesTheColumnListOneLongerAndAsksForANumber)
{
    TFrm_AA_GoodsEdit1 &f = open(0);
    f.Edit1->setText(u"测试产品"_qs);
    click(f.BitBtn1);
    EXPECT_EQ(
        sentBody(),
        insertBody(u"name,"_qs + kNumberColumns + u",useflag,startdate,updatetime,updateop,tablecode"_qs,
                   u"'测试产品',"_qs + kZeros + u",0,'2023-08-08','2023-08-08 10:20:30','管理员'"_qs,
                   QString(), 1));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// The same quote passes through three places: it is doubled in the value list and in the
// condition, and comes back single from the database. The typed code also adds the last value that
// an empty code leaves out, and sets billflag to 0.
TEST_F(GoodsEdit, ACodeWithAQuoteIsDoubledInValueAndCondition)
{
    TFrm_AA_GoodsEdit1 &f = open(0);
    f.Edit1->setText(u"引号"_qs);
    f.Edit3->setText(u"A'B"_qs);
    f.Edit4->setText(u"5'寸"_qs);
    f.CheckBox1->setChecked(true);
    click(f.BitBtn1);
    EXPECT_EQ(sentBody(), insertBody(u"name,goodsmodal,"_qs + kNumberColumns +
                                         u",useflag,startdate,updatetime,updateop,tablecode"_qs,
                                     u"'引号','5''寸',"_qs + kZeros +
                                         u",1,'2023-08-08','2023-08-08 10:20:30','管理员','A''B'"_qs,
                                     u"A''B"_qs, 0));
    EXPECT_EQ(scalar(u"select tablecode from aa_goods where name = ?"_qs, {u"引号"_qs}).toString(),
              u"A'B"_qs);
}

// Gives each control a value of its own, so that two swapped columns cannot cancel out, and checks
// the order once for an insert and once for an update.
TEST_F(GoodsEdit, EveryFieldGoesInTheFormsColumnOrder)
{
    // Every control filled in, and the same values as changes of a stored record.
    const auto fill = [](TFrm_AA_GoodsEdit1 &f) {
        f.Edit1->setText(u"全名"_qs);
        f.Edit2->setText(u"QM"_qs);
        f.Edit3->setText(u"Q1"_qs);
        f.Edit4->setText(u"型"_qs);
        f.Edit5->setText(u"原"_qs);
        // The category's key lives in the box's tag and its name in the text. The request carries
        // goodstypeid 3, so setting only the text would not choose a category.
        f.Box_Goodstype->setTag(3);
        f.Box_Goodstype->setText(u"某类"_qs);
        const char16_t *names[] = {u"材", u"产", u"单", u"牌", u"色", u"库", u"包", u"批"};
        const QList<PopupEdit *> boxes = {f.Box_Texture, f.Box_Parea, f.Box_Unit,        f.Box_Brand,
                                          f.Box_Color,   f.Box_Store, f.Box_Packingtype, f.Box_Approvalno};
        // The boxes and the names run in parallel: the first box gets the first character, and the
        // columns from texture_name to approvalno_name are expected in the same order.
        for (int i = 0; i < boxes.size(); ++i)
            boxes[i]->setText(QString::fromUtf16(names[i]));
        f.Edit6->setText(u"9天"_qs);
        int n = 11;
        // The box numbers do not follow the columns. Edit10 is price, Edit8 is price2, Edit9 is
        // price3 and Edit11 is price4, so counting up from 11 in this order gives 11 to 18 for
        // price to weight.
        for (CurrencyEdit *e : {f.Edit10, f.Edit8, f.Edit9, f.Edit11, f.Edit12, f.Edit13, f.Edit14, f.Edit15})
            e->setValue(n++);
        f.Edit7->setText(u"690"_qs);
        n = 1;
        for (QLineEdit *e : {f.Edit16, f.Edit17, f.Edit18, f.Edit19, f.Edit20, f.Edit21})
            e->setText(u"u"_qs + QString::number(n++));
        n = 21;
        for (CurrencyEdit *e : {f.F_Edit1, f.F_Edit2, f.F_Edit3, f.F_Edit4, f.F_Edit5, f.F_Edit6})
            e->setValue(n++);
        f.Memo1->setPlainText(u"备"_qs);
        f.CheckBox1->setChecked(true);
    };
    // The code is absent here because its place differs: an insert puts it after the stamps, an
    // update puts it third. The barcode and the user texts stand between the two halves of the
    // number columns.
    const QString columns =
        u"name,namecode,goodsmodal,providerno,goodstypeid,texture_name,parea_name,unit_name,"
        u"brand_name,color_name,store_name,packingtype_name,approvalno_name,pdays,"_qs +
        kNumberColumns.section(u',', 0, 7) +
        u",barcode,suserdef1,suserdef2,suserdef3,"
        u"suserdef4,suserdef5,suserdef6,"_qs +
        kNumberColumns.section(u',', 8) + u",remark,useflag"_qs;
    // One value for each of the 37 columns above, quoted for texts and bare for numbers and for
    // the category's key.
    const QStringList values = {
        u"'全名'"_qs, u"'QM'"_qs, u"'型'"_qs, u"'原'"_qs, u"3"_qs,    u"'材'"_qs,  u"'产'"_qs,  u"'单'"_qs,
        u"'牌'"_qs,   u"'色'"_qs, u"'库'"_qs, u"'包'"_qs, u"'批'"_qs, u"'9天'"_qs, u"11"_qs,    u"12"_qs,
        u"13"_qs,     u"14"_qs,   u"15"_qs,   u"16"_qs,   u"17"_qs,   u"18"_qs,    u"'690'"_qs, u"'u1'"_qs,
        u"'u2'"_qs,   u"'u3'"_qs, u"'u4'"_qs, u"'u5'"_qs, u"'u6'"_qs, u"21"_qs,    u"22"_qs,    u"23"_qs,
        u"24"_qs,     u"25"_qs,   u"26"_qs,   u"'备'"_qs, u"1"_qs};

    TFrm_AA_GoodsEdit1 &f = open(0);
    fill(f);
    click(f.BitBtn2);
    const QByteArray inserted = lastBody(u"AA_EditMulit"_qs);
    EXPECT_EQ(member(inserted, u"fldname"_qs), columns + u",startdate,updatetime,updateop,tablecode"_qs);
    EXPECT_EQ(member(inserted, u"fldcontent"_qs),
              values.join(u',') + u",'2023-08-08','2023-08-08 10:20:30','管理员','Q1'"_qs);
    EXPECT_EQ(member(inserted, u"billflag"_qs), u"0"_qs);

    // The stored goods has to differ from the filled-in values in each column, since an update
    // leaves out what has not changed and the expected list names them all.
    TFrm_AA_GoodsEdit1 &e = open(1, 5);
    fill(e);
    // Q1 went to the goods inserted above, and a second record with that code would be refused.
    e.Edit3->setText(u"Q2"_qs);
    click(e.BitBtn2);
    QStringList set;
    // Puts tablecode between namecode and goodsmodal. section from 2 skips the first two names,
    // which are written out in front, and the value is inserted at index 2 to match, so the pair
    // becomes tablecode='Q2'.
    const QStringList names = (u"name,namecode,tablecode,"_qs + columns.section(u',', 2)).split(u',');
    QStringList changed = values;
    changed.insert(2, u"'Q2'"_qs);
    for (int i = 0; i < names.size(); ++i)
        set.append(names[i] + u'=' + changed[i]);
    EXPECT_EQ(member(lastBody(u"AA_EditMulit"_qs), u"fldcontent"_qs), set.join(u',') + u',' + kStamp);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// Whatever goes wrong, the operator gets the same message and the form stays open with the typed
// name, the cursor in it and RecordSaved at 0. For a record that was not read the save is refused
// before anything is sent.
TEST_F(GoodsEdit, ASaveThatCannotBeMadeOrReadSaysSoAndKeepsTheInput)
{
    struct Case
    {
        const char *what;
        QByteArray reply; // canned AA_EditMulit reply; empty: the real server answers
        int status;
        bool recordUnread; // the record's own read failed when the form opened
        int sent;
    } cases[] = {
        {"a reply that is not JSON", "not json", 200, false, 1},
        {"a reply of another shape", R"({"result":[]})", 200, false, 1},
        {"a server error", "", 500, false, 1},
        {"an edit of a record that was never read", {}, 200, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        readHost(6);
        // The empty answer is set only after the host's rows have been read, so that it reaches
        // the form's own read of the record and not the host's.
        TFrm_AA_GoodsEdit1 &f = openForm(1, [&c, this](TFrm_AA_GoodsEdit1 &form) {
            form.BitBtn1->hide();
            if (c.recordUnread)
                server.setCannedReply(u"AA_GetPackData"_qs, "[]", 200, "v_aa_goodslist a");
        });
        const QString before = scalar(u"select name from aa_goods where goodsid = 6"_qs).toString();
        f.Edit1->setText(u"改过"_qs);
        f.Edit3->setText(u"NEW6"_qs);
        // The unread case sends no save, so a reply prepared for it would have nothing to answer.
        if (!c.recordUnread)
            server.setCannedReply(u"AA_EditMulit"_qs, c.reply, c.status);
        click(f.BitBtn2);
        EXPECT_EQ(messages.texts(), QStringList{u"保存失败！"_qs});
        // The expected numbers are per case and not a running total: one request for each failing
        // reply, none for the unread record.
        EXPECT_EQ(bodies(u"AA_EditMulit"_qs).size(), c.sent);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Edit1->text(), u"改过"_qs);
        EXPECT_EQ(f.focusWidget(), f.Edit1);
        EXPECT_EQ(f.RecordSaved, 0);
        // The name in the database is compared with the one read before the save, because a
        // message alone would not show that nothing was written.
        EXPECT_EQ(scalar(u"select name from aa_goods where goodsid = 6"_qs).toString(), before);
    }
}

// Compares the form's values with those it loaded and expects only the differences, followed by
// the stamps. Saving without a change still sends the stamps. Clearing the category writes 0, and
// a new code is the only change here that alters checkfld.
TEST_F(GoodsEdit, AChangeSendsOnlyTheChangedColumnsAndTheStamps)
{
    struct Case
    {
        const char *what;
        std::function<void(TFrm_AA_GoodsEdit1 &)> change;
        QString set;
        QString checkfld;
    } cases[] = {
        {"the second price", [](TFrm_AA_GoodsEdit1 &f) { f.Edit8->setValue(12.5); },
         u"price2=12.5,"_qs + kStamp, u"goodsid<0"_qs},
        {"nothing", [](TFrm_AA_GoodsEdit1 &) {}, kStamp, u"goodsid<0"_qs},
        {"the category cleared", [](TFrm_AA_GoodsEdit1 &f) { f.SpBtClear->click(); },
         u"goodstypeid=0,"_qs + kStamp, u"goodsid<0"_qs},
        {"the stop flag and a user number",
         [](TFrm_AA_GoodsEdit1 &f) {
             // The controls are changed in the order flag, number, text, but the request has text,
             // number, flag: the order comes from the form's columns and not from the typing.
             f.CheckBox1->setChecked(true);
             f.F_Edit1->setValue(2.5);
             f.Edit16->setText(u"甲"_qs);
         },
         u"suserdef1='甲',fuserdef1=2.5,useflag=1,"_qs + kStamp, u"goodsid<0"_qs},
        {"the code", [](TFrm_AA_GoodsEdit1 &f) { f.Edit3->setText(u"N'1"_qs); },
         u"tablecode='N''1',"_qs + kStamp, u"tablecode='N''1'"_qs},
    };
    // The rounds all open goods 2 and really save it, so each starts from what the earlier ones
    // stored. A case that repeats an earlier value would find no difference and send only the
    // stamps.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFrm_AA_GoodsEdit1 &f = open(1, 2);
        c.change(f);
        click(f.BitBtn2);
        EXPECT_EQ(sentBody(), updateBody(2, c.set, c.checkfld));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        messages.clear();
    }
    // The sum of the rounds: category 0 from the third, the stop flag and 2.5 from the fourth, the
    // code from the fifth, with its quote single again.
    EXPECT_EQ(rows(u"select tablecode, goodstypeid, useflag, fuserdef1 from aa_goods where goodsid = 2"_qs),
              QStringList{u"N'1|0|1|2.5"_qs});
}

// The operator's name goes into the value list as text, so O'Neil has to become 'O''Neil' there
// and come back as O'Neil in both the database and the host's row.
TEST_F(GoodsEdit, AnOperatorNameWithAQuoteIsDoubled)
{
    actAs(1, u"O'Neil"_qs);
    TFrm_AA_GoodsEdit1 &f = open(1, 3);
    click(f.BitBtn2);
    EXPECT_EQ(member(lastBody(u"AA_EditMulit"_qs), u"fldcontent"_qs),
              u"updatetime='2023-08-08 10:20:30',updateop='O''Neil'"_qs);
    EXPECT_EQ(scalar(u"select updateop from aa_goods where goodsid = 3"_qs).toString(), u"O'Neil"_qs);
    // The host's row follows the save.
    EXPECT_EQ(hostText(0, "updateop"), u"O'Neil"_qs);
}

// Each block opens a new form and clears the messages before the next one, so each message list
// holds a single entry. The last check covers the whole test: no save request at all.
TEST_F(GoodsEdit, ChecksBeforeTheSaveNameTheFieldAndSendNothing)
{
    {
        TFrm_AA_GoodsEdit1 &f = open(0);
        // Blanks alone count as an empty name.
        f.Edit1->setText(u"   "_qs);
        click(f.BitBtn1);
        EXPECT_EQ(messages.texts(), QStringList{u"产品名称不能为空，请重新输入！"_qs});
        EXPECT_EQ(f.focusWidget(), f.Edit1);
    }
    messages.clear();
    {
        TFrm_AA_GoodsEdit1 &f = open(1, 4);
        // A code may be empty for a new goods, where a number is then asked for, but not for a
        // stored one; blanks count as empty here too.
        f.Edit3->setText(u" "_qs);
        click(f.BitBtn2);
        EXPECT_EQ(messages.texts(), QStringList{u"产品编号不能为空，请重新输入！"_qs});
    }
    messages.clear();
    {
        TFrm_AA_GoodsEdit1 &f = open(0);
        f.Edit1->setText(u"有价格"_qs);
        f.PageControl1->setCurrentIndex(1);
        f.SpeedButton1->click();
        // The first price row gets a customer and passes, so the message has to name the second
        // row, counted from 1.
        f.FDM_Detail1.setValue(0, f.FDM_Detail1.fieldIndex(u"companyid"_qs), 2);
        f.SpeedButton1->click();
        click(f.BitBtn1);
        EXPECT_EQ(messages.texts(), QStringList{u"客户价格：第(2)行为空，请删除！"_qs});
    }
    EXPECT_TRUE(bodies(u"AA_EditMulit"_qs).isEmpty());
}

TEST_F(GoodsEdit, TheChecksNameAFieldAsTheOperatorsLabelShowsIt)
{
    // The operator's own captions of the goods list's columns.
    db->database().exec(
        u"insert into aa_stafflvcfg (staffid, gridname, s_truecolname, d_colcaption, "
        "m_colcaption, m_colwidth, m_colno, m_showflag, d_colproperties, d_readonly, d_footer, "
        "d_totalfooterkind) values "
        "(1, '产品目录主项', 'name', '产品名称', '品名', 150, 1, 1, 0, 1, 0, 0), "
        "(1, '产品目录主项', 'tablecode', '产品编号', '货号', 90, 2, 1, 0, 1, 0, 0)"_qs);
    // The captions have to be in the table before the form opens, because its labels are expected
    // to show them at once. Each row holds two captions, and the one in m_colcaption is shown: 品名
    // and not 产品名称.
    TFrm_AA_GoodsEdit1 &f = open(1, 4);
    EXPECT_EQ(f.LabelName->text(), u"品名："_qs);
    EXPECT_EQ(f.LB_UpdateLog->text().contains(u"最后更新于"_qs), true);
    f.Edit3->clear();
    click(f.BitBtn2);
    // The code is still empty at this point, so both fields are wrong at the second save and only
    // the name is reported: the name is checked before the code.
    f.Edit1->clear();
    click(f.BitBtn2);
    EXPECT_EQ(messages.texts(),
              (QStringList{u"货号不能为空，请重新输入！"_qs, u"品名不能为空，请重新输入！"_qs}));
    EXPECT_TRUE(bodies(u"AA_EditMulit"_qs).isEmpty());
}

// Saves a goods together with its price rows in one request, then checks that both carry the same
// new key and that the opener's new row shows the code that the server gave.
TEST_F(GoodsEdit, NewGoodsWithTwoCustomerPricesGetItsCodeAndItsIdOnThePrices)
{
    const qint64 tea =
        scalar(u"select goodstypeid from aa_goodstype where levelcode = '001002'"_qs).toLongLong();
    readHost(0);
    const int before = hostCount();
    // Built by hand instead of through open(), because the default category and the host view have
    // to be set before show().
    form = std::make_unique<TFrm_AA_GoodsEdit1>(&host);
    form->HostView = hostGrid;
    form->DefaultGroupID = int(tea);
    form->DefaultGroupName = u"茶饮料"_qs;
    form->show();
    settle();
    TFrm_AA_GoodsEdit1 &f = *form;
    EXPECT_EQ(f.Box_Goodstype->text(), u"茶饮料"_qs);
    f.Edit1->setText(u"大红袍"_qs);
    // Customers 3 and 5 get 4.5 and 7.5. The button appends its row at the end, so the row to fill
    // is the last one each time.
    for (int customer : {3, 5}) {
        f.SpeedButton1->click();
        const int r = f.FDM_Detail1.rowCount() - 1;
        f.FDM_Detail1.setValue(r, f.FDM_Detail1.fieldIndex(u"companyid"_qs), customer);
        f.FDM_Detail1.setValue(r, f.FDM_Detail1.fieldIndex(u"price"_qs), customer * 1.5);
    }
    click(f.BitBtn2);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.RecordSaved, 1);

    const QByteArray body = lastBody(u"AA_EditMulit"_qs);
    EXPECT_EQ(member(body, u"insertcnt0"_qs), u"2"_qs);
    // The price row names its customer and price but no goodsid, because the goods has no key
    // until it is stored.
    EXPECT_TRUE(
        members(body).contains(u"insertdata0=[companyid,price|3,4.5|goodspriceid=0||goodspriceid]"_qs))
        << members(body).join(u'\n').toStdString();
    const qint64 id = scalar(u"select goodsid from aa_goods where name = ?"_qs, {u"大红袍"_qs}).toLongLong();
    ASSERT_GT(id, 0);
    const QString code = scalar(u"select tablecode from aa_goods where goodsid = ?"_qs, {id}).toString();
    EXPECT_FALSE(code.isEmpty());
    // Found by the new goodsid, which was not part of the rows sent, so the save must have put it
    // on them.
    EXPECT_EQ(
        rows(u"select companyid, price from aa_goodsprice where goodsid = ? order by companyid"_qs, {id}),
        (QStringList{u"3|4.5"_qs, u"5|7.5"_qs}));
    ASSERT_EQ(hostCount(), before + 1);
    // The new row is appended, so its index equals the old count. Key and code were unknown to the
    // form when it sent the save, and the row can show them only after reading the record back.
    EXPECT_EQ(hostText(before, "goodsid"), QString::number(id));
    EXPECT_EQ(hostText(before, "tablecode"), code);
    EXPECT_EQ(hostText(before, "by_goodstype"), u"茶饮料"_qs);
}

TEST_F(GoodsEdit, TwoSaveNewRunsGiveTwoRecordsAndTwoHostRows)
{
    TFrm_AA_GoodsEdit1 &f = open(0);
    // The initial name is cleared so that the two names typed here are the only ones in play.
    f.InitialName.clear();
    const int before = hostCount();
    f.Edit1->setText(u"第一个"_qs);
    click(f.BitBtn1);
    EXPECT_EQ(f.Edit1->text(), QString());
    // With RecordID back at 0 the next save is another insert. Were the old key kept, the second
    // name would overwrite the first record.
    EXPECT_EQ(f.RecordID, 0);
    f.Edit1->setText(u"第二个"_qs);
    click(f.BitBtn1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(f.isVisible());
    // Still 1 after two saves: RecordSaved is a flag and not a counter.
    EXPECT_EQ(f.RecordSaved, 1);
    ASSERT_EQ(hostCount(), before + 2);
    EXPECT_EQ(hostText(before, "name"), u"第一个"_qs);
    EXPECT_EQ(hostText(before + 1, "name"), u"第二个"_qs);
    // Both codes were left empty, so two different numbers must have been given.
    EXPECT_NE(hostText(before, "tablecode"), hostText(before + 1, "tablecode"));
    EXPECT_EQ(count(u"select count(*) from aa_goods where name in ('第一个', '第二个')"_qs), 2);
}

// Gives goods 1 the code of goods 2 and changes its prices in the same save. The refusal has to
// leave the pending price changes in place, so that the operator can correct the code and save
// again without entering them anew.
TEST_F(GoodsEdit, ARefusedSaveKeepsEverythingAndSendsTheSameChangeSetAgain)
{
    TFrm_AA_GoodsEdit1 &f = open(1, 1); // goods 1 has two customer prices
    const QString taken = scalar(u"select tablecode from aa_goods where goodsid = 2"_qs).toString();
    f.Edit3->setText(taken);
    ASSERT_GE(f.FDM_Detail1.rowCount(), 2);
    // One changed row and one added row, so that the request carries an edit and an insert and
    // both kinds can be seen to survive the refusal.
    f.FDM_Detail1.setValue(0, f.FDM_Detail1.fieldIndex(u"price"_qs), 9.9);
    f.SpeedButton1->click();
    f.FDM_Detail1.setValue(f.FDM_Detail1.rowCount() - 1, f.FDM_Detail1.fieldIndex(u"companyid"_qs), 2);
    click(f.BitBtn2);
    EXPECT_EQ(messages.texts(), QStringList{u"产品编号已存在，请重新输入！"_qs});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Edit3->text(), taken);
    EXPECT_EQ(f.RecordSaved, 0);
    click(f.BitBtn2);
    const QList<QByteArray> sentTwice = bodies(u"AA_EditMulit"_qs);
    ASSERT_EQ(sentTwice.size(), 2);
    // Had the first attempt marked the price changes as done, the second request would carry
    // counts of 0 instead of the same members.
    EXPECT_EQ(members(sentTwice[1]), members(sentTwice[0]));
    EXPECT_EQ(member(sentTwice[0], u"insertcnt0"_qs), u"1"_qs);
    EXPECT_EQ(member(sentTwice[0], u"editcnt0"_qs), u"1"_qs);
    // Nothing of the refused request stayed.
    EXPECT_EQ(count(u"select count(*) from aa_goodsprice where goodsid = 1"_qs), 2);
}

TEST_F(GoodsEdit, OneCustomerHasOnePriceOfAGoods)
{
    TFrm_AA_GoodsEdit1 &f = open(1, 1);
    // Taken from the first price row, so the added row is certain to repeat a customer that the
    // goods already has.
    const int customer = f.FDM_Detail1.value(0, f.FDM_Detail1.fieldIndex(u"companyid"_qs)).toInt();
    f.SpeedButton1->click();
    f.FDM_Detail1.setValue(f.FDM_Detail1.rowCount() - 1, f.FDM_Detail1.fieldIndex(u"companyid"_qs), customer);
    click(f.BitBtn2);
    ASSERT_EQ(messages.count(), 1);
    // Only the telling part of the message is compared, not its whole wording.
    EXPECT_TRUE(messages.texts().first().contains(u"同一客户只能有一个价格"_qs));
    EXPECT_EQ(count(u"select count(*) from aa_goodsprice where goodsid = 1"_qs), 2);
}

// Deleting a price row asks first. 否 leaves the rows alone, and 是 takes the row out of the form's
// table, while the database loses it only with the save that reports delcnt0 as 1.
TEST_F(GoodsEdit, DeletedPriceRowsGoAndOtherGoodsKeepTheirs)
{
    TFrm_AA_GoodsEdit1 &f = open(1, 1);
    const int rowsBefore = f.FDM_Detail1.rowCount();
    messages.answerNext(MessageSink::Answer::No);
    f.SpeedButton3->click();
    EXPECT_EQ(f.FDM_Detail1.rowCount(), rowsBefore);
    messages.answerNext(MessageSink::Answer::Yes);
    f.SpeedButton3->click();
    EXPECT_EQ(f.FDM_Detail1.rowCount(), rowsBefore - 1);
    // Counted before the save, so that a delete reaching beyond goods 1 would show as a
    // difference.
    const qint64 others = count(u"select count(*) from aa_goodsprice where goodsid <> 1"_qs);
    click(f.BitBtn2);
    EXPECT_EQ(member(lastBody(u"AA_EditMulit"_qs), u"delcnt0"_qs), u"1"_qs);
    EXPECT_EQ(count(u"select count(*) from aa_goodsprice where goodsid = 1"_qs), rowsBefore - 1);
    EXPECT_EQ(count(u"select count(*) from aa_goodsprice where goodsid <> 1"_qs), others);
}

TEST_F(GoodsEdit, AFailedReadBackAppendsNoEmptyRow)
{
    TFrm_AA_GoodsEdit1 &f = open(0);
    const int before = hostCount();
    f.Edit1->setText(u"读不回来"_qs);
    // The read-back after the save finds a page it cannot parse.
    server.setCannedReply(u"AA_GetPackData"_qs, "not json");
    click(f.BitBtn2);
    // The two flags together tell the opener that the record is stored but its row could not be
    // fetched. The host's rows stay as they were instead of gaining a blank one.
    EXPECT_EQ(f.RecordSaved, 1);
    EXPECT_EQ(f.ReadBackFailed, 1);
    EXPECT_EQ(hostCount(), before);
    EXPECT_EQ(count(u"select count(*) from aa_goods where name = ?"_qs, {u"读不回来"_qs}), 1);
}

TEST_F(GoodsEdit, TheFormShowsTheRecordAndItsLastSave)
{
    TFrm_AA_GoodsEdit1 &f = open(1, 1);
    EXPECT_EQ(f.Edit1->text(), scalar(u"select name from aa_goods where goodsid = 1"_qs).toString());
    EXPECT_EQ(f.Box_Goodstype->text(), u"碳酸饮料"_qs);
    // The name alone could be shown without a key, and a save would then lose the category; the
    // tag has to hold the key as well.
    EXPECT_GT(f.Box_Goodstype->tag(), 0);
    EXPECT_EQ(f.Box_Unit->text(), u"瓶"_qs);
    // The line joins the operator and the time of the last update, both taken from the record, so
    // a new goods has nothing to show and hides it.
    EXPECT_EQ(f.LB_UpdateLog->text(), u"管理员最后更新于2023-07-02 09:01:00"_qs);
    EXPECT_FALSE(f.LB_UpdateLog->isHidden());
    EXPECT_EQ(f.FDM_Detail1.rowCount(), 2);

    TFrm_AA_GoodsEdit1 &n = open(0);
    EXPECT_TRUE(n.LB_UpdateLog->isHidden());
    EXPECT_EQ(n.Edit10->value(), 0.0);
    EXPECT_EQ(n.FDM_Detail1.rowCount(), 0);
    // No rows, but an open table: rows can be added only to an active one, as the test with the
    // closed price table shows.
    EXPECT_TRUE(n.FDM_Detail1.isActive());

    // Esc asks; 否 closes it without a word to the server, and a pending price row goes with it.
    n.Edit1->setText(u"不要了"_qs);
    n.SpeedButton1->click();
    messages.clear();
    // Queued before the key, since the question comes up while Escape is being handled.
    messages.answerNext(MessageSink::Answer::No);
    QTest::keyClick(&n, Qt::Key_Escape);
    settle();
    EXPECT_EQ(messages.texts(), QStringList{u"当前数据已更改，是否保存？"_qs});
    EXPECT_FALSE(n.isVisible());
    EXPECT_EQ(n.RecordSaved, 0);
    EXPECT_TRUE(bodies(u"AA_EditMulit"_qs).isEmpty());
}

TEST_F(GoodsEdit, TheLookupPanelsNameIsUsedOnce)
{
    readHost(0);
    form = std::make_unique<TFrm_AA_GoodsEdit1>(&host);
    form->HostView = hostGrid;
    form->InitialName = u"abc"_qs;
    form->show();
    settle();
    // The name passed in fills the box once. After saving and starting a new record the box has to
    // be empty, or the next goods would begin with the same name.
    EXPECT_EQ(form->Edit1->text(), u"abc"_qs);
    click(form->BitBtn1);
    EXPECT_EQ(form->Edit1->text(), QString());
}

// Goes the whole way from a goods box through its lookup panel to the form and back. The panel
// knows the form only through the registry, which is why the windows are registered first and
// taken out again at the end.
TEST_F(GoodsEdit, TheGoodsLookupsNewOpensTheFormWithItsSearchTextAndListsWhatWasSaved)
{
    WindowFactoryRegistry &registry = WindowFactoryRegistry::instance();
    RegisterMasterDataWindows(registry);
    // A goods box with its lookup panel, as a bill's line editor has it.
    QWidget owner;
    auto *box = new PopupEdit(&owner);
    auto *panel = new QFrame(&owner);
    panel->resize(600, 300);
    auto *frame = new TFrm_AA_TwoQuery(panel);
    (new QVBoxLayout(panel))->addWidget(frame);
    panel->hide();
    box->setPopupControl(panel);
    // The panel is set up each time it is about to drop down, so the connection has to stand
    // before showPopup() is called.
    QObject::connect(box, &PopupEdit::initPopup, [frame, panel, box] {
        SetupTwoQuery(frame, 0, nullptr, nullptr, nullptr, QString(), panel, box, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, u"aa_goods"_qs, u"goodsid"_qs, u"*"_qs,
                      u"goodsid"_qs, QString());
    });
    owner.show();
    box->showPopup();
    settle();
    // This text is both the search and the name that the new goods form starts with.
    frame->Edit1->setText(u"新茶"_qs);
    settle();
    ASSERT_TRUE(frame->SpBtAdd->isEnabled());
    throughModal<TFrm_AA_GoodsEdit1>(
        [](TFrm_AA_GoodsEdit1 *f) {
            EXPECT_EQ(f->Edit1->text(), u"新茶"_qs);
            // The lookup opens the form for a new record, so saving and going on to the next one
            // is offered, and no category is preset.
            EXPECT_FALSE(f->BitBtn1->isHidden());
            EXPECT_EQ(f->Box_Goodstype->text(), QString());
            f->BitBtn2->click();
        },
        [frame] { frame->SpBtAdd->click(); });
    EXPECT_EQ(count(u"select count(*) from aa_goods where name = ?"_qs, {u"新茶"_qs}), 1);
    // The lookup's grid has to hold the new goods after the form has closed, without the operator
    // searching again.
    const MemTable *listed = frame->cxGrid1->table();
    ASSERT_NE(listed, nullptr);
    bool found = false;
    for (int r = 0; r < listed->rowCount(); ++r)
        found = found || listed->value(r, listed->fieldIndex(u"name"_qs)).toString() == u"新茶";
    EXPECT_TRUE(found);

    // An opener that changes a record gets the form without 保存新增.
    QPointer<QDialog> edit = registry.create(MasterDataWindowNames::GoodsEdit, &owner, {{u"EditFlag"_qs, 1}});
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(qobject_cast<TFrm_AA_GoodsEdit1 *>(edit.data())->BitBtn1->isHidden());
    delete edit.data();
    // The registry is one object for the whole process, so names left in it would be there for the
    // tests that run later. A window registered by RegisterMasterDataWindows has to be named here
    // too.
    for (const QString &name :
         {MasterDataWindowNames::GoodsEdit, MasterDataWindowNames::CompanyEdit,
          MasterDataWindowNames::BaseEdit, MasterDataWindowNames::BaseList, MasterDataWindowNames::PatchEdit,
          MasterDataWindowNames::TreeList, MasterDataWindowNames::GoodsSel})
        registry.remove(name);
    registry.removeChild(MasterDataWindowNames::CompanyList);
    registry.removeChild(MasterDataWindowNames::GoodsList);
}

TEST_F(GoodsEdit, TheNameCodeFollowsTheNameUntilTyped)
{
    TFrm_AA_GoodsEdit1 &f = open(0);
    f.Edit1->setText(u"苹果"_qs);
    // The exit is called by hand, as setText moves no focus. The code takes the first letter of
    // each syllable: 苹果, píng guǒ, gives PG.
    f.Edit1Exit();
    EXPECT_EQ(f.Edit2->text(), u"PG"_qs);
    f.Edit2->setText(u"MINE"_qs);
    f.Edit1->setText(u"香蕉"_qs);
    f.Edit1Exit();
    // A code typed by the operator stays although the name has changed since; only leaving the
    // code empty ties it to the name again, and 香蕉 then gives XJ.
    f.Edit2Exit();
    EXPECT_EQ(f.Edit2->text(), u"MINE"_qs);
    f.Edit2->clear();
    f.Edit2Exit();
    EXPECT_EQ(f.Edit2->text(), u"XJ"_qs);
}

TEST_F(GoodsEdit, TheCategoryPickerTakesANodeAndTheRootClearsIt)
{
    TFrm_AA_GoodsEdit1 &f = open(0);
    ASSERT_EQ(f.TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem *root = f.TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), u"全部"_qs);
    QTreeWidgetItem *drinks = root->child(0);
    ASSERT_NE(drinks, nullptr);
    // The key goes to the box's inner line edit, which is the widget that holds the focus when an
    // operator is in the box.
    QTest::keyClick(f.Box_Goodstype->lineEdit(), Qt::Key_Down);
    EXPECT_TRUE(f.PL_TreeView->isVisible());
    f.TreeView1->setCurrentItem(drinks);
    QTest::keyClick(f.TreeView1, Qt::Key_Return);
    EXPECT_EQ(f.Box_Goodstype->text(), drinks->text(0));
    // Choosing a node stores its key in the tag together with the name, closes the tree and moves
    // the focus on to the next field.
    EXPECT_EQ(f.Box_Goodstype->tag(), NodeDataOf(drinks).id);
    EXPECT_FALSE(f.PL_TreeView->isVisible());
    EXPECT_EQ(f.focusWidget(), f.Box_Texture->lineEdit());
    // The root is no category, so picking it empties the text and sets the tag back to 0, which is
    // how a chosen category is removed again.
    f.TreeView1->setCurrentItem(root);
    f.TreeView1DblClick();
    EXPECT_EQ(f.Box_Goodstype->text(), QString());
    EXPECT_EQ(f.Box_Goodstype->tag(), 0);
}

// First sends Enter from the last field under different rights, then walks the chain from the
// name. The expected target is the first button that is both shown and enabled, so the rights and
// the kind of opening decide it together.
TEST_F(GoodsEdit, EnterWalksTheFieldsToTheFirstSaveButtonThatCanBePressed)
{
    struct Case
    {
        const char *rights;
        int editFlag;
        const char *target;
    } cases[] = {
        {"0100903,0100904", 0, "BitBtn1"},
        {"0100903", 0, "BitBtn1"},
        {"", 0, "BitBtn3"},
        {"0100904", 1, "BitBtn2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights);
        // Set before the form opens, because the state of the buttons is checked right after that.
        session().RightName = u"操作员权限"_qs;
        session().RightDetail = QLatin1String(c.rights);
        TFrm_AA_GoodsEdit1 &f = open(c.editFlag, 1);
        EXPECT_EQ(f.BitBtn1->isEnabled(), session().RightDetail.contains(u"0100903"_qs));
        EXPECT_EQ(f.BitBtn2->isEnabled(), session().RightDetail.contains(u"0100904"_qs));
        QTest::keyClick(f.F_Edit6, Qt::Key_Return);
        ASSERT_NE(f.focusWidget(), nullptr);
        EXPECT_EQ(f.focusWidget()->objectName(), QLatin1String(c.target));
    }
    // The chain from the name to the first user number, with the page shown on the way.
    session().RightName = u"管理员权限"_qs;
    TFrm_AA_GoodsEdit1 &f = open(0);
    f.PageControl1->setCurrentIndex(1);
    QStringList walked;
    f.Edit1->setFocus();
    // Twenty-eight stops, one for each name in the expected list. Each name is noted before Enter
    // is sent, so the last key press leads to a field that is not listed.
    for (int i = 0; i < 28; ++i) {
        QWidget *w = f.focusWidget();
        // A popup box gives the focus to an inner line edit that has the same object name in every
        // box, so the parent's name is noted to tell the boxes apart.
        const bool inBox = w->objectName() == u"PopupEditText" && w->parentWidget();
        walked.append(inBox ? w->parentWidget()->objectName() : w->objectName());
        QTest::keyClick(w, Qt::Key_Return);
    }
    EXPECT_EQ(
        walked.join(u','),
        u"Edit1,Edit2,Edit3,Edit4,Edit5,Box_Goodstype,Box_Texture,Box_Parea,Box_Unit,Box_Brand,Box_Color,"
        u"Box_Store,Box_Packingtype,Box_Approvalno,Edit6,Edit10,Edit8,Edit9,Edit11,Edit12,Edit13,Edit14,"
        u"Edit15,Edit7,Edit16,Edit17,Edit18,Edit19"_qs);
    // The walk began with page 1 in front and reached fields of page 0, so moving the focus has to
    // bring the right page forward.
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
}

TEST_F(GoodsEdit, ANewGoodsIsFilledInAndSavedByKeyboardAlone)
{
    accountSettings().point_price = 2; // as the account set's settings come
    TFrm_AA_GoodsEdit1 &f = open(0);
    // Asked anew for each key, because Enter moves the focus and a widget kept from before would
    // receive keys meant for the next field.
    const auto at = [] { return QApplication::focusWidget(); };
    const auto name = [&at] {
        QWidget *w = at();
        if (!w)
            return QString();
        return w->objectName() == u"PopupEditText" && w->parentWidget() ? w->parentWidget()->objectName()
                                                                        : w->objectName();
    };
    // A failed ASSERT inside a lambda leaves only the lambda, so the checks of name() after the
    // keys are what show where the walk went wrong.
    const auto key = [&at](Qt::Key k) {
        ASSERT_NE(at(), nullptr);
        QTest::keyClick(at(), k);
    };
    // Typed into the focused field, Chinese as an input method hands it over.
    const auto type = [&at](const QString &text) {
        // A character below 128 is sent with the key code of its upper case, so m goes as Key_M
        // with the text m. Others go as an unknown key that carries only its text.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, at(),
                                c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    };
    ASSERT_EQ(name(), u"Edit1"_qs);
    type(u"保温杯"_qs);
    key(Qt::Key_Return);
    EXPECT_EQ(f.Edit2->text(), u"BWB"_qs); // from the name as it was left
    key(Qt::Key_Return);
    type(u"BW'1"_qs);
    key(Qt::Key_Return);
    type(u"500ml"_qs);
    key(Qt::Key_Return);
    // The empty field is passed over, and it is therefore no part of the insert.
    key(Qt::Key_Return); // no maker's number
    ASSERT_EQ(name(), u"Box_Goodstype"_qs);

    // The category: Down opens the tree, the arrows walk it, Enter picks.
    key(Qt::Key_Down);
    ASSERT_TRUE(f.PL_TreeView->isVisible());
    ASSERT_EQ(at(), f.TreeView1);
    // Arrow keys stop only at visible nodes, so the branches have to be open for the walk to reach
    // a nested category. The limit of 20 ends the loop if the name is not there.
    f.TreeView1->expandAll();
    for (int i = 0;
         i < 20 && (!f.TreeView1->currentItem() || f.TreeView1->currentItem()->text(0) != u"茶饮料"); ++i)
        key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(f.Box_Goodstype->text(), u"茶饮料"_qs);
    EXPECT_FALSE(f.PL_TreeView->isVisible());
    EXPECT_EQ(name(), u"Box_Texture"_qs);

    // The unit: Down opens the lookup, typing searches, Enter takes the first match.
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    ASSERT_EQ(name(), u"Box_Unit"_qs);
    key(Qt::Key_Down);
    ASSERT_TRUE(f.PL_OneQuery->isVisible());
    type(u"箱"_qs);
    settle();
    key(Qt::Key_Return);
    EXPECT_EQ(f.Box_Unit->text(), u"箱"_qs);
    EXPECT_FALSE(f.PL_OneQuery->isVisible());
    // Unlike the category tree, which hands the focus to the next box, the lookup returns it to
    // its own box, so one more Enter is needed to go on.
    EXPECT_EQ(name(), u"Box_Unit"_qs);

    // On to the first price, then through the rest to 保存新增, which Enter presses.
    QStringList walked;
    // Seven presses are expected. The limit of 10 turns a broken chain into a readable difference
    // instead of an endless loop.
    while (name() != u"Edit10" && walked.size() < 10) {
        key(Qt::Key_Return);
        walked.append(name());
    }
    EXPECT_EQ(walked.join(u','),
              u"Box_Brand,Box_Color,Box_Store,Box_Packingtype,Box_Approvalno,Edit6,Edit10"_qs);
    type(u"8.5"_qs);
    walked.clear();
    // Goes on from the price until the button has the focus: twenty more fields and then BitBtn1,
    // within a limit of 30.
    while (name() != u"BitBtn1" && walked.size() < 30) {
        key(Qt::Key_Return);
        walked.append(name());
    }
    EXPECT_EQ(walked.join(u','),
              u"Edit8,Edit9,Edit11,Edit12,Edit13,Edit14,Edit15,Edit7,Edit16,Edit17,Edit18,"
              u"Edit19,Edit20,Edit21,F_Edit1,F_Edit2,F_Edit3,F_Edit4,F_Edit5,F_Edit6,BitBtn1"_qs);
    key(Qt::Key_Return);
    settle();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    const qint64 tea = scalar(u"select goodstypeid from aa_goodstype where name = '茶饮料'"_qs).toLongLong();
    // One row gathers what was typed, derived and picked: the code with its quote, the name code
    // made from the name, the category's key and the unit's name.
    EXPECT_EQ(rows(u"select namecode, tablecode, goodsmodal, goodstypeid, unit_name, price from aa_goods "
                   "where name = ?"_qs,
                   {u"保温杯"_qs}),
              QStringList{u"BWB|BW'1|500ml|"_qs + QString::number(tea) + u"|箱|8.5"_qs});
    // A fresh record, the cursor in its name.
    EXPECT_EQ(f.Edit1->text(), QString());
    EXPECT_EQ(name(), u"Edit1"_qs);
}

// The boxes show fewer digits than the database holds. Walking through them without typing must
// not store the shown value: rounded to two places, 2.3456 would come back as 2.35.
TEST_F(GoodsEdit, WalkingTheFormByEnterKeepsTheStoredDigits)
{
    accountSettings().point_price = 2;
    accountSettings().point_weight = 3;
    // Written directly to the table before the form opens, with more places than the settings
    // above show, so that rounding would be visible in each of these columns.
    db->database().exec(u"update aa_goods set price = 2.3456, price2 = 1.23456, price3 = 0.005, "
                        u"costprice = 7.8912, weight = 1.23456 where goodsid = 1"_qs);
    TFrm_AA_GoodsEdit1 &f = open(1, 1);
    f.Edit1->setFocus();
    // Walk every field with Enter; in the fourth price box the operator types a new price, kept as typed.
    for (int i = 0; i < 28; ++i) {
        QWidget *w = f.focusWidget();
        // Edit11 is the fourth price. Ctrl+A selects the old number so that the typing replaces
        // it, and 3.14159 is kept in full although two places are set for prices.
        if (w == f.Edit11) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(w, u"3.14159"_qs);
        }
        QTest::keyClick(w, Qt::Key_Return);
    }
    click(f.BitBtn2);
    EXPECT_EQ(
        rows(u"select price, price2, price3, price4, costprice, weight from aa_goods where goodsid = 1"_qs)
            .join(u';')
            .toStdString(),
        "2.3456|1.23456|0.005|3.14159|7.8912|1.23456");
}

// Two settings, each in two states. point_weight gives the places of the weight box and of the
// last two user numbers, and 7 is cut to 4. With amtminus off, a price of -5 is stored as 0 while
// the cost price keeps its -5; with it on, both stay.
TEST_F(GoodsEdit, NumberKindsAndTheNegativePriceRule)
{
    // The settings are shared by the forms of this test and are changed before each one opens.
    accountSettings().point_weight = 3;
    accountSettings().amtminus = false;
    {
        TFrm_AA_GoodsEdit1 &f = open(0);
        EXPECT_EQ(f.Edit15->decimalPlaces(), 3);
        EXPECT_EQ(f.F_Edit5->decimalPlaces(), 3);
        EXPECT_EQ(f.F_Edit6->decimalPlaces(), 3);
        f.Edit1->setText(u"负价"_qs);
        f.Edit10->setValue(-5);
        f.Edit14->setValue(-5);
        click(f.BitBtn1);
        EXPECT_EQ(rows(u"select price, costprice from aa_goods where name = '负价'"_qs),
                  QStringList{u"0|-5"_qs});
    }
    accountSettings().point_weight = 7;
    accountSettings().amtminus = true;
    TFrm_AA_GoodsEdit1 &f = open(0);
    EXPECT_EQ(f.Edit15->decimalPlaces(), 4);
    f.Edit1->setText(u"负价2"_qs);
    f.Edit10->setValue(-5);
    f.Edit14->setValue(-5);
    click(f.BitBtn1);
    EXPECT_EQ(rows(u"select price, costprice from aa_goods where name = '负价2'"_qs),
              QStringList{u"-5|-5"_qs});
}

// Adding a price row opens the editor of its customer cell, and picking a customer there has to
// fill two fields: the name shown and the key that is saved.
TEST_F(GoodsEdit, TheCustomerPickerFillsTheNewPriceRow)
{
    TFrm_AA_GoodsEdit1 &f = open(0);
    f.PageControl1->setCurrentIndex(1);
    f.SpeedButton1->click();
    settle();
    ASSERT_EQ(f.FDM_Detail1.rowCount(), 1);
    EXPECT_DOUBLE_EQ(f.FDM_Detail1.value(0, f.FDM_Detail1.fieldIndex(u"price"_qs)).toDouble(), 0.0);
    const QModelIndex cell = f.cxGrid2->currentIndex();
    // The editor is a widget placed on the current cell, so it can be found only after the button
    // has added the row and made that cell current.
    auto *editor = qobject_cast<PopupEdit *>(f.cxGrid2->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor->lineEdit(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(f.PL_TwoQuery->isVisible());
    f.Frm_AA_TwoQuery1->Edit1->setText(u"金鼎"_qs);
    settle();
    QTest::keyClick(f.Frm_AA_TwoQuery1->Edit1, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.FDM_Detail1.value(0, f.FDM_Detail1.fieldIndex(u"by_companyname"_qs)).toString(),
              u"金鼎酒楼"_qs);
    // The search text 金鼎 finds 金鼎酒楼, whose key is 5. With the name alone the row would look
    // complete but have no customer to store.
    EXPECT_EQ(f.FDM_Detail1.value(0, f.FDM_Detail1.fieldIndex(u"companyid"_qs)).toInt(), 5);
}

// Enters a whole price row by keys: customer, price, then on to the remark. It also checks that
// Enter walks the cells when no editor is open.
TEST_F(GoodsEdit, ACustomerPriceIsTypedInByKeyboard)
{
    accountSettings().point_price = 2;
    TFrm_AA_GoodsEdit1 &f = open(1, 1); // two customer prices already
    const int before = f.FDM_Detail1.rowCount();
    const auto at = [] { return QApplication::focusWidget(); };
    f.PageControl1->setCurrentIndex(1);
    f.SpeedButton1->click();
    settle();
    // The customer cell's editor is open: Down drops the picker, typing searches, Enter takes it.
    ASSERT_NE(at(), nullptr);
    QTest::keyClick(at(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(f.PL_TwoQuery->isVisible());
    f.Frm_AA_TwoQuery1->Edit1->setText(u"好邻居"_qs);
    settle();
    QTest::keyClick(f.Frm_AA_TwoQuery1->Edit1, Qt::Key_Return);
    settle();
    // The added row is the last one, after the two that goods 1 already has.
    const int row = f.FDM_Detail1.rowCount() - 1;
    EXPECT_EQ(f.FDM_Detail1.value(row, f.FDM_Detail1.fieldIndex(u"by_companyname"_qs)).toString(),
              u"好邻居便利店"_qs);
    // On to the price, typed over, and Enter to the remark.
    EXPECT_EQ(f.cxGrid2->currentIndex().column(), f.cxGrid2->columnIndex(u"price"_qs));
    // The price cell may or may not have its editor open after the pick; F2 opens it only where
    // needed, and the keys then go to the editor.
    if (!f.cxGrid2->isEditing())
        QTest::keyClick(f.cxGrid2, Qt::Key_F2);
    ASSERT_NE(at(), nullptr);
    QTest::keyClick(at(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(at(), u"3.5"_qs);
    QTest::keyClick(at(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor closes after its key
    EXPECT_EQ(f.cxGrid2->currentIndex().column(), f.cxGrid2->columnIndex(u"remark"_qs));
    // Without an editor open, Enter walks on too: from a row's remark to the next row.
    f.cxGrid2->setCurrentIndex(f.cxGrid2->model()->index(0, f.cxGrid2->columnIndex(u"remark"_qs)));
    QTest::keyClick(f.cxGrid2, Qt::Key_Return);
    EXPECT_EQ(f.cxGrid2->currentIndex().row(), 1);
    EXPECT_EQ(f.cxGrid2->currentIndex().column(), f.cxGrid2->columnIndex(u"by_companyname"_qs));
    click(f.BitBtn2);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(count(u"select count(*) from aa_goodsprice where goodsid = 1"_qs), before + 1);
    // Customer 2 is the one found by the search text, so the row can be looked up by its key.
    EXPECT_EQ(rows(u"select price from aa_goodsprice where goodsid = 1 and companyid = 2"_qs),
              QStringList{u"3.5"_qs});
}

// The price column has 10 decimals: its editor opens on 0.0000000000, and what the operator
// types on the focused cell must replace it.
TEST_F(GoodsEdit, APriceTypedOnTheFocusedCellIsStored)
{
    TFrm_AA_GoodsEdit1 &f = open(1, 1);
    const auto at = [] { return QApplication::focusWidget(); };
    f.PageControl1->setCurrentIndex(1);
    f.SpeedButton1->click();
    settle();
    ASSERT_NE(at(), nullptr);
    QTest::keyClick(at(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(f.PL_TwoQuery->isVisible());
    f.Frm_AA_TwoQuery1->Edit1->setText(u"好邻居"_qs);
    settle();
    QTest::keyClick(f.Frm_AA_TwoQuery1->Edit1, Qt::Key_Return);
    settle();
    ASSERT_EQ(f.cxGrid2->currentIndex().column(), f.cxGrid2->columnIndex(u"price"_qs));
    // Each character asks for the focus again: if the first one opens the cell's editor, the next
    // has to go there and not to the grid. Sent to the old widget, 4.5 could end up as only a part
    // of it.
    for (const QChar ch : u"4.5"_qs)
        QTest::keyClicks(at(), QString(ch));
    QTest::keyClick(at(), Qt::Key_Return);
    QCoreApplication::processEvents();
    click(f.BitBtn2);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(rows(u"select price from aa_goodsprice where goodsid = 1 and companyid = 2"_qs),
              QStringList{u"4.5"_qs});
}

// A price table that could not be read must not block the goods itself. The add button does
// nothing while the table is closed, and the save goes through without a message.
TEST_F(GoodsEdit, WithoutItsPriceTableTheGridTakesNoRowsAndTheRecordStillSaves)
{
    TFrm_AA_GoodsEdit1 &f = open(0);
    // As a failed price read leaves it: closed.
    f.FDM_Detail1.close();
    f.cxGrid2->refresh();
    f.SpeedButton1->click();
    EXPECT_EQ(f.FDM_Detail1.rowCount(), 0);
    f.Edit1->setText(u"无价格表"_qs);
    click(f.BitBtn1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(count(u"select count(*) from aa_goods where name = ?"_qs, {u"无价格表"_qs}), 1);
}

// The form deleted while shown, with the name being typed (as when its opener goes while it
// is open): the name's exit, which fills in the name code, must not run on the half-gone form.
TEST_F(GoodsEdit, DeletingTheShownFormRunsNoFieldExit)
{
    TFrm_AA_GoodsEdit1 &f = open(0);
    // A widget has the keyboard focus only in an active window, and without focus in the name
    // there would be no field exit to test.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Edit1->setFocus();
    QTest::keyClicks(f.Edit1, "abc");
    ASSERT_TRUE(f.Edit1->hasFocus());
    // The name code is still empty, so any text that turned up in it later could come only from
    // the name's exit.
    ASSERT_TRUE(f.Edit2->text().isEmpty());
    // The spy keeps its own list of signals and can still be read after the box it watches has
    // been destroyed.
    QSignalSpy codeFilled(f.Edit2, &QLineEdit::textChanged);
    // From here on f refers to a destroyed form, so only the spy may be looked at.
    form.reset();
    EXPECT_EQ(codeFilled.count(), 0);
}

} // namespace
