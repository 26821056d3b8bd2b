#include "core/numbers/Rounding.h"

#include <cmath>

double RoundDecimals(int decimals, double value)
{
    if (decimals == -1)
        return value;
    if (decimals < 0 || decimals > 6)
        decimals = 2;
    static constexpr long double scale[] = {1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L, 1000000.0L};
    long double x = static_cast<long double>(value) * scale[decimals];
    // Scaled beyond the 64-bit integer range, a double has no digit left at that place to
    // round: its spacing there exceeds a unit. It comes back as it is, like infinities.
    constexpr long double int64Range = 9223372036854775808.0L; // 2^63
    if (std::fabs(x) >= int64Range)
        return value;
    x = x > 0 ? x + 0.500000001L : x - 0.500000001L;
    // Cut in extended precision: the same as through a 64-bit integer, and NaN passes
    // through. Adding +0 turns a cut-off -0 into +0, as the integer would.
    const long double whole = std::trunc(x) + 0.0L;
    // While the integer is exact in a double, divide in double: one correct rounding, so
    // 13 / 100 is exactly the double that "0.13" reads as (an extended quotient rounded
    // again could miss it).
    constexpr long double exactInDouble = 9007199254740992.0L; // 2^53
    if (std::fabs(whole) < exactInDouble)
        return static_cast<double>(whole) / static_cast<double>(scale[decimals]);
    return static_cast<double>(whole / scale[decimals]);
}

double RoundAsShown(double value)
{
    return RoundDecimals(2, value);
}
