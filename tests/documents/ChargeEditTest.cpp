// The receipt editor against the reference server: the lines of the chosen notes and
// their cap, take-all and the totals, the AA_EditBill/ bodies of its saves as the server
// received them, the checks before a save, the lock of an audited receipt and the
// receipt text.
#include "tests/documents/ChargeFixture.h"

#include "core/session/Rights.h"
#include "documents/ChargeBillHeader.h"
#include "platform/data/MemTable.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// Adds to the shared fixture the two values that these tests look up rather than write down.
class ChargeEdit : public ChargeFixture
{
protected:
    // The demo's pending receipt: one line of 59.2 for note 5.
    int pendingReceipt() const
    {
        return scalar(QStringLiteral("select min(chargeid) from ss_charge where billstate=0")).toInt();
    }
    QString department() const { return session().DeptName; }
};

// The leading members of a save body, in the order they are sent. Tests compare this many names
// from the front, so the members that follow insertcnt0 are left open.
const QStringList kChargeSaveKeys = {"loginflag",     "accountid",        "opid",          "modalflag",
                                     "billflag",      "updateflag",       "tbid",          "masterpk",
                                     "masterfldname", "masterfldcontent", "passflag",      "tbcnt",
                                     "picfilecnt",    "billid",           "detailtbname0", "insertcnt0"};

TEST_F(ChargeEdit, TheLineCapAsATable)
{
    TFrm_SS_ChargeEdit1 *f = newReceipt({3});
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    // One rule covers the table: an amount below 0 or above what is owed is replaced by the owed
    // amount, otherwise it stays. So -20 against 300 becomes 300 and not 0, and with -50 owed both
    // 10 (above it) and -60 (below 0) end as -50.
    struct Case
    {
        double owed; // by_d_rveamt
        double typed;
        double stored;
    } cases[] = {
        {300, 120, 120}, {300, 300, 300}, {300, 500, 300}, {300, -20, 300}, {0, 50, 0},
        {0, -5, 0},      {-50, 10, -50},  {-50, -10, -50}, {-50, -60, -50},
    };
    for (const Case &c : cases) {
        // The owed amount goes in first, because the amount typed next is measured against it.
        setLine(f, 0, "by_d_rveamt", c.owed);
        setLine(f, 0, "amt", c.typed);
        EXPECT_EQ(lineAmount(f, 0), c.stored) << c.owed << " " << c.typed;
        // With a single line the total in Edit12 must equal the stored amount, so a total taken
        // from the uncapped value would show here.
        EXPECT_EQ(f->Edit12->value(), c.stored) << c.owed << " " << c.typed;
    }
    // The digits follow the stored amount: 300.00 less the sign.
    setLine(f, 0, "by_d_rveamt", 300.0);
    setLine(f, 0, "amt", 123.45);
    // 123.45 is read from the smallest place upwards: f1 = 5, j1 = 4, y1 = 3, s1 = 2, b1 = 1. The
    // currency sign takes the next box, q1, and the boxes beyond it stay empty.
    QStringList digits;
    for (const char *d : {"f1", "j1", "y1", "s1", "b1", "q1", "w1"})
        digits << f->FDM_Detail1.value(0, f->FDM_Detail1.fieldIndex(QLatin1String(d))).toString();
    EXPECT_EQ(digits, (QStringList{"5", "4", "3", "2", "1", QStringLiteral("￥"), ""}));

    // A row appended in the grid names no note: whatever is typed becomes 0.
    f->cxGrid2->setFocus();
    f->cxGrid2->setCurrentTableRow(0);
    // Down on the last row appends a new one.
    QTest::keyClick(f->cxGrid2, Qt::Key_Down);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    setLine(f, 1, "amt", 80);
    EXPECT_EQ(lineAmount(f, 1), 0.0);
    EXPECT_TRUE(f->FDM_Detail1.isNull(1, f->FDM_Detail1.fieldIndex(QStringLiteral("referbillid"))));
}

