/*
 * Exercises what happens to a report after it is prepared: printing through a sink, paging and
 * searching in the preview, exporting to files, and choosing paper. One fixture prepares three
 * bills into a single run of pages and hands the engine a sink that records instead of printing.
 * Its tests then act on those pages, and several check that the preparation count is still three,
 * so output has to reuse the pages and not build them again. The paper tests use the real printer
 * sink and follow a page size from the prepared page into the printer layout, the page setup
 * dialog and finally a PDF.
 */
#include "ReportTestData.h"

#include "platform/report/PrinterSink.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Records what would have gone to paper.
class RecordingSink : public ReportPrintSink
{
public:
    // Stands in for the print dialog. It refuses until a test sets acceptDialog, and it changes
    // the copies so that a test can tell whether the options edited here are the ones handed to
    // print().
    bool setup(QWidget *, ReportPrintOptions &options, int) override
    {
        ++setups;
        options.copies = 2;
        return acceptDialog;
    }
    // Flattens each page to one string with its texts joined by a bar, so pages has one entry for
    // each prepared page and a test can search within a single page.
    bool print(const PreparedReport &report, const ReportPrintOptions &options) override
    {
        ++prints;
        copies = options.copies;
        for (int p = 0; p < report.pageCount(); ++p)
            pages << report.pageTexts(p).join(u'|');
        return true;
    }
    int setups = 0;
    int prints = 0;
    int copies = 0;
    bool acceptDialog = false;
    QStringList pages;
};

// The tables are bound as raw pointers, so the fixture keeps them in vectors for the whole test.
// Holding them through unique_ptr matters: when a vector grows, only the pointers move and the
// tables stay where the engine was told they are.
class ReportOutput : public ::testing::Test
{
protected:
    // Three bills appended one after another, as the merged print prepares them.
    void SetUp() override
    {
        ReportTestData::registerAmountFunctions(engine);
        engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")));
        const struct
        {
            const char *bill;
            int lines;
        } bills[] = {{"XS-1", 2}, {"XS-2", 20}, {"XS-3", 4}};
        // Only the first bill starts a fresh report. The two after it pass false, so their pages
        // are added behind the ones already there, giving the order XS-1, XS-2, XS-3.
        bool first = true;
        for (const auto &b : bills) {
            headers.push_back(
                ReportTestData::saleHeader(QString::fromLatin1(b.bill), QStringLiteral("客户"), 10));
            lines.push_back(ReportTestData::saleLines(ReportTestData::numberedLines(b.lines)));
            ReportTestData::bindDatasets(engine, headers.back().get(), lines.back().get());
            // A fatal failure here leaves SetUp at once, and gtest then skips the test body, so no
            // test runs with a null sink or with fewer than three bills.
            ASSERT_TRUE(engine.prepare(first));
            first = false;
        }
        // Shared with the engine, so a test can read the counters after the engine has used the
        // sink.
        sink = std::make_shared<RecordingSink>();
        engine.setPrintSink(sink);
    }

    ReportEngine engine;
    std::vector<std::unique_ptr<MemTable>> headers, lines;
    std::shared_ptr<RecordingSink> sink;
};

TEST_F(ReportOutput, PrintingWithoutDialogSendsThePreparedPages)
{
    // With the dialog switched off the engine has to go straight to print(), which is why setups
    // must stay at 0.
    engine.setShowPrintDialog(false);
    ASSERT_TRUE(engine.print());
    EXPECT_EQ(sink->setups, 0);
    EXPECT_EQ(sink->prints, 1);
    ASSERT_EQ(sink->pages.size(), engine.preparedReport().pageCount());
    EXPECT_TRUE(sink->pages.first().contains(QStringLiteral("单据编号：XS-1")));
    // The last page belongs to XS-3 either way. If that bill fits on one page, its number is
    // there; if it runs over, the last page is its second of two and is recognised by its own page
    // number.
    EXPECT_TRUE(sink->pages.last().contains(QStringLiteral("单据编号：XS-3")) ||
                sink->pages.last().contains(QStringLiteral("第 2/2 页")));
    EXPECT_EQ(engine.preparationCount(), 3); // printing does not prepare again
}

