// Saving delivery notes from the editor against the reference server: the AA_EditBill/
// bodies as the server received them, the checks before a save, and the notes it stores.
#include "tests/documents/SaleEditorFixture.h"

#include "core/numbers/ChineseAmount.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "core/sales/BillPricing.h"
#include "core/session/AccountSettings.h"
#include "core/session/Rights.h"
#include "platform/json/JsonReader.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"
#include "printing/PrintOutputHooks.h"
#include "server/sql/ServerClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Holds what the save tests share: a fixed server date, ways to fill a new note or open a stored
// one, the click on the save button, and readers for the bodies sent and the messages shown. A
// test fills a note, clears the journal, saves, and then compares the body with the rows stored.
class SaleSave : public SaleEditorFixture
{
protected:
    void SetUp() override
    {
        SaleEditorFixture::SetUp();
        // The bill date and the date part of the note number come from this clock, so the expected
        // '2026-12-15' and "SH-20261215-" hold on whatever day the tests run.
        ServerClock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
    }
    void TearDown() override
    {
        // The hooks and the clock outlive a test. A hook may hold a reference to a local variable
        // of the test that set it, so it must be gone before another test can print; a clock left
        // fixed would date the next test's notes.
        PrintOutputHooks::instance().reset();
        SaleEditorFixture::TearDown();
        ServerClock::reset();
    }

    // A line of demo goods as a pick leaves it, stored (the line calculation runs).
    void addLine(TFrm_SS_SaleInfo1 *f, int goodsId, double qty, double price)
    {
        MemTable &t = f->FDM_Detail1;
        t.append();
        // With a goodsId of 0 the goods, code and name stay unset, which is the kind of line the
        // save refuses as empty although it has a quantity and a price.
        if (goodsId > 0) {
            t.setFieldValue(QStringLiteral("goodsid"), goodsId);
            t.setFieldValue(
                QStringLiteral("tablecode"),
                scalar(QStringLiteral("select tablecode from aa_goods where goodsid=%1").arg(goodsId)));
            t.setFieldValue(
                QStringLiteral("name"),
                scalar(QStringLiteral("select name from aa_goods where goodsid=%1").arg(goodsId)));
        }
        t.setFieldValue(QStringLiteral("qty"), qty);
        t.setFieldValue(QStringLiteral("price"), price);
        t.setFieldValue(QStringLiteral("disc"), 1.0);
        // Posting stores the row in the table as a pending change; it reaches the server only with
        // a save.
        t.post();
    }

    // A note of three lines for customer 1, as far as the save button.
    TFrm_SS_SaleInfo1 *typedNote()
    {
        // Gives null when no note could be opened, so each caller checks the result before using
        // it.
        TFrm_SS_SaleInfo1 *f = openNewNote();
        if (!f)
            return nullptr;
        // This box asks for a print after the save. It is off here, so a test that wants the print
        // must tick it after calling this method.
        f->CheckBox1->setChecked(false);
        f->Box_Company->setText(
            scalar(QStringLiteral("select name from aa_company where companyid=1")).toString());
        // The tag carries the customer's id and the text only the name. With a tag of 0 the same
        // save sends NULL for companyid.
        f->Box_Company->setTag(1);
        f->Edit5->setText(QStringLiteral("张三"));
        f->Edit4->setText(QStringLiteral("某路1号"));
        // The quote in the remark is there on purpose: it must be doubled in the request and
        // single again in the database.
        f->Edit2->setCurrentText(QStringLiteral("It's 急件"));
        // The three lines come to 2 × 10.5 = 21, 3 × 3.3 = 9.9 and 1 × 0.1 = 0.1, together 31,
        // with a quantity of 6. The expected sums in the tests below rest on these numbers.
        addLine(f, 1, 2, 10.5);
        addLine(f, 2, 3, 3.3);
        addLine(f, 3, 1, 0.1);
        return f;
    }

    // Queues the answer to the audit question before the click, as the question comes up during
    // it. The default No stores the note without auditing it, which shows as passflag 0.
    void save(TFrm_SS_SaleInfo1 *f, MessageSink::Answer audit = MessageSink::Answer::No)
    {
        messages.answerNext(audit);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        settle();
    }

    // Gives the save requests since the journal was last cleared, oldest first. A body that is not
    // valid JSON is left out, so it shows up as a count that is too small.
    QList<JsonValue> saves()
    {
        QList<JsonValue> out;
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(QStringLiteral("AA_EditBill")))
            if (std::optional<JsonValue> v = JsonReader::parseUtf8(e.body))
                out.append(*v);
        return out;
    }

    // A key that is not there gives "<missing>", so a comparison with an empty text also proves
    // that the key was sent.
    static QString member(const JsonValue &v, const char *key)
    {
        const JsonValue *m = v.find(QLatin1String(key));
        return m ? m->text() : QStringLiteral("<missing>");
    }

    // Keeps the order of the members, which lets a test check the order of the keys and not only
    // that they are there.
    static QStringList memberNames(const JsonValue &v)
    {
        QStringList out;
        for (const auto &m : v.members())
            out << m.key;
        return out;
    }

    // Every message except the audit question. An empty list therefore means that the save went
    // through without complaint, whether or not the question was asked.
    QStringList auditRefusals() const
    {
        QStringList out;
        for (const MessageSink::Box &b : messages.boxes())
            if (b.text != QStringLiteral("是否审核该单？"))
                out << b.text;
        return out;
    }

    // An open demo note in the edit host, its frame.
    TFrm_SS_SaleInfo1 *openOpenNote(TFrm_AA_ModalEdit1 **host = nullptr)
    {
        // The note must be unaudited and have a customer with an id. The check is an EXPECT
        // because an ASSERT of GoogleTest cannot be used in a function that returns a value.
        const int open = saleWhere(QStringLiteral("billstate=0 and companyid is not null"));
        EXPECT_GT(open, 0);
        TFrm_AA_ModalEdit1 *w = openSaved(open);
        if (host)
            *host = w;
        // Cleared after the note is open, so saves() starts from nothing each time and a test may
        // open and save several times, expecting one request after each.
        server.journal().clear();
        return w->Frame();
    }
};