// Goes through the cell editor with real keystrokes, where the table test above sets the field
// directly. Note 3 owes 144, so 500 must come out as 144 in the line and in both totals.
TEST_F(ChargeEdit, AnAmountTypedIntoTheGridIsCappedBeforeTheTotals)
{
    TFrm_SS_ChargeEdit1 *f = newReceipt({3});
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    const int amt = f->cxGrid2->columnIndex(QStringLiteral("amt"));
    ASSERT_GE(amt, 0);
    f->cxGrid2->setFocus();
    f->cxGrid2->setCurrentIndex(f->cxGrid2->model()->index(0, amt));
    QTest::keyClick(f->cxGrid2, Qt::Key_F2);
    // The cell editor takes the focus when it opens, which is how the test gets hold of it.
    // Without one the keystrokes below would have no target.
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // Selecting the old text first makes the digits replace it instead of being added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("500"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the events that follow the closing of the editor run before the line and totals are
    // read.
    settle();
    EXPECT_EQ(lineAmount(f, 0), 144.0);
    EXPECT_EQ(f->Edit12->value(), 144.0);
    EXPECT_EQ(f->Edit11->value(), 144.0);
}

TEST_F(ChargeEdit, ANewReceiptHasALinePerNoteAndTheCustomerOfTheLastNote)
{
    TFrm_SS_ChargeEdit1 *f = newReceipt({3, 10});
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    // The notes come in saleid order; the header is the contact of note 10.
    EXPECT_EQ(lineAmount(f, 0, "referbillid"), 3.0);
    EXPECT_EQ(lineAmount(f, 1, "referbillid"), 10.0);
    EXPECT_EQ(lineAmount(f, 0, "by_d_rveamt"), 144.0);
    EXPECT_EQ(lineAmount(f, 0), 0.0);
    EXPECT_EQ(f->Box_Company->tag(), 1);
    EXPECT_EQ(f->Box_Company->text(), QStringLiteral("华联超市（朝阳店）"));
    EXPECT_EQ(f->Edit5->text(), QStringLiteral("张伟"));
    EXPECT_EQ(f->Edit3->text(), QStringLiteral("010-65001234"));
    // The new-receipt defaults.
    EXPECT_EQ(f->Edit1->text(), QStringLiteral("系统默认单号"));
    EXPECT_EQ(f->DateTimePicker1->date(), QDate(2026, 12, 15));
    EXPECT_EQ(f->EditOP->text(), session().OpName);
    EXPECT_EQ(f->Box_ZG->text(), QStringLiteral("王建国"));
    EXPECT_EQ(f->Box_KJ->text(), QStringLiteral("刘芳"));
    EXPECT_EQ(f->Box_SKR->text(), QStringLiteral("陈晨"));
    EXPECT_EQ(f->Box_YWY->text(), session().OpName);
    EXPECT_EQ(f->Box_SKFS->text(), QStringLiteral("现金"));
    EXPECT_EQ(f->Box_Invoice->text(), QStringLiteral("不开票"));
    EXPECT_EQ(f->Edit12->value(), 0.0);
    // 全收, then a discount.
    QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    // The button sets each line to what its note owes: 144 + 360 = 504.
    EXPECT_EQ(lineAmount(f, 0), 144.0);
    EXPECT_EQ(lineAmount(f, 1), 360.0);
    EXPECT_EQ(f->Edit12->value(), 504.0);
    EXPECT_EQ(f->Edit11->value(), 504.0);
    f->Edit7->setValue(4.5);
    // Edit11 is the total less the discount in Edit7: 504 - 4.5 = 499.5.
    EXPECT_EQ(f->Edit11->value(), 499.5);
    // Deleting every line keeps the discount.
    messages.answerNext(MessageSink::Answer::Yes);
    f->N13->trigger();
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 0);
    EXPECT_EQ(f->Edit12->value(), 0.0);
    // 0 - 4.5: the field itself may go below 0 while the receipt is being edited. It is the save
    // that refuses such a receipt, see ChecksBeforeTheSave.
    EXPECT_EQ(f->Edit11->value(), -4.5);
}

