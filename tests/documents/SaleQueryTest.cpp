/*
 * Drives the query window through its widgets and checks each step in up to three places: the
 * requests in the server's journal, the window's own tables and grids, and the rows in the
 * database. A test usually opens the window through the fixture, narrows the list by preset and
 * search, ticks rows, queues the answer to the coming question and only then triggers the command.
 * The journal is cleared just before an action whose requests are counted, so that the count
 * covers that action alone. The expected dates rest on a server whose today is 12 August 2023.
 */
#include "tests/documents/SaleQueryFixture.h"

#include "platform/grid/GridModel.h"

#include <QMenu>
#include <QPushButton>

#include <cmath>

// The delivery-note query against the reference server: what it reads on opening, the
// condition of every search item and preset, and the bill operations on ticked notes.
namespace {

// Adds nothing to the fixture and only gives these tests a suite name. Both unnamed namespaces
// below use it, since within one source file they are the same namespace.
class SaleQuery : public SaleQueryFixture
{
};

TEST_F(SaleQuery, OpensOnTodaysNotesWithTheLinesOfTheFirst)
{
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("TFrm_SS_SaleQuery1"));
    EXPECT_EQ(w->TreeView1->currentItem()->text(0), QStringLiteral("今日"));
    EXPECT_EQ(w->ComboBox1->currentText(), QStringLiteral("模糊查询"));
    EXPECT_EQ(w->ComboBox1->count(), 13);
    // Opening must read the list once. A second read, say from selecting the first preset again,
    // would make the size 2 and fail here.
    const QList<JsonValue> list = reads(QStringLiteral("v_ss_sale a"));
    ASSERT_EQ(list.size(), 1);
    // "1=1" stands where a search condition would go, so the preset can be joined with "and"
    // whether or not there is a search.
    EXPECT_EQ(member(list[0], "condition"), QStringLiteral("1=1 and datediff(day,billdate,getdate())=0"));
    EXPECT_EQ(member(list[0], "sort"), QStringLiteral("saleid desc"));
    EXPECT_EQ(member(list[0], "flag"), QStringLiteral("1"));
    EXPECT_EQ(member(list[0], "curpage"), QStringLiteral("1"));
    EXPECT_TRUE(
        member(list[0], "fldname").startsWith(QStringLiteral("saleid,billtype,billstate,printqty,billcode")));
    // The two notes of 12 August, newest first.
    EXPECT_EQ(column(w->FDM_Master1, "billdate"), (QStringList{"2023-08-12", "2023-08-12"}));
    // Kept for the rest of the test: with the sort "saleid desc", ids[0] is the first row shown
    // and ids[1] the second.
    const QStringList ids = column(w->FDM_Master1, "saleid");
    EXPECT_GT(ids[0].toInt(), ids[1].toInt());
    EXPECT_EQ(status(w->Pager), QStringLiteral("总记录：2 总页数：1 当前页：1"));
    EXPECT_EQ(buttons(w->Pager), QStringLiteral("00000"));
    // The first row's lines.
    const QList<JsonValue> lines = reads(QStringLiteral("ss_saledetail a"));
    // The lines may be read more than once while the window opens, so only the last read is held
    // to the first row's id.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(member(lines.last(), "condition"), QStringLiteral("saleid=") + ids[0]);
    EXPECT_EQ(member(lines.last(), "sort"), QStringLiteral("tablecode asc"));
    EXPECT_EQ(member(lines.last(), "flag"), QStringLiteral("0"));
    EXPECT_TRUE(member(lines.last(), "fldname").startsWith(QStringLiteral("saleid,saledetailid,tablecode")));
    // The expected count comes from the database by note id, so the check does not depend on how
    // many lines the demo note has.
    EXPECT_EQ(w->FDM_Detail1.rowCount(),
              scalar(QStringLiteral("select count(*) from ss_saledetail where saleid=") + ids[0]).toInt());
    // LineBillID follows the note whose lines are loaded. It is checked here for row 0 and again
    // after the move to row 1, beside the condition that was really sent.
    EXPECT_EQ(w->LineBillID, ids[0].toInt());
    // Another row shows its own lines.
    w->cxGDBTV_M->setCurrentTableRow(1);
    settle();
    EXPECT_EQ(w->LineBillID, ids[1].toInt());
    EXPECT_EQ(member(reads(QStringLiteral("ss_saledetail a")).last(), "condition"),
              QStringLiteral("saleid=") + ids[1]);
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(SaleQuery, EverySearchItemMakesItsConditionWithTheQuoteDoubled)
{
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    // The position in this array is the index in ComboBox1. The conditions that join several
    // fields with "or" stand in parentheses, because "and" binds tighter: without them the preset
    // would narrow only the last field. The last three look into the note's lines, so they use
    // "exists" and still give one row per note.
    const char16_t *expected[] = {
        u" (a.billcode like '%a''b%' or a.billdate like '%a''b%' or a.by_companyname like '%a''b%' or "
        u"a.linkman "
        u"like '%a''b%' or a.phone like '%a''b%' or a.adr like '%a''b%' or a.m_remark like '%a''b%')",
        u" a.billcode like '%a''b%'",
        u" a.billdate like '%a''b%'",
        u" a.op_name like '%a''b%'",
        u" (a.by_companyname like '%a''b%' or a.linkman like '%a''b%' or a.phone like '%a''b%' or a.adr like "
        u"'%a''b%')",
        u" a.ywy_name like '%a''b%'",
        u" a.department_name like '%a''b%'",
        u" a.skfs_name like '%a''b%'",
        u" a.m_remark like '%a''b%'",
        u" exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.tablecode like '%a''b%')",
        u" exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.name like '%a''b%')",
        u" exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.goodsmodal like '%a''b%')",
    };
    // Stops before index 12, the thirteenth entry, which behaves differently and is tried after
    // the loop.
    for (int item = 0; item < 12; ++item) {
        SCOPED_TRACE(item);
        // Cleared for each item, so that the size of 1 below means one read per search.
        server.journal().clear();
        search(w, item, QStringLiteral("a'b"));
        EXPECT_EQ(w->SearchCond, QString::fromUtf16(expected[item]));
        const QList<JsonValue> list = reads(QStringLiteral("v_ss_sale a"));
        ASSERT_EQ(list.size(), 1);
        // The preset stays: the search narrows today's notes. The server takes the text.
        EXPECT_EQ(member(list[0], "condition"),
                  QString::fromUtf16(expected[item]) +
                      QStringLiteral(" and datediff(day,billdate,getdate())=0"));
        // A refused query and a search without hits both leave no rows; the active table tells
        // them apart.
        EXPECT_TRUE(w->FDM_Master1.isActive()) << "the server refused the condition";
        EXPECT_EQ(w->FDM_Master1.rowCount(), 0);
        // With nothing found the page count is 0, yet the current page stays at 1.
        EXPECT_EQ(status(w->Pager), QStringLiteral("总记录：0 总页数：0 当前页：1"));
    }
    // A text of the note number finds it, narrowed by the preset.
    search(w, 1, QStringLiteral("0812"));
    EXPECT_EQ(w->FDM_Master1.rowCount(), 2);
    // An empty text searches " 1=1"; "显示全部" with a text reads nothing; choosing it reads "1=1".
    search(w, 3, QString());
    // The leading space matters: an empty search text gives " 1=1", while choosing the last entry
    // of the box gives "1=1" without it, so the two ways can be told apart in the request.
    EXPECT_EQ(w->SearchCond, QStringLiteral(" 1=1"));
    EXPECT_EQ(member(reads(QStringLiteral("v_ss_sale a")).last(), "condition"),
              QStringLiteral(" 1=1 and datediff(day,billdate,getdate())=0"));
    server.journal().clear();
    search(w, 12, QStringLiteral("x"));
    EXPECT_TRUE(reads(QStringLiteral("v_ss_sale a")).isEmpty());
    // Calls the box's change handler directly with the index of the last entry. The preset of
    // today is still joined to the condition.
    w->ComboBox1Change(12);
    settle();
    EXPECT_EQ(member(reads(QStringLiteral("v_ss_sale a")).last(), "condition"),
              QStringLiteral("1=1 and datediff(day,billdate,getdate())=0"));
}

TEST_F(SaleQuery, EachPresetCountsOnTheServersClock)
{
    // Saturday 12 August 2023: its week began on Sunday the 6th.
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    // One entry of the preset tree: the caption to click, the condition the server must receive
    // and the number of rows that must come back.
    struct Preset
    {
        const char16_t *caption;
        const char *condition;
        QString expectedRows; // the notes' days, as SQL counts them
    };
    // Counts in the table ss_sale with fixed dates, not through the view and the getdate()
    // condition the window uses, so the expected number is reached by another way. It is text
    // because the row count is compared as text.
    const auto days = [this](const char *where) {
        return scalar(QStringLiteral("select count(*) from ss_sale where ") + QLatin1String(where))
            .toString();
    };
    // datediff counts the calendar borders crossed, not the time passed. From 31 July to 12 August
    // is 12 days but one month border, so that note belongs to 上月; Saturday 5 August lies before
    // the Sunday that began this week, so it belongs to 上周. The three state presets carry no date,
    // and 全部 adds nothing to "1=1".
    const Preset presets[] = {
        {u"今日", "1=1 and datediff(day,billdate,getdate())=0", days("billdate='2023-08-12'")},
        {u"昨日", "1=1 and datediff(day,billdate,getdate())=1", days("billdate='2023-08-11'")},
        {u"本周", "1=1 and datediff(week,billdate,getdate())=0",
         days("billdate between '2023-08-06' and '2023-08-12'")},
        {u"上周", "1=1 and datediff(week,billdate,getdate())=1",
         days("billdate between '2023-07-30' and '2023-08-05'")},
        {u"本月", "1=1 and datediff(month,billdate,getdate())=0", days("billdate like '2023-08%'")},
        {u"上月", "1=1 and datediff(month,billdate,getdate())=1", days("billdate like '2023-07%'")},
        {u"今年", "1=1 and datediff(year,billdate,getdate())=0", days("billdate like '2023%'")},
        {u"去年", "1=1 and datediff(year,billdate,getdate())=1", days("billdate like '2022%'")},
        {u"待审核", "1=1 and billstate=0", days("billstate=0")},
        {u"已审核", "1=1 and billstate=1", days("billstate=1")},
        {u"已作废", "1=1 and billstate=2", days("billstate=2")},
        {u"全部", "1=1", days("1=1")},
    };
    for (const Preset &p : presets) {
        SCOPED_TRACE(QString::fromUtf16(p.caption).toStdString());
        server.journal().clear();
        clickPreset(w, QString::fromUtf16(p.caption));
        EXPECT_EQ(member(reads(QStringLiteral("v_ss_sale a")).last(), "condition"),
                  QLatin1String(p.condition));
        // A table that is not active counts as 0 rows and is not asked for its row count.
        EXPECT_EQ(QString::number(w->FDM_Master1.isActive() ? w->FDM_Master1.rowCount() : 0), p.expectedRows);
    }
    // Holds the demo data itself to 7 notes in this week, so the 本周 entry cannot pass by comparing
    // 0 with 0.
    EXPECT_EQ(days("billdate between '2023-08-06' and '2023-08-12'"), QStringLiteral("7"));
}

TEST_F(SaleQuery, AuditOfThreeTickedNotesReportsTheOneAlreadyAudited)
{
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    // The notes of 9, 8 and 7 August: the second is audited.
    clickPreset(w, QStringLiteral("全部"));
    // The text is matched as a part of the date, so "2023-08-0" takes in 1 to 9 August; newest
    // first, the rows needed here are the top three.
    search(w, 2, QStringLiteral("2023-08-0"));
    ASSERT_GE(w->FDM_Master1.rowCount(), 3);
    EXPECT_EQ(column(w->FDM_Master1, "billdate").mid(0, 3),
              (QStringList{"2023-08-09", "2023-08-08", "2023-08-07"}));
    // The states 0, 1, 0 are what the test lives on: a refusal in the middle must not stop the
    // notes on either side of it from being audited.
    EXPECT_EQ(column(w->FDM_Master1, "billstate").mid(0, 3), (QStringList{"0", "1", "0"}));
    const QStringList ids = column(w->FDM_Master1, "saleid").mid(0, 3);
    tick(w, {0, 1, 2});
    server.journal().clear();
    // The answer is queued before the click, because the question appears while the click is being
    // handled.
    messages.answerNext(MessageSink::Answer::Yes);
    FailedRecordsReader failed;
    QTest::mouseClick(w->SpBtPass, Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定审核单据？"));
    // One request per note, the last ticked first, audit with billflag 0.
    const QList<JsonValue> ops = sent("AA_YesNoDelBill");
    ASSERT_EQ(ops.size(), 3);
    // The requests run against the list order: request 0 carries ids[2], the note of 7 August, and
    // request 2 carries ids[0], the note of 9 August.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(member(ops[i], "tbid"), ids[2 - i]);
        EXPECT_EQ(member(ops[i], "proflag"), QStringLiteral("0"));
        EXPECT_EQ(member(ops[i], "billflag"), QStringLiteral("0"));
        EXPECT_EQ(member(ops[i], "modalflag"), QStringLiteral("0"));
    }
    EXPECT_EQ(column(w->FDM_Master1, "billstate").mid(0, 3), (QStringList{"1", "1", "1"}));
    EXPECT_FALSE(cell(w, 0, "emp_date").isEmpty());
    EXPECT_TRUE(failed.seen());
    // Exactly one line, for row 2.
    EXPECT_EQ(failed.text(), QStringLiteral("序号2：只有待审核的单据才能审核！\n"));
    // The two audited notes are also looked up by id, so the result does not rest on the grid's
    // cells alone.
    EXPECT_EQ(noteState(ids[0].toLongLong()), 1);
    EXPECT_EQ(noteState(ids[2].toLongLong()), 1);
    EXPECT_TRUE(w->isEnabled());
    // After the batch, with its one refusal, the window must be enabled and the pager ready, or
    // the next command could not run.
    EXPECT_EQ(w->Pager->ListReady, 1);
}

TEST_F(SaleQuery, VoidSendsItsOwnBillFlagAndUnauditOfACollectedNoteIsRefused)
{
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    clickPreset(w, QStringLiteral("全部"));
    search(w, 2, QStringLiteral("2023-08-07"));
    ASSERT_EQ(w->FDM_Master1.rowCount(), 1);
    tick(w, {0});
    server.journal().clear();
    messages.answerNext(MessageSink::Answer::Yes);
    w->N1->trigger();
    settle();
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定作废单据？"));
    ASSERT_EQ(sent("AA_YesNoDelBill").size(), 1);
    // Voiding goes through the same endpoint as the audit and is told apart by proflag 2 and
    // billflag -100; the audit sends 0 for both.
    EXPECT_EQ(member(sent("AA_YesNoDelBill")[0], "billflag"), QStringLiteral("-100"));
    EXPECT_EQ(member(sent("AA_YesNoDelBill")[0], "proflag"), QStringLiteral("2"));
    EXPECT_EQ(cell(w, 0, "billstate"), QStringLiteral("2"));
    messages.answerNext(MessageSink::Answer::Yes);
    // No new tick is made between the two commands, so the row must still be chosen after the
    // void. Undoing it brings the state from 2 back to 0.
    w->N2->trigger();
    settle();
    EXPECT_EQ(member(sent("AA_YesNoDelBill").last(), "billflag"), QStringLiteral("-100"));
    EXPECT_EQ(cell(w, 0, "billstate"), QStringLiteral("0"));

    // The note of 1 August is collected by a receipt.
    search(w, 2, QStringLiteral("2023-08-01"));
    ASSERT_EQ(w->FDM_Master1.rowCount(), 1);
    // The refusal names the receipt, so its number is looked up through the receipt line that
    // refers to this note and then put into the expected text.
    const QString receipt =
        scalar(QStringLiteral(
                   "select c.billcode from ss_charge c join ss_chargedetail d on d.chargeid=c.chargeid "
                   "where d.referbillid=") +
               cell(w, 0, "saleid"))
            .toString();
    tick(w, {0});
    messages.answerNext(MessageSink::Answer::Yes);
    FailedRecordsReader failed;
    w->N11->trigger();
    settle();
    EXPECT_EQ(failed.text(),
              QStringLiteral("序号1：该送货单已被收款单“%1”收款，不能反审核！\n").arg(receipt));
    EXPECT_EQ(cell(w, 0, "billstate"), QStringLiteral("1"));
    // A No does nothing.
    server.journal().clear();
    // The note is still ticked and audited, so the answer No is the only thing that keeps the
    // request from being sent.
    messages.answerNext(MessageSink::Answer::No);
    w->N11->trigger();
    settle();
    EXPECT_TRUE(sent("AA_YesNoDelBill").isEmpty());
}

// A voided note owes nothing, in its row and in the list's total, and its grey row keeps
// its amount readable.
TEST_F(SaleQuery, AVoidNoteOwesNothingAndItsAmountStaysReadable)
{
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    clickPreset(w, QStringLiteral("全部"));
    search(w, 2, QStringLiteral("2023-08-07"));
    ASSERT_EQ(w->FDM_Master1.rowCount(), 1);
    // The amount must not be 0 before the void, or the check that nothing is owed afterwards would
    // prove nothing.
    ASSERT_NE(cell(w, 0, "factamt").toDouble(), 0);
    tick(w, {0});
    messages.answerNext(MessageSink::Answer::Yes);
    w->N1->trigger();
    settle();
    ASSERT_EQ(cell(w, 0, "billstate"), QStringLiteral("2"));
    EXPECT_EQ(cell(w, 0, "d_rveamt").toDouble(), 0.0);

    clickPreset(w, QStringLiteral("全部"));
    GridModel *m = w->cxGDBTV_M->gridModel();
    // What the list owes, row by row as its total adds them (the footer too where the
    // columns carry one), against the database's own sum over the same notes.
    const QStringList ids = column(w->FDM_Master1, "saleid");
    // Limited to the notes listed, so both sums cover the same rows even if the list holds only a
    // page. Voided notes are left out here because the database keeps their amount; coalesce turns
    // the null sum of no rows into 0.
    const double stored = scalar(QStringLiteral("select coalesce(sum(d_rveamt), 0) from ss_sale where "
                                                "billstate <> 2 and saleid in (%1)")
                                     .arg(ids.join(u',')))
                              .toDouble();
    double listed = 0;
    for (const QString &owes : column(w->FDM_Master1, "d_rveamt"))
        listed += owes.toDouble();
    EXPECT_NEAR(listed, stored, 1e-6);
    // The footer is checked only if it has a sum over d_rveamt; a layout without one passes on the
    // row total alone.
    const QVector<GridSummaryItem> &items = m->footerSummaries();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].fieldName == u"d_rveamt" && items[i].kind == SummaryKind::Sum) {
            EXPECT_NEAR(m->footerValue(i).toDouble(), stored, 1e-6);
        }
    EXPECT_GT(scalar(QStringLiteral("select count(*) from ss_sale where billstate = 2 and d_rveamt > 0 and "
                                    "saleid in (%1)")
                         .arg(ids.join(u',')))
                  .toInt(),
              0)
        << "the stored amount is kept; only what the list shows is nothing";

    const int state = w->FDM_Master1.fieldIndex(QStringLiteral("billstate"));
    const int amount = w->cxGDBTV_M->columnIndex(QStringLiteral("factamt"));
    ASSERT_GE(amount, 0);
    int checked = 0;
    for (int r = 0; r < m->rowCount(); ++r) {
        // Grid rows and table rows are numbered apart. A negative table row means that no record
        // stands behind the grid row, so there is no state to read.
        const int row = m->tableRow(r);
        if (row < 0 || w->FDM_Master1.value(row, state).toInt() != 2)
            continue;
        const GridCellStyle style = w->cxGDBTV_M->cellStyle(m->index(r, amount), false);
        // Brightness from 0 to 255, as the three weights add up to 1. Text of grey 128 on white
        // differs by 127 and passes; grey 160 differs by 95 and fails.
        const auto luma = [](const QColor &c) {
            return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
        };
        EXPECT_GT(std::abs(luma(style.text) - luma(style.background)), 100.0)
            << style.text.name().toStdString() << " on " << style.background.name().toStdString();
        ++checked;
    }
    // Without this the loop could pass without having met a voided row.
    EXPECT_GT(checked, 0);
}