// The leading keys of the body in the order they are sent. The keys of the lines come after them
// and end in the number of their table, as in insertcnt0.
const QStringList kSaleSaveKeys = {
    "loginflag",  "accountid", "opid",       "modalflag",     "billflag",
    "updateflag", "tbid",      "masterpk",   "masterfldname", "masterfldcontent",
    "passflag",   "tbcnt",     "picfilecnt", "billid"};

TEST_F(SaleSave, ANewNoteIsSentWholeAndStoredAsSent)
{
    openMain();
    // The number has the form SH-20261215-0001: three characters, eight for the date, a dash, and
    // the serial from position 13. The cast makes max compare numbers instead of texts.
    const int demoSerial =
        scalar(
            QStringLiteral(
                "select max(cast(substr(billcode, 13) as integer)) from ss_sale where billcode like 'SH-%'"))
            .toInt();
    ASSERT_GT(demoSerial, 0);
    TFrm_SS_SaleInfo1 *f = typedNote();
    ASSERT_NE(f, nullptr);
    // Read before the save, because a successful save empties the box for the next note.
    const QString customer = f->Box_Company->text();
    f->Edit7->setValue(1.5);
    EXPECT_EQ(f->Edit12->value(), 31.0);
    // The actual amount is the total less the discount: 31 - 1.5 = 29.5.
    EXPECT_EQ(f->Edit11->value(), 29.5);
    server.journal().clear();
    save(f);
    EXPECT_EQ(auditRefusals(), QStringList());
    const QList<JsonValue> sent = saves();
    ASSERT_EQ(sent.size(), 1);
    const JsonValue &b = sent.first();
    EXPECT_EQ(memberNames(b).mid(0, kSaleSaveKeys.size()), kSaleSaveKeys);
    EXPECT_EQ(member(b, "loginflag"), QStringLiteral("0"));
    EXPECT_EQ(member(b, "modalflag"), QStringLiteral("1"));
    EXPECT_EQ(member(b, "billflag"), QStringLiteral("0"));
    EXPECT_EQ(member(b, "updateflag"), QStringLiteral("1"));
    EXPECT_EQ(member(b, "tbid"), QStringLiteral("0"));
    EXPECT_EQ(member(b, "masterpk"), QStringLiteral("saleid"));
    EXPECT_EQ(member(b, "passflag"), QStringLiteral("0"));
    EXPECT_EQ(member(b, "tbcnt"), QStringLiteral("1"));
    EXPECT_EQ(member(b, "picfilecnt"), QStringLiteral("0"));
    // An empty billid leaves the numbering to the server; a number typed by the user would be sent
    // here.
    EXPECT_EQ(member(b, "billid"), QString());
    EXPECT_EQ(member(b, "detailtbname0"), QStringLiteral("ss_saledetail"));
    EXPECT_EQ(member(b, "insertcnt0"), QStringLiteral("3"));
    // The names and the values are two lists that must match place by place, so the test builds
    // them side by side and adds to both or to neither.
    QString expectedFields =
        QStringLiteral("billsource,billdate,op_name,billtype,companyid,kh_name,linkman,adr,");
    QString expectedValues =
        QStringLiteral("0,'2026-12-15','%1',0,1,'%2','张三','某路1号',").arg(session().OpName, customer);
    for (const auto &[column, text] :
         std::initializer_list<std::pair<const char *, QString>>{{"shph_name", session().DefBatchNo},
                                                                 {"jhfs_name", session().DefDeliveryType},
                                                                 {"shch_name", session().DefCarNo},
                                                                 {"zg_name", session().DefSupervisor},
                                                                 {"ywy_name", session().OpName},
                                                                 {"department_name", session().DeptName}}) {
        // A default that is empty is not sent at all, neither its column nor an empty value.
        if (text.isEmpty())
            continue;
        expectedFields += QLatin1String(column) + QLatin1Char(',');
        expectedValues += QLatin1Char('\'') + text + QStringLiteral("',");
    }
    expectedFields += QStringLiteral(
        "m_remark,discamt,factamt,d_rveamt,totalqty,totalmarea,totalweight,totaltaxamt,totalamt,totalcostamt,"
        "totalprofit,m_t_fuserdef1,m_t_fuserdef2,m_t_fuserdef3,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,yy1,"
        "sy1,"
        "by1,qy1");
    EXPECT_EQ(member(b, "masterfldname"), expectedFields);

    // The server's rows: numbered by the demo rule (the serial runs on across the dates), the
    // total the exact sum of the lines.
    const int saleId = scalar(QStringLiteral("select max(saleid) from ss_sale")).toInt();
    // Cost and profit depend on the demo goods, so they are taken from the lines the server stored
    // and written in the plain number form used in the body.
    const auto lineTotal = [&](const char *column) {
        return NumberText::plain(scalar(QStringLiteral("select sum(%1) from ss_saledetail where saleid=%2")
                                            .arg(QLatin1String(column))
                                            .arg(saleId))
                                     .toDouble());
    };
    // In the order of the columns above: the remark, discount 1.5, actual amount and amount owed
    // 29.5 each, quantity 2 + 3 + 1 = 6, three zero sums, the total 31, then cost, profit, three
    // more zeros and the amount in Chinese words.
    expectedValues += QStringLiteral("'It''s 急件',1.5,29.5,29.5,6,0,0,0,31,%1,%2,0,0,0,'%3'")
                          .arg(lineTotal("costamt"), lineTotal("profit"), AmtToCN(29.5));
    // One value for each of the columns f1 to qy1, the amount taken apart digit by digit. Position
    // 2 is the units digit, so 29.5 gives "9" there, as the check further down fixes.
    for (int p = 0; p < 14; ++p)
        expectedValues += QStringLiteral(",'%1'").arg(AmtDigitAt(p, 29.5, accountSettings().amtunit));
    EXPECT_EQ(member(b, "masterfldcontent"), expectedValues);
    EXPECT_EQ(AmtDigitAt(2, 29.5, accountSettings().amtunit), QStringLiteral("9"));
    ASSERT_EQ(scalar(QStringLiteral("select count(*) from ss_sale where saleid=%1 and op_name='%2'")
                         .arg(saleId)
                         .arg(session().OpName))
                  .toInt(),
              1);
    // The serial is filled with zeros to four places: a serial of 7 on 20261215 gives
    // SH-20261215-0007.
    const auto code = [](const char *day, int serial) {
        return QStringLiteral("SH-%1-%2").arg(QLatin1String(day)).arg(serial, 4, 10, QChar(u'0'));
    };
    EXPECT_EQ(scalar(QStringLiteral("select billcode from ss_sale where saleid=%1").arg(saleId)).toString(),
              code("20261215", demoSerial + 1));
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from ss_saledetail where saleid=%1").arg(saleId)).toInt(), 3);
    // Compared exactly with the stored total, without a tolerance, so the total may not drift from
    // the sum of the lines even in the last decimals.
    const double lineSum =
        scalar(QStringLiteral("select sum(amt) from ss_saledetail where saleid=%1").arg(saleId)).toDouble();
    EXPECT_EQ(scalar(QStringLiteral("select totalamt from ss_sale where saleid=%1").arg(saleId)).toDouble(),
              lineSum);
    EXPECT_EQ(scalar(QStringLiteral("select factamt from ss_sale where saleid=%1").arg(saleId)).toDouble(),
              29.5);
    // One save leaves exactly one log row of this kind for the note.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from xt_log where billid=%1 and logflag=2").arg(saleId))
                  .toInt(),
              1);
    // The tab starts the next note.
    EXPECT_EQ(f->Edit1->text(), QStringLiteral("系统默认单号"));
    EXPECT_TRUE(f->Box_Company->text().isEmpty());
    // The form must be empty again, or the lines just stored would be sent once more with the next
    // note.
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 0);
    EXPECT_EQ(f->Edit12->value(), 0.0);

    // The next note of the day takes the next serial, and so does the first of the next day;
    // when the rule counts per date, the count starts again.
    const auto savedCode = [&] {
        return scalar(QStringLiteral("select billcode from ss_sale order by saleid desc limit 1")).toString();
    };
    // typedNote() fills the form that the first save emptied, so its result is only checked for
    // null and f is saved again.
    ASSERT_NE(typedNote(), nullptr);
    save(f);
    EXPECT_EQ(savedCode(), code("20261215", demoSerial + 2));
    ServerClock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    ASSERT_NE(typedNote(), nullptr);
    save(f);
    EXPECT_EQ(savedCode(), code("20261216", demoSerial + 3));
    ServerClock::setFixed(QDateTime(QDate(2026, 12, 17), QTime(8, 0)));
    // With notype 1 the rule counts per date. The change comes on a day that has no notes yet, so
    // the first serial is 1 and the second save gives 2.
    ASSERT_TRUE(exec(QStringLiteral("update xt_billconfig set notype=1 where billtype='送货单'")));
    ASSERT_NE(typedNote(), nullptr);
    save(f);
    EXPECT_EQ(savedCode(), code("20261217", 1));
    ASSERT_NE(typedNote(), nullptr);
    save(f);
    EXPECT_EQ(savedCode(), code("20261217", 2));
}

