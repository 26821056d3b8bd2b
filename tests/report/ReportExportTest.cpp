/*
 * Exports one prepared delivery note to PDF, images, XLSX and XLS and reads each file back to
 * compare it with the prepared pages it came from. The fixture builds and prepares the report anew
 * for every test, so filter settings or cleared pages do not carry over. PDF and XLSX files are
 * opened with command line tools, and a test skips its remaining checks when the tool it looks for
 * is not installed. Two PDF tests inflate the page streams themselves and count drawing operators,
 * which bounds how much state the pages repeat.
 */
#include "ReportTestData.h"

#include "platform/report/ImageExportFilter.h"
#include "platform/report/PdfExportFilter.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/SpreadsheetLayout.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include <freexl.h>
#include <zlib.h>

#include <gtest/gtest.h>

namespace {

// Returns whatever the program wrote to standard output, even when it failed, so a caller that
// needs a complete answer has to look at ran.
QString run(const QString &program, const QStringList &args, bool *ran = nullptr)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished() is also false when the program could not be started or takes longer than
    // 30 seconds. A crash and a non-zero exit code count as failures too.
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ran)
        *ran = ok;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Holds a note of 25 lines, already prepared when a test body starts. An ASSERT that fails in
// SetUp() keeps the body from running, so tests can rely on at least two pages and a usable
// temporary directory.
class ReportExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        header = ReportTestData::saleHeader(QStringLiteral("XS20240315-0099"),
                                            QStringLiteral("上海华东建材有限公司"), 12345.67);
        lines = ReportTestData::saleLines(ReportTestData::numberedLines(25));
        ReportTestData::registerAmountFunctions(engine);
        ReportTestData::bindDatasets(engine, header.get(), lines.get());
        engine.setClock(&ReportTestData::fixedNow);
        engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")));
        ASSERT_TRUE(engine.prepare());
        // One page would leave the tests of joined images, numbered files and row breaks with
        // nothing to show.
        ASSERT_GE(engine.preparedReport().pageCount(), 2);
        ASSERT_TRUE(dir.isValid());
    }

    // Declared before the engine, which is bound to raw pointers to them, so that they are
    // destroyed after it.
    std::unique_ptr<MemTable> header, lines;
    ReportEngine engine;
    QTemporaryDir dir;
};

TEST_F(ReportExport, PdfKeepsTheTextWithItsFontsEmbedded)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    auto *pdf = engine.exportFilter(ReportExportFilter::Format::Pdf);
    ASSERT_NE(pdf, nullptr);
    pdf->showDialog = false;
    // The subfolder does not exist yet, so the export has to create it, and its name also tries a
    // path outside ASCII.
    const QString path = dir.filePath(QStringLiteral("导出/note.pdf"));
    const ReportExportResult r = engine.exportTo(*pdf, path);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();

    bool ran = false;
    // The last argument "-" makes pdftotext write to standard output, where run() collects it.
    const QString text =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}, &ran);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(text.contains(QStringLiteral("XS20240315-0099"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("上海华东建材有限公司")));
    EXPECT_TRUE(text.contains(QStringLiteral("壹万贰仟叁佰肆拾伍元陆角柒分")));
    // Takes what follows "Pages:" up to the end of that line: "Pages:   2" followed by further
    // lines gives "2".
    EXPECT_EQ(run(QStringLiteral("pdfinfo"), {path})
                  .section(QStringLiteral("Pages:"), 1)
                  .trimmed()
                  .section(u'\n', 0, 0),
              QString::number(engine.preparedReport().pageCount()));

    const QStringList fonts = run(QStringLiteral("pdffonts"), {path}, &ran).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(ran);
    ASSERT_GT(fonts.size(), 2); // two header lines, then one line a font
    for (int i = 2; i < fonts.size(); ++i) {
        const QStringList cols = fonts[i].split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7) << fonts[i].toStdString();
        // Counted from the right because a font type such as "CID TrueType" contains a space. A
        // line ends in emb, sub, uni and the two numbers of the object ID, so the fifth column
        // from the end is emb.
        EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << "not embedded: " << fonts[i].toStdString();
    }
}

