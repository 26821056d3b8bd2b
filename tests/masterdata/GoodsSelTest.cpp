/*
 * Drives the goods picker window against the reference server and checks what it writes into a
 * note's lines and what it asks the server for. The fixture holds the line table, a host widget
 * that carries the pricing, and a grid over the lines; open() gives the grid and a customer to a
 * new window and shows it. Ticks, clicks and keys go to that window, settle() waits for its
 * requests, and the outcome is read from the shared line table, the recorded messages and the
 * request journal. Rows of the goods list are addressed by table row, while the current line is
 * set by a record number that starts at 1.
 */
#include "core/sales/BillPricing.h"
#include "core/frames/ListPager.h"
#include "masterdata/TFrm_AA_GoodsEdit1.h"
#include "masterdata/TFrm_Clt_GoodsSel1.h"
#include "tests/masterdata/MasterDataFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// The goods multi-select against the reference server, on the lines of a demo note: ticked
// goods already on the note add to that line, the others become lines before the current
// one in the list's order, priced by the note's price level.
namespace {

using masterdatatest::member;

class GoodsSel : public masterdatatest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Sorting by saledetailid fixes which line is row 0, and the tests rely on that when they
        // name rows.
        readRows(lines, u"ss_saledetail"_qs, u"saledetailid asc"_qs, u"saleid=1"_qs);
        ASSERT_GE(lines.rowCount(), 2);
        host = std::make_unique<QWidget>();
        // The host is the grid's parent and deletes it, so this raw pointer must not be used after
        // host.reset().
        grid = new DataGrid(host.get());
        grid->setTable(&lines);
        grid->setColumns({GridColumn::make(u"tablecode"_qs, u"编号"_qs, 80)});
        // Pricing hangs on the host widget; a test reaches the same object through
        // BillPricing::of(host.get()) to change the price level.
        BillPricing::attach(host.get());
    }
    void TearDown() override
    {
        // The window goes first because it was handed the grid and built on the host. The grid
        // then lets go of the line table before the host deletes it.
        window.reset();
        grid->setTable(nullptr);
        host.reset();
        Fixture::TearDown();
    }
    TFrm_Clt_GoodsSel1 &open()
    {
        window = std::make_unique<TFrm_Clt_GoodsSel1>(host.get());
        window->LineGrid = grid;
        // This customer number comes back in the price read's condition as companyid=5.
        window->CompanyID = 5;
        window->show();
        settle();
        return *window;
    }
    // The last read of the goods list; the category tree is read beside the first one.
    QByteArray lastListRead()
    {
        const QList<RequestJournal::Entry> reads = sent(u"AA_GetPackData"_qs);
        // The journal lists requests oldest first, so walking it backwards finds the newest list
        // read and passes over reads of other tables. Without a list read the result is an empty
        // body.
        for (auto it = reads.rbegin(); it != reads.rend(); ++it)
            if (member(it->body, u"tablename"_qs) == u"v_aa_goodslist a"_qs)
                return it->body;
        return {};
    }
    // The match is exact, including case, and the first matching row wins. A code that is not
    // listed gives -1, so callers assert on the result before ticking that row.
    int listRowOf(const QString &code) const
    {
        const MemTable &t = window->FDM_Master1;
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.value(r, t.fieldIndex(u"tablecode"_qs)).toString() == code)
                return r;
        return -1;
    }
    // Gives one text per line in table order, such as A1×3 for code A1 and quantity 3. Comparing
    // two such lists checks codes, quantities, positions and the number of lines at once.
    // QString::number writes 1.0 as 1, which is why the expected texts carry no decimals.
    QStringList codesAndQty() const
    {
        QStringList out;
        for (int r = 0; r < lines.rowCount(); ++r)
            out.append(lines.value(r, lines.fieldIndex(u"tablecode"_qs)).toString() + u'×' +
                       QString::number(lines.value(r, lines.fieldIndex(u"qty"_qs)).toDouble()));
        return out;
    }

    MemTable lines;
    std::unique_ptr<QWidget> host;
    DataGrid *grid = nullptr;
    std::unique_ptr<TFrm_Clt_GoodsSel1> window;
};