TEST_F(SaleSave, ATypedNumberIsSentAndADuplicateIsRefused)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = typedNote();
    ASSERT_NE(f, nullptr);
    const QString taken =
        scalar(QStringLiteral("select billcode from ss_sale order by saleid limit 1")).toString();
    f->Edit1->setText(taken);
    server.journal().clear();
    save(f);
    // The request was sent although the number is taken: it is the server's reply that refuses it,
    // not a check in the form.
    ASSERT_EQ(saves().size(), 1);
    EXPECT_EQ(member(saves().first(), "billid"), taken);
    EXPECT_EQ(auditRefusals(), QStringList{QStringLiteral("单据编号“%1”已存在，请重新输入！").arg(taken)});
    // The note stays as it was, its lines still to be sent.
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 3);
    // A refused save must leave the lines marked as unsent. If they were marked as stored, the
    // next save would send a header without them.
    EXPECT_EQ(f->FDM_Detail1.changeCount(), 3);
    f->Edit1->setText(QString());
    messages.clear();
    save(f);
    EXPECT_EQ(auditRefusals(), QStringList());
    // The journal was not cleared in between, so this counts both the refused save and the one
    // that went through.
    ASSERT_EQ(saves().size(), 2);
    EXPECT_EQ(member(saves().last(), "billid"), QString());
    EXPECT_EQ(member(saves().last(), "insertcnt0"), QStringLiteral("3"));
}

