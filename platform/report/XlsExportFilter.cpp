/*
 * Writes a prepared report to one .xls sheet. SpreadsheetLayout supplies the shared columns, each
 * page's rows and its cells; XlsWriter takes them in and save writes the file. An empty report, an
 * unusable folder and a grid beyond the writer's limits are refused before anything is handed to
 * the writer.
 */
#include "platform/report/XlsExportFilter.h"

#include "platform/report/SpreadsheetLayout.h"
#include "platform/xls/XlsWriter.h"

#include <QtGlobal>

namespace {

// Pixels to Excel's column width in characters of the default font (7 px a digit, 5 px
// of padding), the conversion the XLSX export gets from libxlsxwriter.
double widthInCharacters(double pixels)
{
    // The branches meet at 12 px, where 12 / 12 and (12 - 5) / 7 both give 1 character. A column
    // of 68 px becomes 9 characters.
    return pixels <= 12 ? pixels / 12.0 : (pixels - 5) / 7.0;
}

} // namespace

ReportExportResult XlsExportFilter::exportReport(const PreparedReport &report, const QString &fileName)
{
    if (report.isEmpty())
        return ReportExportResult::failed(QStringLiteral("no pages to export"));
    if (const QString why = ensureFolder(fileName); !why.isEmpty())
        return ReportExportResult::failed(why);

    const SpreadsheetLayout layout(report);
    if (layout.columnCount() > XlsWriter::kMaxColumns || layout.totalRowCount() > XlsWriter::kMaxRows)
        return ReportExportResult::failed(
            QStringLiteral("the report needs %1 rows and %2 columns; an .xls sheet holds %3 and %4")
                .arg(layout.totalRowCount())
                .arg(layout.columnCount())
                .arg(XlsWriter::kMaxRows)
                .arg(XlsWriter::kMaxColumns));

    XlsWriter xls;
    xls.setGridLinesShown(gridLines);
    for (int c = 0; c < layout.columnCount(); ++c)
        xls.setColumnWidth(c, widthInCharacters(qMax(1.0, layout.columnWidth(c))));
    for (int p = 0; p < layout.pageCount(); ++p) {
        if (p > 0 && pageBreaks)
            xls.addRowBreak(layout.firstRow(p));
        // Rows count from 0 on each page, so the page's first sheet row is added; a height of 20
        // px becomes 15 points.
        for (int r = 0; r < layout.rowCount(p); ++r)
            xls.setRowHeight(layout.firstRow(p) + r, qMax(1.0, layout.rowHeight(p, r)) * 0.75); // → points
        for (const SpreadsheetLayout::Cell &cell : layout.cells(p)) {
            if (!cell.isText())
                continue;
            // cell.memo is null for rich text, which is therefore written without bold.
            xls.writeText(cell.firstRow, cell.firstCol, cell.text(), cell.memo && cell.memo->font.bold());
            if (cell.isMerged())
                xls.mergeCells(cell.firstRow, cell.firstCol, cell.lastRow, cell.lastCol);
        }
    }
    QString error;
    if (!xls.save(fileName, &error))
        return ReportExportResult::failed(error);
    return {ReportExportResult::Status::Ok, {}, {fileName}};
}