TEST_F(ReportOutput, PrintDialogCanBeCancelled)
{
    // The sink still refuses at this point, so the first print() reaches setup() and stops there:
    // one setup, no pages sent, and false returned to the caller.
    engine.setShowPrintDialog(true);
    EXPECT_FALSE(engine.print());
    EXPECT_EQ(sink->setups, 1);
    EXPECT_EQ(sink->prints, 0);
    sink->acceptDialog = true;
    EXPECT_TRUE(engine.print());
    // The 2 was written by setup(), so seeing it in print() shows that the options travel from the
    // dialog to the printer.
    EXPECT_EQ(sink->copies, 2);
    engine.clearPreparedPages();
    EXPECT_FALSE(engine.print()); // nothing prepared, nothing printed
    // Still 1 from the accepted print: the call made after clearing the pages did not reach the
    // sink's print().
    EXPECT_EQ(sink->prints, 1);
}

TEST_F(ReportOutput, PreviewShowsTheAppendedPagesWithoutPreparingAgain)
{
    const int pages = engine.preparedReport().pageCount();
    // Each bill starts on its own page and the 20 lines of XS-2 need at least two, so 1 + 2 + 1
    // gives the minimum of 4. The navigation below needs several pages to mean anything.
    ASSERT_GE(pages, 4);
    ReportPreview preview(engine);
    preview.show();
    EXPECT_EQ(engine.preparationCount(), 3);
    EXPECT_EQ(preview.zoomPercent(), 100);
    auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("zoomBox"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
    auto *count = preview.findChild<QLabel *>(QStringLiteral("pageCountLabel"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text().trimmed(), QStringLiteral("/ %1").arg(pages));

    // Navigator
    preview.findChild<QAction *>(QStringLiteral("actLastPage"))->trigger();
    // currentPage() counts from 0, so the last page is pages - 1.
    EXPECT_EQ(preview.currentPage(), pages - 1);
    preview.findChild<QAction *>(QStringLiteral("actPriorPage"))->trigger();
    EXPECT_EQ(preview.currentPage(), pages - 2);
    auto *spin = preview.findChild<QSpinBox *>(QStringLiteral("pageSpin"));
    // The spin box counts from 1 as the user sees it, while currentPage() counts from 0; entering
    // 1 therefore selects index 0. This also takes the preview back to the start before the
    // search.
    spin->setValue(1);
    EXPECT_EQ(preview.currentPage(), 0);
    preview.findChild<QAction *>(QStringLiteral("actZoomIn"))->trigger();
    EXPECT_EQ(preview.zoomPercent(), 125);

    // Find: the third bill's number, then the search wraps to the first hit again.
    auto *find = preview.findChild<QLineEdit *>(QStringLiteral("findEdit"));
    find->setText(QStringLiteral("XS-3"));
    preview.findChild<QAction *>(QStringLiteral("actFind"))->trigger();
    // The hit is checked by the text on the page and not by a fixed page number, because where
    // XS-3 begins depends on how many pages XS-2 fills.
    const int third = preview.currentPage();
    EXPECT_TRUE(
        engine.preparedReport().pageTexts(third).join(u'\n').contains(QStringLiteral("单据编号：XS-3")));
    // A text that occurs nowhere makes findNext() return false and leaves a message in the status
    // text.
    EXPECT_FALSE(preview.findNext(QStringLiteral("不在报表里")));
    EXPECT_TRUE(preview.statusText().contains(QStringLiteral("未找到")));
    EXPECT_EQ(engine.preparationCount(), 3);
}

TEST_F(ReportOutput, PreviewExportsThroughTheSameFilters)
{
    QTemporaryDir dir;
    ReportPreview preview(engine);
    QString asked;
    // Takes the place of the save dialog. The filter's extension already includes the dot, so
    // "preview" plus ".pdf" gives preview.pdf. Both dir and asked are captured by reference and
    // must be alive whenever an export runs.
    preview.setFileNameProvider([&](const ReportExportFilter &f) {
        asked = f.caption();
        return dir.filePath(QStringLiteral("preview") + f.extension());
    });
    ASSERT_TRUE(preview.exportWith(ReportExportFilter::Format::Pdf).ok());
    EXPECT_EQ(asked, QStringLiteral("PDF"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("preview.pdf"))));
    // The toolbar action has to ask the same provider as exportWith(), which is why asked changes
    // to XLS and the second file lands in the same directory.
    preview.findChild<QAction *>(QStringLiteral("actExportXLS"))->trigger();
    EXPECT_EQ(asked, QStringLiteral("XLS"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("preview.xls"))));
    // An empty name counts as a cancelled dialog, and the export then reports that it did not
    // succeed.
    preview.setFileNameProvider([](const ReportExportFilter &) { return QString(); }); // cancelled
    EXPECT_FALSE(preview.exportWith(ReportExportFilter::Format::Png).ok());
    EXPECT_EQ(engine.preparationCount(), 3);
}

