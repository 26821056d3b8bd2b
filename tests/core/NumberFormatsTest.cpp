/*
 * Checks how the account settings turn numbers into text: display formats and decimal places per
 * kind, rounded plain texts, column markers, the split at the decimal point and the one-digit
 * boxes of an amount. The functions read shared settings, so a test first assigns the ones it
 * needs and then calls them. Every fixture here keeps a copy of the settings and restores it in
 * TearDown, which keeps the tests independent of their order.
 */
#include "core/numbers/NumberFormats.h"
#include "core/session/AccountSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Each test works on its own account settings and puts the previous ones back.
class NumberFormats : public ::testing::Test
{
protected:
    void TearDown() override { accountSettings() = m_saved; }
    AccountSettings &settings() { return accountSettings(); }

private:
    // Google Test builds a new fixture for each test, so this copy is taken before the test body
    // changes anything.
    AccountSettings m_saved = accountSettings();
};

struct FormatCase
{
    int point;
    int comma;
    const char *expected;
};

// Parameterised tests need a fixture based on TestWithParam, so the saving and restoring is
// repeated here.
class QuantityFormat : public ::testing::TestWithParam<FormatCase>
{
protected:
    void TearDown() override { accountSettings() = m_saved; }

private:
    AccountSettings m_saved = accountSettings();
};

TEST_P(QuantityFormat, FollowsPointAndCommaSettings)
{
    const FormatCase &c = GetParam();
    accountSettings().point_qty = c.point;
    accountSettings().comma_qty = c.comma;
    EXPECT_EQ(NumberDisplayFormat(NumberQuantity), QString::fromUtf8(c.expected))
        << "point " << c.point << ", comma " << c.comma;
}

// Points 0 to 4 give that many fixed decimals; 5 and -1 give up to four optional ones. Only a
// comma setting of 1 brings separators, so 2 and -1 behave like 0.
INSTANTIATE_TEST_SUITE_P(Table, QuantityFormat,
                         ::testing::Values(FormatCase{0, 1, "#,##0"}, FormatCase{1, 1, "#,##0.0"},
                                           FormatCase{2, 1, "#,##0.00"}, FormatCase{3, 1, "#,##0.000"},
                                           FormatCase{4, 1, "#,##0.0000"}, FormatCase{5, 1, "#,##.####"},
                                           FormatCase{-1, 1, "#,##.####"}, FormatCase{0, 0, "0"},
                                           FormatCase{2, 0, "0.00"}, FormatCase{4, 0, "0.0000"},
                                           FormatCase{5, 0, "#.####"}, FormatCase{2, 2, "0.00"},
                                           FormatCase{2, -1, "0.00"}));

TEST_F(NumberFormats, EachKindReadsItsOwnSettings)
{
    AccountSettings &s = settings();
    // The six expected formats all differ, so a kind that read another kind's settings would fail.
    // The 9 for weight lies outside 0 to 4 and gives the optional decimals.
    s.point_qty = 2, s.comma_qty = 1;
    s.point_price = 3, s.comma_price = 0;
    s.point_amt = 1, s.comma_amt = 1;
    s.point_ratio = 4;
    s.point_marea = 0, s.comma_marea = 1;
    s.point_weight = 9, s.comma_weight = 1;
    EXPECT_EQ(NumberDisplayFormat(NumberQuantity), QStringLiteral("#,##0.00"));
    EXPECT_EQ(NumberDisplayFormat(NumberPrice), QStringLiteral("0.000"));
    EXPECT_EQ(NumberDisplayFormat(NumberAmount), QStringLiteral("#,##0.0"));
    EXPECT_EQ(NumberDisplayFormat(NumberRatio), QStringLiteral("0.0000"));
    EXPECT_EQ(NumberDisplayFormat(NumberArea), QStringLiteral("#,##0"));
    EXPECT_EQ(NumberDisplayFormat(NumberWeight), QStringLiteral("#,##.####"));
    // Kinds without settings of their own give empty text, not some default format.
    for (int kind : {int(NumberNone), 7, -1})
        EXPECT_EQ(NumberDisplayFormat(kind), QString()) << kind;
}

TEST_F(NumberFormats, RatioNeverHasSeparators)
{
    settings().point_ratio = 2;
    // Separators switched on for other kinds must not reach the ratio.
    settings().comma_qty = settings().comma_price = settings().comma_amt = 1;
    EXPECT_EQ(NumberDisplayFormat(NumberRatio), QStringLiteral("0.00"));
    settings().point_ratio = 7;
    EXPECT_EQ(NumberDisplayFormat(NumberRatio), QStringLiteral("#.####"));
}

