/*
 * Works out column widths in two ways: by sharing a given width among columns in proportion to
 * their design widths, and by measuring the text in a column's cells. Sharing respects each
 * column's minimum, so the total exceeds the available width when the minimums alone do.
 */
#include "platform/grid/ColumnFit.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"

#include <QFontMetrics>

#include <algorithm>

QVector<int> FitColumnWidths(const QVector<int> &design, const QVector<int> &minimum, int available)
{
    const int n = int(design.size());
    QVector<int> widths(n, 0);
    if (n == 0)
        return widths;
    // A column missing from the minimum list counts as having none.
    const auto minOf = [&minimum](int c) { return std::max(0, minimum.value(c)); };
    QVector<bool> pinned(n, false);
    // The room left to the unpinned columns, and the sum of their design widths.
    const auto roomAndDesigned = [&] {
        // 64-bit values keep room times design width from overflowing an int.
        std::pair<qint64, qint64> r{available, 0};
        for (int c = 0; c < n; ++c) {
            if (pinned[c])
                r.first -= minOf(c);
            else
                r.second += std::max(1, design[c]);
        }
        return r;
    };
    // Pin every column whose share is below its minimum, until the shares of the rest hold.
    for (bool changed = true; changed;) {
        changed = false;
        // Each pass uses one fixed room and sum. With 400 available, designs 100, 100, 200 and a
        // minimum of 150 on the second, the second is pinned; the others share 250 as 83 and 166,
        // and the last takes the odd 1 to reach 167.
        const auto [room, designed] = roomAndDesigned();
        for (int c = 0; c < n; ++c) {
            if (pinned[c])
                continue;
            const qint64 share = designed > 0 && room > 0 ? room * std::max(1, design[c]) / designed : 0;
            if (share < minOf(c)) {
                pinned[c] = true;
                changed = true;
            }
        }
    }
    const auto [room, designed] = roomAndDesigned();
    int used = 0;
    int last = -1;
    for (int c = 0; c < n; ++c) {
        widths[c] = pinned[c] || designed <= 0 || room <= 0 ? minOf(c)
                                                            : int(room * std::max(1, design[c]) / designed);
        used += widths[c];
        if (!pinned[c])
            last = c;
    }
    // The rounding's leftover goes to the last column that shares.
    if (last >= 0 && used < available)
        widths[last] += available - used;
    return widths;
}

// Measures the first 200 data rows only, which bounds the cost on long lists; other row types are
// skipped without counting. Returns 0 when there are no data rows.
int CellTextWidth(const DataGrid &grid, int c)
{
    constexpr int kMeasuredRows = 200;
    const GridModel &model = *grid.gridModel();
    int need = 0;
    for (int r = 0, measured = 0; r < model.rowCount() && measured < kMeasuredRows; ++r) {
        if (model.rowType(r) != GridModel::RowType::Data)
            continue;
        ++measured;
        const QModelIndex index = model.index(r, c);
        const QString text = model.data(index, Qt::DisplayRole).toString();
        // Selection may change the font, so the wider of both states counts.
        for (bool selected : {false, true})
            need = std::max(need, grid.widthForText(c, text, grid.cellStyle(index, selected).font));
    }
    return need;
}