// Every export's save dialog proposes a name: the title line, else the template's name.
TEST_F(ReportOutput, PreviewProposesAFileNameForEachExport)
{
    ReportPreview preview(engine);
    ReportExportFilter *pdf = engine.exportFilter(ReportExportFilter::Format::Pdf);
    ReportExportFilter *xlsx = engine.exportFilter(ReportExportFilter::Format::Xlsx);
    ASSERT_TRUE(pdf && xlsx);
    // The cast gives null both when there is no object of that name and when it is not a memo, so
    // the one check below covers both.
    auto *title = dynamic_cast<ReportMemo *>(engine.findObject(QStringLiteral("Title")));
    ASSERT_NE(title, nullptr);
    // Characters that cannot stand in a file name each become an underscore, so "A/B:C*" turns
    // into "A_B_C_". An empty title, or one that is a data expression and not fixed text, gives
    // way to the template's name without its suffix.
    const struct
    {
        QString title;
        QString name;
    } cases[] = {
        {QStringLiteral("演示公司送货单"), QStringLiteral("演示公司送货单")},
        {QStringLiteral("A/B:C*送货单"), QStringLiteral("A_B_C_送货单")},
        {QString(), QStringLiteral("Sample_Sale")},
        {QStringLiteral("[frxDBDataset1.\"单据编号\"]"), QStringLiteral("Sample_Sale")},
    };
    for (const auto &c : cases) {
        // Edits the template's own memo. The loop does not prepare again, so the pages still show
        // the old title and the proposed name has to follow the template as it is at the moment of
        // the call.
        title->text = c.title;
        EXPECT_EQ(preview.proposedExportName(*pdf), c.name + QStringLiteral(".pdf"));
        EXPECT_EQ(preview.proposedExportName(*xlsx), c.name + QStringLiteral(".xlsx"));
    }
}

// The page setup starts from the report's own paper, not the printer's default.
TEST(PrinterSinkPaper, TheReportsPageSetsThePaperUntilOneIsChosen)
{
    PrinterSink sink;
    PreparedPage a5;
    // Page sizes are in pixels at 96 per inch: 210 mm becomes about 793.7 and 148 mm about 559.4.
    // Width exceeds height, which is what makes the sheet landscape.
    a5.size = QSizeF(210, 148) * (96.0 / 25.4); // A5 across
    sink.usePaperOf(a5);
    const QPageLayout layout = sink.printer().pageLayout();
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    // Qt keeps the paper and its orientation apart, so the sheet lying across is still recognised
    // as A5 and not as a custom 210 x 148 size.
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A5);
    PreparedPage a4;
    a4.size = QSizeF(210, 297) * (96.0 / 25.4);
    // No layout has been confirmed in between, so a second report's paper replaces the first
    // one's.
    sink.usePaperOf(a4);
    EXPECT_EQ(sink.printer().pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(sink.printer().pageLayout().pageSize().id(), QPageSize::A4);
}

} // namespace

namespace {

// A 241 x 140 mm form with margins 8 (left, right) and 6 (top, bottom), prepared.
void prepareForm(ReportEngine &engine)
{
    auto page = std::make_unique<ReportPage>();
    page->setPaper(QStringLiteral("Custom"));
    // The sides are given for the upright sheet; the landscape orientation below swaps them, so
    // 140 x 241 comes out 241 wide and 140 high.
    page->paperWidth = 140;
    page->paperHeight = 241;
    page->orientation = ReportPage::Orientation::Landscape;
    page->leftMargin = page->rightMargin = 8;
    page->topMargin = page->bottomMargin = 6;
    auto band = std::make_unique<ReportBand>();
    band->kind = ReportBand::Kind::ReportTitle;
    band->name = QStringLiteral("Title");
    auto memo = std::make_unique<ReportMemo>();
    memo->name = QStringLiteral("Memo1");
    memo->text = QStringLiteral("送货单");
    memo->width = 50;
    memo->height = 8;
    band->objects.push_back(std::move(memo));
    page->bands.push_back(std::move(band));
    engine.report().pages.push_back(std::move(page));
    // ASSERT_TRUE can only be used in a function returning void, and on failure it leaves this
    // helper, not the calling test.
    ASSERT_TRUE(engine.prepare());
}

// The PDF's page size in millimetres, from its MediaBox.
QSizeF pdfPageMm(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads the box straight from the file's bytes and takes the first match, which serves a
    // document whose pages share one size. Latin-1 maps each byte to one character, so binary
    // streams in the file do not upset the search. No match gives a default QSizeF, whose sides
    // are -1 and fail the size checks.
    const QRegularExpression box(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(f.readAll()));
    if (!m.hasMatch())
        return {};
    // PDF measures in points, 72 to the inch: 241 mm is stored as about 683 points and is turned
    // back into millimetres here.
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) * (25.4 / 72.0);
}

