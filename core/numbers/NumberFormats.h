#pragma once

#include "core/numbers/NumberKind.h"

#include <QString>

// Decimals, display formats and texts of the number kinds, from the account-set settings
// point_* (decimals) and comma_* (1: thousands separators). Read without locks: the
// settings change only while no worker runs.

// RoundDecimals with the kind's point_* setting, then NumberText::plain of the result
// (no separators, no trailing zeros: 12.50 gives "12.5").
QString FormatQty(double value);
QString FormatPrice(double value);
QString FormatAmt(double value);
QString FormatMarea(double value);
QString FormatWeight(double value);

// The display format of a kind: "#,##0.00"-style with separators, "0.00"-style without,
// for 0 to 4 decimals; "#,##.####" and "#.####" for any other decimals setting. The ratio
// never has separators. Kind 5 (none) and kinds outside 0..6 give the empty text.
QString NumberDisplayFormat(int kind);

// Decimal places of an edit for the kind: its point_* setting when that lies in 0..4,
// else 4. Kind 5 and kinds outside 0..6 have none: 0.
int NumberDecimalPlaces(int kind);

// The display format a column-settings marker (d_coldisplayformat) stands for: a kind's
// NumberDisplayFormat for "#.##", "#.##########", "#.####", "#.###", "%", "#.#####",
// "#.######"; "#,##0" for "#.#"; nothing for "x" and "‰"; any other marker is itself the
// format. Markers are compared as whole texts.
QString ConfiguredDisplayFormat(const QString &marker);

enum class NumberPart
{
    Integer,
    Fraction
};

// The value written with the kind's display format, split at its first ".": the integer
// part is the text before it (the whole text when there is none), the fraction part the
// text from the point on, point included (empty when there is none).
QString FormatNumberPart(NumberPart part, int kind, double value);

// One character of an amount for the printed digit boxes: positions 0 (分), 1 (角), 2 (元),
// 3 to 12 (拾 … 佰亿) and 13 (仟亿 and above, everything left of position 12). The amount is
// rounded to 2 decimals, written "0.00" and prefixed with the account-set text amtunit, so
// the currency sign lands in the box left of the highest digit. Boxes further left, other
// positions, and amounts that do not write as plain digits (not finite, or too large)
// give the empty text.
QString AmtDigitAt(int position, double amount);
// The same with the currency sign given (a settings snapshot taken elsewhere).
QString AmtDigitAt(int position, double amount, const QString &amtunit);

// The digit-box rule on an amount text t already written ("[sign]digits.dd", possibly
// after a prefix): positions 0, 1 and 2 are the last, last-but-one and fourth-last
// characters; position p up to highest - 1 is the character p + 2 from the end when t has
// that many; position highest is everything left of position highest - 1 when t is long
// enough; anything else is empty.
QString AmountDigitBox(const QString &text, int position, int highest);

// The amount rounded to 2 decimals and written "0.00" (a negative amount keeps its "-"),
// or the empty text when it does not write as plain digits (NaN, infinities, exponent
// form).
QString AmountBoxText(double amount);

class CurrencyEdit;
// Decimal places and display format of the kind on a number box.
void SetupNumberEdit(int kind, CurrencyEdit *edit);
