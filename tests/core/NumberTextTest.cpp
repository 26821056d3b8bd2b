/*
 * Tables of values and expected texts pin down how doubles are written with up to 15 significant
 * digits, written without an exponent, written by a pattern, and read back. The parameterised
 * tests convert one table row each and share no state. Three further tests tie the general text to
 * formula results, cover non-finite values under a pattern, and check that a written text reads
 * back to the same 15 digits.
 */
#include "core/numbers/NumberText.h"

#include "core/numbers/FormulaEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kTextNaN = std::numeric_limits<double>::quiet_NaN();
const double kTextInf = std::numeric_limits<double>::infinity();

// Shared by the general and the plain table; the expected text is read as UTF-8.
struct TextCase
{
    double value;
    const char *expected;
};

class GeneralText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(GeneralText, FifteenSignificantDigits)
{
    EXPECT_EQ(NumberText::general(GetParam().value), QString::fromUtf8(GetParam().expected));
}

// Trailing zeros are dropped, and the exponent has neither a plus sign nor padding. 0.1 + 0.2 is
// held as 0.30000000000000004, which gives 0.3 at 15 digits. 1e15 has 16 integer digits and so
// takes the exponent form, as does 999999999999999.9 once rounding has carried it that far.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneralText,
    ::testing::Values(TextCase{0.0, "0"}, TextCase{-0.0, "0"}, TextCase{0.1, "0.1"}, TextCase{1.5, "1.5"},
                      TextCase{-1.5, "-1.5"}, TextCase{2.675, "2.675"}, TextCase{0.1 + 0.2, "0.3"},
                      TextCase{1.0 / 3, "0.333333333333333"}, TextCase{2.0 / 3, "0.666666666666667"},
                      TextCase{-123.456, "-123.456"}, TextCase{100, "100"},
                      // Fixed down to 0.00001, exponent form below.
                      TextCase{0.0001, "0.0001"}, TextCase{0.00012345, "0.00012345"},
                      TextCase{1e-5, "0.00001"}, TextCase{0.00005, "0.00005"},
                      TextCase{-0.000012345, "-0.000012345"}, TextCase{0.0000099999, "9.9999E-6"},
                      TextCase{1e-6, "1E-6"}, TextCase{-1.2345e-6, "-1.2345E-6"}, TextCase{5e-324, "5E-324"},
                      // Fixed up to 15 integer digits, exponent form above.
                      TextCase{123456789012345.0, "123456789012345"},
                      TextCase{1234567890123456.0, "1.23456789012346E15"}, TextCase{1e15, "1E15"},
                      TextCase{-1e21, "-1E21"}, TextCase{1e300, "1E300"},
                      // At the top of the range the 15th digit is cut so that the text reads back.
                      TextCase{std::numeric_limits<double>::max(), "1.79769313486231E308"},
                      TextCase{-std::numeric_limits<double>::max(), "-1.79769313486231E308"},
                      TextCase{1.7976931348623e308, "1.7976931348623E308"},
                      // Rounding to 15 digits carries into a new digit.
                      TextCase{999999999999999.9, "1E15"}, TextCase{0.9999999999999999, "1"},
                      // One rounding, from the value itself: its shortest text would round
                      // up a second time (2.314814814814815, -26965990904574.95).
                      TextCase{100 / 43.2, "2.31481481481481"},
                      TextCase{-26965990904574.95, "-26965990904574.9"}, TextCase{kTextNaN, "NAN"},
                      TextCase{kTextInf, "INF"}, TextCase{-kTextInf, "-INF"}));

// A formula's result is its value's general text: the 15 digits nearest to the quotient.
TEST(GeneralTextInFormulas, QuotientIsRoundedOnce)
{
    // The quotient runs 2.3148148148148148, so its 15 digits end in 81. The 16-digit text, ending
    // in 815, would round up to 82.
    EXPECT_EQ(CheckFormula(QStringLiteral("100/43.2")), QStringLiteral("2.31481481481481"));
    // The nearest double is -26965990904574.94921875, just short of the half, so the last digit
    // stays 9. Multiplying by 1 sends the value through the evaluator unchanged.
    EXPECT_EQ(CheckFormula(QStringLiteral("-26965990904574.95*1")), QStringLiteral("-26965990904574.9"));
}

