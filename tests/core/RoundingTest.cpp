/*
 * Pins down RoundDecimals, which rounds halves away from zero, and RoundAsShown, its two-decimal
 * form. A table of decimals, value and expected result covers ordinary halves, halves that binary
 * cannot hold exactly, out-of-range counts and signed zeros. Separate tests cover infinities, NaN
 * and values too large to scale.
 */
#include "core/numbers/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RoundCase
{
    int decimals;
    double value;
    double expected;
};

class RoundDecimalsCases : public ::testing::TestWithParam<RoundCase>
{
};

TEST_P(RoundDecimalsCases, RoundsHalfAwayFromZero)
{
    const RoundCase &c = GetParam();
    const double result = RoundDecimals(c.decimals, c.value);
    // Compares exactly, without a tolerance: the result has to be the very double that the
    // expected literal gives.
    EXPECT_EQ(result, c.expected) << "decimals " << c.decimals << ", value " << c.value;
    // 0.0 and -0.0 compare equal, so the line above cannot tell them apart; the sign bit can.
    EXPECT_EQ(std::signbit(result), std::signbit(c.expected)) << "value " << c.value;
}

// The nudge in numbers: 0.124999999995 times 100 is 12.4999999995, which lies 0.0000000005 below
// the half and rounds up to 0.13. 0.12499999 gives 12.499999, a millionth below, and rounds down
// to 0.12. The 64-bit limit is about 9.22e18, so 1e17 with two decimals, scaled to 1e19, comes
// back as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundDecimalsCases,
    ::testing::Values(RoundCase{2, 0.125, 0.13}, RoundCase{2, -0.125, -0.13}, RoundCase{0, 2.5, 3.0},
                      RoundCase{0, -2.5, -3.0}, RoundCase{0, 2.4999, 2.0},
                      // Decimal halves the binary holds a little below the half.
                      RoundCase{2, 2.675, 2.68}, RoundCase{2, -2.675, -2.68}, RoundCase{2, 1.005, 1.01},
                      RoundCase{6, 1.2345675, 1.234568},
                      // The nudge reaches 0.000000001 of a unit below the half, no further.
                      RoundCase{2, 0.124999999995, 0.13}, RoundCase{2, 0.12499999, 0.12},
                      RoundCase{1, 0.05, 0.1}, RoundCase{3, 1.0005, 1.001}, RoundCase{4, 0.00005, 0.0001},
                      RoundCase{5, 1.234565, 1.23457}, RoundCase{2, 1234567.891, 1234567.89},
                      // -1 leaves the value alone; any other count outside 0..6 means 2.
                      RoundCase{-1, 1.23456, 1.23456}, RoundCase{-1, -0.0, -0.0}, RoundCase{9, 1.23456, 1.23},
                      RoundCase{7, 1.23456, 1.23}, RoundCase{-2, 1.23456, 1.23},
                      // A result of zero is +0, also for small negatives.
                      RoundCase{2, 0.0, 0.0}, RoundCase{2, -0.0, 0.0}, RoundCase{2, -0.004, 0.0},
                      RoundCase{0, -0.4, 0.0}, RoundCase{2, 0.004, 0.0},
                      // Scaled beyond the 64-bit range: the value itself.
                      RoundCase{0, 9.5e18, 9.5e18}, RoundCase{0, -9.5e18, -9.5e18}, RoundCase{2, 1e17, 1e17},
                      RoundCase{6, 1e15, 1e15}));

TEST(RoundDecimals, NotFiniteValuesComeBackUnchanged)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (int decimals : {-1, 0, 2, 6, 9}) {
        // NaN is not equal even to itself, so isnan is the way to check it.
        EXPECT_TRUE(std::isnan(RoundDecimals(decimals, std::numeric_limits<double>::quiet_NaN())));
        EXPECT_EQ(RoundDecimals(decimals, inf), inf);
        EXPECT_EQ(RoundDecimals(decimals, -inf), -inf);
    }
}

TEST(RoundDecimals, BeyondTheIntegerRangeTheValueComesBack)
{
    for (double v : {1e300, -1e300, 1e22, -9.3e18, std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::max()})
        for (int decimals : {0, 2, 6})
            EXPECT_EQ(RoundDecimals(decimals, v), v) << v;
    // Scaled by 10^6 this leaves the range, by 100 it does not.
    EXPECT_EQ(RoundDecimals(6, 12345678901234.567), 12345678901234.567);
    // Times 100 this is about 1.23e15 and can be rounded; times 10^6 it is about 1.23e19, above
    // the limit of about 9.22e18.
    EXPECT_EQ(RoundDecimals(2, 12345678901234.567), 12345678901234.57);
}

// Follows the same rule as RoundDecimals with a count of 2, including the half that binary stores
// too low and the negative half.
TEST(RoundAsShown, RoundsToTwoDecimals)
{
    EXPECT_EQ(RoundAsShown(2.675), 2.68);
    EXPECT_EQ(RoundAsShown(-0.125), -0.13);
    EXPECT_EQ(RoundAsShown(1234.5), 1234.5);
}

} // namespace