TEST_F(ChargeEdit, CtrlDDeletesTheCurrentLineAfterItsQuestion)
{
    TFrm_SS_ChargeEdit1 *f = newReceipt({3, 10});
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    ASSERT_EQ(f->Edit12->value(), 504.0);
    f->cxGrid2->setFocus();
    f->cxGrid2->setCurrentTableRow(0);
    // The answer is queued before the key is pressed, because the question is asked and answered
    // inside keyClick.
    messages.answerNext(MessageSink::Answer::No);
    QTest::keyClick(f->cxGrid2, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定删除数据？"));
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    messages.answerNext(MessageSink::Answer::Yes);
    // After the No the current row is still the first one, so this deletes note 3 and leaves 504 -
    // 144 = 360.
    QTest::keyClick(f->cxGrid2, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    EXPECT_EQ(lineAmount(f, 0, "referbillid"), 10.0);
    EXPECT_EQ(f->Edit12->value(), 360.0);
    EXPECT_EQ(f->Edit11->value(), 360.0);
}

TEST_F(ChargeEdit, ANewReceiptSendsItsHeaderAndLinesAndCollectsTheNote)
{
    TFrm_SS_ChargeEdit1 *f = newReceipt({3});
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    f->CheckBox1->setChecked(false);
    // The apostrophe is there to be doubled in the value list checked below.
    f->Edit2->setEditText(QStringLiteral("It's 现金"));
    QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    // Empties the record of requests so that the opening of the editor does not mix with what the
    // save sends.
    server.journal().clear();
    saveReceipt(f);
    EXPECT_TRUE(f->SavedFlag);
    EXPECT_FALSE(f->isVisible());
    const QList<JsonValue> sent = receiptSaves();
    ASSERT_EQ(sent.size(), 1);
    const JsonValue &b = sent[0];
    EXPECT_EQ(memberNames(b).mid(0, kChargeSaveKeys.size()), kChargeSaveKeys);
    EXPECT_EQ(member(b, "billflag"), QStringLiteral("1"));
    EXPECT_EQ(member(b, "updateflag"), QStringLiteral("1"));
    // A receipt not yet stored has no id, so 0 is sent; an edit sends its chargeid here.
    EXPECT_EQ(member(b, "tbid"), QStringLiteral("0"));
    EXPECT_EQ(member(b, "masterpk"), QStringLiteral("chargeid"));
    // Edit1 shows a placeholder text, not a number. An empty billid is sent for it and the server
    // assigns the number.
    EXPECT_EQ(member(b, "billid"), QString());
    // The names and the values below are two parallel lists: the item at a given place in one
    // belongs to the same place in the other. A column added or moved in one must be added or
    // moved in the other.
    EXPECT_EQ(
        member(b, "masterfldname"),
        QStringLiteral("billsource,billdate,op_name,billtype,companyid,kh_name,linkman,phone,adr,zg_name,"
                       "kj_name,skr_name,ywy_name,department_name,skfs_name,fplb_name,m_remark,invoiceamt,"
                       "discamt,factamt,totalamt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,sy1,by1,qy1"));
    // Numbers stand bare, texts and digit boxes in quotes. 144.00 fills the boxes from f1 upwards
    // as 0, 0, 4, 4, 1, then the sign in q1 and empty strings for the rest. The two-argument arg()
    // fills both places in one pass, so a percent sign in the operator's name would not be taken
    // for a place marker.
    EXPECT_EQ(member(b, "masterfldcontent"),
              QStringLiteral(
                  "0,'2026-12-15','%1',0,4,'老王川菜馆','王强','010-67891122','北京市丰台区南三环西路16号',"
                  "'王建国','刘芳','陈晨','%1','%2','现金','不开票','It''s 现金',0,0,144,144,"
                  "'壹佰肆拾肆元整','0','0','4','4','1','￥','','','','','','','',''")
                  .arg(session().OpName, department()));
    EXPECT_EQ(member(b, "insertcnt0"), QStringLiteral("1"));
    EXPECT_EQ(member(b, "editcnt0"), QStringLiteral("0"));
    // The server numbered it and the note owes nothing any more.
    EXPECT_GT(f->ChargeID, 0);
    EXPECT_EQ(scalar(QStringLiteral("select billcode from ss_charge where chargeid=%1").arg(f->ChargeID))
                  .toString(),
              QStringLiteral("SK-20261215-0004"));
    // The note owed 144 and the receipt collected 144.
    EXPECT_EQ(owedText(3), QStringLiteral("0"));
}

TEST_F(ChargeEdit, ARowAppendedByDownAndLeftEmptyIsDroppedBeforeItReachesTheServer)
{
    TFrm_SS_ChargeEdit1 *f = newReceipt({3});
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    f->CheckBox1->setChecked(false);
    // Escape is sent only when something other than the grid has the focus, that is, when a cell
    // editor is open on the new row. The next key then goes to the grid again.
    const auto closeEditor = [f] {
        if (QWidget *editor = QApplication::focusWidget(); editor && editor != f->cxGrid2)
            QTest::keyClick(editor, Qt::Key_Escape);
    };
    // Down on the last row, then Up: the row goes.
    f->cxGrid2->setFocus();
    f->cxGrid2->setCurrentTableRow(0);
    QTest::keyClick(f->cxGrid2, Qt::Key_Down);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    closeEditor();
    QTest::keyClick(f->cxGrid2, Qt::Key_Up);
    // The row may be taken out on a later turn of the event loop, so pending events run before the
    // rows are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 1);
    // Down again and the save at once: the receipt is stored with its one line (which
    // collects something: a line of 0 is refused).
    setLine(f, 0, "amt", 20.0);
    f->cxGrid2->setCurrentTableRow(0);
    QTest::keyClick(f->cxGrid2, Qt::Key_Down);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    // Closing the editor leaves the empty row in place. It is the save, not a move to another row,
    // that has to drop it this time.
    closeEditor();
    server.journal().clear();
    saveReceipt(f);
    EXPECT_TRUE(f->SavedFlag);
    ASSERT_EQ(receiptSaves().size(), 1);
    // One inserted line in the request shows that the row was dropped on this side; the count in
    // the table below confirms what was stored.
    EXPECT_EQ(member(receiptSaves()[0], "insertcnt0"), QStringLiteral("1"));
    ASSERT_GT(f->ChargeID, 0);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from ss_chargedetail where chargeid=%1").arg(f->ChargeID))
            .toInt(),
        1);
}

TEST_F(ChargeEdit, ATypedNumberIsSentAsTyped)
{
    // Set before the editor opens, so that the number field comes up writable and what is typed
    // there replaces the server's own numbering.
    accountSettings().editbillcode = true;
    TFrm_SS_ChargeEdit1 *f = newReceipt({3});
    f->CheckBox1->setChecked(false);
    EXPECT_FALSE(f->Edit1->isReadOnly());
    f->Edit1->setText(QStringLiteral("SK-手工-01"));
    QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    server.journal().clear();
    saveReceipt(f);
    ASSERT_EQ(receiptSaves().size(), 1);
    // Compare ANewReceiptSendsItsHeaderAndLinesAndCollectsTheNote, where the untouched field sends
    // an empty billid.
    EXPECT_EQ(member(receiptSaves()[0], "billid"), QStringLiteral("SK-手工-01"));
}

TEST_F(ChargeEdit, EditedReceipts)
{
    const int charge = pendingReceipt();
    ASSERT_GT(charge, 0);
    // The cases run one after the other on the same stored receipt, so each starts from what the
    // ones before it saved. An updateflag of 0 goes with an unchanged header, even when lines
    // changed or the receipt is only audited, and 2 with a header change whose SET list is in
    // content. The case that sends nothing leaves content and editcnt unread.
    struct Case
    {
        const char *what;
        std::function<void(TFrm_SS_ChargeEdit1 *)> change;
        MessageSink::Answer audit;
        const char *updateflag; // nullptr: nothing is sent
        QString content;
        const char *editcnt;
    } cases[] = {
        {"a line", [](TFrm_SS_ChargeEdit1 *f) { setLine(f, 0, "d_remark", QStringLiteral("尾款")); },
         MessageSink::Answer::No, "0", QString(), "1"},
        {"nothing", [](TFrm_SS_ChargeEdit1 *) {}, MessageSink::Answer::No, nullptr, QString(), ""},
        {"nothing, audited", [](TFrm_SS_ChargeEdit1 *) {}, MessageSink::Answer::Yes, "0", QString(), "0"},
        {"received", [](TFrm_SS_ChargeEdit1 *f) { setLine(f, 0, "amt", 100.0); }, MessageSink::Answer::No,
         "2",
         QStringLiteral("totalamt=100,factamt=100,cnamt='壹佰元整',f1='0',j1='0',y1='0',s1='0',b1='1',"
                        "q1='￥',w1='',sw1='',bw1='',qw1='',yy1='',sy1='',by1='',qy1=''"),
         "1"},
        {"a quote", [](TFrm_SS_ChargeEdit1 *f) { f->Edit2->setEditText(QStringLiteral("O'Neil")); },
         MessageSink::Answer::No, "2", QStringLiteral("m_remark='O''Neil'"), "0"},
    };
    for (const Case &c : cases) {
        TFrm_SS_ChargeEdit1 *f = openReceipt(1, charge, QString());
        ASSERT_EQ(f->FDM_Detail1.rowCount(), 1) << c.what;
        EXPECT_FALSE(f->CheckBox1->isVisible()) << c.what;
        EXPECT_FALSE(f->isLocked()) << c.what;
        c.change(f);
        // Cleared after the change and just before the save, so that the requests and messages
        // checked below belong to the save.
        server.journal().clear();
        messages.clear();
        saveReceipt(f, c.audit);
        // True for the unchanged receipt as well: a save with nothing to send counts as done.
        EXPECT_TRUE(f->SavedFlag) << c.what << " " << messages.texts().join(u'|').toStdString();
        const QList<JsonValue> sent = receiptSaves();
        if (!c.updateflag) {
            EXPECT_TRUE(sent.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(sent.size(), 1) << c.what;
        EXPECT_EQ(member(sent[0], "updateflag"), QLatin1String(c.updateflag)) << c.what;
        EXPECT_EQ(member(sent[0], "tbid"), QString::number(charge)) << c.what;
        // Empty in an edit, since each item of masterfldcontent carries its own column name as a
        // SET list. Only a new receipt needs the separate list of names.
        EXPECT_EQ(member(sent[0], "masterfldname"), QString()) << c.what;
        EXPECT_EQ(member(sent[0], "masterfldcontent"), c.content) << c.what;
        EXPECT_EQ(member(sent[0], "editcnt0"), QLatin1String(c.editcnt)) << c.what;
        // Auditing without other changes still sends a request: passflag is 1 while the line
        // counts are 0.
        if (c.audit == MessageSink::Answer::Yes) {
            EXPECT_EQ(member(sent[0], "passflag"), QStringLiteral("1"));
            EXPECT_EQ(member(sent[0], "insertcnt0"), QStringLiteral("0"));
            EXPECT_EQ(member(sent[0], "delcnt0"), QStringLiteral("0"));
            // Audited now: the next edit opens locked.
            TFrm_SS_ChargeEdit1 *locked = openReceipt(1, charge, QString());
            // The lock closes every way to change the receipt tested here: saving, take-all, the
            // two menu items and typing into the amount column. N11 stays usable.
            EXPECT_FALSE(locked->BitBtn1->isEnabled());
            EXPECT_FALSE(locked->BitBtn4->isVisible());
            EXPECT_FALSE(locked->N5->isEnabled());
            EXPECT_FALSE(locked->N13->isEnabled());
            EXPECT_TRUE(locked->N11->isEnabled());
            EXPECT_TRUE(
                locked->cxGrid2->gridColumn(locked->cxGrid2->columnIndex(QStringLiteral("amt"))).readOnly);
            QString msg;
            // Takes the audit back, because the cases that follow open the same receipt and expect
            // it unlocked. An empty string means the call succeeded.
            ASSERT_EQ(SrvYesNoDelBill(msg, locked->NHP_Edit1, 0, 1, 1, charge), QString());
        }
    }
}

TEST_F(ChargeEdit, ChecksBeforeTheSave)
{
    // The first three cases are stopped with a message and the last is sent with corrected
    // amounts. The order of the checks shows too: with no notes there are neither customer nor
    // lines, and it is the customer that is reported.
    struct Case
    {
        const char *what;
        QList<int> notes;
        std::function<void(TFrm_SS_ChargeEdit1 *)> change;
        const char16_t *message; // nullptr: sent
        double discamt;
        double factamt;
    } cases[] = {
        {"no notes", {}, [](TFrm_SS_ChargeEdit1 *) {}, u"客户名称不能为空，请重新选择！", 0, 0},
        {"no lines",
         {3},
         [this](TFrm_SS_ChargeEdit1 *f) {
             // Deleting the lines asks a question first. The customer stays in the header, so the
             // save gets past that check and stops at the missing lines.
             messages.answerNext(MessageSink::Answer::Yes);
             f->N13->trigger();
         },
         u"明细不能为空！",
         0,
         0},
        {"received below 0",
         {3},
         [](TFrm_SS_ChargeEdit1 *f) {
             // 30 collected less a discount of 50 leaves -20.
             setLine(f, 0, "amt", 30.0);
             f->Edit7->setValue(50);
         },
         u"实收金额不能为负数！",
         0,
         0},
        {"discount below 0",
         {3},
         [](TFrm_SS_ChargeEdit1 *f) {
             setLine(f, 0, "amt", 30.0);
             // A negative discount and a negative invoice amount do not stop the save: both go out
             // as 0, so the amount received is 30 - 0 = 30 and not 35.
             f->Edit7->setValue(-5);
             f->Edit6->setValue(-1);
         },
         nullptr,
         0,
         30},
    };
    for (Case &c : cases) {
        TFrm_SS_ChargeEdit1 *f = newReceipt(c.notes);
        f->CheckBox1->setChecked(false);
        c.change(f);
        server.journal().clear();
        // Drops the question some cases asked while changing the receipt, so that the last message
        // is the one from the save.
        messages.clear();
        saveReceipt(f);
        const QList<JsonValue> sent = receiptSaves();
        if (c.message) {
            EXPECT_TRUE(sent.isEmpty()) << c.what;
            EXPECT_EQ(messages.last().text, QString::fromUtf16(c.message)) << c.what;
            EXPECT_FALSE(f->SavedFlag) << c.what;
            EXPECT_TRUE(f->isVisible()) << c.what;
            // A refused receipt stays open, so it is closed by hand before the next case opens its
            // own.
            f->close();
            continue;
        }
        ASSERT_EQ(sent.size(), 1) << c.what;
        // Splitting at commas works because no text in this receipt holds one. Values are looked
        // up by column name, and value() gives an empty string for a name that is not found, so a
        // missing column fails the comparison instead of reading out of range.
        const QStringList values = member(sent[0], "masterfldcontent").split(u',');
        const QStringList fields = member(sent[0], "masterfldname").split(u',');
        EXPECT_EQ(values.value(fields.indexOf(QStringLiteral("discamt"))), NumberText::plain(c.discamt))
            << c.what;
        EXPECT_EQ(values.value(fields.indexOf(QStringLiteral("invoiceamt"))), QStringLiteral("0")) << c.what;
        EXPECT_EQ(values.value(fields.indexOf(QStringLiteral("factamt"))), NumberText::plain(c.factamt))
            << c.what;
    }
}

TEST_F(ChargeEdit, AServerRefusalIsShownAndTheReceiptStaysOpen)
{
    // Note 1 is paid in full; a second receipt for it is refused by the server.
    TFrm_SS_ChargeEdit1 *f = newReceipt({3});
    f->CheckBox1->setChecked(false);
    // Only the note number is changed. The line keeps the 144 owed by note 3, so 50 passes the cap
    // in the editor and the refusal has to come from the server.
    setLine(f, 0, "referbillid", 1);
    setLine(f, 0, "amt", 50.0);
    EXPECT_EQ(lineAmount(f, 0), 50.0);
    saveReceipt(f);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("送货单“SH-20230801-0001”本次收款50元，超过未收金额0元，不能保存！"));
    EXPECT_FALSE(f->SavedFlag);
    EXPECT_TRUE(f->isVisible());
    // The refused receipt left no row behind: the table still has the count of the demo data.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_charge")).toInt(), DemoData::kChargeCount);
}

TEST_F(ChargeEdit, WithoutTheRightTheSaveIsRefused)
{
    // Takes effect before the editor opens, so CheckBox1 already comes up disabled and unchecked.
    // The operator holds 0101602, while the save asks for 0101603.
    actAsOperator(QStringLiteral("0101602"));
    TFrm_SS_ChargeEdit1 *f = newReceipt({3});
    EXPECT_FALSE(f->CheckBox1->isEnabled());
    EXPECT_FALSE(f->CheckBox1->isChecked());
    server.journal().clear();
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.last().text, RightRefusal(QStringLiteral("0101603"), RefusalPath::StaffRecord));
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("待收款送货单中添加【新增】权限！")));
    // The right is checked before any request is made, so the server sees no save at all.
    EXPECT_TRUE(receiptSaves().isEmpty());
}