TEST_F(SaleSave, AFailedSaveKeepsThePendingLinesAndTheNextSendsThemAgain)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = typedNote();
    ASSERT_NE(f, nullptr);
    const int before = scalar(QStringLiteral("select count(*) from ss_sale")).toInt();
    server.journal().clear();
    // The first failure is an HTTP error with a body that cannot be read; the second, below, is a
    // good status with an empty result. Both must count as a failed save. Each canned reply
    // answers one request, so the third save reaches the real handler.
    server.setCannedReply(QStringLiteral("AA_EditBill"), "not json", 500);
    save(f);
    EXPECT_EQ(auditRefusals(), QStringList{QStringLiteral("保存失败！")});
    EXPECT_EQ(f->FDM_Detail1.changeCount(), 3);
    // The customer's id must survive too; without it the repeated save would send the customer as
    // a mere typed name.
    EXPECT_EQ(f->Box_Company->tag(), 1);
    EXPECT_TRUE(f->isEnabled());
    // With the audit asked for, the failure says so.
    messages.clear();
    server.setCannedReply(QStringLiteral("AA_EditBill"), "{\"result\":[]}", 200);
    save(f, MessageSink::Answer::Yes);
    // The same kind of failure has another wording when the audit was asked for along with the
    // save.
    EXPECT_EQ(auditRefusals(), QStringList{QStringLiteral("审核失败！")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), before);
    messages.clear();
    save(f);
    EXPECT_EQ(auditRefusals(), QStringList());
    // The two failed requests are in the journal as well, but the number of notes below grows by
    // only 1.
    ASSERT_EQ(saves().size(), 3);
    EXPECT_EQ(member(saves().last(), "insertcnt0"), QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), before + 1);
}

TEST_F(SaleSave, TheChecksComeInTheirOrder)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    server.journal().clear();
    // Clicks save without queuing an answer, since each of these attempts must be refused before
    // the audit question. Each step then mends only what was named, so that the next check in the
    // order shows itself.
    const auto refusal = [&] {
        messages.clear();
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        settle();
        return messages.texts();
    };
    EXPECT_EQ(refusal(), QStringList{QStringLiteral("客户名称不能为空，请重新选择！")});
    // Only the name is set, not the tag: for this check a name in the box is enough.
    f->Box_Company->setText(QStringLiteral("某客户"));
    EXPECT_EQ(refusal(), QStringList{QStringLiteral("产品明细不能为空，请添加！")});
    addLine(f, 1, 1, 5);
    addLine(f, 2, 1, 5);
    addLine(f, 0, 1, 5); // no goods
    EXPECT_EQ(refusal(), QStringList{QStringLiteral("产品明细：第(3)行为空，请删除！")});
    // Record numbers start at 1, so 3 is the line without goods, the same number the message
    // gives.
    f->FDM_Detail1.setRecNo(3);
    f->FDM_Detail1.deleteRow();
    // More discount than the total leaves a negative actual amount.
    f->Edit7->setValue(12);
    // Two lines at 5 make 10, and 10 - 12 = -2. An amount of exactly 0 is not tried here.
    EXPECT_EQ(f->Edit11->value(), -2.0);
    EXPECT_EQ(refusal(), QStringList{QStringLiteral("实际金额不能为负数！")});
    EXPECT_TRUE(saves().isEmpty());
    // The label's caption names the customer in the first message.
    f->Box_Company->setText(QString());
    // The message takes the caption without its colon, so renaming the label changes the wording
    // of the refusal.
    f->LB_Company->setText(QStringLiteral("收货单位："));
    EXPECT_EQ(refusal(), QStringList{QStringLiteral("收货单位不能为空，请重新选择！")});
}

TEST_F(SaleSave, TheSaveButtonAsksForItsRightAndTheAuditQuestionForItsOwn)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = typedNote();
    ASSERT_NE(f, nullptr);
    server.journal().clear();
    actAsOperator(QString());
    // A plain click rather than save(): no question is to come, and a queued answer has no place
    // here.
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral(
                  "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                  "送货开单中添加【新增】权限！")});
    // With the right to add but not to audit: no question, passflag 0.
    messages.clear();
    // The same unsaved note is used with another operator, which also shows that the refusal left
    // the form as it was.
    actAsOperator(QStringLiteral("0101303"));
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    settle();
    // No message at all means that the audit question was skipped, not answered, for an operator
    // without that right.
    EXPECT_EQ(messages.texts(), QStringList());
    ASSERT_EQ(saves().size(), 1);
    EXPECT_EQ(member(saves().first(), "passflag"), QStringLiteral("0"));
}