TEST_F(SaleQuery, DeletingTheLastRowEmptiesTheLines)
{
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    clickPreset(w, QStringLiteral("全部"));
    search(w, 2, QStringLiteral("2023-08-07"));
    ASSERT_EQ(w->FDM_Master1.rowCount(), 1);
    // Taken before the delete, since afterwards there is no row left to read it from.
    const qint64 id = cell(w, 0, "saleid").toLongLong();
    ASSERT_TRUE(w->FDM_Detail1.isActive());
    // The lines must be loaded first; only then does the empty grid further down show that the
    // delete cleared them.
    ASSERT_GT(w->FDM_Detail1.rowCount(), 0);
    tick(w, {0});
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::mouseClick(w->SpBtDelete, Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定删除？"));
    EXPECT_EQ(member(sent("AA_YesNoDelBill").last(), "proflag"), QStringLiteral("4"));
    EXPECT_EQ(member(sent("AA_YesNoDelBill").last(), "billflag"), QStringLiteral("0"));
    EXPECT_EQ(w->FDM_Master1.rowCount(), 0);
    EXPECT_FALSE(w->FDM_Detail1.isActive());
    EXPECT_EQ(w->cxGDBTV_D1->recordCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_sale where saleid=%1").arg(id)).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_saledetail where saleid=%1").arg(id)).toInt(),
              0);
    EXPECT_EQ(w->Pager->ListReady, 1);
    // With the list empty the commands do nothing after the right check.
    server.journal().clear();
    // No answer is queued for this click: with no rows, neither a question nor a refusal may
    // appear, so the number of messages must not change.
    const qsizetype shown = messages.count();
    QTest::mouseClick(w->SpBtPass, Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.count(), shown);
    EXPECT_TRUE(sent("AA_YesNoDelBill").isEmpty());
}

