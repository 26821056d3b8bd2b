#include "platform/report/PrinterSink.h"

#include "platform/report/PageRenderer.h"

#include <QPageSetupDialog>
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
        options.fromPage = 1;
        options.toPage = 0;
    }
    return true;
}

void PrinterSink::usePaperOf(const PreparedPage &page)
{
    if (m_paperChosen)
        return;
    QPrinter &p = printer();
    const QSizeF mm = page.sizeMm();
    const bool landscape = mm.width() > mm.height();
    p.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setPageSize(QPageSize(landscape ? mm.transposed() : mm, QPageSize::Millimeter, QString(),
                            QPageSize::FuzzyOrientationMatch));
    p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PrinterSink::pageSetup(QWidget *parent, const PreparedReport &report)
{
    if (!report.isEmpty())
        usePaperOf(report.page(0));
    QPageSetupDialog dialog(&printer(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_paperChosen = true;
    return true;
}

bool PrinterSink::print(const PreparedReport &report, const ReportPrintOptions &options)
{
    if (report.isEmpty())
        return false;
    QPrinter &p = printer();
    p.setFullPage(true);
    p.setCopyCount(qMax(1, options.copies));
    const int first = qBound(1, options.fromPage, report.pageCount()) - 1;
    const int last =
        (options.toPage <= 0 ? report.pageCount() : qBound(1, options.toPage, report.pageCount())) - 1;
    const auto paperFor = [this](const PreparedPage &page) { usePaperOf(page); };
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
        const QRectF target = p.pageLayout().fullRectPixels(p.resolution());
        double scale = p.resolution() / 96.0;
        if (m_paperChosen)
            scale = qMin(target.width() / page.size.width(), target.height() / page.size.height());
        painter.save();
        painter.scale(scale, scale);
        PageRenderer::render(painter, page);
        painter.restore();
    }
    return painter.end();
}
