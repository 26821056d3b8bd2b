/*
 * Builds an in-memory bill, binds its two tables to a report engine, loads a template and times
 * the engine's stages: preparing, preparing with PDF export, or export alone. The bill is made
 * first and declared ahead of the engine, so it is destroyed after the engine that was given
 * pointers to its tables. Page counts and file sizes are read after the timed loop and describe
 * one run, not the sum. A last benchmark redraws the prepared pages through QPdfWriter and
 * compares the texts of both files.
 */
#include "core/numbers/ChineseAmount.h"
#include "platform/data/MemTable.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// Preparing and exporting large bills from the sample templates: a delivery note of 2,000
// lines and a sheet of 500 labels. Reports pages per second and the peak resident memory.
namespace {

// DELIVERY_SOURCE_DIR must expand to a string literal, since it is joined to the path at compile
// time.
QString sampleFile(const char *name)
{
    return QStringLiteral(DELIVERY_SOURCE_DIR "/resources/Print_bak/") + QString::fromLatin1(name);
}

// Takes the kernel's high-water mark: "VmHWM: 204800 kB" loses its label, is cut at the space and
// gives 204800 / 1024 = 200. The mark covers the whole process, so a benchmark also shows the peak
// of those run before it. Returns 0 where the file or the entry is missing.
double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Read in one go: files under /proc report a size of zero, so a loop on atEnd() could stop at
    // once.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct Bill
{
    MemTable header;
    MemTable lines;
};

// The number passed to a setLoaded call is the column's position in setColumns, so moving a column
// means renumbering the calls below. Rows are loaded before open() on both tables.
std::unique_ptr<Bill> makeBill(int lineCount, int labelsPerLine)
{
    auto b = std::make_unique<Bill>();
    b->header.setColumns({MemColumn::make(QStringLiteral("单据编号"), FieldDataType::WideString, 50),
                          MemColumn::make(QStringLiteral("送货日期"), FieldDataType::Date),
                          MemColumn::make(QStringLiteral("客户名称"), FieldDataType::WideString, 100),
                          MemColumn::make(QStringLiteral("factamt"), FieldDataType::Double),
                          MemColumn::make(QStringLiteral("billstate"), FieldDataType::Int32)});
    b->header.addLoadedRow();
    b->header.setLoadedText(0, QStringLiteral("XS20240315-0001"));
    // Dates are loaded as Julian day numbers; this one is 2460385.
    b->header.setLoadedInt(1, QDate(2024, 3, 15).toJulianDay());
    b->header.setLoadedText(2, QStringLiteral("上海华东建材有限公司"));
    b->header.setLoadedFloat(3, 1234567.89);
    b->header.setLoadedInt(4, 1);
    b->header.open();
    b->lines.setColumns({MemColumn::make(QStringLiteral("tablecode"), FieldDataType::WideString, 50),
                         MemColumn::make(QStringLiteral("name"), FieldDataType::WideString, 100),
                         MemColumn::make(QStringLiteral("goodsmodal"), FieldDataType::WideString, 100),
                         MemColumn::make(QStringLiteral("unit_name"), FieldDataType::WideString, 20),
                         MemColumn::make(QStringLiteral("qty"), FieldDataType::Double),
                         MemColumn::make(QStringLiteral("price"), FieldDataType::Double),
                         MemColumn::make(QStringLiteral("amt"), FieldDataType::Double),
                         MemColumn::make(QStringLiteral("barcode"), FieldDataType::WideString, 50),
                         MemColumn::make(QStringLiteral("barcodecnt"), FieldDataType::Double)});
    for (int i = 0; i < lineCount; ++i) {
        b->lines.addLoadedRow();
        b->lines.setLoadedText(0, QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')));
        // One name in seven is long, so the text layout meets both short and long cells.
        b->lines.setLoadedText(1, i % 7 == 0
                                      ? QStringLiteral("加厚防滑釉面抛光砖（客厅与阳台通用，含踢脚线配套）")
                                      : QStringLiteral("瓷砖 %1 号").arg(i));
        b->lines.setLoadedText(2, QStringLiteral("600×600"));
        b->lines.setLoadedText(3, QStringLiteral("片"));
        b->lines.setLoadedFloat(4, i + 1);
        b->lines.setLoadedFloat(5, 12.5);
        b->lines.setLoadedFloat(6, (i + 1) * 12.5);
        b->lines.setLoadedText(7, QStringLiteral("690123%1").arg(i % 1000000, 6, 10, QLatin1Char('0')));
        b->lines.setLoadedFloat(8, labelsPerLine);
    }
    b->lines.open();
    return b;
}

// Registers the functions and datasets under fixed names before the template is loaded; false
// means the template could not be read. QVariantList::value() gives an invalid variant for a
// missing argument, which then converts to zero or an empty string.
bool setUp(ReportEngine &engine, Bill &bill, const char *templateName)
{
    engine.functions().add(QStringLiteral("AmtToCN"),
                           [](const QVariantList &a) { return QVariant(AmtToCN(a.value(0).toDouble())); });
    engine.functions().add(QStringLiteral("NumToCN"),
                           [](const QVariantList &a) { return QVariant(NumToCN(a.value(0).toString())); });
    engine.functions().add(QStringLiteral("AmtToNum"), [](const QVariantList &a) {
        return QVariant(AmtToNum(a.value(0).toInt(), a.value(1).toDouble()));
    });
    engine.setDataset(QStringLiteral("frxDBDataset1"), &bill.header);
    engine.setDataset(QStringLiteral("frxDBDataset2"), &bill.lines);
    return engine.loadFromFile(sampleFile(templateName));
}

// Making the bill and loading the template stay outside the timed loop. The pages of the
// iterations are summed for the rate only: ten iterations of 40 pages in 2 seconds give 200 pages
// per second. Without UseRealTime that time is CPU time.
void runPrepare(benchmark::State &state, const char *templateName, int lines, int labelsPerLine)
{
    auto bill = makeBill(lines, labelsPerLine);
    ReportEngine engine;
    if (!setUp(engine, *bill, templateName)) {
        state.SkipWithError("template not read");
        return;
    }
    qint64 pages = 0;
    for (auto _ : state) {
        if (!engine.prepare(true)) {
            state.SkipWithError("nothing prepared");
            return;
        }
        pages += engine.preparedReport().pageCount();
    }
    state.counters["pages"] = double(engine.preparedReport().pageCount());
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMb();
}

void runPdf(benchmark::State &state, const char *templateName, int lines, int labelsPerLine)
{
    auto bill = makeBill(lines, labelsPerLine);
    ReportEngine engine;
    if (!setUp(engine, *bill, templateName)) {
        state.SkipWithError("template not read");
        return;
    }
    QTemporaryDir dir;
    ReportExportFilter *pdf = engine.exportFilter(ReportExportFilter::Format::Pdf);
    qint64 pages = 0;
    for (auto _ : state) {
        // The export needs the pages just prepared, so the order of the two calls matters. The
        // same file is written again in each iteration.
        if (!engine.prepare(true) || !engine.exportTo(*pdf, dir.filePath(QStringLiteral("out.pdf"))).ok()) {
            state.SkipWithError("export failed");
            return;
        }
        pages += engine.preparedReport().pageCount();
    }
    state.counters["pages"] = double(engine.preparedReport().pageCount());
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    // The size has to be read before dir goes out of scope and removes the folder.
    state.counters["pdf_KB"] = double(QFileInfo(dir.filePath(QStringLiteral("out.pdf"))).size()) / 1024.0;
    state.counters["peak_MB"] = peakMemoryMb();
}

void BM_PrepareDeliveryNote2000(benchmark::State &state)
{
    runPrepare(state, "Sample_Sale.fr3", 2000, 1);
}
void BM_PrepareAndPdfDeliveryNote2000(benchmark::State &state)
{
    runPdf(state, "Sample_Sale.fr3", 2000, 1);
}
void BM_PrepareLabelSheet500(benchmark::State &state)
{
    // 100 lines with a count of 5 make the 500 labels.
    runPrepare(state, "Sample_Barcode.fr3", 100, 5);
}
void BM_PrepareAndPdfLabelSheet500(benchmark::State &state)
{
    runPdf(state, "Sample_Barcode.fr3", 100, 5);
}

// The PDF export alone of the prepared 2,000-line note.
void BM_PdfDeliveryNote2000(benchmark::State &state)
{
    auto bill = makeBill(2000, 1);
    ReportEngine engine;
    // Prepared once, ahead of the loop, so that only the export is timed.
    if (!setUp(engine, *bill, "Sample_Sale.fr3") || !engine.prepare(true)) {
        state.SkipWithError("nothing prepared");
        return;
    }
    QTemporaryDir dir;
    ReportExportFilter *pdf = engine.exportFilter(ReportExportFilter::Format::Pdf);
    for (auto _ : state)
        if (!engine.exportTo(*pdf, dir.filePath(QStringLiteral("out.pdf"))).ok()) {
            state.SkipWithError("export failed");
            return;
        }
    state.counters["pages"] = double(engine.preparedReport().pageCount());
    state.counters["pdf_KB"] = double(QFileInfo(dir.filePath(QStringLiteral("out.pdf"))).size()) / 1024.0;
}

// The pages and their texts as a PDF reader finds them; empty when the file does not load.
QStringList pdfPageTexts(const QString &path)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return {};
    QStringList pages;
    // One entry per page, so equal texts broken over different pages still compare as different.
    for (int i = 0; i < doc.pageCount(); ++i)
        pages.append(doc.getAllText(i).text());
    return pages;
}

// Its peer: Qt's own PDF writer drawing the same texts and cell frames on the same pages,
// with a font set only when it changes and every frame and line of a page in one stroke of
// a flat-capped, mitred pen (as ours draws rules: a square cap is written as outlines). Its
// file is checked against ours: the same pages with the same texts.
void BM_PdfDeliveryNote2000_QtWriter(benchmark::State &state)
{
    auto bill = makeBill(2000, 1);
    ReportEngine engine;
    if (!setUp(engine, *bill, "Sample_Sale.fr3") || !engine.prepare(true)) {
        state.SkipWithError("nothing prepared");
        return;
    }
    const PreparedReport &report = engine.preparedReport();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("peer.pdf"));
    for (auto _ : state) {
        QFile file(path);
        // The file, writer and painter are made anew in each iteration, so opening and finishing
        // the document count in the time.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const auto sizeOf = [](const PreparedPage &p) {
            // ExactMatch keeps the given millimetres instead of snapping to a nearby standard
            // size.
            return QPageSize(p.sizeMm(), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        };
        writer.setPageSize(sizeOf(report.page(0)));
        QPainter painter(&writer);
        // The commands are drawn as 96 units to the inch and the writer has 1200, so one unit
        // becomes 12.5 device dots.
        painter.scale(1200 / 96.0, 1200 / 96.0);
        for (int i = 0; i < report.pageCount(); ++i) {
            if (i > 0) {
                // The size applies to the next page begun, so it must be set before newPage().
                writer.setPageSize(sizeOf(report.page(i)));
                writer.newPage();
            }
            QFont font;
            bool fontSet = false;
            painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            QVector<QLineF> strokes; // every cell frame and line of the page, in one stroke
            for (const ReportDrawCommand &c : report.page(i).commands) {
                if (const auto *m = std::get_if<MemoCommand>(&c)) {
                    // The flag matters because font starts each page as a default QFont while the
                    // painter still holds the previous page's font. Without it, a first memo in
                    // the default font would be taken as already set and drawn in the wrong one.
                    if (!fontSet || !(m->font == font)) {
                        font = m->font;
                        painter.setFont(font);
                        fontSet = true;
                    }
                    for (const DrawTextLine &l : m->lines)
                        painter.drawText(l.baseline, l.text);
                    const QRectF &r = m->rect;
                    const ReportFrame &f = m->frame;
                    // A frame width only decides whether the side is drawn; the pen set above
                    // gives the thickness.
                    if (f.width[ReportFrame::Left] > 0)
                        strokes.push_back({r.bottomLeft(), r.topLeft()});
                    if (f.width[ReportFrame::Top] > 0)
                        strokes.push_back({r.topLeft(), r.topRight()});
                    if (f.width[ReportFrame::Right] > 0)
                        strokes.push_back({r.topRight(), r.bottomRight()});
                    if (f.width[ReportFrame::Bottom] > 0)
                        strokes.push_back({r.bottomRight(), r.bottomLeft()});
                } else if (const auto *l = std::get_if<LineCommand>(&c)) {
                    strokes.push_back({l->from, l->to});
                }
            }
            // Must come before the next newPage(), or the strokes would land on the following
            // page.
            painter.drawLines(strokes);
        }
        // Completes the PDF; the file itself closes at the end of the iteration, before it is read
        // back below.
        painter.end();
    }
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    ReportExportFilter *pdf = engine.exportFilter(ReportExportFilter::Format::Pdf);
    const QStringList peerPages = pdfPageTexts(path);
    // Checked outside the timing. The test for an empty list is needed because two files that fail
    // to load would both give empty lists and compare equal.
    if (!engine.exportTo(*pdf, ours).ok() || peerPages.isEmpty() || peerPages != pdfPageTexts(ours))
        state.SkipWithError("the peer's pages or texts differ from ours");
    state.counters["pages"] = double(report.pageCount());
    state.counters["pdf_KB"] = double(QFileInfo(path).size()) / 1024.0;
}

} // namespace

BENCHMARK(BM_PdfDeliveryNote2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfDeliveryNote2000_QtWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareDeliveryNote2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareAndPdfDeliveryNote2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareLabelSheet500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareAndPdfLabelSheet500)->Unit(benchmark::kMillisecond);
