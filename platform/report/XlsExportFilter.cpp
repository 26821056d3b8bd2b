#include "platform/report/XlsExportFilter.h"

ReportExportResult XlsExportFilter::exportReport(const PreparedReport &, const QString &)
{
    return {ReportExportResult::Status::NotAvailable, QStringLiteral("XLS export is not available yet"), {}};
}
