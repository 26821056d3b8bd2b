/*
 * Saves delivery notes, receipts and system settings through the AA_EditBill request, and changes
 * bill states through SrvYesNoDelBill. A test loads lines into a MemTable, edits them there, lets
 * DeltaPack turn the changes into numbered change sets, posts the request, and compares the reply
 * and the database rows with what it expects. The server clock stands still during each test,
 * because bill numbers, audit times and log times are derived from it. Refused saves are checked
 * twice: for their message and for having left nothing behind.
 */
#include "core/protocol/BillRequests.h"
#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "server/sql/ServerClock.h"
#include "tests/integration/EndpointFixture.h"

#include <QDateTime>

// Bill saves with their change sets, the system settings save, and the bill-state
// changes, through the client's request code.
namespace {

// Twelve columns that pair by position with the values of newNoteContent(); change both together.
const QString kHeaderFields = QStringLiteral("billsource,billdate,op_name,billtype,companyid,kh_name,discamt,"
                                             "factamt,d_rveamt,totalqty,totalamt,cnamt");

class BillEndpointsTest : public EndpointFixture
{
protected:
    // The clock is fixed after the base set-up and before any request, so that numbers begin with
    // SH-20230814 and times read 09:30:00.
    void SetUp() override
    {
        EndpointFixture::SetUp();
        ServerClock::setFixed(QDateTime(QDate(2023, 8, 14), QTime(9, 30)));
    }
    // The fixed time is set through a static function and would outlast this test, so it is given
    // back before the base cleans up.
    void TearDown() override
    {
        ServerClock::reset();
        EndpointFixture::TearDown();
    }