TEST_F(GoodsSel, TickedGoodsAddToTheirLineOrBecomeLinesBeforeTheCurrentOne)
{
    // The note's first line under its code in lower case; the second line is current.
    const int codeCol = lines.fieldIndex(u"tablecode"_qs);
    const QString existing = lines.value(0, codeCol).toString();
    // The goods list keeps the code's own case, so this line gains quantity only if codes are
    // matched without regard to case.
    lines.setValue(0, codeCol, existing.toLower());
    lines.commitChanges();
    // Record 2 is row 1, so new lines are expected to start at row 1 and push the old second line
    // down.
    lines.setRecNo(2);
    const QStringList before = codesAndQty();
    const double qty0 = lines.value(0, lines.fieldIndex(u"qty"_qs)).toDouble();

    TFrm_Clt_GoodsSel1 &w = open();
    ASSERT_EQ(member(lastListRead(), u"condition"_qs), u"1=1 and a.useflag=0"_qs);
    const int a = listRowOf(existing);
    ASSERT_GE(a, 0);
    // Two goods not on the note, in the list's order.
    QStringList fresh;
    QList<int> freshRows;
    for (int r = 0; r < w.FDM_Master1.rowCount() && fresh.size() < 2; ++r) {
        const QString code = w.FDM_Master1.value(r, w.FDM_Master1.fieldIndex(u"tablecode"_qs)).toString();
        bool onNote = false;
        // The part before × is the code. The comparison ignores case because the first line was
        // just put in lower case and would otherwise pass for a goods not on the note.
        for (const QString &l : before)
            onNote = onNote || l.section(u'×', 0, 0).compare(code, Qt::CaseInsensitive) == 0;
        if (!onNote) {
            fresh.append(code);
            freshRows.append(r);
        }
    }
    ASSERT_EQ(fresh.size(), 2);
    w.cxGDBTV_M->setRowChecked(a, true);
    for (int r : freshRows)
        w.cxGDBTV_M->setRowChecked(r, true);
    EXPECT_TRUE(w.ToolButton1->isEnabled());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.cxGDBTV_M->checkedTableRows().size(), 3u);
    w.ToolButton1->click();
    settle();
    QCoreApplication::processEvents();

    QStringList expected = before;
    // With two lines and a first quantity of 3, the result is four lines: the first at 4, the two
    // new goods at rows 1 and 2 with quantity 1, and the old second line at row 3.
    expected[0] = existing.toLower() + u'×' + QString::number(qty0 + 1);
    expected.insert(1, fresh[0] + u"×1"_qs);
    expected.insert(2, fresh[1] + u"×1"_qs);
    EXPECT_EQ(codesAndQty(), expected);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // Level 0: the goods' first price; the window closed.
    const int price = lines.fieldIndex(u"price"_qs);
    EXPECT_DOUBLE_EQ(lines.value(1, price).toDouble(),
                     w.FDM_Master1.value(freshRows[0], w.FDM_Master1.fieldIndex(u"price"_qs)).toDouble());
    EXPECT_FALSE(w.isVisible());
    // The fixture still owns the closed window, so its ticks can be read here; they must be gone
    // after the pick.
    EXPECT_TRUE(w.cxGDBTV_M->checkedTableRows().empty());
}

TEST_F(GoodsSel, NothingTickedIsRefusedAndContinuousPicksKeepTheWindowOpen)
{
    TFrm_Clt_GoodsSel1 &w = open();
    const int before = lines.rowCount();
    w.ToolButton1->click();
    settle();
    EXPECT_EQ(messages.texts(), QStringList{u"请勾选产品！"_qs});
    EXPECT_EQ(lines.rowCount(), before);
    w.CheckBox1->setChecked(true);
    // The last goods listed must not be on the note yet: a tick on one already there would raise
    // its quantity and leave the line count unchanged.
    const int r = w.FDM_Master1.rowCount() - 1;
    w.cxGDBTV_M->setRowChecked(r, true);
    w.ToolButton1->click();
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.cxGDBTV_M->isRowChecked(r));
    EXPECT_EQ(lines.rowCount(), before + 1);
}

TEST_F(GoodsSel, TheCustomerPriceLevelReadsThePriceAndTheSearchDoublesQuotes)
{
    // Set before the window opens. At this level a pick reads the price by goods and customer,
    // which the condition and the price at the end check.
    BillPricing::of(host.get())->CurUsePrice = 7;
    TFrm_Clt_GoodsSel1 &w = open();
    w.Edit1->setText(u"ab'c"_qs);
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    settle();
    // The typed ab'c must reach the condition as ab''c, otherwise the quote would end the SQL text
    // early. The whole condition is compared character by character, double spaces included.
    const QString t = u"ab''c"_qs;
    EXPECT_EQ(member(lastBody(u"AA_GetPackData"_qs), u"condition"_qs),
              u" (a.tablecode like '%"_qs + t + u"%' or  (a.name like '%"_qs + t +
                  u"%' or a.namecode like '%"_qs + t + u"%') or a.goodsmodal like '%"_qs + t +
                  u"%'  or a.providerno like '%"_qs + t + u"%' or a.barcode like '%"_qs + t +
                  u"%' or a.remark like '%"_qs + t + u"%') and a.useflag=0"_qs);
    // Searching again with an empty box brings back the unfiltered list, so the goods chosen below
    // can be found in it.
    w.Edit1->clear();
    w.SpeedButton1->click();
    settle();
    // A goods with a price of its own for customer 5 that the note does not hold yet.
    qint64 goodsId = 0;
    QString code;
    // The first candidate whose code is not on note 1 is taken. One already there would add to its
    // line and give no new line to check the price on; goodsId stays 0 if none fits.
    for (qint64 g : {1, 2, 3, 47}) {
        code = scalar(u"select tablecode from aa_goods where goodsid = ?"_qs, {g}).toString();
        if (count(u"select count(*) from ss_saledetail where saleid = 1 and lower(tablecode) = lower(?)"_qs,
                  {code}) == 0) {
            goodsId = g;
            break;
        }
    }
    ASSERT_GT(goodsId, 0);
    const int r = listRowOf(code);
    ASSERT_GE(r, 0);
    // With record 1 current the new line lands at row 0, where its price is read below.
    lines.setRecNo(1);
    w.cxGDBTV_M->setRowChecked(r, true);
    // Clearing the journal makes sure the last body comes from the pick and not from the search
    // before it.
    server.journal().clear();
    w.ToolButton1->click();
    settle();
    QCoreApplication::processEvents();
    const QByteArray read = lastBody(u"AA_GetPackData"_qs);
    EXPECT_EQ(member(read, u"condition"_qs),
              u" goodsid="_qs + QString::number(goodsId) + u" and companyid=5"_qs);
    const double agreed =
        scalar(u"select price from aa_goodsprice where goodsid = ? and companyid = 5"_qs, {goodsId})
            .toDouble();
    EXPECT_DOUBLE_EQ(lines.value(0, lines.fieldIndex(u"price"_qs)).toDouble(), agreed);
}

