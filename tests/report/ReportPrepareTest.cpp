/*
 * Prepares sample templates, and one small template written inline, from tables held in memory,
 * then checks what ends up on the pages. Each test binds a header table and a lines table to an
 * engine, prepares, and reads the result either as the list of texts on a page or as memo commands
 * with their rectangles. The engine is given raw table pointers, so a test must keep its tables
 * alive through its last preparation. Together the tests cover page breaks, numbering, appending,
 * grouping, row growth, edits between runs and preparation on a worker.
 */
#include "ReportTestData.h"

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportUnits.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Joins with line breaks so that a search for a phrase cannot match across the end of one memo and
// the start of the next.
QString allText(const PreparedReport &r, int page)
{
    return r.pageTexts(page).join(u'\n');
}

// Returns the first memo whose whole text equals the given one, or null; commands of other kinds
// are passed over by get_if. The pointer refers into the page's own command list, so it is good
// only until the pages are prepared again.
const MemoCommand *memoWith(const PreparedPage &page, const QString &text)
{
    for (const auto &c : page.commands)
        if (const auto *m = std::get_if<MemoCommand>(&c); m && m->text == text)
            return m;
    return nullptr;
}

// Owns both tables of one bill. Moving a Sale moves just the two pointers, so tables already bound
// to an engine keep their addresses when a vector of sales grows.
struct Sale
{
    std::unique_ptr<MemTable> header;
    std::unique_ptr<MemTable> lines;
};

// The customer's name is made from the bill number, so XS-L belongs to 客户XS-L and a page can be
// traced to its bill by either text.
Sale makeSale(const QString &bill, int lineCount, double factamt = 100)
{
    return {ReportTestData::saleHeader(bill, QStringLiteral("客户") + bill, factamt),
            ReportTestData::saleLines(ReportTestData::numberedLines(lineCount))};
}

TEST(ReportPrepare, LongNoteBreaksPagesRepeatsHeadersAndNumbersThem)
{
    Sale sale = makeSale(QStringLiteral("XS-L"), 60, 12345.67);
    ReportEngine engine;
    ReportTestData::registerAmountFunctions(engine);
    // Binding comes before loading here, while the test of appended bills loads first; the engine
    // has to accept both orders.
    ReportTestData::bindDatasets(engine, sale.header.get(), sale.lines.get());
    engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")));
    ASSERT_TRUE(engine.prepare());
    const PreparedReport &r = engine.preparedReport();
    ASSERT_GE(r.pageCount(), 4);
    int lines = 0;
    for (int p = 0; p < r.pageCount(); ++p) {
        const QString text = allText(r, p);
        EXPECT_TRUE(text.contains(QStringLiteral("第 %1/%2 页").arg(p + 1).arg(r.pageCount()))) << p;
        // The last page is exempt from the column header check, since the closing totals can stand
        // there without any rows.
        if (p < r.pageCount() - 1) {
            EXPECT_TRUE(text.contains(QStringLiteral("产品名称"))) << "column header on page " << p + 1;
        }
        // Counted over all the pages, so a row lost or printed twice at a page break would move
        // the total away from 60.
        lines += int(text.count(QRegularExpression(QStringLiteral("瓷砖 \\d+ 号"))));
        // Nothing runs into the page footer.
        for (const auto &c : r.page(p).commands) {
            if (const auto *m = std::get_if<MemoCommand>(&c);
                m && m->text.startsWith(QStringLiteral("瓷砖"))) {
                // The bottom of each product name must stay 11 mm above the lower edge of the
                // page, with half a pixel allowed for rounding.
                EXPECT_LE(m->rect.bottom(), r.page(p).size.height() - ReportUnits::mmToPx(6 + 5) + 0.5);
            }
        }
    }
    EXPECT_EQ(lines, 60);
    EXPECT_TRUE(allText(r, 0).contains(QStringLiteral("客户名称：客户XS-L")));
    const QString last = allText(r, r.pageCount() - 1);
    // The quantities 1 to 60 add up to 60 x 61 / 2 = 1,830, which at a price of 10 makes
    // 18,300.00.
    EXPECT_TRUE(last.contains(QStringLiteral("18,300.00"))) << "sum of 1..60 at 10"; // data footer
    EXPECT_TRUE(last.contains(QStringLiteral("60行")));
}

