/*
 * Drives the workbook viewer through its own buttons. open() shows it for a row of the attachment
 * list and waits for the load; a test then clicks a sheet button, calls waitForSheet() and reads
 * the table back through cell(). The viewer holds just the chosen sheet, and cell() answers "<not
 * read>" for another, which is how the tests see what was read and what was let go. A file added
 * by a test can be opened only after loadList() has run again. Failures are expected as a notice
 * inside the viewer, with no message box.
 */
#include "attachments/SheetRowsModel.h"
#include "attachments/TFrm_Clt_PicFileExcel.h"
#include "tests/attachments/AttachmentsFixture.h"
#include "tests/support/LargeWorkbook.h"
#include "tests/support/RegressionSet.h"
#include "tests/support/ResourceCap.h"
#include "tests/support/WaitWindowCancel.h"

#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// Compared as a whole with notice(), so a change to the viewer's wording has to be made here too.
const QString kSheetDamaged = QStringLiteral("表格文件已损坏或格式无法识别，无法显示！");

class SpreadsheetViewerTest : public AttachmentsFixture
{
protected:
    void SetUp() override
    {
        AttachmentsFixture::SetUp();
        loadList(list);
        // The tests look up demo files by name in this list. A fatal failure in SetUp() keeps the
        // test body from running on a list that was not loaded.
        ASSERT_EQ(list.rowCount(), 12);
    }
    // The viewer keeps a pointer to the fixture's list, so it must be gone before the fixture is;
    // the tests hold it in a local. Both ids have to be set before show(), which starts the load.
    std::unique_ptr<TFrm_Clt_PicFileExcel> open(const QString &userName)
    {
        auto w = std::make_unique<TFrm_Clt_PicFileExcel>();
        w->PicFileID = idOf(list, userName);
        w->FileUid = storedNameOf(list, w->PicFileID);
        w->FDM_Master1 = &list;
        // Made before show(), so that a load that ends early is still counted.
        QSignalSpy done(w.get(), &AttachmentFileViewer::loadFinished);
        w->show();
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form.
        EXPECT_TRUE(done.wait(30000));
        return w;
    }
    // Gives a marker text in place of a failure, so a test can also expect a sheet to be unread. A
    // tab without a table, with a hidden one or with one that has no model counts as not read; an
    // index past the last tab gives "<no sheet>".
    static QString cell(TFrm_Clt_PicFileExcel &w, int sheet, int row, int column)
    {
        QWidget *page = w.dxSpreadSheet1()->widget(sheet);
        if (!page)
            return QStringLiteral("<no sheet>");
        auto *view = page->findChild<QTableView *>();
        if (!view || view->isHidden())
            return QStringLiteral("<not read>");
        return view->model() ? view->model()->index(row, column).data().toString()
                             : QStringLiteral("<not read>");
    }
    // A chosen tab's sheet is read on a worker.
    static void waitForSheet()
    {
        // The worker's end is not enough: what it hands to the window arrives through the event
        // loop, hence the processEvents() after it. A failure here returns from this helper only,
        // and the calling test goes on.
        ASSERT_TRUE(WorkerRegistry::instance().waitForAll(60000));
        QCoreApplication::processEvents();
    }
    static QStringList tabs(TFrm_Clt_PicFileExcel &w)
    {
        QStringList out;
        for (int i = 0; i < w.dxSpreadSheet1()->count(); ++i)
            out.append(w.dxSpreadSheet1()->tabText(i));
        return out;
    }
    MemTable list;
};

TEST(SheetRowsModel, ColumnsAreNamedAsASpreadsheetNamesThem)
{
    // Letters count without a zero digit: 26 one-letter names take columns 0 to 25 and 676
    // two-letter names take 26 to 701, so 702 is the first with three letters. The cases sit on
    // both sides of these steps.
    const struct
    {
        int column;
        const char *name;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &c : cases)
        EXPECT_EQ(SheetRowsModel::columnName(c.column), QLatin1String(c.name)) << c.column;
}