    // Loads a note's lines the way the client does. With saleId 0 the table comes back active but
    // without rows, ready to take the lines of a new note. The order by key keeps lines in the
    // order in which they were added.
    MemTable lines(qint64 saleId)
    {
        MemTable t;
        SrvGetPackData(t, client, 0, QStringLiteral("ss_saledetail a"), QStringLiteral("*"),
                       QStringLiteral("saledetailid asc"), 1, QStringLiteral("saleid=%1").arg(saleId));
        return t;
    }
    // Adds one line as a pending insert. The goods code is padded to four digits, so goods 7 gives
    // SP0007, and the amount is worked out here as quantity times price.
    static void appendLine(MemTable &t, int goodsId, const QString &name, double qty, double price)
    {
        t.append();
        t.setFieldValue(QStringLiteral("goodsid"), goodsId);
        t.setFieldValue(QStringLiteral("tablecode"), QStringLiteral("SP%1").arg(goodsId, 4, 10, QChar(u'0')));
        t.setFieldValue(QStringLiteral("name"), name);
        t.setFieldValue(QStringLiteral("qty"), qty);
        t.setFieldValue(QStringLiteral("price"), price);
        t.setFieldValue(QStringLiteral("amt"), qty * price);
        t.post();
    }
    // The delivery-note editor's save request, its lines packed as change set 0.
    ServerRequest noteSave(int updateflag, qint64 saleId, const QString &fields, const QString &content,
                           int passflag, const QString &billId, const MemTable &detail, DeltaPack &pack)
    {
        // updateflag 1 makes a new note from fields and content as column and value lists; 2
        // changes note saleId, with content holding assignments and fields left empty; 0 leaves
        // the header alone. passflag 1 audits in the same save. An empty billId lets the server
        // number the note.
        ServerRequest r(Endpoint::AA_EditBill);
        r.text(QStringLiteral("modalflag"), QStringLiteral("1"))
            .text(QStringLiteral("billflag"), QStringLiteral("0"))
            .text(QStringLiteral("updateflag"), QString::number(updateflag))
            .number(QStringLiteral("tbid"), saleId)
            .text(QStringLiteral("masterpk"), QStringLiteral("saleid"))
            .text(QStringLiteral("masterfldname"), fields)
            .text(QStringLiteral("masterfldcontent"), content)
            .number(QStringLiteral("passflag"), passflag)
            .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
            .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
            .text(QStringLiteral("billid"), billId);
        // Adds the table name, counts and rows of change set 0 to the request. The number must
        // stay below tbcnt, which is 1 here.
        EXPECT_TRUE(pack.PackDeltaJson(detail, r, 0, QStringLiteral("ss_saledetail"),
                                       QStringLiteral("saledetailid")));
        return r;
    }
    // The amount fills factamt, d_rveamt and totalamt, so the whole sum is still owed. The
    // quantity 3 and the amount in words are fixed text and do not follow the amount.
    QString newNoteContent(int companyId, double amount)
    {
        return QString::fromUtf16(u"0,'2023-08-14','管理员',0,%1,'客户',0,%2,%2,3,%2,'壹拾元整'")
            .arg(companyId)
            .arg(amount);
    }
    // Saves a note with two lines, 1 × 2 and 2 × 3, which gives the amount 8 that later tests
    // count on. A failed save is reported here, but the id is still returned, as an assertion
    // cannot end the test from a function with a result.
    qint64 newNote(const QString &billId = {}, int passflag = 0)
    {
        MemTable t = lines(0);
        appendLine(t, 1, QString::fromUtf16(u"可乐"), 1, 2);
        appendLine(t, 2, QStringLiteral("It's"), 2, 3);
        DeltaPack pack;
        ServerReply r = post(noteSave(1, 0, kHeaderFields, newNoteContent(1, 8), passflag, billId, t, pack));
        EXPECT_EQ(key(r, "msg"), QString());
        return key(r, "tbid").toLongLong();
    }
    QStringList lineRows(qint64 saleId)
    {
        return rows(
            QStringLiteral("select goodsid, name, qty, price from ss_saledetail where saleid = ? order by "
                           "saledetailid"),
            {saleId});
    }
    // Log texts of one bill, oldest first. Notes are logged under flag 2 and receipts under flag
    // 3; since the two kinds have separate ids, the flag is needed to tell them apart.
    QStringList logRows(qint64 billId, int flag)
    {
        return rows(
            QStringLiteral("select opcontent from xt_log where billid = ? and logflag = ? order by logid"),
            {billId, flag});
    }
    // 0 is waiting for audit, 1 audited, 2 voided.
    int state(qint64 saleId)
    {
        return scalar(QStringLiteral("select billstate from ss_sale where saleid = ?"), {saleId}).toInt();
    }
    // Picks the note with the lowest id in that state; if there were none, min() would give null
    // and the result would be 0.
    qint64 noteInState(int s)
    {
        return scalar(QStringLiteral("select min(saleid) from ss_sale where billstate = ?"), {s})
            .toLongLong();
    }
};

TEST_F(BillEndpointsTest, NewNoteIsNumberedAndGetsItsLines)
{
    MemTable t = lines(0);
    ASSERT_TRUE(t.isActive());
    appendLine(t, 1, QString::fromUtf16(u"可乐"), 1, 2);
    appendLine(t, 2, QStringLiteral("It's"), 2, 3);
    appendLine(t, 3, QString::fromUtf16(u"雪碧"), 3, 1.5);
    DeltaPack pack;
    // The amount 12.5 is the sum of the lines: 1 × 2 + 2 × 3 + 3 × 1.5.
    ServerReply r = post(noteSave(1, 0, kHeaderFields, newNoteContent(1, 12.5), 0, QString(), t, pack));
    EXPECT_EQ(keys(r), (QStringList{"msg", "tbid"}));
    EXPECT_EQ(key(r, "msg"), QString());
    const qint64 id = key(r, "tbid").toLongLong();
    ASSERT_GT(id, 0);
    // The serial runs on across dates by the demo rule (SH, 年月日, "-"), after the demo notes.
    const auto code = [](int serial) {
        return QStringLiteral("SH-20230814-%1").arg(serial, 4, 10, QChar(u'0'));
    };
    // A new note waits for audit and has not been printed, hence the two zeros. Its serial is one
    // above the number of demo notes.
    EXPECT_EQ(
        rows(QStringLiteral("select billcode, billstate, printqty, factamt from ss_sale where saleid = ?"),
             {id}),
        QStringList{code(DemoData::kSaleCount + 1) + QStringLiteral("|0|0|12.5")});
    EXPECT_EQ(lineRows(id), (QStringList{QString::fromUtf16(u"1|可乐|1|2"), QStringLiteral("2|It's|2|3"),
                                         QString::fromUtf16(u"3|雪碧|3|1.5")}));
    EXPECT_EQ(logRows(id, 2), QStringList{QString::fromUtf16(u"新增送货单")});
    // The log takes its time from the server clock, so the fixed 09:30 must show.
    EXPECT_EQ(
        scalar(QStringLiteral("select opdate from xt_log where billid = ? and logflag = 2"), {id}).toString(),
        QStringLiteral("2023-08-14 09:30:00"));

    // The next one, and one with the number the operator typed.
    EXPECT_EQ(scalar(QStringLiteral("select billcode from ss_sale where saleid = ?"), {newNote()}).toString(),
              code(DemoData::kSaleCount + 2));
    // A number sent in billid is kept as typed instead of the next serial.
    EXPECT_EQ(scalar(QStringLiteral("select billcode from ss_sale where saleid = ?"),
                     {newNote(QStringLiteral("M-1"))})
                  .toString(),
              QStringLiteral("M-1"));
}

TEST_F(BillEndpointsTest, SavedNoteTakesInsertsEditsAndDeletes)
{
    const qint64 id = newNote();
    MemTable t = lines(id);
    ASSERT_EQ(t.rowCount(), 2);
    // One change set with all three kinds of change: the first line is edited, the second deleted,
    // and a third one appended. The cursor must move on with next() before deleteRow(), or the
    // edited line would go.
    t.first();
    t.edit();
    t.setFieldValue(QStringLiteral("qty"), 10);
    t.post();
    t.next();
    t.deleteRow();
    appendLine(t, 5, QStringLiteral("new"), 1, 1);
    DeltaPack pack;
    ServerReply r = post(
        noteSave(2, id, QString(), QStringLiteral("m_remark='edited',factamt=11"), 0, QString(), t, pack));
    EXPECT_EQ(key(r, "msg"), QString());
    EXPECT_EQ(key(r, "tbid"), QString::number(id));
    EXPECT_EQ(lineRows(id), (QStringList{QString::fromUtf16(u"1|可乐|10|2"), QStringLiteral("5|new|1|1")}));
    // The header keeps the amount it was sent, 11, although the lines now add up to 10 × 2 + 1 × 1
    // = 21: the server does not work it out again from the lines.
    EXPECT_EQ(rows(QStringLiteral("select m_remark, factamt, billstate from ss_sale where saleid = ?"), {id}),
              QStringList{QStringLiteral("edited|11|0")});
    EXPECT_EQ(logRows(id, 2),
              (QStringList{QString::fromUtf16(u"新增送货单"), QString::fromUtf16(u"修改送货单")}));
}

// A save is one transaction: the header and two good lines come with a bad third one, and none of
// them may stay changed.
TEST_F(BillEndpointsTest, AChangeSetFailingOnItsThirdLineLeavesTheBillAsItWas)
{
    const qint64 id = newNote();
    MemTable t = lines(id);
    // newNote() gives two lines, and the failure has to hit a third, so one more is saved first.
    appendLine(t, 7, QStringLiteral("third"), 1, 1);
    DeltaPack first;
    ASSERT_EQ(key(post(noteSave(2, id, QString(), QString(), 0, QString(), t, first)), "msg"), QString());
    // Taken after the preparing save, so that the comparisons below cover the failing save alone.
    const QStringList linesBefore = lineRows(id);
    const QStringList headerBefore = rows(QStringLiteral("select * from ss_sale where saleid = ?"), {id});
    const qint64 allLines = count(QStringLiteral("select count(*) from ss_saledetail"));

    MemTable saved = lines(id);
    ASSERT_EQ(saved.rowCount(), 3);
    // Each edited row gets its own editdata key, counted from 0, so the third line is found under
    // editdata2.
    for (saved.first(); !saved.eof(); saved.next()) {
        saved.edit();
        saved.setFieldValue(QStringLiteral("qty"), 99);
        saved.post();
    }
    appendLine(saved, 8, QStringLiteral("added"), 1, 1);
    DeltaPack pack;
    ServerRequest r =
        noteSave(2, id, QString(), QStringLiteral("m_remark='changed'"), 0, QString(), saved, pack);
    // The third changed line names a column the line table does not have.
    const JsonValue *third = r.body().find(QStringLiteral("editdata2"));
    ASSERT_TRUE(third && third->isArray());
    QStringList texts;
    // The texts are copied out because the array is then written back whole under the same key.
    for (int i = 0; i < third->size(); ++i)
        texts.append(third->at(i).text());
    // The first text holds the assignments; one more with an unknown column makes the database
    // refuse just this row, after the two before it.
    texts[0] += QStringLiteral(",nosuchcolumn=1");
    r.strings(QStringLiteral("editdata2"), texts);

    ServerReply reply = post(r);
    EXPECT_FALSE(key(reply, "msg").isEmpty());
    EXPECT_TRUE(key(reply, "msg").contains(QString::fromUtf16(u"修改明细第3行")))
        << key(reply, "msg").toStdString();
    EXPECT_EQ(lineRows(id), linesBefore);
    EXPECT_EQ(rows(QStringLiteral("select * from ss_sale where saleid = ?"), {id}), headerBefore);
    // Counting the whole table also catches the appended line, wherever it might have ended up.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_saledetail")), allLines);
    // The two entries are from the new note and the preparing save; the failed save logs nothing.
    EXPECT_EQ(logRows(id, 2).size(), 2);
}

// The request is written by hand, because it mixes one note's tbid with lines of another: an
// insert that names the other note's saleid, and a delete by the other note's line key.
TEST_F(BillEndpointsTest, LinesOfOtherBillsAreOutOfReach)
{
    const qint64 id = newNote();
    // A demo note that is already audited, with lines of its own.
    const qint64 other = noteInState(1);
    const QStringList otherLines = lineRows(other);
    const qint64 otherLine =
        scalar(QStringLiteral("select min(saledetailid) from ss_saledetail where saleid = ?"), {other})
            .toLongLong();
    ServerRequest r(Endpoint::AA_EditBill);
    r.text(QStringLiteral("modalflag"), QStringLiteral("1"))
        .text(QStringLiteral("billflag"), QStringLiteral("0"))
        .text(QStringLiteral("updateflag"), QStringLiteral("0"))
        .text(QStringLiteral("tbid"), QString::number(id)) // a string here, as some senders write it
        .text(QStringLiteral("masterpk"), QStringLiteral("saleid"))
        .text(QStringLiteral("masterfldname"), QString())
        .text(QStringLiteral("masterfldcontent"), QString())
        .text(QStringLiteral("passflag"), QStringLiteral("0"))
        .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
        .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
        .text(QStringLiteral("billid"), QString())
        .text(QStringLiteral("detailtbname0"), QStringLiteral("ss_saledetail"))
        .text(QStringLiteral("insertcnt0"), QStringLiteral("1"))
        .strings(QStringLiteral("insertdata0"),
                 {QStringLiteral("saleid,name"), QStringLiteral("%1,'moved'").arg(other),
                  QStringLiteral("saledetailid=0"), QString(), QStringLiteral("saledetailid")})
        .text(QStringLiteral("editcnt0"), QStringLiteral("0"))
        .text(QStringLiteral("delcnt0"), QStringLiteral("1"))
        .strings(QStringLiteral("deldata0"), {QStringLiteral("saledetailid=%1").arg(otherLine)});
    // The save itself succeeds: the foreign delete matches nothing and is not reported as an
    // error.
    EXPECT_EQ(key(post(r), "msg"), QString());
    EXPECT_EQ(lineRows(other), otherLines);
    // The saleid in the inserted values gives way to the note being saved.
    EXPECT_EQ(scalar(QStringLiteral("select saleid from ss_saledetail where name = 'moved'")).toLongLong(),
              id);
}

TEST_F(BillEndpointsTest, SaveRefusals)
{
    const qint64 audited = noteInState(1);
    MemTable t = lines(0);
    struct Case
    {
        int updateflag;
        qint64 id;
        // Null stands for the full value list of a new note, filled in below; the other cases
        // bring their own text.
        const char *content;
        const char *billId;
        const char16_t *msg;
    } cases[] = {
        {2, audited, "m_remark='x'", "", u"只有待审核的单据才能修改！"},
        {2, 9999, "m_remark='x'", "", u"单据不存在，可能已被删除！"},
        {1, 0, nullptr, "SH-20230801-0001", u"单据编号“SH-20230801-0001”已存在，请重新输入！"},
        {7, 0, "", "", u"不支持的保存方式：7！"},
    };
    // Counted before the refused saves, so that both this loop and the two requests after it can
    // be held against the same number.
    const qint64 notes = count(QStringLiteral("select count(*) from ss_sale"));
    for (const Case &c : cases) {
        MemTable detail = lines(0);
        appendLine(detail, 1, QStringLiteral("x"), 1, 1);
        DeltaPack pack;
        const QString content = c.content ? QLatin1String(c.content) : newNoteContent(1, 1);
        // The column list goes only with updateflag 1; a change of an existing note has its
        // columns inside the assignments.
        ServerReply r = post(noteSave(c.updateflag, c.id, c.updateflag == 1 ? kHeaderFields : QString(),
                                      content, 0, QLatin1String(c.billId), detail, pack));
        EXPECT_EQ(key(r, "msg"), QString::fromUtf16(c.msg)) << c.updateflag << " " << c.id;
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_sale")), notes);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_saledetail where name = 'x'")), 0);

    // Lines of another table, a header key that is not the note's.
    DeltaPack pack;
    // The table t has no lines, so the refusals that follow can come only from the names in the
    // request.
    ServerRequest wrong = noteSave(1, 0, kHeaderFields, newNoteContent(1, 1), 0, QString(), t, pack);
    wrong.text(QStringLiteral("detailtbname0"), QStringLiteral("aa_goodsprice"));
    EXPECT_FALSE(key(post(wrong), "msg").isEmpty());
    // The right table is put back first, so that the second refusal is due to masterpk alone.
    wrong.text(QStringLiteral("detailtbname0"), QStringLiteral("ss_saledetail"));
    wrong.text(QStringLiteral("masterpk"), QStringLiteral("goodsid"));
    EXPECT_FALSE(key(post(wrong), "msg").isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_sale")), notes);
}

TEST_F(BillEndpointsTest, SaveWithAuditAndAReceiptAgainstTheNote)
{
    // Passflag 1 audits the note in the save that creates it: the state goes straight to 1,
    // emp_date takes the clock's time, and the log has one entry for each of the two acts.
    const qint64 id = newNote(QString(), 1);
    EXPECT_EQ(rows(QStringLiteral("select billstate, emp_date from ss_sale where saleid = ?"), {id}),
              QStringList{QStringLiteral("1|2023-08-14 09:30:00")});
    EXPECT_EQ(logRows(id, 2),
              (QStringList{QString::fromUtf16(u"新增送货单"), QString::fromUtf16(u"审核送货单")}));

    MemTable receiptLines;
    // As with notes, key 0 gives an empty table with its columns. It is read from the view, while
    // the changes are packed for the table ss_chargedetail below.
    SrvGetPackData(receiptLines, client, 0, QStringLiteral("v_ss_chargedetail a"), QStringLiteral("*"),
                   QStringLiteral("chargedetailid asc"), 1, QStringLiteral("chargeid=0"));
    ASSERT_TRUE(receiptLines.isActive());
    receiptLines.append();
    // referbilltype and referbillid tie the receipt line to the delivery note; this is how the
    // payment finds its way to the note's balance.
    receiptLines.setFieldValue(QStringLiteral("referbilltype"), 0);
    receiptLines.setFieldValue(QStringLiteral("referbillid"), id);
    receiptLines.setFieldValue(QStringLiteral("amt"), 5);
    receiptLines.post();
    // The same endpoint takes receipts: billflag 1 goes with the key chargeid and the receipt's
    // own header columns.
    ServerRequest r(Endpoint::AA_EditBill);
    r.text(QStringLiteral("modalflag"), QStringLiteral("1"))
        .text(QStringLiteral("billflag"), QStringLiteral("1"))
        .text(QStringLiteral("updateflag"), QStringLiteral("1"))
        .number(QStringLiteral("tbid"), 0)
        .text(QStringLiteral("masterpk"), QStringLiteral("chargeid"))
        .text(QStringLiteral("masterfldname"),
              QStringLiteral("billsource,billdate,op_name,billtype,companyid,totalamt,discamt,factamt"))
        .text(QStringLiteral("masterfldcontent"), QString::fromUtf16(u"0,'2023-08-14','管理员',0,1,5,0,5"))
        .number(QStringLiteral("passflag"), 0)
        .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
        .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
        .text(QStringLiteral("billid"), QString());
    DeltaPack pack;
    ASSERT_TRUE(pack.PackDeltaJson(receiptLines, r, 0, QStringLiteral("ss_chargedetail"),
                                   QStringLiteral("chargedetailid")));
    ServerReply reply = post(r);
    EXPECT_EQ(key(reply, "msg"), QString());
    const qint64 charge = key(reply, "tbid").toLongLong();
    // Receipts have a prefix and a serial of their own. The 0004 rests on the receipts already in
    // the demo data and changes if some are added there.
    EXPECT_EQ(
        scalar(QStringLiteral("select billcode from ss_charge where chargeid = ?"), {charge}).toString(),
        QStringLiteral("SK-20230814-0004"));
    // The note was for 8; with 5 received, 3 are still owed.
    EXPECT_EQ(rows(QStringLiteral("select d_rvdamt, d_rveamt from v_ss_sale where saleid = ?"), {id}),
              QStringList{QStringLiteral("5|3")});
    EXPECT_EQ(logRows(charge, 3), QStringList{QString::fromUtf16(u"新增收款单")});
}