TEST_F(SaleSave, ASavedNoteNeedsTheRightToChange)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openOpenNote();
    ASSERT_NE(f, nullptr);
    // The same operator could save a new note in the test before. On a stored note the button asks
    // for another right, 修改 in place of 新增.
    actAsOperator(QStringLiteral("0101303"));
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral(
                  "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                  "送货开单中添加【修改】权限！")});
    EXPECT_TRUE(saves().isEmpty());
}

TEST_F(SaleSave, AnUnchangedSavedNoteSendsNothingUnlessItIsToBeAudited)
{
    openMain();
    TFrm_AA_ModalEdit1 *w = nullptr;
    TFrm_SS_SaleInfo1 *f = openOpenNote(&w);
    ASSERT_NE(f, nullptr);
    save(f);
    // With nothing changed and the audit declined there is nothing to send, yet the window closes
    // and reports the note as saved.
    EXPECT_TRUE(saves().isEmpty());
    EXPECT_EQ(auditRefusals(), QStringList());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->SavedFlag, 1);

    TFrm_SS_SaleInfo1 *g = openOpenNote(&w);
    // Kept before the save, because the frame belongs to a window that closes with it.
    const qint64 id = g->SaleID;
    save(g, MessageSink::Answer::Yes);
    ASSERT_EQ(saves().size(), 1);
    const JsonValue b = saves().first();
    // The request is sent for the audit alone: updateflag 0 with empty header fields and zero
    // counts of lines, only passflag is 1.
    EXPECT_EQ(member(b, "updateflag"), QStringLiteral("0"));
    EXPECT_EQ(member(b, "tbid"), QString::number(id));
    EXPECT_EQ(member(b, "masterfldname"), QString());
    EXPECT_EQ(member(b, "masterfldcontent"), QString());
    EXPECT_EQ(member(b, "passflag"), QStringLiteral("1"));
    EXPECT_EQ(member(b, "insertcnt0"), QStringLiteral("0"));
    EXPECT_EQ(member(b, "editcnt0"), QStringLiteral("0"));
    EXPECT_EQ(member(b, "delcnt0"), QStringLiteral("0"));
    EXPECT_EQ(w->SavedFlag, 1);
    EXPECT_EQ(scalar(QStringLiteral("select billstate from ss_sale where saleid=%1").arg(id)).toInt(), 1);
}

TEST_F(SaleSave, ASavedNoteSendsOnlyWhatChanged)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openOpenNote();
    ASSERT_NE(f, nullptr);
    // The id is used for all three parts of the test. That works because no save here audits the
    // note, so openOpenNote() finds the same one again.
    const qint64 id = f->SaleID;
    // A line's remark: the header is as it was.
    MemTable &t = f->FDM_Detail1;
    t.setRecNo(1);
    t.edit();
    t.setFieldValue(QStringLiteral("d_remark"), QStringLiteral("改过"));
    t.post();
    save(f);
    ASSERT_EQ(saves().size(), 1);
    // A change in a line alone leaves the header out: updateflag 0 and no content, with one edited
    // line counted in editcnt0.
    EXPECT_EQ(member(saves().first(), "updateflag"), QStringLiteral("0"));
    EXPECT_EQ(member(saves().first(), "masterfldcontent"), QString());
    EXPECT_EQ(member(saves().first(), "editcnt0"), QStringLiteral("1"));
    EXPECT_EQ(
        scalar(QStringLiteral("select d_remark from ss_saledetail where saleid=%1 order by saledetailid "
                              "limit 1")
                   .arg(id))
            .toString(),
        QStringLiteral("改过"));

    // A cleared text, a remark with a quote and a bigger discount: the actual amount and
    // what goes with it.
    f = openOpenNote();
    const double total = f->Edit12->value();
    // Raised by 1 from whatever the note has, so the discount is sure to differ from the stored
    // one and must be sent.
    const double discount = f->Edit7->value() + 1;
    f->Edit9->setText(QString());
    // Clearing a text that was already empty is no change, so m_orderno may appear in the request
    // only if the stored note had one. It is read before the save overwrites it.
    const bool hadOrder =
        !scalar(QStringLiteral("select m_orderno from ss_sale where saleid=%1").arg(id)).toString().isEmpty();
    f->Edit2->setCurrentText(QStringLiteral("Tom's"));
    f->Edit7->setValue(discount);
    const double fact = f->Edit11->value();
    EXPECT_DOUBLE_EQ(fact, total - discount);
    save(f);
    ASSERT_EQ(saves().size(), 1);
    const JsonValue b = saves().first();
    // For a stored note updateflag is 2, masterfldname stays empty and the content holds
    // "name=value" pairs; a new note has updateflag 1 and two separate lists.
    EXPECT_EQ(member(b, "updateflag"), QStringLiteral("2"));
    EXPECT_EQ(member(b, "masterfldname"), QString());
    QString expected = hadOrder ? QStringLiteral("m_orderno='',") : QString();
    expected += QStringLiteral("m_remark='Tom''s',discamt=%1,factamt=%2,d_rveamt=%2,cnamt='%3'")
                    .arg(NumberText::plain(discount), NumberText::plain(fact), AmtToCN(fact));
    // The columns in the order of the digit positions 0 to 13. They all travel with a changed
    // actual amount, even where a digit stays the same.
    const char *digits[] = {"f1",  "j1",  "y1",  "s1",  "b1",  "q1",  "w1",
                            "sw1", "bw1", "qw1", "yy1", "sy1", "by1", "qy1"};
    for (int p = 0; p < 14; ++p)
        expected += QStringLiteral(",%1='%2'")
                        .arg(QLatin1String(digits[p]), AmtDigitAt(p, fact, accountSettings().amtunit));
    EXPECT_EQ(member(b, "masterfldcontent"), expected);
    EXPECT_EQ(scalar(QStringLiteral("select m_remark from ss_sale where saleid=%1").arg(id)).toString(),
              QStringLiteral("Tom's"));
    EXPECT_EQ(scalar(QStringLiteral("select factamt from ss_sale where saleid=%1").arg(id)).toDouble(), fact);

    // A quantity changed: the sums that differ travel with the line.
    f = openOpenNote();
    // Row 0 here and record 1 in the next step are the same line: the helper counts rows from 0,
    // the table counts records from 1.
    const double qty = lineValue(f, 0, "qty");
    f->FDM_Detail1.setRecNo(1);
    f->FDM_Detail1.edit();
    f->FDM_Detail1.setFieldValue(QStringLiteral("qty"), qty + 1);
    f->FDM_Detail1.post();
    save(f);
    ASSERT_EQ(saves().size(), 1);
    EXPECT_EQ(member(saves().first(), "updateflag"), QStringLiteral("2"));
    // Starting with totalqty shows that no header text is sent ahead of the sums when only a
    // quantity changed.
    EXPECT_TRUE(member(saves().first(), "masterfldcontent").startsWith(QStringLiteral("totalqty=")))
        << member(saves().first(), "masterfldcontent").toStdString();
    EXPECT_TRUE(member(saves().first(), "masterfldcontent").contains(QStringLiteral(",totalamt=")));
    EXPECT_EQ(member(saves().first(), "editcnt0"), QStringLiteral("1"));
}