TEST_F(NumberFormats, DecimalPlacesAreTheSettingOrFour)
{
    AccountSettings &s = settings();
    // 5 and -1 are outside 0 to 4 and count as 4, which matches the four optional decimals of the
    // display format. An unknown kind has 0 places.
    s.point_qty = 5, s.point_price = 0, s.point_amt = -1, s.point_ratio = 4, s.point_marea = 1;
    s.point_weight = 3;
    EXPECT_EQ(NumberDecimalPlaces(NumberQuantity), 4);
    EXPECT_EQ(NumberDecimalPlaces(NumberPrice), 0);
    EXPECT_EQ(NumberDecimalPlaces(NumberAmount), 4);
    EXPECT_EQ(NumberDecimalPlaces(NumberRatio), 4);
    EXPECT_EQ(NumberDecimalPlaces(NumberArea), 1);
    EXPECT_EQ(NumberDecimalPlaces(NumberWeight), 3);
    s.point_weight = 7;
    EXPECT_EQ(NumberDecimalPlaces(NumberWeight), 4);
    EXPECT_EQ(NumberDecimalPlaces(NumberNone), 0);
    EXPECT_EQ(NumberDecimalPlaces(8), 0);
}

TEST_F(NumberFormats, FormatFunctionsRoundWithTheirKindAndWritePlainText)
{
    AccountSettings &s = settings();
    // These texts round by other limits than the display formats: with point 5, FormatQty keeps
    // five decimals and makes 1.23457 of 1.234565, although the display format for 5 shows at most
    // four.
    s.point_qty = 5, s.point_price = 3, s.point_amt = 2, s.point_marea = 0, s.point_weight = -1;
    s.comma_qty = s.comma_price = s.comma_amt = s.comma_marea = s.comma_weight = 1; // never in these texts
    EXPECT_EQ(FormatQty(1.234565), QStringLiteral("1.23457"));
    EXPECT_EQ(FormatPrice(1234.5675), QStringLiteral("1234.568"));
    EXPECT_EQ(FormatAmt(12.50), QStringLiteral("12.5"));
    // The nearest double to 2.675 lies slightly below it, yet the half is taken as written and
    // goes away from zero. The next check wants a plain "0", without a minus sign, when a small
    // negative rounds to nothing.
    EXPECT_EQ(FormatAmt(-2.675), QStringLiteral("-2.68"));
    EXPECT_EQ(FormatAmt(-0.004), QStringLiteral("0"));
    EXPECT_EQ(FormatMarea(2.5), QStringLiteral("3"));
    // With -1 the value is not rounded at all, and it must come out in plain digits without an
    // exponent.
    EXPECT_EQ(FormatWeight(0.000012345), QStringLiteral("0.000012345"));
    s.point_qty = 9; // outside -1..6: two decimals
    EXPECT_EQ(FormatQty(1.23456), QStringLiteral("1.23"));
    EXPECT_EQ(FormatQty(1234567.0), QStringLiteral("1234567"));
}

struct MarkerCase
{
    const char *marker;
    const char *expected;
};

class ColumnMarker : public ::testing::TestWithParam<MarkerCase>
{
protected:
    void SetUp() override
    {
        // Each kind gets settings that lead to a format of its own, so the expected text shows
        // which kind a marker picked.
        AccountSettings &s = accountSettings();
        s.point_qty = 1, s.comma_qty = 1;
        s.point_price = 4, s.comma_price = 0;
        s.point_amt = 2, s.comma_amt = 1;
        s.point_ratio = 3;
        s.point_marea = 0, s.comma_marea = 0;
        s.point_weight = 6, s.comma_weight = 1;
    }
    void TearDown() override { accountSettings() = m_saved; }

private:
    // Filled while the fixture is constructed, before SetUp runs. A copy taken after SetUp's
    // assignments would restore the test's own values.
    AccountSettings m_saved = accountSettings();
};

TEST_P(ColumnMarker, GivesTheDisplayFormat)
{
    EXPECT_EQ(ConfiguredDisplayFormat(QString::fromUtf8(GetParam().marker)),
              QString::fromUtf8(GetParam().expected));
}

// A marker selects a kind and does not spell out the format: "#.##" gives the quantity format,
// here "#,##0.0" for one decimal with separators. "#.#" gives whole numbers with separators, which
// none of the six kinds has here. Text that is not a marker comes back unchanged, and the
// comparison is exact: "X" and "#.## " with its trailing blank both pass through.
INSTANTIATE_TEST_SUITE_P(Table, ColumnMarker,
                         ::testing::Values(MarkerCase{"#.##", "#,##0.0"},
                                           MarkerCase{"#.##########", "0.0000"},
                                           MarkerCase{"#.####", "#,##0.00"}, MarkerCase{"#.#", "#,##0"},
                                           MarkerCase{"#.###", "0.000"}, MarkerCase{"%", "0.000"},
                                           MarkerCase{"#.#####", "0"}, MarkerCase{"#.######", "#,##.####"},
                                           MarkerCase{"‰", ""}, MarkerCase{"x", ""}, MarkerCase{"X", "X"},
                                           MarkerCase{"0.00%", "0.00%"}, MarkerCase{"#.## ", "#.## "},
                                           MarkerCase{"", ""}));