TEST_F(ChargeEdit, TheReceiptTextOfTwoLines)
{
    TFrm_SS_ChargeEdit1 *f = newReceipt({3, 10});
    // Take-all fills the amounts first; a new receipt starts with 0 in each line and the text
    // would show that.
    QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    f->Edit2->setEditText(QStringLiteral("八月货款"));
    f->N8->trigger();
    const QString stars(50, u'*');
    const QString dashes(50, u'-');
    // The comparison is exact, including the CRLF line ends and the colons: the payee block has
    // the narrow colon, the other blocks the wide one. The payer is the contact of note 10, the
    // last note, and the amount received is 144 + 360 = 504.
    const QString expected =
        dashes + "\r\n" + stars + "\r\n" + QStringLiteral("【收款单位】:示例商贸有限公司\r\n") +
        QStringLiteral(
            "【收款人姓名】:陈晨\r\n【收款人电话】:010-12345678\r\n【收款人地址】:北京市示例路1号\r\n") +
        stars + "\r\n" +
        QStringLiteral(
            "【客户名称】：华联超市（朝阳店）\r\n【付款人姓名】：张伟\r\n【付款人电话】：010-65001234\r\n"
            "【付款人地址】：北京市朝阳区建国路88号\r\n") +
        stars + "\r\n" +
        QStringLiteral("【收款明细】：\r\n{\r\n      #1、2023-08-03 SH-20230803-0003 ￥144.00;\r\n"
                       "      #2、2023-08-11 SH-20230811-0010 ￥360.00;\r\n}\r\n") +
        stars + "\r\n\r\n" + QStringLiteral("【实收金额】：￥504.00\r\n\r\n") + stars + "\r\n\r\n" +
        QStringLiteral("【收款方式】：现金\r\n\r\n") + stars + "\r\n\r\n" +
        QStringLiteral("【备注】：八月货款\r\n\r\n") + stars + "\r\n" + dashes;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(messages.last().text, QStringLiteral("导出成功！"));
}

