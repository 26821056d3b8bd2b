/*
 * Prints a prepared report through one QPrinter that is created on first use and then kept, so
 * what the print dialog sets on it still holds when printing starts. Paper comes from each page's
 * own size until a layout is chosen; from then on that layout serves all pages, and each page is
 * fitted into its margins. The drawing itself is left to PageRenderer.
 */
#include "platform/report/PrinterSink.h"

#include "platform/report/PageRenderer.h"
#include "platform/report/ReportPageSetupDialog.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

PrinterSink::PrinterSink() = default;
PrinterSink::~PrinterSink() = default;

QPrinter &PrinterSink::printer()
{
    if (!m_printer) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        m_printer = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                  : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    return *m_printer;
}

// Leaves the options untouched when the dialog is cancelled.
bool PrinterSink::setup(QWidget *parent, ReportPrintOptions &options, int pageCount)
{
    QPrinter &p = printer();
    p.setFromTo(1, qMax(1, pageCount));
    QPrintDialog dialog(&p, parent);
    dialog.setMinMax(1, qMax(1, pageCount));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.copies = p.copyCount();
    if (p.printRange() == QPrinter::PageRange) {
        options.fromPage = p.fromPage();
        options.toPage = p.toPage();
    } else {
        // A toPage of 0 stands for the last page, which print() resolves against the report's page
        // count.
        options.fromPage = 1;
        options.toPage = 0;
    }
    return true;
}

QPageLayout PrinterSink::layoutOf(const PreparedPage &page)
{
    const QSizeF mm = page.sizeMm();
    const bool landscape = mm.width() > mm.height();
    // The size is given upright and turned by the orientation: 297 x 210 mm becomes 210 x 297
    // landscape. The fuzzy match lets sizes rounded to pixels, such as 794 x 1123 (210.08 x 297.13
    // mm), still count as A4.
    QPageLayout layout(QPageSize(landscape ? mm.transposed() : mm, QPageSize::Millimeter, QString(),
                                 QPageSize::FuzzyOrientationMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
    // In full page mode the margins travel with the layout without shrinking its paint area.
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(page.marginsMm);
    return layout;
}

void PrinterSink::usePaperOf(const PreparedPage &page)
{
    QPrinter &p = printer();
    if (m_paperChosen) {
        p.setPageLayout(m_chosen);
        return;
    }
    const QPageLayout layout = layoutOf(page);
    p.setPageOrientation(layout.orientation());
    p.setPageSize(layout.pageSize());
    // The page's margins are inside its drawing: the paper has none of its own.
    p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void PrinterSink::choosePageLayout(const QPageLayout &layout)
{
    m_chosen = layout;
    m_paperChosen = true;
}

bool PrinterSink::pageSetup(QWidget *parent, const PreparedReport &report)
{
    if (report.isEmpty())
        return false;
    // A repeated setup starts from the earlier choice, the first one from the report's first page.
    ReportPageSetupDialog dialog(m_paperChosen ? m_chosen : layoutOf(report.page(0)), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choosePageLayout(dialog.pageLayout());
    return true;
}

bool PrinterSink::print(const PreparedReport &report, const ReportPrintOptions &options)
{
    if (report.isEmpty())
        return false;
    QPrinter &p = printer();
    p.setFullPage(true);
    p.setCopyCount(qMax(1, options.copies));
    // Page numbers count from 1 and are clamped, then turned into indexes: 5 pages from 2 to 0
    // print indexes 1 to 4.
    const int first = qBound(1, options.fromPage, report.pageCount()) - 1;
    const int last =
        (options.toPage <= 0 ? report.pageCount() : qBound(1, options.toPage, report.pageCount())) - 1;
    const auto paperFor = [this](const PreparedPage &page) { usePaperOf(page); };
    // The first page's paper must be set before begin(), which starts that page; later pages set
    // theirs before newPage().
    paperFor(report.page(first));
    QPainter painter;
    if (!painter.begin(&p))
        return false;
    for (int i = first; i <= last; ++i) {
        const PreparedPage &page = report.page(i);
        if (i > first) {
            paperFor(page);
            if (!p.newPage())
                return false;
        }
        double scale = p.resolution() / 96.0;
        QPointF shift;
        if (m_paperChosen) {
            // The page's area inside its margins into the chosen area inside the chosen margins.
            const double pxPerMm = 96.0 / 25.4;
            const QRectF own = QRectF(QPointF(), page.size) - page.marginsMm * pxPerMm;
            const QRectF target = QRectF(p.pageLayout().fullRectPixels(p.resolution())) -
                                  m_chosen.margins(QPageLayout::Millimeter) * (p.resolution() / 25.4);
            if (own.width() > 0 && own.height() > 0 && target.width() > 0 && target.height() > 0) {
                // The smaller ratio makes the whole area fit undistorted. An own area of 700 x
                // 1000 at (40, 40) and a target of 3500 x 4500 at (200, 200) give 4.5 and a shift
                // of 20, so 40 lands on 40 * 4.5 + 20 = 200. If either area is empty, the plain
                // resolution scale stays.
                scale = qMin(target.width() / own.width(), target.height() / own.height());
                shift = target.topLeft() - own.topLeft() * scale;
            }
        }
        painter.save();
        // The shift is in printer pixels, so it has to be applied before the scale.
        painter.translate(shift);
        painter.scale(scale, scale);
        PageRenderer::render(painter, page);
        painter.restore();
    }
    return painter.end();
}
