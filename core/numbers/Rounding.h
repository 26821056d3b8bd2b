#pragma once

// Half away from zero, as an amount is written: the value is scaled by 10^decimals in
// extended precision, 0.500000001 is added (subtracted when the value is not above 0) and
// the digits behind are cut off. The extra 0.000000001 of a unit makes a decimal half that
// the binary holds a little below it round as written: 2.675 gives 2.68, -2.675 -2.68.
//
// decimals 0 to 6 round to that many decimals; -1 returns the value unchanged; any other
// number rounds to 2 decimals. NaN and infinities come back unchanged, and so does a value
// whose scaled magnitude leaves the 64-bit integer range (2^63): a double that large has no
// digit left at that place to round. A result of zero is always +0.
double RoundDecimals(int decimals, double value);

// RoundDecimals with 2 decimals: the value as an amount is shown and written.
double RoundAsShown(double value);
