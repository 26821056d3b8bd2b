/*
 * Turns the account set's decimals and separator settings into rounded texts, display formats and
 * edit setups for each number kind, and cuts amounts into characters for digit boxes. Display
 * formats and decimal places both start from one lookup by kind, so they agree on what a setting
 * means. The digit boxes work on a finished text and count from its right end, which makes the
 * position independent of the amount's length. The settings are read anew on each call and nothing
 * is cached here, so a format already given to an edit does not follow a later change.
 */
#include "core/numbers/NumberFormats.h"

#include "core/session/AccountSettings.h"
#include "core/numbers/NumberText.h"
#include "core/numbers/Rounding.h"
#include "platform/widgets/CurrencyEdit.h"

namespace {

struct KindSettings
{
    // Stays false for a kind without number settings, which the callers must tell apart from a
    // known kind with 0 decimals.
    bool known = false;
    int point = 0;
    bool separators = false;
};

// Separators are on only for a comma setting of exactly 1. A new kind needs its case here, or it
// gets an empty format and 0 places.
KindSettings kindSettings(int kind)
{
    const AccountSettings &s = accountSettings();
    switch (kind) {
    case NumberQuantity:
        return {true, s.point_qty, s.comma_qty == 1};
    case NumberPrice:
        return {true, s.point_price, s.comma_price == 1};
    case NumberAmount:
        return {true, s.point_amt, s.comma_amt == 1};
    case NumberRatio:
        return {true, s.point_ratio, false};
    case NumberArea:
        return {true, s.point_marea, s.comma_marea == 1};
    case NumberWeight:
        return {true, s.point_weight, s.comma_weight == 1};
    default:
        return {};
    }
}

} // namespace

QString FormatQty(double value)
{
    // The setting goes to RoundDecimals as it stands; the 0 to 4 limit applies only to the display
    // format and the edit's decimal places.
    return NumberText::plain(RoundDecimals(accountSettings().point_qty, value));
}

QString FormatPrice(double value)
{
    return NumberText::plain(RoundDecimals(accountSettings().point_price, value));
}

QString FormatAmt(double value)
{
    return NumberText::plain(RoundDecimals(accountSettings().point_amt, value));
}

QString FormatMarea(double value)
{
    return NumberText::plain(RoundDecimals(accountSettings().point_marea, value));
}

QString FormatWeight(double value)
{
    return NumberText::plain(RoundDecimals(accountSettings().point_weight, value));
}

QString NumberDisplayFormat(int kind)
{
    const KindSettings k = kindSettings(kind);
    if (!k.known)
        return QString();
    // Must match NumberDecimalPlaces, which answers 4 for the same settings: both allow up to four
    // decimals.
    if (k.point < 0 || k.point > 4)
        return k.separators ? QStringLiteral("#,##.####") : QStringLiteral("#.####");
    QString format = k.separators ? QStringLiteral("#,##0") : QStringLiteral("0");
    // Two decimals with separators give "#,##0" plus ".00"; with 0 decimals the point is left out
    // as well.
    if (k.point > 0)
        format += QLatin1Char('.') + QString(k.point, QLatin1Char('0'));
    return format;
}

int NumberDecimalPlaces(int kind)
{
    const KindSettings k = kindSettings(kind);
    if (!k.known)
        return 0;
    return k.point >= 0 && k.point <= 4 ? k.point : 4;
}

QString ConfiguredDisplayFormat(const QString &marker)
{
    if (marker == QLatin1String("#.##"))
        return NumberDisplayFormat(NumberQuantity);
    if (marker == QLatin1String("#.##########"))
        return NumberDisplayFormat(NumberPrice);
    if (marker == QLatin1String("#.####"))
        return NumberDisplayFormat(NumberAmount);
    // A fixed format that ignores the account set's decimals and separators.
    if (marker == QLatin1String("#.#"))
        return QStringLiteral("#,##0");
    if (marker == QLatin1String("#.###") || marker == QLatin1String("%"))
        return NumberDisplayFormat(NumberRatio);
    if (marker == QLatin1String("#.#####"))
        return NumberDisplayFormat(NumberArea);
    if (marker == QLatin1String("#.######"))
        return NumberDisplayFormat(NumberWeight);
    // "‰" lies outside Latin-1, so it needs a UTF-16 literal; as a QLatin1String its bytes would
    // be compared as separate characters.
    if (marker == QStringLiteral("‰") || marker == QLatin1String("x"))
        return QString();
    return marker;
}

QString FormatNumberPart(NumberPart part, int kind, double value)
{
    const QString text = NumberText::format(value, NumberDisplayFormat(kind));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (part == NumberPart::Integer)
        return point < 0 ? text : text.left(point);
    // The point stays with the fraction, so the two parts joined give the whole text again:
    // "1,234" and ".50".
    return point < 0 ? QString() : text.mid(point);
}

QString AmountBoxText(double amount)
{
    const QString t = NumberText::format(RoundAsShown(amount), QStringLiteral("0.00"));
    // Only "[-]digits.dd" fills digit boxes; "NAN", "INF" or "1E20" would put letters there.
    for (QChar c : t) {
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return QString();
    }
    return t;
}

// With "¥123.45" and highest 13, positions 0 to 5 give 5, 4, 3, 2, 1 and ¥, and position 6 is
// empty. The highest position can return several characters, as it takes all that is left over.
QString AmountDigitBox(const QString &text, int position, int highest)
{
    const qsizetype length = text.size();
    qsizetype index = -1;
    if (position == 0)
        index = length - 1;
    else if (position == 1)
        index = length - 2;
    else if (position == 2)
        index = length - 4; // the point before the 角 digit is skipped
    else if (position >= 3 && position < highest && length >= position + 2)
        index = length - 2 - position;
    else if (position == highest && length >= highest + 2)
        return text.left(length - highest - 1);
    // Catches texts too short for positions 0 to 2, such as an empty one, and positions that
    // matched no branch and left index at -1.
    return index >= 0 && index < length ? QString(text.at(index)) : QString();
}

QString AmtDigitAt(int position, double amount)
{
    return AmtDigitAt(position, amount, accountSettings().amtunit);
}

QString AmtDigitAt(int position, double amount, const QString &amtunit)
{
    const QString t = AmountBoxText(amount);
    // Must come before the prefix is added, or the currency sign alone would be spread over the
    // boxes.
    if (t.isEmpty())
        return QString();
    // The prefix goes before the minus: "¥-5.00" puts "-" in position 3 and "¥" in position 4.
    return AmountDigitBox(amtunit + t, position, 13);
}

void SetupNumberEdit(int kind, CurrencyEdit *edit)
{
    if (!edit)
        return;
    // Set on the class, not on this one box, so every setup passes the same two functions; boxes
    // then write and read numbers by the NumberText rules used here.
    CurrencyEdit::setNumberText(&NumberText::format, &NumberText::parse);
    edit->setDecimalPlaces(NumberDecimalPlaces(kind));
    edit->setDisplayFormat(NumberDisplayFormat(kind));
}