// The currency sign stands in the highest digit box; a quote in it is doubled there like
// every other text of the header, in a new receipt's value list and in an edit's SET list.
TEST(ChargeBillHeaderDigits, TheCurrencySignIsQuotedLikeAnyText)
{
    // 12.50 fills f1 = 0, j1 = 5, y1 = 2 and s1 = 1, so the sign falls into b1.
    struct Case
    {
        QString amtunit;
        QString box; // the b1 box of 12.50, left of its highest digit
    };
    // A single quote as the sign gives four in a row: the opening one, the doubled character and
    // the closing one. With no sign the box is an empty text and still keeps its place in the
    // list.
    const Case cases[] = {{QStringLiteral("¥"), QStringLiteral("'¥'")},
                          {QStringLiteral("'"), QStringLiteral("''''")},
                          {QString(), QStringLiteral("''")}};
    for (const Case &c : cases) {
        ChargeBillHeader h;
        h.billdate = QDate(2023, 8, 8);
        h.op_name = QStringLiteral("管理员");
        h.amtunit = c.amtunit;
        h.factamt = 12.5;
        h.totalamt = 12.5;
        QString fields;
        QString values;
        h.insertLists(fields, values);
        const QStringList columns = fields.split(u',');
        const qsizetype b1 = columns.indexOf(QStringLiteral("b1"));
        ASSERT_GE(b1, 0);
        // No item of this header holds a comma, so the lists split item by item.
        const QStringList items = values.split(u',');
        // Equal lengths are needed before an index found among the names can be used among the
        // values.
        ASSERT_EQ(items.size(), columns.size()) << values.toStdString();
        EXPECT_EQ(items.at(b1), c.box) << c.amtunit.toStdString();
        EXPECT_EQ(items.at(columns.indexOf(QStringLiteral("y1"))), QStringLiteral("'2'"));

        const MemTable loaded; // nothing read: every value differs
        const QString changes = h.changeList(loaded);
        // The commas on both sides pin the whole item. Without the one at the end, the empty box
        // '' would also match the start of ''''.
        EXPECT_TRUE(changes.contains(QStringLiteral(",b1=") + c.box + QLatin1Char(',')))
            << changes.toStdString();
    }
}

} // namespace

