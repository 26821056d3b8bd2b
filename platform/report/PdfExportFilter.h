#pragma once

#include "platform/report/ReportExportFilter.h"

// PDF through QPdfWriter: text stays text, with the fonts embedded (as subsets) so that the
// file shows and searches alike everywhere.
class PdfExportFilter : public ReportExportFilter
{
public:
    Format format() const override { return Format::Pdf; }
    QString caption() const override { return QStringLiteral("PDF"); }
    QString extension() const override { return QStringLiteral(".pdf"); }
    ReportExportResult exportReport(const PreparedReport &report, const QString &fileName) override;

    bool embedFonts = true; // QPdfWriter always embeds; kept for the settings' sake
    int quality = 95;       // of pictures, as JPEG quality
    int resolution = 1200;  // dpi of the PDF's coordinates
    QString pdfVersion = QStringLiteral("1.7");
    QString title;
    QString author = QStringLiteral("ZQV");
    QString subject = QStringLiteral("ZQV PDF export");
    QString creator = QStringLiteral("ZQV");
    QString producer = QStringLiteral("ZQV");
    bool allowPrint = true;
    bool allowModify = true;
    bool allowCopy = true;
    bool allowAnnotate = true;
};