TEST_F(SaleQuery, ARefusedRightShowsTheRefusalAndSendsNothing)
{
    // Set before the window opens. This operator can open the query and read the list, but not
    // void a note.
    actAsOperator(QStringLiteral("0101502"));
    BillQueryWindow *w = openQuery();
    ASSERT_NE(w, nullptr);
    clickPreset(w, QStringLiteral("全部"));
    tick(w, {0});
    server.journal().clear();
    // The right is checked before the question, so no answer is queued and the last message is the
    // refusal itself.
    w->N1->trigger();
    settle();
    EXPECT_EQ(
        messages.last().text,
        QStringLiteral(
            "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->送货查询中"
            "添加【作废】权限！"));
    EXPECT_TRUE(sent("AA_YesNoDelBill").isEmpty());
}

} // namespace

namespace {

TEST_F(SaleQuery, AtTenTwentyFourByKeyboardRefreshAndClose)
{
    openMain();
    main->resize(1024, 768);
    QCoreApplication::processEvents();
    // The area has its new size only after the events are processed, so the size is copied into
    // the session then, and before the query window is opened.
    session().MainClientWidth = main->mdiArea()->width();
    session().MainClientHeight = main->mdiArea()->height();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_BillCx")));
    settle();
    auto *w = qobject_cast<BillQueryWindow *>(main->findChildWindow(QStringLiteral("送货查询")));
    ASSERT_NE(w, nullptr);
    // Every tool button and paging button is on screen.
    for (QWidget *b : std::initializer_list<QWidget *>{w->SpBtPass, w->SpBtDelete, w->SpeedButton19,
                                                       w->SpBtClose, w->Pager->SpBtAll})
        EXPECT_TRUE(w->rect().contains(QRect(b->mapTo(w, QPoint(0, 0)), b->size())))
            << b->objectName().toStdString();
    // Enter in the item box moves on to the text; Enter there searches.
    w->ComboBox1->setFocus();
    QTest::keyClick(w->ComboBox1, Qt::Key_Return);
    EXPECT_TRUE(w->Edit1->hasFocus());
    // F5 reads again with the state as it stands.
    server.journal().clear();
    w->cxGDBTV_M->setFocus();
    QTest::keyClick(w->cxGDBTV_M, Qt::Key_F5);
    settle();
    ASSERT_EQ(reads(QStringLiteral("v_ss_sale a")).size(), 1);
    EXPECT_EQ(member(reads(QStringLiteral("v_ss_sale a"))[0], "condition"),
              QStringLiteral("1=1 and datediff(day,billdate,getdate())=0"));
    // Esc closes the window and its tab.
    QTest::keyClick(w, Qt::Key_Escape);
    settle();
    // The window is looked up by its caption again, and the pointer w is not used after the close,
    // since the window may be gone by then.
    EXPECT_EQ(main->findChildWindow(QStringLiteral("送货查询")), nullptr);
    EXPECT_FALSE(tabTexts().contains(QStringLiteral("送货查询")));
}

} // namespace