// The line grid by keyboard alone: Enter walks to the quantity, the digits typed on the
// focused cell replace it, Enter walks on to the price, and the save stores both.
TEST_F(SaleSave, ALineIsTypedOverByKeyboardAlone)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openOpenNote();
    ASSERT_NE(f, nullptr);
    const qint64 id = f->SaleID;
    // The line's own key is kept, so the stored values are read from this very line and not by its
    // place in the note.
    const qint64 lineId =
        scalar(QStringLiteral(
                   "select saledetailid from ss_saledetail where saleid=%1 order by saledetailid limit 1")
                   .arg(id))
            .toLongLong();
    DataGrid *grid = f->cxGrid2;
    grid->setFocus();
    // Starts on the first visible column of the first line, so that Enter has the whole row ahead
    // of it whatever the column layout is.
    grid->setCurrentIndex(grid->model()->index(0, grid->visibleColumnsInOrder().front()));
    // Walks to the field with Enter, types the text and confirms it. The 30 steps are a limit: a
    // column that is hidden or never reached fails the check below instead of looping for ever.
    const auto typeOn = [grid](const char *field, const QString &digits) {
        const int column = grid->columnIndex(QLatin1String(field));
        for (int i = 0; i < 30 && grid->currentIndex().column() != column; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(grid->currentIndex().column(), column) << field;
        // Shows that the walk did not run past the end of the row into the next line.
        ASSERT_EQ(grid->currentIndex().row(), 0) << field;
        // The focused widget is asked for again at each character, because the first one typed on
        // the cell can open an editor, which then has the focus and must receive the rest.
        for (const QChar ch : digits)
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    typeOn("qty", QStringLiteral("37"));
    // The walk goes on from the cell that the last Enter reached; the current cell is not set back
    // to the start.
    typeOn("price", QStringLiteral("8.5"));
    // Exactly 37 means that the typed digits replaced the old quantity and were not added to it.
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "qty"), 37);
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "price"), 8.5);
    save(f);
    EXPECT_EQ(
        scalar(QStringLiteral("select qty from ss_saledetail where saledetailid=%1").arg(lineId)).toDouble(),
        37);
    EXPECT_EQ(scalar(QStringLiteral("select price from ss_saledetail where saledetailid=%1").arg(lineId))
                  .toDouble(),
              8.5);
}

TEST_F(SaleSave, TheStoredTotalsAreTheLinesSumsAfterTheLinesAreReadAgain)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openOpenNote();
    ASSERT_NE(f, nullptr);
    const qint64 id = f->SaleID;
    // A line edited, then the column settings changed: the lines are read again as stored.
    f->FDM_Detail1.setRecNo(1);
    f->FDM_Detail1.edit();
    f->FDM_Detail1.setFieldValue(QStringLiteral("qty"), lineValue(f, 0, "qty") + 5);
    f->FDM_Detail1.post();
    // Reads the lines from the server again, so the quantity raised by 5 and never saved is lost.
    // The sums in the header must go back with it.
    f->SaleLinesWorker();
    settle();
    // A change in the header gives the save something to send; otherwise the note would close
    // without a request.
    f->Edit5->setText(QStringLiteral("换了联系人"));
    save(f);
    ASSERT_EQ(saves().size(), 1);
    const QString sums =
        QStringLiteral("select round(sum(amt), 2) from ss_saledetail where saleid=%1").arg(id);
    const double lines = scalar(sums).toDouble();
    const double disc =
        scalar(QStringLiteral("select discamt from ss_sale where saleid=%1").arg(id)).toDouble();
    // Totals still counting the 5 extra pieces would differ from the sum of the stored lines here,
    // and so would the actual amount and the amount owed below.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select totalamt from ss_sale where saleid=%1").arg(id)).toDouble(), lines);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select factamt from ss_sale where saleid=%1").arg(id)).toDouble(),
                     lines - disc);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select d_rveamt from ss_sale where saleid=%1").arg(id)).toDouble(),
        lines - disc);
}