TEST(ReportPrepare, AppendedBillsKeepTheirOrderAndTheirOwnPageNumbers)
{
    ReportEngine engine;
    ReportTestData::registerAmountFunctions(engine);
    engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")));
    const struct
    {
        const char *bill;
        int lines;
    } bills[] = {{"XS-A", 3}, {"XS-B", 30}, {"XS-C", 5}};
    QVector<int> pagesPerBill;
    // Keeps every bill's tables until the end, because the final preparation reads the last pair
    // once more.
    std::vector<Sale> sales;
    for (const auto &b : bills) {
        sales.push_back(makeSale(QString::fromLatin1(b.bill), b.lines));
        ReportTestData::bindDatasets(engine, sales.back().header.get(), sales.back().lines.get());
        // Taking the count before each run gives the pages that this bill alone added.
        const int before = engine.preparedReport().pageCount();
        // True for the first bill only. The comparison works because b is a reference into the
        // array; with a copy the addresses would differ and no bill would start afresh.
        ASSERT_TRUE(engine.prepare(&b == &bills[0]));
        pagesPerBill << engine.preparedReport().pageCount() - before;
    }
    EXPECT_EQ(engine.preparationCount(), 3);
    const PreparedReport &r = engine.preparedReport();
    ASSERT_EQ(r.pageCount(), pagesPerBill[0] + pagesPerBill[1] + pagesPerBill[2]);
    // The middle bill has to run over several pages, otherwise the numbering within a bill would
    // not be tested.
    ASSERT_GT(pagesPerBill[1], 1);
    int page = 0;
    for (int i = 0; i < 3; ++i) {
        const QString bill = QString::fromLatin1(bills[i].bill);
        EXPECT_TRUE(allText(r, page).contains(QStringLiteral("单据编号：") + bill)) << bill.toStdString();
        // page runs through the whole report while k starts again with each bill. If the bills
        // took 1, 2 and 1 pages, the expected labels would be 1/1, 1/2, 2/2 and 1/1.
        for (int k = 0; k < pagesPerBill[i]; ++k, ++page)
            EXPECT_TRUE(
                allText(r, page).contains(QStringLiteral("第 %1/%2 页").arg(k + 1).arg(pagesPerBill[i])))
                << bill.toStdString() << " page " << k + 1;
    }
    // A fresh preparation drops what was there.
    ASSERT_TRUE(engine.prepare(true));
    // The tables of XS-C are still bound, so the fresh run yields that bill's pages and nothing
    // from the two before it.
    EXPECT_EQ(engine.preparedReport().pageCount(), pagesPerBill[2]);
}

TEST(ReportPrepare, StatementGroupsLinesByNoteWithSubtotals)
{
    auto header = ReportTestData::saleHeader(QString(), QStringLiteral("华东建材"), 0);
    QVector<std::pair<QString, ReportTestData::Line>> rows;
    const QVector<ReportTestData::Line> l = ReportTestData::numberedLines(6, 100);
    // Rows of one note stand next to each other: quantities 1 and 2 go to XS-1, 3 to 5 to XS-2,
    // and 6 to XS-3. That gives the 2, 3 and 1 rows named in the group headings.
    for (int i = 0; i < 6; ++i)
        rows.push_back({i < 2   ? QStringLiteral("XS-1")
                        : i < 5 ? QStringLiteral("XS-2")
                                : QStringLiteral("XS-3"),
                        l[i]});
    auto lines = ReportTestData::statementLines(rows);
    ReportEngine engine;
    ReportTestData::registerAmountFunctions(engine);
    ReportTestData::bindDatasets(engine, header.get(), lines.get());
    engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Account.fr3")));
    ASSERT_TRUE(engine.prepare());
    const QStringList texts = engine.preparedReport().pageTexts(0);
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("送货单 XS-1（2024-03-02，2行）")));
    EXPECT_TRUE(all.contains(QStringLiteral("送货单 XS-2（2024-03-03，3行）")));
    EXPECT_TRUE(all.contains(QStringLiteral("送货单 XS-3（2024-03-04，1行）")));
    // Subtotals of 1+2, 3+4+5 and 6 units at 100, in the order of the notes.
    QStringList sums;
    // A subtotal's value is the text right after its label, so the loop stops one short of the end
    // to keep i + 1 within the list.
    for (int i = 0; i + 1 < texts.size(); ++i)
        if (texts[i] == QStringLiteral("本单小计："))
            sums << texts[i + 1];
    EXPECT_EQ(sums,
              (QStringList{QStringLiteral("300.00"), QStringLiteral("1,200.00"), QStringLiteral("600.00")}));
    // The amount in words is the total of the three notes: 300 + 1,200 + 600 = 2,100.
    EXPECT_TRUE(all.contains(QStringLiteral("大写：贰仟壹佰元整")));
    EXPECT_FALSE(all.contains(QStringLiteral("对账单（续）"))); // page header not on the first page
}