// The page streams of a PDF, inflated (Qt writes each page's as one Flate stream).
QList<QByteArray> pdfPageContents(const QByteArray &pdf)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream\n", at)) >= 0) {
        // Steps over the 7 bytes of "stream\n" to the first byte of the data.
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0)
            break;
        const QByteArray z = pdf.mid(at, end - at);
        // The inflated size is not known beforehand, so room is made for 40 times the input: a
        // stream of 100 bytes gets 5,024. Data that does not fit, or is not zlib data, makes
        // uncompress() fail and is dropped through size 0.
        QByteArray inflated(z.size() * 40 + 1024, Qt::Uninitialized);
        uLongf size = uLongf(inflated.size());
        if (uncompress(reinterpret_cast<Bytef *>(inflated.data()), &size,
                       reinterpret_cast<const Bytef *>(z.constData()), uLong(z.size())) != Z_OK)
            size = 0;
        inflated.truncate(qsizetype(size));
        // Only streams with a text-showing operator are kept, which leaves out embedded fonts and
        // pictures. A page without text would be left out as well, so callers compare the number
        // of streams with the page count.
        if (inflated.contains(" Tj") || inflated.contains("TJ"))
            out.push_back(inflated);
        at = end + 9; // past "endstream", which itself ends in "stream"
    }
    return out;
}

// The report exported as PDF, its page streams inflated; none when the export failed.
QList<QByteArray> exportedPdfPages(ReportEngine &engine, const QString &path)
{
    auto *pdf = engine.exportFilter(ReportExportFilter::Format::Pdf);
    pdf->showDialog = false;
    QFile f(path);
    // The export must come first, as it creates the file that open() then reads; when it fails,
    // open() is not tried.
    if (!engine.exportTo(*pdf, path).ok() || !f.open(QIODevice::ReadOnly))
        return {};
    return pdfPageContents(f.readAll());
}

// Counts whole tokens, with upper and lower case kept apart: "q 1 0 0 1 0 0 cm Q" holds one "q".
// simplified() turns line breaks into single spaces first, so an operator at the end of a line is
// found too.
int pdfOperatorCount(const QByteArray &content, const QByteArray &op)
{
    int n = 0;
    for (const QByteArray &token : content.simplified().split(' '))
        n += token == op ? 1 : 0;
    return n;
}

// A page of cells sets its state a few times, not once for every cell: each saved state,
// clip and font selection is an operator the file carries and the writer compresses.
TEST_F(ReportExport, PdfPagesSetTheirFontAndStateOncePerPageNotPerCell)
{
    const QList<QByteArray> pages = exportedPdfPages(engine, dir.filePath(QStringLiteral("cells.pdf")));
    // Stream i is compared with prepared page i below, so the counts must agree before either is
    // indexed.
    ASSERT_EQ(pages.size(), engine.preparedReport().pageCount());
    for (int i = 0; i < pages.size(); ++i) {
        int memos = 0, overflowing = 0;
        for (const ReportDrawCommand &c : engine.preparedReport().page(i).commands) {
            const auto *m = std::get_if<MemoCommand>(&c);
            if (!m)
                continue;
            ++memos;
            // Text that reaches out of its box must still be cut at the box.
            const QFontMetricsF fm(m->font);
            // A line's box starts one ascent above its baseline: baseline 100, ascent 12 and
            // height 15 cover 88 to 103. Empty lines draw nothing and cannot overflow.
            bool inside = true;
            for (const DrawTextLine &l : m->lines)
                inside = inside && (l.text.isEmpty() || m->rect.contains(QRectF(l.baseline.x(), l.baseline.y() - fm.ascent(),
                                                           fm.horizontalAdvance(l.text), fm.height())));
            // Only memos that ask for clipping count, as the others may draw outside their box.
            overflowing += m->clip && !inside ? 1 : 0;
        }
        // With few memos the quotients below would be too small to tell per-page state from
        // per-cell state.
        ASSERT_GT(memos, 40) << "page " << i;
        const int clips = pdfOperatorCount(pages[i], "W");
        // The lower bound keeps clipping from being dropped altogether to meet the upper one. With
        // 80 memos, fewer than 20 clips are allowed.
        EXPECT_GE(clips, overflowing) << "page " << i;
        EXPECT_LT(clips, memos / 4) << "page " << i;
        // Qt brackets each text run in a saved state of its own; ours add none per cell.
        EXPECT_LE(pdfOperatorCount(pages[i], "q"), pdfOperatorCount(pages[i], "BT") + memos / 3) << "page " << i;
    }
}

