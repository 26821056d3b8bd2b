/*
 * Writes an amount either as one capital text or as single characters for digit boxes. For the
 * capital text the number is rounded, written as plain decimal text and split by a small state
 * machine; the integer digits are then walked from the highest down, each with its unit, and the
 * two decimals follow. Text that cannot be split or has too many digits gives an empty result, not
 * an error. The digit boxes share their text and position rules with NumberFormats. Nothing is
 * kept between calls.
 */
#include "core/numbers/ChineseAmount.h"

#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "core/numbers/Rounding.h"

namespace {

const char16_t kDigits[] = u"零壹贰叁肆伍陆柒捌玖";
// Unit of the integer digit at position p (1 for the yuan digit, counting leftwards).
const char16_t *const kUnits[] = {u"整", u"元", u"拾", u"佰", u"仟",   u"万", u"拾", u"佰", u"仟",
                                  u"亿", u"拾", u"佰", u"仟", u"万亿", u"拾", u"佰", u"仟", u"亿亿"};
// A 17-digit integer starts at position 17, the last index of kUnits; a higher limit without more
// units would make AmtToCN read past the array.
constexpr int kMaxIntegerDigits = 17; // the units above end at 亿亿
constexpr int kMaxTextLength = 30;

// The caller must have checked the character with isDigit, since the subtraction is used directly
// as an index into kDigits.
QChar digit(QChar c)
{
    return QChar(kDigits[c.unicode() - '0']);
}

// ASCII digits only; QChar::isDigit also accepts other Unicode digits, which would index outside
// kDigits.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Splits "[-]digits.d[d]" into its parts; false for any other shape (exponent form, NAN).
bool readAmountText(const QString &t, bool &negative, QString &integer, QString &fraction)
{
    // SingleZero is separate from InInteger so that only a point may follow a leading zero: "0.50"
    // is read, "012" is refused. A text may also end without a point ("5"), but not right after
    // one ("5.").
    enum State
    {
        Start,
        AfterSign,
        SingleZero,
        InInteger,
        AfterPoint,
        InFraction
    };
    State state = Start;
    negative = false;
    for (QChar c : t) {
        switch (state) {
        case Start:
        case AfterSign:
            if (c == QLatin1Char('-') && state == Start) {
                negative = true;
                state = AfterSign;
            } else if (isDigit(c)) {
                integer += c;
                state = c == QLatin1Char('0') ? SingleZero : InInteger;
            } else {
                return false;
            }
            break;
        case SingleZero:
        case InInteger:
            if (c == QLatin1Char('.'))
                state = AfterPoint;
            else if (state == InInteger && isDigit(c))
                integer += c;
            else
                return false;
            break;
        case AfterPoint:
        case InFraction:
            if (!isDigit(c))
                return false;
            fraction += c;
            state = InFraction;
            break;
        }
    }
    if (state != SingleZero && state != InInteger && state != InFraction)
        return false;
    // AmtToCN reads exactly two decimals by index, so "12.5" becomes "50" and a missing fraction
    // "00".
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    return true;
}

} // namespace

QString AmtToCN(double amount)
{
    const QString t = NumberText::format(RoundAsShown(amount), QStringLiteral("0.00"));
    if (t.size() > kMaxTextLength)
        return QString();
    bool negative = false;
    QString integer;
    QString fraction;
    if (!readAmountText(t, negative, integer, fraction))
        return QString();
    if (integer.size() > kMaxIntegerDigits)
        return QString();

    const QChar jiao = fraction.at(0);
    const QChar fen = fraction.at(1);
    const bool noFraction = jiao == QLatin1Char('0') && fen == QLatin1Char('0');
    const bool zeroInteger = integer == QLatin1String("0");

    QString out;
    if (negative)
        out += QStringLiteral("负");
    const int n = int(integer.size());
    // Set by zeros inside a group and written only before the next non-zero digit, so a run gives
    // one 零: 1001 becomes 壹仟零壹元.
    bool zeroPending = false;
    for (int i = 0; i < n; ++i) {
        const int p = n - i;
        const QChar d = integer.at(i);
        // True at positions 1, 5, 9, 13 and 17, whose units 元, 万, 亿, 万亿 and 亿亿 close a group of
        // four digits.
        const bool groupEnd = (p - 1) % 4 == 0;
        if (d != QLatin1Char('0')) {
            if (zeroPending)
                out += QStringLiteral("零");
            zeroPending = false;
            out += digit(d);
            out += QString::fromUtf16(kUnits[p]);
        } else if (!groupEnd) {
            zeroPending = true;
        } else {
            if (zeroInteger) {
                if (noFraction)
                    out += QStringLiteral("零元");
            } else if (p == 1) {
                out += QString::fromUtf16(kUnits[1]);
            } else {
                // 万, 亿, 万亿, 亿亿 only when the group of three digits above is not all zero.
                bool groupUsed = false;
                // For 100000 the 万 digit is 0 but the 1 above it counts, giving 壹拾万元整; for
                // 100000000 the 万 group is empty and its unit is left out, giving 壹亿元整. The k >= 0
                // test covers a top group with fewer than four digits.
                for (int k = i - 3; k < i; ++k)
                    groupUsed = groupUsed || (k >= 0 && integer.at(k) != QLatin1Char('0'));
                if (groupUsed)
                    out += QString::fromUtf16(kUnits[p]);
            }
            // Zeros before a group's end are dropped here, so 10000 gives 壹万元整 without a 零.
            zeroPending = false;
        }
    }

    if (noFraction) {
        out += QStringLiteral("整");
    } else {
        // With no 角, a 零 links 元 to 分: 5.05 gives 伍元零伍分, while 0.05 has no 元 part and gives just
        // 伍分.
        if (jiao != QLatin1Char('0')) {
            out += digit(jiao);
            out += QStringLiteral("角");
        } else if (!zeroInteger) {
            out += QStringLiteral("零");
        }
        if (fen != QLatin1Char('0')) {
            out += digit(fen);
            out += QStringLiteral("分");
        }
    }
    return out;
}

QString NumToCN(const QString &text)
{
    if (text.size() == 1 && isDigit(text.at(0)))
        return QString(digit(text.at(0)));
    if (text == QLatin1String("-"))
        return QStringLiteral("负");
    return QStringLiteral("零");
}

QString AmtToNum(int position, double amount)
{
    // Without a prefix the "-" of -12.30 comes out at position 4, left of the highest digit, and
    // NumToCN can turn it into 负.
    return AmountDigitBox(AmountBoxText(amount), position, 9);
}