TEST_F(GoodsSel, TheTreeNarrowsTheListAndTheRootGivesNoCategoryToANewGoods)
{
    TFrm_Clt_GoodsSel1 &w = open();
    const QList<QTreeWidgetItem *> found =
        w.TreeView1->findItems(u"碳酸饮料"_qs, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    w.TreeView1->setCurrentItem(found.first());
    // Setting the current item does not count as a click, so the click handler is called directly.
    w.TreeView1Click();
    settle();
    // The category filter is a prefix match, so goods whose level code continues after 001001 are
    // listed too.
    EXPECT_EQ(member(lastBody(u"AA_GetPackData"_qs), u"condition"_qs),
              u"1=1 and a.levelcode like '001001%' and a.useflag=0"_qs);
    // Under these rights both actions are refused: N3 reports the missing 新增 right and N4 the
    // missing 修改 right, in the order triggered.
    session().RightName = u"操作员权限"_qs;
    session().RightDetail = u"0100902"_qs;
    w.N3->trigger();
    w.N4->trigger();
    const QString head =
        u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->产品目录中添加【"_qs;
    EXPECT_EQ(messages.texts(), (QStringList{head + u"新增】权限！"_qs, head + u"修改】权限！"_qs}));
}

TEST_F(GoodsSel, ANewGoodsAppearsInTheListAndOneNotReadBackReadsThePageAgain)
{
    TFrm_Clt_GoodsSel1 &w = open();
    // Counts reads of whole list pages. A read whose condition starts with goodsid= fetches a
    // single goods back after saving and is left out.
    const auto pageReads = [this] {
        qsizetype n = 0;
        for (const RequestJournal::Entry &e : sent(u"AA_GetPackData"_qs))
            n += member(e.body, u"tablename"_qs) == u"v_aa_goodslist a"_qs &&
                         !member(e.body, u"condition"_qs).startsWith(u"goodsid="_qs)
                     ? 1
                     : 0;
        return n;
    };
    const int before = w.FDM_Master1.rowCount();
    const qsizetype reads = pageReads();
    throughModal<TFrm_AA_GoodsEdit1>(
        [](TFrm_AA_GoodsEdit1 *f) {
            f->Edit1->setText(u"新到货"_qs);
            f->BitBtn2->click();
        },
        [&w] { w.ToolButton7Click(); });
    ASSERT_EQ(w.FDM_Master1.rowCount(), before + 1);
    // The new goods is appended, so its row is the old row count, and no page read was needed to
    // show it.
    EXPECT_EQ(w.FDM_Master1.value(before, w.FDM_Master1.fieldIndex(u"name"_qs)).toString(), u"新到货"_qs);
    EXPECT_EQ(pageReads(), reads);

    throughModal<TFrm_AA_GoodsEdit1>(
        [this](TFrm_AA_GoodsEdit1 *f) {
            f->Edit1->setText(u"读不回来"_qs);
            // Set just before saving, when the form's own reads have ended, so the bad reply meets
            // the read-back and the window has to fall back on reading the page.
            server.setCannedReply(u"AA_GetPackData"_qs, "not json");
            f->BitBtn2->click();
        },
        [&w] { w.ToolButton7Click(); });
    settle();
    EXPECT_EQ(pageReads(), reads + 1);
    // No row without a real id may remain in the list after the failed read-back.
    for (int r = 0; r < w.FDM_Master1.rowCount(); ++r)
        ASSERT_GT(w.FDM_Master1.value(r, w.FDM_Master1.fieldIndex(u"goodsid"_qs)).toLongLong(), 0) << r;
}

} // namespace