// The rules of a page go out as a few paths, one per pen, not as a stroke and a new line
// width for every framed cell.
TEST_F(ReportExport, PdfPagesStrokeTheirRulesOncePerPenNotPerCell)
{
    const QList<QByteArray> pages = exportedPdfPages(engine, dir.filePath(QStringLiteral("rules.pdf")));
    ASSERT_EQ(pages.size(), engine.preparedReport().pageCount());
    for (int i = 0; i < pages.size(); ++i) {
        int framed = 0, filled = 0, others = 0;
        for (const ReportDrawCommand &c : engine.preparedReport().page(i).commands) {
            if (const auto *m = std::get_if<MemoCommand>(&c)) {
                // Frames and fills are counted separately because a memo can have both, and only
                // the fills raise the bound below.
                framed += m->frame.any() ? 1 : 0;
                filled += m->background.isValid() && m->background.alpha() > 0 ? 1 : 0;
            } else if (!std::holds_alternative<LineCommand>(c)) {
                ++others; // shapes, pictures, bars and boxes draw on their own
            }
        }
        ASSERT_GT(framed, 40) << "page " << i;
        // Each fill may close the rules before it; then one path per pen, and the others'.
        const int bound = filled + 2 * others + 3;
        EXPECT_LE(pdfOperatorCount(pages[i], "S"), bound) << "page " << i;
        // Qt writes the pen again after each restored state too, but not for every cell.
        EXPECT_LT(pdfOperatorCount(pages[i], "w"), framed / 4) << "page " << i;
    }
}

TEST_F(ReportExport, ImagesHoldAllPagesInOneFileAt96Dpi)
{
    const PreparedReport &prepared = engine.preparedReport();
    // Each page is rounded up before it is added: two pages of 1122.5 make 2246, not 2245. The
    // expected width is that of the first page.
    int expectedHeight = 0;
    for (const PreparedPage &p : prepared.pages())
        expectedHeight += int(std::ceil(p.size.height()));
    const int expectedWidth = int(std::ceil(prepared.page(0).size.width()));
    const struct
    {
        ReportExportFilter::Format format;
        const char *magic;
        // False limits the check of that format to the opening bytes, without decoding the
        // picture.
        bool qtReads;
    } cases[] = {
        {ReportExportFilter::Format::Jpeg, "\xFF\xD8\xFF", true},
        {ReportExportFilter::Format::Png, "\x89PNG", true},
        {ReportExportFilter::Format::Bmp, "BM", true},
        {ReportExportFilter::Format::Gif, "GIF89a", true},
        {ReportExportFilter::Format::Tiff, "II*", false},
    };
    for (const auto &c : cases) {
        // The cast is not checked at run time, so every format in the table has to be served by an
        // ImageExportFilter.
        auto *f = static_cast<ImageExportFilter *>(engine.exportFilter(c.format));
        ASSERT_NE(f, nullptr);
        // Checks the default, so it has to come before anything sets a resolution.
        EXPECT_EQ(f->resolution, 96);
        f->singleFile = true; // as the print-image export sets it
        f->showDialog = false;
        const QString path = dir.filePath(QStringLiteral("note") + f->extension());
        const ReportExportResult r = engine.exportTo(*f, path);
        ASSERT_TRUE(r.ok()) << f->caption().toStdString() << ": " << r.message.toStdString();
        ASSERT_EQ(r.files, QStringList{path});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Eight bytes are enough for the longest signature in the table, the six of GIF89a.
        EXPECT_TRUE(file.read(8).startsWith(c.magic)) << f->caption().toStdString();
        if (c.qtReads) {
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << f->caption().toStdString();
            EXPECT_EQ(image.size(), QSize(expectedWidth, expectedHeight)) << f->caption().toStdString();
        }
    }
    EXPECT_EQ(
        static_cast<ImageExportFilter *>(engine.exportFilter(ReportExportFilter::Format::Jpeg))->jpegQuality,
        100);
}

TEST_F(ReportExport, SeparatePageFilesWhenNotJoined)
{
    auto *png = static_cast<ImageExportFilter *>(engine.exportFilter(ReportExportFilter::Format::Png));
    png->singleFile = false;
    const ReportExportResult r = engine.exportTo(*png, dir.filePath(QStringLiteral("page.png")));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.files.size(), engine.preparedReport().pageCount());
    // The number goes between base name and extension, starting at 1: page.png becomes page_1.png
    // for the first page.
    EXPECT_TRUE(r.files.first().endsWith(QStringLiteral("page_1.png")));
    EXPECT_FALSE(QImage(r.files.last()).isNull());
}