TEST_F(BillEndpointsTest, APureAuditSendsNothingButThePassFlag)
{
    const qint64 id = newNote();
    // Loaded and left as it is, so the change set is packed with no rows; updateflag 0 says that
    // the header has not changed either.
    MemTable unchanged = lines(id);
    DeltaPack pack;
    ServerReply r = post(noteSave(0, id, QString(), QString(), 1, QString(), unchanged, pack));
    EXPECT_EQ(key(r, "msg"), QString());
    EXPECT_EQ(state(id), 1);
    EXPECT_EQ(logRows(id, 2),
              (QStringList{QString::fromUtf16(u"新增送货单"), QString::fromUtf16(u"审核送货单")}));
    // Audited, it takes no more saves.
    DeltaPack again;
    // The state is checked before anything else is looked at: the same request is refused now,
    // although it would change no data.
    EXPECT_EQ(key(post(noteSave(0, id, QString(), QString(), 1, QString(), unchanged, again)), "msg"),
              QString::fromUtf16(u"只有待审核的单据才能修改！"));
}

// Walks one note through its states, with refused requests in between. Each step starts from the
// state the step before it left, so the order of the table matters.
TEST_F(BillEndpointsTest, StateChangesOnlyFromTheirState)
{
    const qint64 id = newNote();
    const qint64 lineCount = lineRows(id).size();
    ASSERT_EQ(lineCount, 2);
    QString msg;
    struct Step
    {
        // 0 audits, 1 takes the audit back, 2 voids, 3 takes the voiding back, and 4 deletes.
        int proflag;
        // Voiding and its reversal are sent with -100, the other operations with 0 for a delivery
        // note.
        int billflag;
        const char16_t *msg; // empty: done
        int stateAfter;      // -1: deleted
    } steps[] = {
        {1, 0, u"只有已审核的单据才能反审核！", 0},
        {3, -100, u"只有已作废的单据才能反作废！", 0},
        {2, -100, u"", 2},
        {0, 0, u"只有待审核的单据才能审核！", 2},
        {4, 0, u"只有待审核的单据才能删除！", 2},
        {3, -100, u"", 0},
        {0, 0, u"", 1},
        {0, 0, u"只有待审核的单据才能审核！", 1},
        {4, 0, u"只有待审核的单据才能删除！", 1},
        {1, 0, u"", 0},
        {7, 0, u"不支持的单据操作：7！", 0},
        {4, 0, u"", -1},
        {0, 0, u"单据不存在，可能已被删除！", -1},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, s.proflag, s.billflag, int(id)), QString::fromUtf16(s.msg))
            << s.proflag;
        // A deleted note has no state left to read, so its absence is counted instead.
        if (s.stateAfter >= 0)
            EXPECT_EQ(state(id), s.stateAfter) << s.proflag;
        else
            EXPECT_EQ(count(QStringLiteral("select count(*) from ss_sale where saleid = ?"), {id}), 0);
    }
    EXPECT_TRUE(lineRows(id).isEmpty()); // the lines went with the note
    // One entry from the save and one for each of the five steps that went through; refused steps
    // leave none. The entries outlive the note.
    EXPECT_EQ(logRows(id, 2),
              (QStringList{QString::fromUtf16(u"新增送货单"), QString::fromUtf16(u"作废送货单"),
                           QString::fromUtf16(u"反作废送货单"), QString::fromUtf16(u"审核送货单"),
                           QString::fromUtf16(u"反审核送货单"), QString::fromUtf16(u"删除送货单")}));
}

// Receipts go through the same call with billflag 1 but cannot be voided.
TEST_F(BillEndpointsTest, ReceiptStates)
{
    // Takes a receipt still waiting for audit from the demo data, so that the audit below is
    // allowed.
    const qint64 charge =
        scalar(QStringLiteral("select min(chargeid) from ss_charge where billstate = 0")).toLongLong();
    ASSERT_GT(charge, 0);
    QString msg;
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 2, 1, int(charge)), QString::fromUtf16(u"收款单不能作废！"));
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 0, 1, int(charge)), QString());
    EXPECT_EQ(scalar(QStringLiteral("select billstate from ss_charge where chargeid = ?"), {charge}).toInt(),
              1);
    // An unknown billflag is refused before any bill is touched; the receipt stays audited for the
    // next step.
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 0, 5, int(charge)), QString::fromUtf16(u"不支持的单据类型！"));
    // The audit is taken back first so that the receipt is waiting again when it is deleted.
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 1, 1, int(charge)), QString());
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 4, 1, int(charge)), QString());
    // The receipt's lines must go with it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_chargedetail where chargeid = ?"), {charge}), 0);
}

// The settings save has no header: modalflag 100 marks it, the master keys are empty, and the work
// is in two change sets for two tables.
TEST_F(BillEndpointsTest, SystemSettingsSaveWithTwoChangeSets)
{
    MemTable settings;
    SrvGetPackData(settings, client, 0, QStringLiteral("xt_accountset"), QStringLiteral("*"),
                   QStringLiteral("remark asc,cfgkey asc"), 1, QStringLiteral("typeflag=0"));
    MemTable numbers;
    SrvGetPackData(numbers, client, 0, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                   QStringLiteral("billconfigid asc"), 1, QString());
    ASSERT_TRUE(settings.isActive() && numbers.isActive());
    // The loop only moves the cursor; the break leaves it on the printpreview row, which edit()
    // then changes.
    for (settings.first(); !settings.eof(); settings.next())
        if (settings.fieldValue(QStringLiteral("cfgkey")).toString() == u"printpreview")
            break;
    settings.edit();
    settings.setFieldValue(QStringLiteral("cfgvalues"), QStringLiteral("0"));
    settings.post();
    numbers.first(); // 送货单
    numbers.edit();
    numbers.setFieldValue(QStringLiteral("codetype"), QString::fromUtf16(u"年月"));
    // Set as a boolean and stored as 1, as the check below expects.
    numbers.setFieldValue(QStringLiteral("notype"), true);
    numbers.post();

    ServerRequest r(Endpoint::AA_EditBill);
    r.text(QStringLiteral("modalflag"), QStringLiteral("100"))
        .text(QStringLiteral("billflag"), QStringLiteral("0"))
        .text(QStringLiteral("updateflag"), QStringLiteral("0"))
        .text(QStringLiteral("tbid"), QStringLiteral("0"))
        .text(QStringLiteral("masterpk"), QString())
        .text(QStringLiteral("masterfldname"), QString())
        .text(QStringLiteral("masterfldcontent"), QString())
        .text(QStringLiteral("passflag"), QStringLiteral("0"))
        .text(QStringLiteral("tbcnt"), QStringLiteral("2"))
        .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
        .text(QStringLiteral("billid"), QString());
    DeltaPack pack;
    // Both packs go into one request under the numbers 0 and 1, matching the tbcnt of 2 above.
    ASSERT_TRUE(
        pack.PackDeltaJson(settings, r, 0, QStringLiteral("xt_accountset"), QStringLiteral("accountsetid")));
    ASSERT_TRUE(
        pack.PackDeltaJson(numbers, r, 1, QStringLiteral("xt_billconfig"), QStringLiteral("billconfigid")));
    ServerReply reply = post(r);
    EXPECT_EQ(key(reply, "msg"), QString());
    EXPECT_EQ(scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey = 'printpreview'"))
                  .toString(),
              QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("select codetype, notype from xt_billconfig where billtype = ?"),
                   {QString::fromUtf16(u"送货单")}),
              QStringList{QString::fromUtf16(u"年月|1")});
    // The new rule numbers the next note: by month, the serial starting again.
    EXPECT_EQ(scalar(QStringLiteral("select billcode from ss_sale where saleid = ?"), {newNote()}).toString(),
              QStringLiteral("SH-202308-0001"));

    // Nothing changed: still sent, still fine.
    DeltaPack none;
    // Loaded anew, because the first two tables still hold the changes that were just sent.
    MemTable clean1, clean2;
    SrvGetPackData(clean1, client, 0, QStringLiteral("xt_accountset"), QStringLiteral("*"),
                   QStringLiteral("cfgkey asc"), 1, QStringLiteral("typeflag=0"));
    SrvGetPackData(clean2, client, 0, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                   QStringLiteral("billconfigid asc"), 1, QString());
    // The copy keeps the header keys of the first save; the two unchanged tables are then packed
    // under the same numbers.
    ServerRequest empty = r;
    ASSERT_TRUE(none.PackDeltaJson(clean1, empty, 0, QStringLiteral("xt_accountset"),
                                   QStringLiteral("accountsetid")));
    ASSERT_TRUE(none.PackDeltaJson(clean2, empty, 1, QStringLiteral("xt_billconfig"),
                                   QStringLiteral("billconfigid")));
    EXPECT_EQ(key(post(empty), "msg"), QString());
}

// Rows with typeflag 1 cannot be changed through the settings save, and neither can tables other
// than those of the settings.
TEST_F(BillEndpointsTest, SettingsOfTheServerAndOtherTablesAreOutOfReach)
{
    const qint64 own =
        scalar(QStringLiteral("select accountsetid from xt_accountset where typeflag = 1")).toLongLong();
    const QString value =
        scalar(QStringLiteral("select cfgvalues from xt_accountset where accountsetid = ?"), {own})
            .toString();
    const qint64 preview =
        scalar(QStringLiteral("select accountsetid from xt_accountset where cfgkey = 'printpreview'"))
            .toLongLong();
    // Two edits in one change set: first a setting that may be changed, then one that may not. The
    // order matters, as the first could already have been written when the second is refused.
    ServerRequest r(Endpoint::AA_EditBill);
    r.text(QStringLiteral("modalflag"), QStringLiteral("100"))
        .text(QStringLiteral("tbid"), QStringLiteral("0"))
        .text(QStringLiteral("passflag"), QStringLiteral("0"))
        .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
        .text(QStringLiteral("detailtbname0"), QStringLiteral("xt_accountset"))
        .number(QStringLiteral("insertcnt0"), 0)
        .number(QStringLiteral("editcnt0"), 2)
        .strings(QStringLiteral("editdata0"),
                 {QStringLiteral("cfgvalues='9'"), QStringLiteral("accountsetid=%1").arg(preview),
                  QStringLiteral("accountsetid=0"), QString()})
        .strings(QStringLiteral("editdata1"),
                 {QStringLiteral("cfgvalues='9'"), QStringLiteral("accountsetid=%1").arg(own),
                  QStringLiteral("accountsetid=0"), QString()})
        .number(QStringLiteral("delcnt0"), 0);
    EXPECT_FALSE(key(post(r), "msg").isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select cfgvalues from xt_accountset where accountsetid = ?"), {own})
                  .toString(),
              value);
    // The permitted edit must be undone along with the refused one.
    EXPECT_NE(scalar(QStringLiteral("select cfgvalues from xt_accountset where accountsetid = ?"), {preview})
                  .toString(),
              QStringLiteral("9"));

    // The edit count is set to 0, so the table name alone must be enough for a refusal.
    r.text(QStringLiteral("detailtbname0"), QStringLiteral("aa_staff"));
    r.number(QStringLiteral("editcnt0"), 0);
    EXPECT_FALSE(key(post(r), "msg").isEmpty());
}

// Each case spoils one key of an otherwise good request for a new note. The server must still
// answer properly, with a message and the id 0, and save nothing.
TEST_F(BillEndpointsTest, MalformedChangeSets)
{
    struct Case
    {
        const char *key;
        JsonValue value;
    };
    // Counts may come as text, as the requests above send them, so "two" fails for not being a
    // number and not for being a string. A count of 3 fails because only one line was packed.
    const Case cases[] = {
        {"insertcnt0", JsonValue("two")},
        {"insertcnt0", JsonValue::number(-1)},
        {"insertcnt0", JsonValue::number(3)}, // more rows than keys
        {"insertdata0", JsonValue("not an array")},
        {"detailtbname0", JsonValue::number(5)},
        {"tbcnt", JsonValue("x")},
    };
    const qint64 notes = count(QStringLiteral("select count(*) from ss_sale"));
    for (const Case &c : cases) {
        MemTable t = lines(0);
        appendLine(t, 1, QStringLiteral("bad"), 1, 1);
        DeltaPack pack;
        ServerRequest r = noteSave(1, 0, kHeaderFields, newNoteContent(1, 1), 0, QString(), t, pack);
        r.body().insert(QLatin1String(c.key), c.value);
        ServerReply reply = post(r);
        // The reply as such must be sound, because the error is reported inside it; the checks
        // below read its keys.
        ASSERT_TRUE(reply.ok()) << c.key;
        EXPECT_FALSE(key(reply, "msg").isEmpty()) << c.key;
        EXPECT_EQ(key(reply, "tbid"), QStringLiteral("0")) << c.key;
    }
    // Counted after the loop, so that a note left behind by any of the cases would show.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_sale")), notes);
}

} // namespace