namespace {

// A line that collects nothing is refused at the save; an amount typed beyond what the note
// owes, or below 0, is changed and the operator told so.
TEST_F(ChargeEdit, NothingCollectedIsRefusedAndACapSaysSo)
{
    TFrm_SS_ChargeEdit1 *f = newReceipt({3});
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    f->CheckBox1->setChecked(false);
    const double owed = lineAmount(f, 0, "by_d_rveamt");
    ASSERT_GT(owed, 0);
    const int amt = f->cxGrid2->columnIndex(QStringLiteral("amt"));
    // Types into the amount cell as an operator would, so that the cap and its message both take
    // part. Ctrl+A makes the new text replace the old amount.
    const auto type = [f, amt](const QString &text) {
        f->cxGrid2->setFocus();
        f->cxGrid2->setCurrentIndex(f->cxGrid2->model()->index(0, amt));
        QTest::keyClick(f->cxGrid2, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor closes on a later turn of the event loop, the message on the turn after.
        settle();
        settle();
        settle();
    };
    // Two decimals, as the message shows them: 144 reads 144.00.
    const QString owedText = NumberText::format(owed, QStringLiteral("0.00"));
    // Too much and below 0 both end at the owed amount, but each has its own message. 12 lies
    // within the range and passes silently.
    struct Case
    {
        QString typed;
        double stored;
        QString message; // empty: none
    } cases[] = {
        {QStringLiteral("5000"), owed, QStringLiteral("收款金额不能大于未收金额，已改为%1！").arg(owedText)},
        {QStringLiteral("-3"), owed, QStringLiteral("收款金额不能为负数，已改为%1！").arg(owedText)},
        {QStringLiteral("12"), 12, QString()},
    };
    for (const Case &c : cases) {
        messages.clear();
        type(c.typed);
        EXPECT_EQ(lineAmount(f, 0), c.stored) << c.typed.toStdString();
        // The whole list is compared, so a message shown twice for one entry fails as well.
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.typed.toStdString();
    }
    // 0 is neither negative nor above the owed amount, so the cap lets it stand and it is the save
    // that refuses it. The message counts lines from 1.
    type(QStringLiteral("0"));
    server.journal().clear();
    messages.clear();
    saveReceipt(f);
    EXPECT_EQ(messages.last().text, QStringLiteral("收款明细：第(1)行收款金额为0，请修改或删除！"));
    EXPECT_TRUE(receiptSaves().isEmpty());
    EXPECT_TRUE(f->isVisible());
}

} // namespace
