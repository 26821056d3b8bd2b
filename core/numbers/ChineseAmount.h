#pragma once

#include <QString>

// Amounts in Chinese capital numerals (大写金额), for the capital-amount field of bills and
// for report templates.

// The capital text of an amount rounded to 2 decimals: 壹佰零壹元零壹分, 壹万元整,
// 负壹拾贰元叁角; 零元整 for anything that rounds to zero (never 负零元整). The empty text when
// the amount cannot be written: not a number, infinite, or 10^17 and above (more integer
// digits than there are units).
QString AmtToCN(double amount);

// One capital digit: "0" to "9" give 零 to 玖, "-" gives 负, every other text 零. The whole
// text is compared: "12" gives 零.
QString NumToCN(const QString &text);

// One character of an amount for a digit box, as AmtDigitAt without the currency sign and
// with ten positions: 0 分, 1 角, 2 元, 3 to 8 拾 … 佰万, 9 仟万 and above.
QString AmtToNum(int position, double amount);
