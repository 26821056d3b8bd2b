/*
 * Posts receipt saves through the server's edit endpoint and checks both the reply text and what
 * the database holds afterwards. A test writes its delivery notes straight into ss_sale, fills a
 * MemTable of receipt lines that point at them, sends it with save(), then compares the view's
 * figures from owed() with the stored column from stored(). Auditing and deleting a receipt go
 * through SrvYesNoDelBill. The expected messages quote bill codes numbered by the order of the
 * note() calls, so adding or moving such a call changes the texts a test must expect.
 */
#include "core/protocol/BillRequests.h"
#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "server/sql/ServerClock.h"
#include "tests/integration/EndpointFixture.h"

#include <QDateTime>

// Receipt saves against the delivery notes they collect for: the notes each line must
// name, the caps, the notes' amounts that follow, and the keys of typed customers.
namespace {

class ChargeRulesTest : public EndpointFixture
{
protected:
    void SetUp() override
    {
        EndpointFixture::SetUp();
        // The day matches the billdate that save() sends, one day after the date note() gives its
        // rows.
        ServerClock::setFixed(QDateTime(QDate(2023, 8, 20), QTime(9, 30)));
    }
    void TearDown() override
    {
        // The fixed time is set through a static call and would outlive this object, so it is
        // undone here for the tests that run later.
        ServerClock::reset();
        EndpointFixture::TearDown();
    }

    // A delivery note of `amount` in `state`, written straight into the database.
    qint64 note(double amount, int state = 1, const QVariant &companyId = 1,
                const QString &typedName = QStringLiteral("客户"))
    {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("insert into ss_sale (billcode, billdate, billstate, companyid, kh_name, "
                                 "factamt, d_rveamt) values (?, '2023-08-19', ?, ?, ?, ?, ?)"));
        // The values must follow the order of the placeholders; billdate is a literal and takes
        // none. The amount is bound twice, as factamt and as d_rveamt, so a note starts with
        // nothing collected. A default QVariant for companyId is stored as NULL.
        for (const QVariant &v : {QVariant(QStringLiteral("T-%1").arg(++m_notes)), QVariant(state), companyId,
                                  QVariant(typedName), QVariant(amount), QVariant(amount)})
            q.addBindValue(v);
        EXPECT_TRUE(q.exec());
        return q.lastInsertId().toLongLong();
    }

    // Reads a receipt's lines through the view, which also supplies the columns that addLine()
    // fills. A new receipt starts from id 0, which yields the columns without rows. Sorting by
    // chargedetailid keeps lines in the order they were added, and the tests rely on that when
    // they address them by position.
    MemTable receiptLines(qint64 chargeId)
    {
        MemTable t;
        SrvGetPackData(t, client, 0, QStringLiteral("v_ss_chargedetail a"), QStringLiteral("*"),
                       QStringLiteral("chargedetailid asc"), 1, QStringLiteral("chargeid=%1").arg(chargeId));
        return t;
    }
    static void addLine(MemTable &t, const QVariant &saleId, double amt)
    {
        t.append();
        t.setFieldValue(QStringLiteral("referbilltype"), 0);
        // An invalid QVariant leaves referbillid unset, which is how a test builds a line that
        // names no note.
        if (saleId.isValid())
            t.setFieldValue(QStringLiteral("referbillid"), saleId);
        t.setFieldValue(QStringLiteral("amt"), amt);
        t.post();
    }
    static void setAmount(MemTable &t, int row, double amt)
    {
        // Callers count rows from 0, while setRecNo counts from 1.
        t.setRecNo(row + 1);
        t.edit();
        t.setFieldValue(QStringLiteral("amt"), amt);
        t.post();
    }

    // The receipt editor's request: new (updateflag 1) or edited (0 without header changes).
    // The editor names a typed customer as his notes do.
    ServerReply save(qint64 chargeId, const MemTable &lines, qint64 companyId = 1, int passflag = 0,
                     const QString &customerName = QString::fromUtf16(u"散客"))
    {
        ServerRequest r(Endpoint::AA_EditBill);
        // With chargeId 0 the header travels as two parallel lists, so names and values must stay
        // in the same order. For an existing receipt both lists are empty and only the lines can
        // change; companyId and customerName are then ignored.
        r.text(QStringLiteral("modalflag"), QStringLiteral("1"))
            .text(QStringLiteral("billflag"), QStringLiteral("1"))
            .text(QStringLiteral("updateflag"), chargeId == 0 ? QStringLiteral("1") : QStringLiteral("0"))
            .number(QStringLiteral("tbid"), chargeId)
            .text(QStringLiteral("masterpk"), QStringLiteral("chargeid"))
            .text(QStringLiteral("masterfldname"),
                  chargeId == 0 ? QStringLiteral("billsource,billdate,op_name,billtype,companyid,kh_name")
                                : QString())
            .text(QStringLiteral("masterfldcontent"),
                  chargeId == 0
                      ? QStringLiteral("0,'2023-08-20','op',0,%1,'%2'").arg(companyId).arg(customerName)
                      : QString())
            .number(QStringLiteral("passflag"), passflag)
            .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
            .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
            .text(QStringLiteral("billid"), QString());
        DeltaPack pack;
        // The lines are packed into the same request as table 0, the one table that tbcnt
        // announces, so this has to happen before post().
        EXPECT_TRUE(pack.PackDeltaJson(lines, r, 0, QStringLiteral("ss_chargedetail"),
                                       QStringLiteral("chargedetailid")));
        return post(r);
    }