// 页面设置 in the preview opens on the report's own paper and margins; 确定 without a change
// keeps them, and the print goes out on that paper.
TEST(PrinterSinkPaper, PageSetupOpensOnTheReportsPaperAndKeepsItOnOk)
{
    ReportEngine engine;
    auto sink = std::make_shared<PrinterSink>();
    engine.setPrintSink(sink);
    prepareForm(engine);
    ReportPreview preview(engine);
    preview.show();
    QMap<QString, QString> shown;
    QTimer poll;
    // The page setup dialog is modal, so trigger() does not return until it closes. The timer is
    // started beforehand and fires inside the dialog's own event loop, doing nothing until a modal
    // widget appears.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        // Stopped first, so that the dialog is read and confirmed only once.
        poll.stop();
        // The values are copied out under their object names, because the checks run after the
        // dialog has gone.
        for (auto *box : dialog->findChildren<QComboBox *>())
            shown[box->objectName()] = box->currentText();
        // QString::number() drops trailing zeros, so 241.0 is recorded as "241" whatever number of
        // decimals the box displays.
        for (auto *box : dialog->findChildren<QDoubleSpinBox *>())
            shown[box->objectName()] = QString::number(box->value());
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("OkButton"));
        ASSERT_NE(ok, nullptr);
        QTest::keyClick(ok, Qt::Key_Space); // 确定 by keyboard, nothing changed
    });
    poll.start(20);
    preview.findChild<QAction *>(QStringLiteral("actPageSetup"))->trigger();
    EXPECT_EQ(shown.value(QStringLiteral("PaperSize")), QStringLiteral("自定义"));
    EXPECT_EQ(shown.value(QStringLiteral("PaperWidth")), QStringLiteral("241"));
    EXPECT_EQ(shown.value(QStringLiteral("PaperHeight")), QStringLiteral("140"));
    EXPECT_EQ(shown.value(QStringLiteral("Orientation")), QStringLiteral("横向"));
    EXPECT_EQ(shown.value(QStringLiteral("MarginLeft")), QStringLiteral("8"));
    EXPECT_EQ(shown.value(QStringLiteral("MarginTop")), QStringLiteral("6"));
    EXPECT_EQ(shown.value(QStringLiteral("MarginRight")), QStringLiteral("8"));
    EXPECT_EQ(shown.value(QStringLiteral("MarginBottom")), QStringLiteral("6"));
    // Pressing OK is enough to make the layout a chosen one, even with nothing edited.
    ASSERT_TRUE(sink->hasChosenLayout());
    const QMarginsF margins = sink->chosenLayout().margins(QPageLayout::Millimeter);
    EXPECT_NEAR(margins.left(), 8, 0.01);
    EXPECT_NEAR(margins.top(), 6, 0.01);

    // The print on the paper kept.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("form.pdf"));
    // Sends the same printer, with the layout just confirmed, to a file, so the paper can be
    // measured without a device.
    sink->printer().setOutputFormat(QPrinter::PdfFormat);
    sink->printer().setOutputFileName(pdf);
    ReportPrintOptions options;
    ASSERT_TRUE(sink->print(engine.preparedReport(), options));
    const QSizeF mm = pdfPageMm(pdf);
    // A point is about 0.35 mm, so 1 mm of tolerance absorbs rounding yet still catches swapped
    // sides or a standard paper size.
    EXPECT_NEAR(mm.width(), 241, 1) << mm.width() << "x" << mm.height();
    EXPECT_NEAR(mm.height(), 140, 1) << mm.width() << "x" << mm.height();
}

} // namespace
