#pragma once

#include "platform/report/ReportExportFilter.h"

// The Excel 97 format, through our own XlsWriter: the same cells as the XLSX export (every
// edge of a text box becomes a column or row boundary, each box a merged cell, pages one
// after another on one sheet with page breaks between them). Of the formatting only bold
// text goes along; pictures and bar codes are left out.
class XlsExportFilter : public ReportExportFilter
{
public:
    Format format() const override { return Format::Xls; }
    QString caption() const override { return QStringLiteral("XLS"); }
    QString extension() const override { return QStringLiteral(".xls"); }
    ReportExportResult exportReport(const PreparedReport &report, const QString &fileName) override;

    bool picturesAsEmf = true;
    bool asText = false;
    bool background = true;
    bool fastExport = true;
    bool pageBreaks = true;
    bool emptyLines = true;
    bool headersFooters = true;
    bool gridLines = false;
};