    // Gives the view's collected and still owed amounts as one text: a note of 300 with 100
    // collected reads "100|200". An unknown id gives an empty string.
    QString owed(qint64 saleId)
    {
        return rows(QStringLiteral("select d_rvdamt, d_rveamt from v_ss_sale where saleid = ?"), {saleId})
            .value(0);
    }
    // Reads the table's own column instead of the view, so a test can tell whether a save also
    // wrote the new balance back to the note.
    double stored(qint64 saleId)
    {
        return scalar(QStringLiteral("select d_rveamt from ss_sale where saleid = ?"), {saleId}).toDouble();
    }
    qint64 charges() { return count(QStringLiteral("select count(*) from ss_charge")); }

    // Googletest builds a new fixture object for each test, so every test's first note is T-1.
    int m_notes = 0;
};

TEST_F(ChargeRulesTest, EachLineMustNameAnAuditedNoteAndStayWithinWhatItOwes)
{
    // The order of these calls fixes the codes in the messages below: audited is T-1, pending T-2,
    // voided T-3 and refund T-4.
    const qint64 audited = note(300);
    const qint64 pending = note(100, 0);
    const qint64 voided = note(100, 2);
    const qint64 refund = note(-50);
    struct Case
    {
        const char *what;
        QVariant saleId;
        double amt;
        const char16_t *msg; // empty: saved
    } cases[] = {
        {"part", audited, 120, u""},
        {"all", audited, 300, u""},
        {"above", audited, 300.01, u"送货单“T-1”本次收款300.01元，超过未收金额300元，不能保存！"},
        {"negative", audited, -20, u"送货单“T-1”本次收款-20元，超过未收金额300元，不能保存！"},
        {"no note", QVariant(), 10, u"收款明细第1行没有对应的送货单，不能保存！"},
        {"gone", 999999, 10, u"收款明细第1行的送货单不存在，可能已被删除！"},
        {"pending", pending, 10, u"送货单“T-2”未审核，不能收款！"},
        {"void", voided, 10, u"送货单“T-3”未审核，不能收款！"},
        {"refund", refund, -50, u""},
        {"refund above", refund, 10, u"送货单“T-4”本次收款10元，超过未收金额-50元，不能保存！"},
    };
    for (const Case &c : cases) {
        // Counted afresh for each case, so the check at the end of the loop holds for refused and
        // saved cases alike.
        const qint64 before = charges();
        MemTable t = receiptLines(0);
        addLine(t, c.saleId, c.amt);
        ServerReply r = save(0, t);
        EXPECT_EQ(key(r, "msg"), QString::fromUtf16(c.msg)) << c.what;
        // A refusal keeps nothing; a saved probe is taken back for the next case.
        if (QString::fromUtf16(c.msg).isEmpty()) {
            QString msg;
            // Action 4 deletes the receipt. Without it the "part" case would leave only 180 of
            // T-1's 300 to collect, and "all" would be refused.
            EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 4, 1, key(r, "tbid").toInt()), QString()) << c.what;
        }
        EXPECT_EQ(charges(), before) << c.what;
    }
    EXPECT_EQ(owed(audited), QStringLiteral("0|300"));
    EXPECT_EQ(stored(audited), 300.0);
}

