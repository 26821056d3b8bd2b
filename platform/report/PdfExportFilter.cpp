/*
 * Writes a prepared report as one PDF by replaying its pages through PageRenderer onto a
 * QPdfWriter. The output file is opened first, the writer gets its metadata and first page size
 * before painting begins, and each later page sets its own size before it is started. Painter and
 * writer live in an inner scope, so both are gone before the file is closed and its error state
 * decides the result.
 */
#include "platform/report/PdfExportFilter.h"

#include "platform/report/PageRenderer.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Author, subject and producer go into the document's XMP packet: QPdfWriter sets only
// the title and creator of the info dictionary.
QByteArray xmpPacket(const PdfExportFilter &f)
{
    // The values land inside XML, so markup characters must be escaped: a title "A & B" is written
    // as "A &amp; B", without which the packet would not parse.
    const auto esc = [](const QString &s) { return s.toHtmlEscaped().toUtf8(); };
    QByteArray x;
    x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
    x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + esc(f.title) +
         "</rdf:li></rdf:Alt></dc:title>\n";
    x += "<dc:creator><rdf:Seq><rdf:li>" + esc(f.author) + "</rdf:li></rdf:Seq></dc:creator>\n";
    x += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + esc(f.subject) +
         "</rdf:li></rdf:Alt></dc:description>\n";
    x += "<pdf:Producer>" + esc(f.producer) + "</pdf:Producer>\n";
    x += "<xmp:CreatorTool>" + esc(f.creator) + "</xmp:CreatorTool>\n";
    x += "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return x;
}

} // namespace

ReportExportResult PdfExportFilter::exportReport(const PreparedReport &report, const QString &fileName)
{
    if (report.isEmpty())
        return ReportExportResult::failed(QStringLiteral("no pages to export"));
    if (const QString why = ensureFolder(fileName); !why.isEmpty())
        return ReportExportResult::failed(why);
    QFile file(fileName);
    // Truncating means that an existing file's content is gone from here on, even if a later step
    // fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ReportExportResult::failed(file.errorString());
    {
        QPdfWriter writer(&file);
        // Qt writes 1.4 or 1.6; 1.6 is the nearest to the 1.7 asked for.
        writer.setPdfVersion(pdfVersion == u"1.4" ? QPagedPaintDevice::PdfVersion_1_4
                                                  : QPagedPaintDevice::PdfVersion_1_6);
        writer.setResolution(resolution);
        writer.setTitle(title);
        writer.setCreator(creator);
        writer.setDocumentXmpMetadata(xmpPacket(*this));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const auto pageSizeOf = [](const PreparedPage &p) {
            // ExactMatch keeps the page's own measurements instead of snapping them to a nearby
            // standard size.
            return QPageSize(p.sizeMm(), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        };
        writer.setPageSize(pageSizeOf(report.page(0)));
        QPainter painter;
        if (!painter.begin(&writer))
            return ReportExportResult::failed(QStringLiteral("cannot write the PDF"));
        // Pages are laid out at 96 dpi: at a resolution of 1200 the factor is 12.5, so 96 pixels
        // become 1200 units, one inch.
        const double scale = resolution / 96.0;
        for (int i = 0; i < report.pageCount(); ++i) {
            if (i > 0) {
                writer.setPageSize(pageSizeOf(report.page(i)));
                writer.newPage();
            }
            // The scale is undone after each page; otherwise the second page would be drawn at
            // 12.5 times 12.5.
            painter.save();
            painter.scale(scale, scale);
            PageRenderer::render(painter, report.page(i));
            painter.restore();
        }
        painter.end();
    }
    file.close();
    // Closing flushes what is still buffered, so a failure in that last write shows up only now.
    if (file.error() != QFile::NoError)
        return ReportExportResult::failed(file.errorString());
    return {ReportExportResult::Status::Ok, {}, {fileName}};
}