TEST_F(SpreadsheetViewerTest, BothWorkbookKindsOpenWithTheirSheetTabs)
{
    auto xlsx = open(QStringLiteral("饮料价格表.xlsx"));
    EXPECT_EQ(xlsx->windowTitle(), QStringLiteral("浏览Excel文件"));
    EXPECT_EQ(tabs(*xlsx), (QStringList{QStringLiteral("价格表"), QStringLiteral("客户价")}));
    EXPECT_EQ(cell(*xlsx, 0, 0, 1), QStringLiteral("名称"));
    EXPECT_EQ(cell(*xlsx, 0, 3, 1), QStringLiteral("橙汁"));
    EXPECT_EQ(cell(*xlsx, 0, 1, 4), QStringLiteral("2.5"));
    // The second sheet is read when its tab is chosen.
    EXPECT_EQ(cell(*xlsx, 1, 2, 0), QStringLiteral("<not read>"));
    // Button 2 goes to the next tab; 0 is the first, 1 the prior and 3 the last.
    QTest::mouseClick(xlsx->sheetButton(2), Qt::LeftButton);
    waitForSheet();
    EXPECT_EQ(cell(*xlsx, 1, 2, 0), QStringLiteral("便民店"));
    // Choosing the second sheet has let the first one go, so the way back below must read it
    // again.
    EXPECT_EQ(cell(*xlsx, 0, 3, 1), QStringLiteral("<not read>"));
    EXPECT_TRUE(xlsx->notice().isEmpty());
    QTest::mouseClick(xlsx->sheetButton(0), Qt::LeftButton);
    waitForSheet();
    EXPECT_EQ(cell(*xlsx, 0, 3, 1), QStringLiteral("橙汁"));
    screenshot(xlsx.get(), QStringLiteral("spreadsheet-viewer-xlsx"));

    auto xls = open(QStringLiteral("可乐进货记录.xls"));
    EXPECT_EQ(tabs(*xls), (QStringList{QStringLiteral("Sheet1"), QStringLiteral("汇总")}));
    // A date cell has to come out as a date text, not as the day number a workbook stores.
    EXPECT_EQ(cell(*xls, 0, 1, 0), QStringLiteral("2023-08-01"));
    EXPECT_EQ(cell(*xls, 0, 3, 2), QStringLiteral("120"));
    // By keyboard: Ctrl+Tab goes to the next tab.
    xls->dxSpreadSheet1()->setFocus();
    QTest::keyClick(xls->dxSpreadSheet1(), Qt::Key_Tab, Qt::ControlModifier);
    waitForSheet();
    EXPECT_EQ(xls->dxSpreadSheet1()->currentIndex(), 1);
    EXPECT_EQ(cell(*xls, 1, 0, 1), QStringLiteral("300"));
    screenshot(xls.get(), QStringLiteral("spreadsheet-viewer-xls"));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(SpreadsheetViewerTest, TheSheetButtonsStepThroughTheTabs)
{
    auto w = open(QStringLiteral("饮料价格表.xlsx"));
    QToolButton *first = w->sheetButton(0);
    QToolButton *prior = w->sheetButton(1);
    QToolButton *next = w->sheetButton(2);
    QToolButton *last = w->sheetButton(3);
    // On the first tab there is nothing before it, so both backward buttons are off. The workbook
    // has two tabs, so one step forward already reaches the end and turns the last button off.
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(prior->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    waitForSheet(); // each tab's sheet is read when it is chosen
    EXPECT_EQ(w->dxSpreadSheet1()->currentIndex(), 1);
    EXPECT_FALSE(last->isEnabled());
    QTest::mouseClick(first, Qt::LeftButton);
    waitForSheet();
    EXPECT_EQ(w->dxSpreadSheet1()->currentIndex(), 0);
    // A disabled button ignores a click, so the index check after this also shows that the button
    // was turned on again by the return to the first tab.
    QTest::mouseClick(last, Qt::LeftButton);
    waitForSheet();
    EXPECT_EQ(w->dxSpreadSheet1()->currentIndex(), 1);
    QTest::mouseClick(prior, Qt::LeftButton);
    waitForSheet();
    EXPECT_EQ(w->dxSpreadSheet1()->currentIndex(), 0);
    EXPECT_EQ(cell(*w, 0, 3, 1), QStringLiteral("橙汁"));
}

TEST_F(SpreadsheetViewerTest, RefreshEmptiesTheSheetsAndLoadsThemAgainFromZero)
{
    auto w = open(QStringLiteral("可乐进货记录.xls"));
    std::vector<int> counts;
    std::vector<int> positions;
    // Notes the number of tabs at each step of the bar, which shows whether the old sheets were
    // already gone when the new load began. The bar signals real changes only, so the first value
    // can be 0 only if the earlier load left it elsewhere.
    QObject::connect(w->PB_Progress(), &QProgressBar::valueChanged, [&](int v) {
        positions.push_back(v);
        counts.push_back(w->dxSpreadSheet1()->count());
    });
    QSignalSpy done(w.get(), &AttachmentFileViewer::loadFinished);
    QTest::mouseClick(w->ToolButton5(), Qt::LeftButton);
    ASSERT_TRUE(done.wait(30000));
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(counts.front(), 0); // emptied before the load
    EXPECT_EQ(tabs(*w).size(), 2);
}

TEST_F(SpreadsheetViewerTest, DamagedWorkbooksSaySo)
{
    // Two real workbooks cut short, and one that starts with the ZIP signature an .xlsx has but
    // holds no archive. The extension is in the stored name alone; the user names given below have
    // none.
    const struct
    {
        const char *stored;
        QByteArray bytes;
    } damaged[] = {
        {"{5E6F7081-0000-4000-8000-000000000001}.xls", demoFile("stock.xls").left(1500)},
        {"{5E6F7081-0000-4000-8000-000000000002}.xlsx", demoFile("price.xlsx").left(900)},
        {"{5E6F7081-0000-4000-8000-000000000003}.xlsx", QByteArray("PK\x03\x04 not a workbook")},
    };
    int n = 0;
    for (const auto &d : damaged)
        addAttachment(QLatin1String(d.stored), d.bytes, QStringLiteral("坏表格%1").arg(++n), 0);
    loadList(list);
    for (int i = 1; i <= n; ++i) {
        auto w = open(QStringLiteral("坏表格%1").arg(i));
        EXPECT_EQ(w->notice(), kSheetDamaged) << i;
        EXPECT_EQ(w->dxSpreadSheet1()->count(), 0) << i;
        if (i == 1)
            screenshot(w.get(), QStringLiteral("spreadsheet-viewer-damaged"));
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

} // namespace

namespace {

// The damaged workbooks of the regression set opened in the viewer: each shows the
// viewer's notice and no sheet, without a box, or its first sheet, and the notice when the
// damaged sheet's tab is chosen, within 200 MB of what the process held. Of a workbook
// whose entries all name one part of a million cells only the sheet shown is read and
// kept: going to the last tab reads that one and lets the first go.
TEST_F(SpreadsheetViewerTest, DamagedWorkbooksOfTheRegressionSetShowTheNoticeOrOneSheet)
{
    const struct
    {
        const char *file;
        int tabs;            // 0: the notice at once
        const char *a1 = ""; // of the first sheet
        int lastRow = -1;    // of the first sheet, from 0; -1: not looked at
        // The first sheet can be shown but the second cannot be read, so the damage comes to light
        // only when the second tab is chosen.
        bool damagedSecond = false;
    } cases[] = {
        {"xls-library-crash-1.xls", 3, "", -1, true},
        {"xls-library-crash-2.xls", 0},
        {"xls-library-overread.xls", 0},
        {"xls-library-overlap.xls", 0},
        {"xls-library-leak.xls", 3, "编号", -1, true},
        {"xls-dimension-4M-cells.xls", 3, "编号", -1, true},
        {"xlsx-row-int-min.xlsx", 0},
        {"xlsx-format-code-1M-letters.xlsx", 1, "1"},
        {"xlsx-format-code-1M-100k-cells.xlsx", 1, "1"},
        {"xls-format-code-8k-100k-cells.xls", 1, "0"},
        {"xlsx-16-sheets-one-part.xlsx", 16, "x", 999},
        {"xlsx-1024-sheets-one-part.xlsx", 1024, "x", 999},
    };
    int n = 0;
    for (const auto &c : cases) {
        QFile f(RegressionSet::file(QStringLiteral("damaged-files"), QLatin1String(c.file)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const QString name = QLatin1String(c.file);
        addAttachment(
            QStringLiteral("{5E6F7081-0000-4000-8000-0000000001%1}").arg(++n, 2, 10, QLatin1Char('0')) +
                name.mid(name.lastIndexOf(u'.')),
            f.readAll(), name, 0);
    }
    loadList(list);
    // Taken after the files are added and the list is loaded, so their cost is not counted. The
    // value is a peak that does not fall again, so the difference at the end covers the viewers of
    // this loop together, not one by one.
    const qint64 before = ResourceCap::peakResidentBytes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        auto w = open(QLatin1String(c.file));
        ASSERT_EQ(w->dxSpreadSheet1()->count(), c.tabs);
        if (c.tabs == 0) {
            EXPECT_EQ(w->notice(), kSheetDamaged);
            continue;
        }
        EXPECT_TRUE(w->notice().isEmpty());
        EXPECT_EQ(w->shownSheet(), 0);
        EXPECT_EQ(cell(*w, 0, 0, 0), QString::fromUtf8(c.a1));
        if (c.damagedSecond) {
            QTest::mouseClick(w->sheetButton(2), Qt::LeftButton);
            waitForSheet();
            EXPECT_EQ(w->notice(), kSheetDamaged);
            // The tabs go as well, the first sheet's included, and the notice stands alone.
            EXPECT_EQ(w->dxSpreadSheet1()->count(), 0);
        }
        if (c.lastRow < 0)
            continue;
        // Row 999 and column 999 are the last cell of a sheet of 1000 by 1000, the million cells
        // of the shared part.
        EXPECT_EQ(cell(*w, 0, c.lastRow, 999), QStringLiteral("x"));
        // Only the first sheet has been read.
        for (int i = 1; i < c.tabs; ++i)
            ASSERT_EQ(cell(*w, i, 0, 0), QStringLiteral("<not read>")) << i;
        QTest::mouseClick(w->sheetButton(3), Qt::LeftButton);
        waitForSheet();
        EXPECT_EQ(w->dxSpreadSheet1()->currentIndex(), c.tabs - 1);
        EXPECT_EQ(w->shownSheet(), c.tabs - 1);
        EXPECT_EQ(cell(*w, c.tabs - 1, c.lastRow, 999), QStringLiteral("x"));
        // The first sheet has been let go. Keeping the sheets of the workbook with 1024 tabs would
        // mean about a thousand million cells.
        EXPECT_EQ(cell(*w, 0, 0, 0), QStringLiteral("<not read>"));
    }
    EXPECT_TRUE(messages.texts().isEmpty());
    if (!ResourceCap::sanitized()) {
        EXPECT_LT(ResourceCap::peakResidentBytes() - before, 200ll << 20);
    }
}

} // namespace

namespace {

// A large workbook is being read when the operator cancels from the wait window, by Esc
// and by a click: the reading stops at its next step, the viewer closes, nothing of the
// workbook is kept and no box is shown.
TEST_F(SpreadsheetViewerTest, ACancelWhileTheWorkbookIsReadClosesTheViewerWithNothingShown)
{
    WaitWindowCancel wait;
    const struct
    {
        const char *suffix;
        WaitWindowCancel::Press press;
    } cases[] = {{".xls", WaitWindowCancel::Press::Esc}, {".xlsx", WaitWindowCancel::Press::Click}};
    for (const auto &c : cases) {
        QFile f(LargeWorkbook::path(QLatin1String(c.suffix)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        addAttachment(QStringLiteral("{5E6F7081-0000-4000-8000-000000000201}") + QLatin1String(c.suffix),
                      f.readAll(), QStringLiteral("大表") + QLatin1String(c.suffix), 0);
    }
    loadList(list);
    const qint64 before = ResourceCap::peakResidentBytes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suffix);
        // The same helper serves both passes, so its counts from the Esc pass must be cleared
        // before the click pass.
        wait.reset();
        // Built but not yet shown: the press has to be armed and the spy connected before show()
        // starts the load, or the first progress could pass unseen.
        auto w = viewerOf<TFrm_Clt_PicFileExcel>(list, QStringLiteral("大表") + QLatin1String(c.suffix));
        wait.pressAtFirstProgress(c.press);
        QSignalSpy done(w.get(), &AttachmentFileViewer::loadFinished);
        w->show();
        ASSERT_TRUE(done.wait(60000));
        // loadFinished comes for a cancelled load too, and the window may close a little after it,
        // so the closing is waited for separately.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 15000));
        EXPECT_EQ(wait.presses, 1);
        EXPECT_TRUE(wait.offered);
        EXPECT_TRUE(wait.hadKeyboard);
        EXPECT_TRUE(wait.progressText.startsWith(QStringLiteral("正在加载数据，请稍候......")))
            << wait.progressText.toStdString();
        EXPECT_EQ(wait.shownAfterPress, 0);
        // A cancel ends the dialog as a rejection, with neither sheets nor the damage notice, so
        // it cannot be taken for a workbook that failed to load.
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_EQ(w->dxSpreadSheet1()->count(), 0);
        EXPECT_TRUE(w->notice().isEmpty());
        EXPECT_FALSE(Frm_WaitLoading1->isVisible());
    }
    EXPECT_TRUE(messages.texts().isEmpty());
    if (!ResourceCap::sanitized()) {
        EXPECT_LT(ResourceCap::peakResidentBytes() - before, 200ll << 20);
    }
}

// The file's transfer never ends (the server holds its reply back): a cancel ends it at
// once rather than after the client's time-out of 30 s, and the viewer closes.
TEST_F(SpreadsheetViewerTest, ACancelDuringTheTransferEndsItAndClosesTheViewer)
{
    WaitWindowCancel wait;
    auto w = viewerOf<TFrm_Clt_PicFileExcel>(list, QStringLiteral("饮料价格表.xlsx"));
    // Set before show(), because the viewer's request must already meet a server that holds its
    // reply back.
    server.setStall(1, -1);
    w->show();
    // Waits until the request is in the server's journal, so the cancel falls within the transfer
    // and not before it has begun.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return server.journal().forEndpoint(QStringLiteral("AA_GetFile")).size() == 1; }, 15000));
    ASSERT_TRUE(w->loading());
    screenshot(Frm_WaitLoading1, QStringLiteral("wait-window-cancel"));
    wait.press(WaitWindowCancel::Press::Click);
    EXPECT_TRUE(wait.offered);
    // The limit of 15 s lies below the client's time-out of 30 s, so a viewer that closes in time
    // was closed by the cancel.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 15000));
    // Once the worker has ended, the checks are made again: a late result must not reopen the
    // viewer, fill it or set a notice.
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(60000));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->loading());
    EXPECT_EQ(w->dxSpreadSheet1()->count(), 0);
    EXPECT_TRUE(w->notice().isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}

} // namespace
