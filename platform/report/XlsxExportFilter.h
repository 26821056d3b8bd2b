#pragma once

#include "platform/report/ReportExportFilter.h"

// Spreadsheets through libxlsxwriter. The cells follow the layout: every edge of a text
// box on the pages becomes a column or row boundary, each box a (merged) cell with its
// font, alignment, background and frame; pages follow one another on one sheet, with page
// breaks between them. Pictures and bar codes go in as PNG.
class XlsxExportFilter : public ReportExportFilter
{
public:
    Format format() const override { return Format::Xlsx; }
    QString caption() const override { return QStringLiteral("XLSX"); }
    QString extension() const override { return QStringLiteral(".xlsx"); }
    ReportExportResult exportReport(const PreparedReport &report, const QString &fileName) override;

    bool chunked = false;
    bool picturesAsPng = true;
    bool pageBreaks = true;
    bool gridLines = false;
};
