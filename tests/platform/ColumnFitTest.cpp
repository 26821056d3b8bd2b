/*
 * Checks that FitColumnWidths divides an available width by the design widths, respects each
 * column's minimum and hands rounding leftovers to the last column. Exact widths are compared
 * first, then the general rules.
 */
#include "platform/grid/ColumnFit.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

int sum(const QVector<int> &v)
{
    return std::accumulate(v.cbegin(), v.cend(), 0);
}

TEST(ColumnFit, SharesTheWidthWithoutCuttingACaption)
{
    struct Case
    {
        const char *what;
        QVector<int> design;
        QVector<int> minimum;
        int available;
        QVector<int> widths;
    } cases[] = {
        {"room for all: in proportion", {100, 100, 200}, {40, 40, 40}, 800, {200, 200, 400}},
        {"rounding goes to the last", {1, 1, 1}, {0, 0, 0}, 100, {33, 33, 34}},
        {"a long caption keeps its width, the others share the rest",
         {160, 160, 160, 160, 160, 160, 160},
         {40, 40, 40, 40, 40, 40, 100},
         490,
         {65, 65, 65, 65, 65, 65, 100}},
        {"minimums beyond the room: each its minimum, and the view scrolls",
         {50, 50},
         {90, 120},
         150,
         {90, 120}},
        {"nothing to share", {}, {}, 300, {}},
    };
    // In the long caption case an even split gives 490 / 7 = 70, below the last minimum of 100.
    // That column takes 100 and the other six share 390, 65 each.
    for (const Case &c : cases) {
        const QVector<int> w = FitColumnWidths(c.design, c.minimum, c.available);
        EXPECT_EQ(w, c.widths) << c.what;
        for (int i = 0; i < w.size(); ++i)
            EXPECT_GE(w[i], c.minimum[i]) << c.what << " column " << i;
        // The exact total holds only when the minimums fit: 90 + 120 = 210 exceeds 150.
        if (sum(c.minimum) <= c.available && !w.isEmpty()) {
            EXPECT_EQ(sum(w), c.available) << c.what;
        }
    }
}

} // namespace