TEST_F(SaleSave, ALineAppendedByKeyAndLeftEmptyIsDroppedAndOneWithAValueIsChecked)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = typedNote();
    ASSERT_NE(f, nullptr);
    // Sends Esc only to an editor open in a cell. When the grid itself has the focus no key is
    // pressed, so the grid never gets an Esc of its own.
    const auto closeEditor = [f] {
        if (QWidget *editor = QApplication::focusWidget(); editor && editor != f->cxGrid2)
            QTest::keyClick(editor, Qt::Key_Escape);
    };
    // Down on the last line appends one; Up leaves it untouched and it goes.
    f->cxGrid2->setFocus();
    // Rows count from 0, so this is the third and last line; on an earlier one Down would only
    // move on.
    f->cxGrid2->setCurrentTableRow(2);
    QTest::keyClick(f->cxGrid2, Qt::Key_Down);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 4);
    closeEditor();
    QTest::keyClick(f->cxGrid2, Qt::Key_Up);
    QCoreApplication::processEvents();
    // The new line had no value, so leaving it takes it away again and the count falls from 4 to
    // 3.
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 3);
    // Insert, then the save straight away: the empty line does not block it.
    f->cxGrid2->setFocus();
    QTest::keyClick(f->cxGrid2, Qt::Key_Insert);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 4);
    closeEditor();
    // This time the line is not left first. The save itself must drop it, and the database ends up
    // with the three typed lines.
    save(f);
    EXPECT_TRUE(auditRefusals().isEmpty()) << auditRefusals().join(u'|').toStdString();
    ASSERT_EQ(saves().size(), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from ss_saledetail where saleid = (select max(saleid) from "
                              "ss_sale)"))
            .toInt(),
        3);

    // A line given a value stays and is checked.
    TFrm_SS_SaleInfo1 *g = typedNote();
    ASSERT_NE(g, nullptr);
    // The save above is still in the journal and must go, as the end of this part expects no
    // request at all.
    server.journal().clear();
    messages.clear();
    g->cxGrid2->setFocus();
    g->cxGrid2->setCurrentTableRow(2);
    QTest::keyClick(g->cxGrid2, Qt::Key_Down);
    ASSERT_EQ(g->FDM_Detail1.rowCount(), 4);
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != g->cxGrid2)
        QTest::keyClick(editor, Qt::Key_Escape);
    g->FDM_Detail1.setRecNo(4);
    g->FDM_Detail1.edit();
    // A quantity without goods: enough to keep the line when it is left, but not enough to pass
    // the check of the save.
    g->FDM_Detail1.setFieldValue(QStringLiteral("qty"), 5);
    g->FDM_Detail1.post();
    QTest::keyClick(g->cxGrid2, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(g->FDM_Detail1.rowCount(), 4);
    save(g);
    // The line is refused by its number and not dropped silently, because it holds something the
    // user typed.
    EXPECT_EQ(messages.last().text, QStringLiteral("产品明细：第(4)行为空，请删除！"));
    EXPECT_TRUE(saves().isEmpty());
}

TEST_F(SaleSave, TheLinesAreStoredInTheOrderTheNoteShowsThem)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    f->CheckBox1->setChecked(false);
    f->Box_Company->setText(
        scalar(QStringLiteral("select name from aa_company where companyid=1")).toString());
    f->Box_Company->setTag(1);
    const auto goods = [this](const char *code) {
        return scalar(QStringLiteral("select goodsid from aa_goods where tablecode='%1'")
                          .arg(QLatin1String(code)))
            .toInt();
    };
    // SP0002 and SP0010 appended, then SP0004 inserted before the first line.
    addLine(f, goods("SP0002"), 1, 1);
    addLine(f, goods("SP0010"), 1, 1);
    f->cxGrid2->setFocus();
    f->cxGrid2->setCurrentTableRow(0);
    // Puts an empty line before the current one, so the line added last is shown first. Storing by
    // the order of entry would give SP0002, SP0010, SP0004.
    QTest::keyClick(f->cxGrid2, Qt::Key_I, Qt::ControlModifier);
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != f->cxGrid2)
        QTest::keyClick(editor, Qt::Key_Escape);
    MemTable &t = f->FDM_Detail1;
    // After the insert the new line is record 1, and the two earlier ones have moved down by one.
    t.setRecNo(1);
    t.edit();
    t.setFieldValue(QStringLiteral("goodsid"), goods("SP0004"));
    t.setFieldValue(QStringLiteral("tablecode"), QStringLiteral("SP0004"));
    t.post();
    QStringList shown;
    for (int r = 0; r < t.rowCount(); ++r)
        shown << t.value(r, t.fieldIndex(QStringLiteral("tablecode"))).toString();
    ASSERT_EQ(shown, (QStringList{"SP0004", "SP0002", "SP0010"}));
    save(f);
    // Read back by the line key, which grows in the order the server stored the lines; the inner
    // query sorts before the codes are joined.
    EXPECT_EQ(
        scalar(QStringLiteral("select group_concat(tablecode, ',') from (select tablecode from ss_saledetail "
                              "where saleid = (select max(saleid) from ss_sale) order by saledetailid)"))
            .toString(),
        shown.join(u','));
}

