#pragma once

#include "platform/report/ReportExportFilter.h"

#include <QString>
#include <QStringList>

class PreparedReport;
class QWidget;

// The print-image export of the delivery-note query: the bills selected in the data
// module's ExportView, each written from its print style's template into a file of
// session().ExportFolder through the report engine's filter of session().ExportFormat
// (printfixed 0: one file per bill, the last selected first), or all of them prepared into
// one report and one file (printfixed 1).

// The formats of the export dialog, in its order (ExportFormat 0..7).
const QStringList &ExportFormatCaptions();       // "JPG", "PDF", ...
QString ExportFormatExtension(int exportFormat); // ".jpg", ...; empty outside 0..7
ReportExportFilter::Format ExportFilterFormat(int exportFormat);

// "正在导出打印图片，请稍候......"
extern const QString ExportBusyText;

// Starts the export on a worker and returns at once. The main window (or `owner` when
// there is none) is disabled and ExportGrid frozen until it ends; then the operator is told
// how many files were written and which bills failed and why.
void ExportPrintImages(QWidget *owner = nullptr);

// Names and writes one file from the report engine's content, UI thread: the base name is
// now ("yyyyMMddhhmmss", printfixed 1) or the bill's number, date and customer from print
// dataset 0, each cleaned of separators, control characters and ".."; the file is
// ExportPageNo + "_" + rowNumber + "_" + base name + the format's extension. With
// printfixed 0 the bill is prepared first. False with the reason when nothing was written;
// `written` gets the files.
bool ExportPreparedReport(int rowNumber, QString *error = nullptr, QStringList *written = nullptr);

// Writes a prepared report through a filter. An image filter writing all pages into one
// file whose picture would be larger than its format allows writes the pages in parts
// instead: name_1.ext, name_2.ext, ... Returns the files written, empty with the reason on
// failure.
QStringList WriteExportFile(ReportExportFilter &filter, const PreparedReport &report, const QString &fileName,
                            QString *error = nullptr);

// The filters back in their interactive settings (dialog, progress, one file per page), as
// the preview's export buttons expect.
void RestoreExportFilters();

// The busy step of the export.
void ShowExportBusy(bool on, const QString &text, QWidget *owner);
