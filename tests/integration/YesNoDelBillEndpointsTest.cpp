/*
 * Drives SrvYesNoDelBill against seeded delivery notes and checks three things: the returned
 * message, the row in ss_sale and the rows in xt_log. The clock is frozen for each test, so a
 * stamp can be compared as a plain string. The first test walks one note through a table of moves
 * in which a step starts from the state the step before it left, so the table's order matters. The
 * second needs a note that a receipt refers to, sees it refused, removes the receipt through the
 * same call and tries again.
 */
#include "core/protocol/BillRequests.h"
#include "server/sql/ServerClock.h"
#include "tests/integration/EndpointFixture.h"

#include <QDateTime>

// The delivery-note states through AA_YesNoDelBill/ on the demo notes: which moves each
// state allows, the time stamps on the server's clock, the receipts that keep a note
// audited, and the log row of every change.
namespace {

class YesNoDelBillEndpointsTest : public EndpointFixture
{
protected:
    void SetUp() override
    {
        EndpointFixture::SetUp();
        ServerClock::setFixed(QDateTime(QDate(2023, 8, 23), QTime(14, 5, 6)));
    }
    // The fixed time is set through a static call and is not held by the fixture, so it has to be
    // undone here.
    void TearDown() override
    {
        ServerClock::reset();
        EndpointFixture::TearDown();
    }
    // min() picks one note when a day has several. On a day without notes it gives NULL, which
    // toLongLong() turns into 0.
    qint64 noteOfDay(int day) const
    {
        return scalar(QStringLiteral("select min(saleid) from ss_sale where billdate = ?"),
                      {QDate(2023, 8, day).toString(Qt::ISODate)})
            .toLongLong();
    }
    QString stateRow(qint64 id) const
    {
        return rows(QStringLiteral("select billstate, emp_date, zf_date from ss_sale where saleid = ?"), {id})
            .value(0, QStringLiteral("<gone>"));
    }
    QString lastLog(qint64 id) const
    {
        return rows(QStringLiteral("select opcontent, opdate from xt_log where billid = ? and logflag = 2 "
                                   "order by logid desc limit 1"),
                    {id})
            .value(0);
    }
};

TEST_F(YesNoDelBillEndpointsTest, EachMoveFromTheStatesItAllows)
{
    // The demo note of 8 August is audited and no receipt names it.
    const qint64 id = noteOfDay(8);
    ASSERT_GT(id, 0);
    const QString now = QStringLiteral("2023-08-23 14:05:06");
    // In billstate 0 is waiting for audit, 1 audited and 2 voided. A refused step repeats the row
    // before it, so a refusal that changed anything shows. Voiding keeps emp_date and taking the
    // void back clears only zf_date; a new audit writes emp_date afresh and taking the audit back
    // sets it to NULL.
    struct Step
    {
        // 0 audits, 1 takes the audit back, 2 voids, 3 takes the void back, 4 deletes; 9 is
        // refused as unknown.
        int proflag;
        int billflag;
        const char16_t *msg; // empty: done
        const char16_t *row; // billstate|emp_date|zf_date after it
        const char16_t *log; // the newest log row's text, when done
    } steps[] = {
        {0, 0, u"只有待审核的单据才能审核！", u"1|2023-08-08 17:30:00|NULL", nullptr},
        {3, -100, u"只有已作废的单据才能反作废！", u"1|2023-08-08 17:30:00|NULL", nullptr},
        {4, 0, u"只有待审核的单据才能删除！", u"1|2023-08-08 17:30:00|NULL", nullptr},
        // An audited note may be voided.
        {2, -100, u"", u"2|2023-08-08 17:30:00|2023-08-23 14:05:06", u"作废送货单"},
        {2, -100, u"该送货单已作废！", u"2|2023-08-08 17:30:00|2023-08-23 14:05:06", nullptr},
        {1, 0, u"只有已审核的单据才能反审核！", u"2|2023-08-08 17:30:00|2023-08-23 14:05:06", nullptr},
        {3, -100, u"", u"0|2023-08-08 17:30:00|NULL", u"反作废送货单"},
        {0, 0, u"", u"1|2023-08-23 14:05:06|NULL", u"审核送货单"},
        {1, 0, u"", u"0|NULL|NULL", u"反审核送货单"},
        {2, -100, u"", u"2|NULL|2023-08-23 14:05:06", u"作废送货单"},
        {3, -100, u"", u"0|NULL|NULL", u"反作废送货单"},
        {9, 0, u"不支持的单据操作：9！", u"0|NULL|NULL", nullptr},
        {0, 5, u"不支持的单据类型！", u"0|NULL|NULL", nullptr},
        {4, 0, u"", u"<gone>", u"删除送货单"},
        {0, 0, u"单据不存在，可能已被删除！", u"<gone>", nullptr},
    };
    QString msg;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.proflag);
        // Log rows pile up over the steps, so each step is judged by the difference and not by a
        // total.
        const qint64 logsBefore =
            count(QStringLiteral("select count(*) from xt_log where billid = ? and logflag = 2"), {id});
        EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, s.proflag, s.billflag, int(id)), QString::fromUtf16(s.msg));
        EXPECT_EQ(stateRow(id), QString::fromUtf16(s.row));
        const qint64 logsAfter =
            count(QStringLiteral("select count(*) from xt_log where billid = ? and logflag = 2"), {id});
        if (s.log) {
            EXPECT_EQ(logsAfter, logsBefore + 1);
            EXPECT_EQ(lastLog(id), QString::fromUtf16(s.log) + u'|' + now);
        } else {
            EXPECT_EQ(logsAfter, logsBefore);
        }
    }
    // Deleting the note must have taken its detail lines along.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_saledetail where saleid = ?"), {id}), 0);
}

TEST_F(YesNoDelBillEndpointsTest, AReceiptKeepsItsNoteAudited)
{
    // The note of 1 August is collected by the receipt of 15 August.
    const qint64 id = noteOfDay(1);
    const QString receipt =
        scalar(QStringLiteral(
                   "select c.billcode from ss_charge c join ss_chargedetail d on d.chargeid = c.chargeid "
                   "where d.referbillid = ?"),
               {id})
            .toString();
    ASSERT_FALSE(receipt.isEmpty());
    QString msg;
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 1, 0, int(id)),
              QStringLiteral("该送货单已被收款单“%1”收款，不能反审核！").arg(receipt));
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 2, -100, int(id)),
              QStringLiteral("该送货单已被收款单“%1”收款，不能作废！").arg(receipt));
    EXPECT_EQ(stateRow(id), QStringLiteral("1|2023-08-01 17:30:00|NULL"));
    // Once the receipt is gone the note can be taken back.
    const qint64 charge =
        scalar(QStringLiteral("select chargeid from ss_charge where billcode = ?"), {receipt}).toLongLong();
    // With billflag 1 the same call works on receipts, so the id is a chargeid here. The receipt's
    // audit is taken back before the delete.
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 1, 1, int(charge)), QString());
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 4, 1, int(charge)), QString());
    EXPECT_EQ(SrvYesNoDelBill(msg, client, 0, 1, 0, int(id)), QString());
    EXPECT_EQ(stateRow(id), QStringLiteral("0|NULL|NULL"));
}

} // namespace