TEST_F(SaleSave, ATypedCustomerIsSentWithoutAnId)
{
    openMain();
    // This setting lets a name be saved that is not in the customer list. It is switched on before
    // the note is opened.
    accountSettings().input_companyname = true;
    TFrm_SS_SaleInfo1 *f = typedNote();
    ASSERT_NE(f, nullptr);
    f->Box_Company->setText(QStringLiteral("散客王"));
    // Overwrites the id that typedNote() set; left at 1, the new name would be sent as customer 1.
    f->Box_Company->setTag(0);
    server.journal().clear();
    save(f);
    ASSERT_EQ(saves().size(), 1);
    EXPECT_TRUE(member(saves().first(), "masterfldcontent")
                    .startsWith(QStringLiteral("0,'2026-12-15','%1',0,NULL,'散客王',").arg(session().OpName)))
        << member(saves().first(), "masterfldcontent").toStdString();
    // The query gives a value only if there is such a row, so a valid result is the proof that it
    // was stored.
    EXPECT_TRUE(scalar(QStringLiteral("select 1 from ss_sale where kh_name='散客王' and companyid is null"))
                    .isValid());
}

TEST_F(SaleSave, ANegativeDiscountIsKeptOnlyWhereTheSettingAllowsIt)
{
    openMain();
    for (const bool amtminus : {false, true}) {
        SCOPED_TRACE(amtminus);
        // As an installation sets it: in the server's account set, read as at a login.
        ASSERT_TRUE(exec(QStringLiteral("update xt_accountset set cfgvalues = '%1' where cfgkey = 'amtminus'")
                             .arg(int(amtminus))));
        // The setting has to be loaded again after the change in the database, and before the note
        // is filled.
        ASSERT_TRUE(main->LoadAccountSettings());
        ASSERT_EQ(accountSettings().amtminus, amtminus);
        TFrm_SS_SaleInfo1 *f = typedNote();
        ASSERT_NE(f, nullptr);
        f->Edit7->setValue(-5);
        server.journal().clear();
        save(f);
        ASSERT_EQ(saves().size(), 1);
        const QString content = member(saves().first(), "masterfldcontent");
        // With the setting on, the discount of -5 is kept and raises the amounts to 31 + 5 = 36;
        // with it off, the discount becomes 0 and both stay at 31. The 6 after them is the
        // quantity.
        EXPECT_TRUE(
            content.contains(amtminus ? QStringLiteral(",-5,36,36,6,") : QStringLiteral(",0,31,31,6,")))
            << content.toStdString();
        // The next note starts clean.
        EXPECT_EQ(f->Edit7->value(), 0.0);
    }
}

TEST_F(SaleSave, ANewNoteIsPrintedWithTheChosenStyleWhenAsked)
{
    openMain();
    QDir(appDir.path()).mkpath(QStringLiteral("Print_bak"));
    QDir(appDir.path()).mkpath(QStringLiteral("Print"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DELIVERY_SOURCE_DIR "/resources/Print_bak/Sample_Sale.fr3"),
                            appDir.path() + QStringLiteral("/Print_bak/Sample_Sale.fr3")));
    ASSERT_TRUE(
        QFile::copy(PrintCfgTable::samplePath(PrintCfgTable::Sale), PrintCfgTable::templatePath("s1.fr3")));
    // The style has to be stored before the note is opened, because the box of styles is expected
    // to offer it then.
    PrintStyle style;
    style.stylename = QStringLiteral("送货单样式一");
    style.PrintFile = QStringLiteral("s1.fr3");
    style.flag2 = PrintCfgTable::Sale;
    style.qty = 1;
    const int styleId = PrintCfgTable().append(style);
    ASSERT_GT(styleId, 0);
    // Sends the print to the preview, which the hook below replaces by a counter, so that no
    // window opens and no printer is needed.
    accountSettings().printpreview = true;
    int previews = 0;
    PrintOutputHooks::instance().showPreview = [&previews](ReportEngine &, QWidget *) { ++previews; };

    TFrm_SS_SaleInfo1 *f = typedNote();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->BoxPrintStyle->currentData().toInt(), styleId);
    // Ticked only now, since typedNote() switches the print off.
    f->CheckBox1->setChecked(true);
    server.journal().clear();
    save(f);
    EXPECT_EQ(auditRefusals(), QStringList());
    const int saleId = scalar(QStringLiteral("select max(saleid) from ss_sale")).toInt();
    const QList<RequestJournal::Entry> prints = server.journal().forEndpoint(QStringLiteral("PR_Print"));
    ASSERT_FALSE(prints.isEmpty());
    const std::optional<JsonValue> p = JsonReader::parseUtf8(prints.first().body);
    ASSERT_TRUE(p.has_value());
    // The print asks for the id of the note just stored, although the form has already gone on to
    // the next note when this is checked.
    EXPECT_EQ(member(*p, "tbid"), QString::number(saleId));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 0);

    // Ticked, but no style in the box: no print, the next note starts.
    ASSERT_NE(typedNote(), nullptr);
    // Without a style there is nothing to print with. The save must still go through and the form
    // start afresh, so the number of previews stays at 1.
    f->BoxPrintStyle->clear();
    f->CheckBox1->setChecked(true);
    server.journal().clear();
    save(f);
    EXPECT_TRUE(server.journal().forEndpoint(QStringLiteral("PR_Print")).isEmpty());
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 0);
}

} // namespace
