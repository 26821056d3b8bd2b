#pragma once

#include "platform/report/PreparedReport.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

// Lays prepared pages out as one spreadsheet grid, for the XLS and XLSX filters alike:
// every edge of a text box, picture or bar code becomes a column or row boundary (edges
// closer than 2 px are one). Columns are shared by all pages; rows run on from page to
// page. Sizes are in pixels at 96 dpi. The layout refers to the report: keep it alive.
class SpreadsheetLayout
{
public:
    struct Cell
    {
        int firstRow, firstCol, lastRow, lastCol; // on the sheet, inclusive
        const ReportDrawCommand *command;
        QRectF rect;
        QPointF offset; // of the box within its first cell
        const MemoCommand *memo = nullptr;
        const RichTextCommand *rich = nullptr;

        bool isText() const { return memo || rich; }
        bool isMerged() const { return firstRow != lastRow || firstCol != lastCol; }
        QString text() const;
    };

    explicit SpreadsheetLayout(const PreparedReport &report);

    int columnCount() const { return int(m_xs.size()) - 1; }
    double columnWidth(int col) const { return m_xs[size_t(col) + 1] - m_xs[size_t(col)]; }
    int pageCount() const { return int(m_ys.size()); }
    int firstRow(int page) const { return m_firstRow[size_t(page)]; }
    int rowCount(int page) const { return int(m_ys[size_t(page)].size()) - 1; }
    int totalRowCount() const;
    double rowHeight(int page, int row) const
    {
        return m_ys[size_t(page)][size_t(row) + 1] - m_ys[size_t(page)][size_t(row)];
    }
    // The page's text boxes, pictures and bar codes in drawing order. Of overlapping text
    // boxes the first keeps the cells and the others are left out.
    std::vector<Cell> cells(int page) const;

private:
    const PreparedReport &m_report;
    std::vector<double> m_xs;
    std::vector<std::vector<double>> m_ys;
    std::vector<int> m_firstRow;
};
