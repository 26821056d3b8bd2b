#pragma once

#include <QString>

// Number texts of our own, independent of the process locale and of QLocale: "." is the
// decimal point and "," the thousands separator everywhere, whatever LANG says.
//
// general() and plain() write the value's nearest decimal of 15 significant digits, rounded
// once from the binary value's own digits (0.1 + 0.2 writes 0.3, 100 / 43.2 writes
// 2.31481481481481). A pattern works on the shortest digits that read back as the same
// double, so 2.675 is taken as 2.675 (not as the 2.67499999… that the binary holds), and
// rounds once, at its last digit.
class NumberText
{
public:
    // The general form with up to 15 significant digits and no trailing zeros: fixed
    // notation while the value has at most 15 integer digits and is at least 0.00001 in
    // magnitude, else a mantissa, "E", a "-" for a negative exponent, and the exponent
    // without leading zeros: "0.1", "0.00001", "1E-6", "123456789012345",
    // "1.23456789012346E15". Zero of either sign is "0"; "NAN", "INF" and "-INF" stand
    // for the values that are not finite. Every finite text reads back with parse(): at
    // the top of the range the 15th digit is cut, not rounded up.
    static QString general(double value);

    // Fixed notation only, no exponent, no thousands separators, no trailing zeros, up to
    // 15 significant digits: 12.5, 0.00001, 100000000000000000000. Zero is "0"; values
    // that are not finite as in general().
    static QString plain(double value);

    // The value written with a float-format pattern:
    //   "0"  a digit, always shown        "#"  a digit, shown when significant
    //   "."  the decimal point (the first one; later ones are ignored)
    //   ","  anywhere: thousands separators in the integer part
    //   "E+" "E-" "e+" "e-" followed by up to four "0": exponent form with at least that
    //        many exponent digits; "E+" also writes "+" for a positive exponent
    //   '…' or "…"  literal text; any other character stands for itself ("合计")
    //   ";"  separates up to three sections: positive;negative;zero. A missing or empty
    //        negative section uses the first with a "-"; a missing or empty zero section
    //        the first. A value that rounds to zero at the shown digits counts as zero, so
    //        no "-0.00" ever appears.
    // The value is rounded half away from zero at the last shown digit. Integer digits
    // beyond the placeholders are all written; "#" before the first "0" are suppressed,
    // so "#.##" writes ".5" for 0.5 and nothing for 0. The "-" stands right before the
    // first digit or point written. A section without digit placeholders is written as
    // its literal text alone, without sign. A fixed-point section whose value has more
    // than 18 integer digits, an empty pattern and a value that is not finite give
    // general().
    static QString format(double value, const QString &pattern);

    // Reads an optional "+" or "-", digits with at most one ".", at least one digit, and
    // an optional exponent ("E" or "e", optional sign, digits). Nothing else, not even
    // spaces. False when the text does not match or the value is out of the double range.
    static bool parse(const QString &text, double &value);
};