TEST_F(ReportExport, SpreadsheetKeepsTheCellsOfTheLayout)
{
    auto *xlsx = engine.exportFilter(ReportExportFilter::Format::Xlsx);
    const QString path = dir.filePath(QStringLiteral("note.xlsx"));
    const ReportExportResult r = engine.exportTo(*xlsx, path);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An XLSX file is a ZIP archive, and those begin with "PK". This check needs no tool, so it
    // runs before the possible skip.
    EXPECT_TRUE(file.read(2) == "PK");
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip missing";
    // With -p, unzip writes the entry itself to standard output. Cell texts are looked up here
    // because the sheet refers to shared strings by index.
    const QString strings =
        run(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/sharedStrings.xml")});
    EXPECT_TRUE(strings.contains(QStringLiteral("单据编号：XS20240315-0099")));
    EXPECT_TRUE(strings.contains(QStringLiteral("瓷砖 25 号")));
    const QString sheet = run(QStringLiteral("unzip"),
                              {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell "))); // boxes wider than one column
    EXPECT_TRUE(sheet.contains(QStringLiteral("<rowBreaks")));  // one page after another
    // With -l, unzip lists the entry names, which is enough to see that a picture was stored.
    const QString drawing = run(QStringLiteral("unzip"), {QStringLiteral("-l"), path});
    EXPECT_TRUE(drawing.contains(QStringLiteral("xl/media/image1.png"))); // the bar code
}

TEST_F(ReportExport, XlsHoldsTheSameCellsAsTheLayout)
{
    auto *xls = engine.exportFilter(ReportExportFilter::Format::Xls);
    ASSERT_NE(xls, nullptr);
    EXPECT_TRUE(xls->isAvailable());
    const QString path = dir.filePath(QStringLiteral("导出/note.xls"));
    const ReportExportResult r = engine.exportTo(*xls, path);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.files, QStringList{path});

    const void *handle = nullptr;
    ASSERT_EQ(freexl_open(QFile::encodeName(path).constData(), &handle), FREEXL_OK);
    // Set up only after the open has succeeded; it then closes the handle on every way out,
    // including a failed ASSERT.
    const auto closer = qScopeGuard([&] { freexl_close(handle); });
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned rows = 0;
    unsigned short cols = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &rows, &cols), FREEXL_OK);
    // Built from the same prepared report as the file, this layout serves as the reference for
    // every cell below.
    const SpreadsheetLayout layout(engine.preparedReport());
    // The sheet may be smaller than the layout, since its size comes from the cells actually
    // stored, but never larger.
    EXPECT_LE(int(rows), layout.totalRowCount());
    EXPECT_LE(int(cols), layout.columnCount());
    EXPECT_GT(rows, unsigned(layout.rowCount(0))); // the second page's rows follow the first's

    QStringList texts;
    int checked = 0;
    for (int p = 0; p < layout.pageCount(); ++p)
        for (const SpreadsheetLayout::Cell &cell : layout.cells(p)) {
            if (!cell.isText())
                continue;
            FreeXL_CellValue v;
            // firstRow is used as the sheet row on every page, so the layout has to number rows
            // through the whole document. A box over several cells is read at its top left one.
            ASSERT_EQ(
                freexl_get_cell_value(handle, unsigned(cell.firstRow), (unsigned short)(cell.firstCol), &v),
                FREEXL_OK);
            // An empty text has to leave its cell unset rather than store an empty string.
            if (cell.text().isEmpty()) {
                EXPECT_EQ(v.type, FREEXL_CELL_NULL);
                continue;
            }
            // The type is settled before text_value is read, because the value is a union and only
            // a text cell has a valid pointer there.
            ASSERT_EQ(v.type, FREEXL_CELL_SST_TEXT) << cell.text().toStdString();
            EXPECT_EQ(QString::fromUtf8(v.value.text_value), cell.text());
            texts << cell.text();
            ++checked;
        }
    // Keeps the loop from passing on a layout that yields few or no text cells.
    EXPECT_GT(checked, 50);
    EXPECT_TRUE(texts.contains(QStringLiteral("单据编号：XS20240315-0099")));
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("瓷砖 25 号")));

    EXPECT_EQ(engine.exportFilters().size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(int(engine.exportFilters()[i]->format()), i); // in the order of the export's formats
}

TEST_F(ReportExport, NothingPreparedIsAFailureNotAnEmptyFile)
{
    // SetUp() has already prepared the pages, so they are dropped here to reach the state with
    // nothing to export.
    engine.clearPreparedPages();
    for (ReportExportFilter *f : engine.exportFilters()) {
        if (!f->isAvailable())
            continue;
        const QString path = dir.filePath(QStringLiteral("empty") + f->extension());
        EXPECT_EQ(engine.exportTo(*f, path).status, ReportExportResult::Status::Failed)
            << f->caption().toStdString();
        // The export has to fail before it creates its target, so that no empty file is left
        // behind.
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace
