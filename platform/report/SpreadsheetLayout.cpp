/*
 * Turns the free positions of drawn boxes into a spreadsheet grid. The constructor gathers box
 * edges, with columns shared by all pages and rows kept per page, and merges edges that nearly
 * coincide. Pages are stacked, so each has a first row in the whole sheet. cells() then looks up
 * each box's edges in those finished lists to get its row and column span.
 */
#include "platform/report/SpreadsheetLayout.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// Edges closer than this are one boundary.
constexpr double kSnap = 2.0;

std::vector<double> snapEdges(std::vector<double> edges)
{
    std::sort(edges.begin(), edges.end());
    std::vector<double> out;
    // Each edge is measured from the last one kept, not from its neighbour, so a chain of close
    // edges cannot merge without limit: 0, 1.5, 3 gives 0, 3.
    for (double e : edges)
        if (out.empty() || e - out.back() > kSnap)
            out.push_back(e);
    return out;
}

int indexOf(const std::vector<double> &edges, double v)
{
    // Finds the boundary an edge was merged into: with 10 kept, 11.5 searches from 9.5 and lands
    // on 10. Kept edges lie more than kSnap apart, so the one before is not hit.
    const auto it = std::lower_bound(edges.begin(), edges.end(), v - kSnap);
    return int(it - edges.begin());
}

// The box of a command the grid is built from; false for lines, shapes and check boxes.
bool boxOf(const ReportDrawCommand &c, QRectF *r)
{
    if (const auto *m = std::get_if<MemoCommand>(&c))
        *r = m->rect;
    else if (const auto *i = std::get_if<ImageCommand>(&c))
        *r = i->box;
    else if (const auto *b = std::get_if<BarsCommand>(&c))
        *r = b->rect;
    else if (const auto *t = std::get_if<RichTextCommand>(&c))
        *r = t->rect;
    else
        return false;
    return true;
}

} // namespace

QString SpreadsheetLayout::Cell::text() const
{
    // Images and bars have neither pointer set and give an empty text.
    return memo ? memo->text : rich ? rich->plainText : QString();
}

SpreadsheetLayout::SpreadsheetLayout(const PreparedReport &report) : m_report(report)
{
    m_ys.resize(size_t(report.pageCount()));
    for (int p = 0; p < report.pageCount(); ++p) {
        for (const auto &c : report.page(p).commands) {
            QRectF r;
            if (!boxOf(c, &r))
                continue;
            m_xs.push_back(r.left());
            m_xs.push_back(r.right());
            m_ys[size_t(p)].push_back(r.top());
            m_ys[size_t(p)].push_back(r.bottom());
        }
        // The page's top and bottom are boundaries too, so blank space and empty pages still take
        // up rows.
        m_ys[size_t(p)].push_back(0);
        m_ys[size_t(p)].push_back(report.page(p).size.height());
    }
    // Makes the left margin a column and keeps m_xs from being empty.
    m_xs.push_back(0);
    m_xs = snapEdges(m_xs);
    int row = 0;
    for (auto &y : m_ys) {
        y = snapEdges(y);
        m_firstRow.push_back(row);
        // n boundaries enclose n - 1 rows: edges 0, 40, 800 make two, so the next page starts two
        // rows further down.
        row += int(y.size()) - 1;
    }
}

int SpreadsheetLayout::totalRowCount() const
{
    return m_firstRow.empty() ? 0 : m_firstRow.back() + rowCount(pageCount() - 1);
}

std::vector<SpreadsheetLayout::Cell> SpreadsheetLayout::cells(int page) const
{
    const auto &ys = m_ys[size_t(page)];
    const int base = m_firstRow[size_t(page)];
    // Sized by boundaries, one more than there are rows or columns, so a thin box sitting on the
    // last boundary still has a place.
    std::vector<std::vector<bool>> used(ys.size(), std::vector<bool>(m_xs.size(), false));
    std::vector<Cell> out;
    for (const auto &c : m_report.page(page).commands) {
        QRectF rect;
        if (!boxOf(c, &rect))
            continue;
        const int c1 = indexOf(m_xs, rect.left());
        // The last column is the one before the right edge: with boundaries 0, 100, 200, a box
        // from 0 to 200 covers columns 0 to 1. qMax gives a box whose edges merged into one
        // boundary a single column.
        const int c2 = qMax(c1, indexOf(m_xs, rect.right()) - 1);
        const int r1 = indexOf(ys, rect.top());
        const int r2 = qMax(r1, indexOf(ys, rect.bottom()) - 1);
        // Rows are counted over the whole sheet, columns from 0. The cell points into the report's
        // commands, so it must not outlive them.
        Cell cell{base + r1,
                  c1,
                  base + r2,
                  c2,
                  &c,
                  rect,
                  {},
                  std::get_if<MemoCommand>(&c),
                  std::get_if<RichTextCommand>(&c)};
        // Keeps what snapping took away: a left edge of 11.5 on boundary 10 gives an offset of
        // 1.5.
        cell.offset = QPointF(rect.left() - m_xs[size_t(qBound(0, c1, int(m_xs.size()) - 1))],
                              rect.top() - ys[size_t(qBound(0, r1, int(ys.size()) - 1))]);
        // Only text cells claim grid space; others are returned even where they overlap. The whole
        // span is tested before it is marked, so a rejected box blocks nothing.
        if (cell.isText()) {
            bool free = true;
            for (int r = r1; r <= r2 && free; ++r)
                for (int k = c1; k <= c2 && free; ++k)
                    free = size_t(r) < used.size() && size_t(k) < used[size_t(r)].size() &&
                           !used[size_t(r)][size_t(k)];
            if (!free)
                continue; // overlapping boxes: the first one keeps the cells
            for (int r = r1; r <= r2; ++r)
                for (int k = c1; k <= c2; ++k)
                    used[size_t(r)][size_t(k)] = true;
        }
        out.push_back(cell);
    }
    return out;
}