TEST_F(ChargeRulesTest, MoneyCollectedOnceCannotBeCollectedAgainWhateverTheReceiptsState)
{
    const qint64 id = note(500);
    MemTable first = receiptLines(0);
    addLine(first, id, 500);
    ServerReply saved = save(0, first);
    ASSERT_EQ(key(saved, "msg"), QString());
    const qint64 charge = key(saved, "tbid").toLongLong();
    // The receipt is still pending here, yet its 500 already counts as collected.
    EXPECT_EQ(owed(id), QStringLiteral("500|0"));
    EXPECT_EQ(stored(id), 0.0);

    // Pending, then audited: the second receipt for the same money is refused both times.
    for (int audit = 0; audit < 2; ++audit) {
        MemTable second = receiptLines(0);
        addLine(second, id, 500);
        EXPECT_EQ(key(save(0, second), "msg"),
                  QString::fromUtf16(u"送货单“T-1”本次收款500元，超过未收金额0元，不能保存！"))
            << audit;
        QString msg;
        // The audit comes after the first attempt, so the second pass meets the same receipt in
        // its audited state.
        if (audit == 0) {
            EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 0, 1, int(charge)), QString());
        }
    }
    // Only the first receipt was added to the demo data; neither refused one left a row.
    EXPECT_EQ(charges(), DemoData::kChargeCount + 1);
    EXPECT_EQ(owed(id), QStringLiteral("500|0"));
}

TEST_F(ChargeRulesTest, EditingAPendingReceiptKeepsItsOwnCapAndTheNotesFollow)
{
    const qint64 a = note(300);
    const qint64 b = note(200);
    MemTable t = receiptLines(0);
    addLine(t, a, 100);
    addLine(t, b, 200);
    ServerReply r = save(0, t);
    ASSERT_EQ(key(r, "msg"), QString());
    const qint64 charge = key(r, "tbid").toLongLong();
    EXPECT_EQ(owed(a), QStringLiteral("100|200"));

    // While pending, each line's cap is what its note owes plus the line itself.
    MemTable edit = receiptLines(charge);
    ASSERT_EQ(edit.rowCount(), 2);
    // Note a owes 200 and this line holds 100, so its cap is 300. Note b owes 0 and its line holds
    // 200, so that cap is 200. Raising the first line to 300 is therefore accepted although the
    // note itself owes less.
    EXPECT_EQ(edit.value(0, edit.fieldIndex(QStringLiteral("by_d_rveamt"))).toDouble(), 300.0);
    EXPECT_EQ(edit.value(1, edit.fieldIndex(QStringLiteral("by_d_rveamt"))).toDouble(), 200.0);
    setAmount(edit, 0, 300);
    EXPECT_EQ(key(save(charge, edit), "msg"), QString());
    EXPECT_EQ(owed(a), QStringLiteral("300|0"));
    EXPECT_EQ(stored(a), 0.0);

    // A line taken off gives its note's money back.
    MemTable shorter = receiptLines(charge);
    // Record 2 is the line for note b.
    shorter.setRecNo(2);
    shorter.deleteRow();
    EXPECT_EQ(key(save(charge, shorter), "msg"), QString());
    EXPECT_EQ(owed(b), QStringLiteral("0|200"));
    EXPECT_EQ(stored(b), 200.0);

    // Audited, the cap is what the note still owes.
    QString msg;
    ASSERT_EQ(SrvYesNoDelBill(msg, client, 0, 0, 1, int(charge)), QString());
    MemTable audited = receiptLines(charge);
    // Note a is collected in full, so the cap is 0; the line's own 300 is no longer added.
    EXPECT_EQ(audited.value(0, audited.fieldIndex(QStringLiteral("by_d_rveamt"))).toDouble(), 0.0);
}

TEST_F(ChargeRulesTest, ARefusedEditLeavesTheReceiptAndTheNotesAsTheyWere)
{
    const qint64 a = note(300);
    MemTable t = receiptLines(0);
    addLine(t, a, 100);
    const qint64 charge = key(save(0, t), "tbid").toLongLong();
    ASSERT_GT(charge, 0);
    MemTable edit = receiptLines(charge);
    // 250 is within the cap of 300 (200 owed plus the line's 100), so only the second line can
    // cause the refusal. The checks below then show that the valid change was not kept either.
    setAmount(edit, 0, 250);
    addLine(edit, QVariant(), 5); // a row appended in the grid names no note
    EXPECT_EQ(key(save(charge, edit), "msg"),
              QString::fromUtf16(u"收款明细第2行没有对应的送货单，不能保存！"));
    EXPECT_EQ(rows(QStringLiteral("select amt from ss_chargedetail where chargeid = ?"), {charge}),
              QStringList{QStringLiteral("100")});
    EXPECT_EQ(owed(a), QStringLiteral("100|200"));
    EXPECT_EQ(stored(a), 200.0);
}

TEST_F(ChargeRulesTest, TypedCustomersHaveAKeyOfTheirOwn)
{
    const qint64 wang1 = note(100, 1, QVariant(), QString::fromUtf16(u"散客王"));
    const qint64 li = note(80, 1, QVariant(), QString::fromUtf16(u"散客李"));
    // This note has company id 0 where the first has NULL; both count as typed, and the shared
    // name gives them the same key.
    const qint64 wang2 = note(50, 1, 0, QString::fromUtf16(u"散客王"));
    // One key per typed name: the negative of its first note; real customers keep theirs.
    EXPECT_EQ(
        rows(QStringLiteral("select saleid, companyid from v_ss_sale where saleid in (?, ?, ?) "
                            "order by saleid"),
             {wang1, li, wang2}),
        (QStringList{QStringLiteral("%1|%2").arg(wang1).arg(-wang1), QStringLiteral("%1|%2").arg(li).arg(-li),
                     QStringLiteral("%1|%2").arg(wang2).arg(-wang1)}));
    // The negative keys must not match any real customer's id.
    EXPECT_EQ(count(QStringLiteral("select count(*) from v_ss_sale where companyid < 0 and companyid in "
                                   "(select companyid from aa_company)")),
              0);

    // The customer tree's grouped read: one node per typed name.
    MemTable tree;
    SrvGetPackData(tree, client, 0, QStringLiteral("v_ss_sale"), QStringLiteral("companyid,by_companyname"),
                   QStringLiteral("by_companyname asc"), 1,
                   QStringLiteral("d_rveamt<>0 and billstate=1 group by companyid,by_companyname"));
    QStringList typed;
    // Only negative keys are gathered, so real customers in the tree do not affect the expected
    // list.
    for (int r = 0; r < tree.rowCount(); ++r)
        if (tree.value(r, 0).toLongLong() < 0)
            typed << tree.value(r, 1).toString() + u'|' + tree.value(r, 0).toString();
    EXPECT_EQ(typed, (QStringList{QString::fromUtf16(u"散客李|%1").arg(-li),
                                  QString::fromUtf16(u"散客王|%1").arg(-wang1)}));
    MemTable notes;
    SrvGetPackData(notes, client, 0, QStringLiteral("v_ss_sale a"), QStringLiteral("saleid"),
                   QStringLiteral("saleid desc"), 1,
                   QStringLiteral("1=1 and a.companyid=%1 and d_rveamt<>0 and billstate=1").arg(-wang1));
    // Filtering by the shared key finds both notes, though neither stores it; the descending sort
    // puts the later one first.
    ASSERT_EQ(notes.rowCount(), 2);
    EXPECT_EQ(notes.value(0, 0).toLongLong(), wang2);

    // A receipt with that key keeps no customer record, only the typed name.
    MemTable t = receiptLines(0);
    addLine(t, wang1, 100);
    ServerReply r = save(0, t, -wang1, 0, QString::fromUtf16(u"散客王"));
    ASSERT_EQ(key(r, "msg"), QString());
    EXPECT_EQ(rows(QStringLiteral("select companyid, kh_name from ss_charge where chargeid = ?"),
                   {key(r, "tbid").toLongLong()}),
              QStringList{QString::fromUtf16(u"0|散客王")});
    EXPECT_EQ(owed(wang1), QStringLiteral("100|0"));
}

TEST_F(ChargeRulesTest, ANoteSavedWithATypedKeyKeepsNoCustomerId)
{
    // A copy of a typed note carries the view's key; the note stores no customer id.
    const qint64 typed = note(100, 0, QVariant(), QString::fromUtf16(u"散客王"));
    ServerRequest r(Endpoint::AA_EditBill);
    // Here the header change is an assignment in masterfldcontent with masterfldname left empty,
    // unlike the paired lists of save(). No detail table is sent, so tbcnt is 0 and nothing is
    // packed.
    r.text(QStringLiteral("modalflag"), QStringLiteral("1"))
        .text(QStringLiteral("billflag"), QStringLiteral("0"))
        .text(QStringLiteral("updateflag"), QStringLiteral("2"))
        .number(QStringLiteral("tbid"), typed)
        .text(QStringLiteral("masterpk"), QStringLiteral("saleid"))
        .text(QStringLiteral("masterfldname"), QString())
        .text(QStringLiteral("masterfldcontent"), QStringLiteral("companyid=%1").arg(-typed))
        .number(QStringLiteral("passflag"), 0)
        .text(QStringLiteral("tbcnt"), QStringLiteral("0"))
        .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
        .text(QStringLiteral("billid"), QString());
    EXPECT_EQ(key(post(r), "msg"), QString());
    // The note's column stays NULL, whereas a receipt saved with such a key stores 0.
    EXPECT_EQ(rows(QStringLiteral("select companyid from ss_sale where saleid = ?"), {typed}),
              QStringList{QStringLiteral("NULL")});
}

} // namespace