TEST_F(NumberFormats, NumberPartsSplitAtThePoint)
{
    AccountSettings &s = settings();
    s.point_amt = 2, s.comma_amt = 1;
    EXPECT_EQ(FormatNumberPart(NumberPart::Integer, NumberAmount, 1234.5), QStringLiteral("1,234"));
    EXPECT_EQ(FormatNumberPart(NumberPart::Fraction, NumberAmount, 1234.5), QStringLiteral(".50"));
    EXPECT_EQ(FormatNumberPart(NumberPart::Integer, NumberAmount, 12345.6), QStringLiteral("12,345"));
    EXPECT_EQ(FormatNumberPart(NumberPart::Fraction, NumberAmount, 12345.6), QStringLiteral(".60"));
    // The sign stays with the integer part, even when that part is zero.
    EXPECT_EQ(FormatNumberPart(NumberPart::Integer, NumberAmount, -0.5), QStringLiteral("-0"));
    s.point_amt = 0, s.comma_amt = 0;
    // Rounding comes before the split: with no decimals 1234.5 becomes 1235, and nothing is left
    // for the fraction.
    EXPECT_EQ(FormatNumberPart(NumberPart::Integer, NumberAmount, 1234.5), QStringLiteral("1235"));
    EXPECT_EQ(FormatNumberPart(NumberPart::Fraction, NumberAmount, 1234.5), QString());
    s.point_amt = 5, s.comma_amt = 1; // "#,##.####"
    // This format has no forced digit before the point, so 0.5 is shown as ".5" and its integer
    // part is empty.
    EXPECT_EQ(FormatNumberPart(NumberPart::Integer, NumberAmount, 0.5), QString());
    EXPECT_EQ(FormatNumberPart(NumberPart::Fraction, NumberAmount, 0.5), QStringLiteral(".5"));
    // No format for kind 5: the general text.
    EXPECT_EQ(FormatNumberPart(NumberPart::Integer, NumberNone, 1.25), QStringLiteral("1"));
    EXPECT_EQ(FormatNumberPart(NumberPart::Fraction, NumberNone, 1.25), QStringLiteral(".25"));
}

struct FormatsDigitCase
{
    const char *unit;
    double amount;
    const char *positions[14]; // 0 (分) to 13 (仟亿 and above)
};

class AmountDigits : public ::testing::TestWithParam<FormatsDigitCase>
{
protected:
    void TearDown() override { accountSettings() = m_saved; }

private:
    AccountSettings m_saved = accountSettings();
};

TEST_P(AmountDigits, FillOneBoxPerPosition)
{
    const FormatsDigitCase &c = GetParam();
    accountSettings().amtunit = QString::fromUtf8(c.unit);
    // Positions count up from the smallest unit, so each expected array reads the amount
    // backwards.
    for (int p = 0; p < 14; ++p)
        EXPECT_EQ(AmtDigitAt(p, c.amount), QString::fromUtf8(c.positions[p])) << "position " << p;
    // One step beyond either end gives empty text.
    EXPECT_EQ(AmtDigitAt(14, c.amount), QString());
    EXPECT_EQ(AmtDigitAt(-1, c.amount), QString());
}

const double kFormatsNaN = std::numeric_limits<double>::quiet_NaN();

// 1234.5 is taken as 1234.50, fills positions 0 to 5 and has the unit in position 6. A minus sign
// gets a box of its own between digits and unit. Position 13 takes whatever is left: "12" for
// 1234567890123.45, or "￥1" when the digits leave no free box for the unit. Amounts below one
// still show a zero before the point, and NaN and 1e20 leave every box empty.
INSTANTIATE_TEST_SUITE_P(
    Table, AmountDigits,
    ::testing::Values(
        FormatsDigitCase{"￥", 1234.5, {"0", "5", "4", "3", "2", "1", "￥", "", "", "", "", "", "", ""}},
        FormatsDigitCase{"￥", 0.05, {"5", "0", "0", "￥", "", "", "", "", "", "", "", "", "", ""}},
        FormatsDigitCase{
            "", 123456789012.34, {"4", "3", "2", "1", "0", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
        FormatsDigitCase{
            "", 1234567890123.45, {"5", "4", "3", "2", "1", "0", "9", "8", "7", "6", "5", "4", "3", "12"}},
        FormatsDigitCase{
            "￥", 123456789012.34, {"4", "3", "2", "1", "0", "9", "8", "7", "6", "5", "4", "3", "2", "￥1"}},
        FormatsDigitCase{"￥", -12.3, {"0", "3", "2", "1", "-", "￥", "", "", "", "", "", "", "", ""}},
        FormatsDigitCase{"￥", 2.675, {"8", "6", "2", "￥", "", "", "", "", "", "", "", "", "", ""}},
        // Every digit of an amount beyond 15 significant digits.
        FormatsDigitCase{
            "", 39379657046476.82, {"2", "8", "6", "7", "4", "6", "4", "0", "7", "5", "6", "9", "7", "393"}},
        FormatsDigitCase{"￥", kFormatsNaN, {"", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
        FormatsDigitCase{"￥", 1e20, {"", "", "", "", "", "", "", "", "", "", "", "", "", ""}}));

} // namespace