TEST(ReportPrepare, GrowingTextMakesItsRowTallerAndAlignsTheRow)
{
    QVector<ReportTestData::Line> l = ReportTestData::numberedLines(3);
    // Only the second row gets the long name, and it must be set before the table is built from l.
    // The rows on either side stay ordinary, so P0003 can show whether what follows is pushed
    // down.
    l[1].name =
        QStringLiteral("超长的产品名称：加厚防滑釉面抛光砖，客厅、厨房、卫生间与阳台通用，含踢脚线配套");
    auto header = ReportTestData::saleHeader(QStringLiteral("XS-G"), QStringLiteral("客户"), 1);
    auto lines = ReportTestData::saleLines(l);
    ReportEngine engine;
    ReportTestData::bindDatasets(engine, header.get(), lines.get());
    engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")));
    ASSERT_TRUE(engine.prepare());
    const PreparedPage &p = engine.preparedReport().page(0);
    const MemoCommand *name = memoWith(p, l[1].name);
    const MemoCommand *code = memoWith(p, QStringLiteral("P0002"));
    const MemoCommand *next = memoWith(p, QStringLiteral("P0003"));
    ASSERT_TRUE(name && code && next);
    EXPECT_GE(name->lines.size(), 3);
    // More than 12 mm, so the cell has clearly grown to hold its wrapped lines.
    EXPECT_GT(name->rect.height(), ReportUnits::mmToPx(6) * 2);
    EXPECT_DOUBLE_EQ(code->rect.height(), name->rect.height()); // its row's cells follow
    EXPECT_NEAR(next->rect.top(), name->rect.bottom(), 0.01);   // the next row starts below
    // Each wrapped line must sit inside the grown cell, which rules out a box that grew by too
    // little for its text.
    for (const DrawTextLine &line : name->lines)
        EXPECT_LE(line.baseline.y(), name->rect.bottom());
}

TEST(ReportPrepare, TitleIsFoundShownAndSet)
{
    Sale sale = makeSale(QStringLiteral("XS-T"), 1);
    ReportEngine engine;
    ReportTestData::bindDatasets(engine, sale.header.get(), sale.lines.get());
    engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")));
    // Asked for in capitals, while the same object is found elsewhere as "Title": lookup by name
    // ignores case.
    auto *title = dynamic_cast<ReportMemo *>(engine.findObject(QStringLiteral("TITLE")));
    ASSERT_NE(title, nullptr);
    title->visible = false;
    ASSERT_TRUE(engine.prepare());
    // A hidden memo leaves no command at all on the page, so there is nothing to find.
    EXPECT_EQ(memoWith(engine.preparedReport().page(0), QStringLiteral("送货单")), nullptr);
    title->visible = true;
    title->text = QStringLiteral("华东建材送货单");
    // Called without an argument, prepare() replaces the earlier pages. Had it appended, page 0
    // would still be the one without a title.
    ASSERT_TRUE(engine.prepare());
    EXPECT_NE(memoWith(engine.preparedReport().page(0), QStringLiteral("华东建材送货单")), nullptr);
}

TEST(ReportPrepare, WorkerPreparationGivesTheSamePages)
{
    Sale sale = makeSale(QStringLiteral("XS-W"), 40);
    ReportEngine engine;
    ReportTestData::registerAmountFunctions(engine);
    ReportTestData::bindDatasets(engine, sale.header.get(), sale.lines.get());
    // A fixed clock makes both runs see the same time, so a printed date or time cannot make the
    // texts differ.
    engine.setClock(&ReportTestData::fixedNow);
    engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")));
    ASSERT_TRUE(engine.prepare());
    // The texts are copied out first, because the second preparation replaces the pages they come
    // from.
    QStringList expected;
    for (int p = 0; p < engine.preparedReport().pageCount(); ++p)
        expected += engine.preparedReport().pageTexts(p);
    QFuture<bool> f = engine.prepareAsync(true);
    // Blocks until the worker is done. The pages must not be read before that, and the tables in
    // sale have to stay alive and unchanged while it runs.
    f.waitForFinished();
    ASSERT_TRUE(f.result());
    QStringList got;
    for (int p = 0; p < engine.preparedReport().pageCount(); ++p)
        got += engine.preparedReport().pageTexts(p);
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(engine.isPreparing());
}

TEST(ReportPrepare, UnboundDataIsReadAtItsFirstRow)
{
    // Lines of dataset 1 named on the title band, where no data band walks them.
    Sale sale = makeSale(QStringLiteral("XS-U"), 3);
    ReportEngine engine;
    ReportTestData::bindDatasets(engine, sale.header.get(), sale.lines.get());
    // The title stands outside any data band, so dataset 2 is read at its first row there and
    // gives P0001. COUNT(Lines) is already 3 in the title, although the rows it counts come later
    // on the page. Inside the band, Line# counts from 1 while dataset 1 stays on its single row.
    ASSERT_TRUE(engine.loadFromData(R"(<Report><Page>
      <Band kind="ReportTitle" height="10"><Memo name="M" width="100"><text>[frxDBDataset2."tablecode"]/[frxDBDataset1."单据编号"]/[COUNT(Lines)]</text></Memo></Band>
      <Band name="Lines" kind="MasterData" dataset="frxDBDataset2" height="5"><Memo name="L"><text>[frxDBDataset1."单据编号"]-[Line#]</text></Memo></Band>
    </Page></Report>)"));
    ASSERT_TRUE(engine.prepare());
    const QStringList t = engine.preparedReport().pageTexts(0);
    EXPECT_EQ(t, (QStringList{QStringLiteral("P0001/XS-U/3"), QStringLiteral("XS-U-1"),
                              QStringLiteral("XS-U-2"), QStringLiteral("XS-U-3")}));
}

} // namespace
