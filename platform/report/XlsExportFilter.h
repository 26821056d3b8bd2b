#pragma once

#include "platform/report/ReportExportFilter.h"

// The Excel 97 format. Its writer is not part of this build yet: the filter is listed so
// that callers can offer it, and answers NotAvailable.
class XlsExportFilter : public ReportExportFilter
{
public:
    Format format() const override { return Format::Xls; }
    QString caption() const override { return QStringLiteral("XLS"); }
    QString extension() const override { return QStringLiteral(".xls"); }
    bool isAvailable() const override { return false; }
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