class PlainText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(PlainText, NeverUsesAnExponent)
{
    // Zeros fill the integer places past the fifteenth digit: 1234567890123456789 is rounded to
    // 123456789012346, and four zeros follow.
    EXPECT_EQ(NumberText::plain(GetParam().value), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, PlainText,
                         ::testing::Values(TextCase{12.5, "12.5"}, TextCase{12.50, "12.5"},
                                           TextCase{-0.0, "0"}, TextCase{1e-5, "0.00001"},
                                           TextCase{-0.000012345, "-0.000012345"},
                                           TextCase{1e20, "100000000000000000000"},
                                           TextCase{1234567890123456789.0, "1234567890123460000"},
                                           TextCase{2.0 / 3, "0.666666666666667"}, TextCase{kTextNaN, "NAN"},
                                           TextCase{-kTextInf, "-INF"}));

// Semicolons outside quotes split a pattern into sections. An empty section falls back to the
// first one, where a negative value gets its minus sign. A negative section writes no sign by
// itself, so -5 under 0.00;(0.00) gives (5.00).
struct TextFormatCase
{
    double value;
    const char *pattern;
    const char *expected;
};

class PatternText : public ::testing::TestWithParam<TextFormatCase>
{
};

TEST_P(PatternText, FollowsThePattern)
{
    const TextFormatCase &c = GetParam();
    EXPECT_EQ(NumberText::format(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
        << "value " << c.value << ", pattern " << c.pattern;
}

// Rounding works on the value's shortest decimal digits, not on its binary value: 2.675 is held
// slightly below the half yet gives 2.68, while 27238.714999999997 gives 27238.71. The section is
// chosen after rounding, so -0.001 with two decimals takes the zero section. The exponent is
// settled after rounding too: 99.96 is 9.996E1, which rounds to 10.0 and is written 1.0E+2. The
// integer limit lies between 1e17, with 18 digits, and 1e18, with 19.
INSTANTIATE_TEST_SUITE_P(
    Table, PatternText,
    ::testing::Values(
        TextFormatCase{1234.5, "#,##0.00", "1,234.50"}, TextFormatCase{-1234.5, "#,##0.00", "-1,234.50"},
        TextFormatCase{1234567.891, "#,##0.00", "1,234,567.89"}, TextFormatCase{0, "#,##0.00", "0.00"},
        TextFormatCase{999.995, "#,##0.00", "1,000.00"}, TextFormatCase{123, "#,##0", "123"},
        TextFormatCase{999.5, "#,##0", "1,000"}, TextFormatCase{-1234567, "#,##0", "-1,234,567"},
        TextFormatCase{1234567, "0,0", "1,234,567"},
        // Half away from zero on the decimal digits; what rounds to zero has no sign.
        TextFormatCase{0.005, "0.00", "0.01"}, TextFormatCase{2.675, "0.00", "2.68"},
        // One rounding, at the pattern's last digit, from every digit of the value.
        TextFormatCase{1.4999999999999998, "0", "1"}, TextFormatCase{27238.714999999997, "0.00", "27238.71"},
        TextFormatCase{-27238.714999999997, "0.00", "-27238.71"},
        TextFormatCase{0.49999999999999994, "0", "0"},
        TextFormatCase{12345678901234.56, "0.00", "12345678901234.56"},
        TextFormatCase{39379657046476.82, "#,##0.00", "39,379,657,046,476.82"},
        TextFormatCase{0.1 + 0.2, "0.00", "0.30"},
        TextFormatCase{1.0 / 3, "0.0000000000000000", "0.3333333333333333"},
        TextFormatCase{-2.675, "0.00", "-2.68"}, TextFormatCase{-0.004, "#,##0.00", "0.00"},
        TextFormatCase{-0.0, "0.00", "0.00"}, TextFormatCase{2.5, "0", "3"}, TextFormatCase{-2.5, "0", "-3"},
        TextFormatCase{-0.4, "0", "0"}, TextFormatCase{12.3456789, "0.0000", "12.3457"},
        TextFormatCase{100, "0.0000", "100.0000"}, TextFormatCase{5, "00000", "00005"},
        // "#" writes only significant digits.
        TextFormatCase{1234.56789, "#,##.####", "1,234.5679"}, TextFormatCase{1000, "#,##.####", "1,000"},
        TextFormatCase{0.5, "#,##.####", ".5"}, TextFormatCase{-0.5, "#,##.####", "-.5"},
        TextFormatCase{0, "#,##.####", ""}, TextFormatCase{12.5, "#.####", "12.5"},
        TextFormatCase{1.5, "0.##", "1.5"}, TextFormatCase{2, "0.##", "2"},
        TextFormatCase{0.125, "0.0#", "0.13"},
        // Literal texts.
        TextFormatCase{5, "合计", "合计"}, TextFormatCase{-5, "合计", "合计"},
        TextFormatCase{1234.5, "'合计：'#,##0.00", "合计：1,234.50"},
        TextFormatCase{1234.5, "\"#,##0\"#,##0", "#,##01,235"},
        TextFormatCase{-1234.5, "合计：#,##0.00", "合计：-1,234.50"},
        TextFormatCase{12.5, "0.00' kg'", "12.50 kg"},
        // Sections: positive;negative;zero.
        TextFormatCase{-5, "0.00;(0.00)", "(5.00)"}, TextFormatCase{5, "0.00;(0.00);'零'", "5.00"},
        TextFormatCase{0, "0.00;(0.00);'零'", "零"}, TextFormatCase{-0.001, "0.00;(0.00);'零'", "零"},
        TextFormatCase{-5, "0.00;;'零'", "-5.00"}, TextFormatCase{0, "0.00;(0.00);", "0.00"},
        TextFormatCase{-5, "0.0;'a;b'0", "a;b5"},
        // Exponent form.
        TextFormatCase{1234.5, "0.00E+00", "1.23E+03"}, TextFormatCase{0.000123, "0.00E+00", "1.23E-04"},
        TextFormatCase{1234.5, "0.00E-00", "1.23E03"}, TextFormatCase{-1234.5, "0.###e-0", "-1.235e3"},
        TextFormatCase{0, "0.00E+00", "0.00E+00"}, TextFormatCase{99.96, "0.0E+0", "1.0E+2"},
        // Beyond 18 integer digits, and values that are not numbers: the general text.
        TextFormatCase{1e17, "0.00", "100000000000000000.00"}, TextFormatCase{1e18, "0.00", "1E18"},
        TextFormatCase{-1e20, "#,##0.00", "-1E20"}, TextFormatCase{0.1, "", "0.1"}));

// The table rows run under the suite name Table/PatternText, so a plain TEST can use the bare name
// beside them. Sections do not apply here: minus infinity keeps its sign and gets no brackets.
TEST(PatternText, NotFiniteValuesGiveTheirNames)
{
    EXPECT_EQ(NumberText::format(kTextNaN, QStringLiteral("0.00")), QStringLiteral("NAN"));
    EXPECT_EQ(NumberText::format(kTextInf, QStringLiteral("#,##0")), QStringLiteral("INF"));
    EXPECT_EQ(NumberText::format(-kTextInf, QStringLiteral("0.00;(0.00)")), QStringLiteral("-INF"));
}

// When ok is false, value is not used; the test then expects the output to be unchanged.
struct ParseCase
{
    const char *text;
    bool ok;
    double value;
};

class ParseText : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseText, ReadsPlainAndExponentForms)
{
    const ParseCase &c = GetParam();
    // No table row has this value, so it shows whether a failed parse left the output alone.
    double value = -999;
    EXPECT_EQ(NumberText::parse(QString::fromUtf8(c.text), value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -999) << c.text;
}

// The whole text must be a number in ASCII digits: spaces, a comma, hexadecimal and the names of
// non-finite values fail. A point needs a digit on at least one side, and an exponent mark needs
// digits after it. 1e400 fails because it is beyond the largest double.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseText,
    ::testing::Values(ParseCase{"1", true, 1}, ParseCase{"-1.5", true, -1.5}, ParseCase{"+5", true, 5},
                      ParseCase{".5", true, 0.5}, ParseCase{"5.", true, 5}, ParseCase{"007", true, 7},
                      ParseCase{"1E-5", true, 1e-5}, ParseCase{"1e3", true, 1000},
                      ParseCase{"1.23456789012346E15", true, 1.23456789012346e15}, ParseCase{"", false, 0},
                      ParseCase{".", false, 0}, ParseCase{"-", false, 0}, ParseCase{"--5", false, 0},
                      ParseCase{"1.2.3", false, 0}, ParseCase{"1E", false, 0}, ParseCase{"1E+", false, 0},
                      ParseCase{" 1", false, 0}, ParseCase{"1 ", false, 0}, ParseCase{"1,5", false, 0},
                      ParseCase{"INF", false, 0}, ParseCase{"nan", false, 0}, ParseCase{"0x10", false, 0},
                      ParseCase{"1e400", false, 0}, ParseCase{"１", false, 0}));

TEST(ParseText, GeneralTextReadsBackToItsFifteenDigits)
{
    using limits = std::numeric_limits<double>;
    // Covers both ends of the range. The maximum is 1.7976931348623157e308; rounded to 15 digits
    // it would become 1.79769313486232e308, which no finite double can hold, so it could not be
    // read back.
    for (double v : {1.0 / 3, 2.675, 1e-5, 1e-6, 1234567890123456.0, -4.2e-200, 6.02214076e23, limits::max(),
                     -limits::max(), std::nextafter(limits::max(), 0.0), 1.79769313486231e308, limits::min(),
                     limits::denorm_min(), -limits::denorm_min()}) {
        double back = 0;
        ASSERT_TRUE(NumberText::parse(NumberText::general(v), back)) << v;
        // Compared as texts, because 15 digits do not always identify a double: 1.0 / 3 reads back
        // as a slightly different value.
        EXPECT_EQ(NumberText::general(back), NumberText::general(v));
        // The tolerance leaves room for the dropped digits, about 3e-15 of the value at the
        // maximum. For denorm_min the product underflows to 0, so 5E-324 must read back exactly.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
}

} // namespace
