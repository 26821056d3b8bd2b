/*
 * Checks three conversions of a money amount: the whole amount as Chinese capital text (AmtToCN),
 * the single character for one box of a printed form (AmtToNum), and the capital for such a
 * character (NumToCN). The first two take the amount rounded to cents and give an empty string
 * when it can't be written. Tables of cases drive each function alone, and the last test chains
 * the box and capital functions the way a form would be filled.
 */
#include "core/numbers/ChineseAmount.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct CapitalCase
{
    double amount;
    const char *expected;
};

class CapitalAmount : public ::testing::TestWithParam<CapitalCase>
{
};

TEST_P(CapitalAmount, WritesTheCapitalText)
{
    EXPECT_EQ(AmtToCN(GetParam().amount), QString::fromUtf8(GetParam().expected)) << GetParam().amount;
}

// The mark 整 ends a text only when there are neither 角 nor 分: 1 gives 壹元整, 1.10 gives 壹元壹角. An
// empty 角 place before 分 is written 零 after a whole part (1.05) but not without one (0.05). The
// double nearest to 2.675 lies just below it, so the expected 捌分 needs rounding by the decimal
// value, not the binary one.
INSTANTIATE_TEST_SUITE_P(
    Table, CapitalAmount,
    ::testing::Values(
        CapitalCase{0, "零元整"}, CapitalCase{0.05, "伍分"}, CapitalCase{0.5, "伍角"},
        CapitalCase{0.10, "壹角"}, CapitalCase{1, "壹元整"}, CapitalCase{1.05, "壹元零伍分"},
        CapitalCase{1.10, "壹元壹角"}, CapitalCase{1.01, "壹元零壹分"}, CapitalCase{10, "壹拾元整"},
        CapitalCase{10.05, "壹拾元零伍分"}, CapitalCase{20.5, "贰拾元伍角"},
        CapitalCase{101.01, "壹佰零壹元零壹分"}, CapitalCase{10000, "壹万元整"},
        CapitalCase{12345.67, "壹万贰仟叁佰肆拾伍元陆角柒分"}, CapitalCase{100010, "壹拾万零壹拾元整"},
        CapitalCase{1000100, "壹佰万零壹佰元整"}, CapitalCase{1001000, "壹佰万壹仟元整"},
        CapitalCase{100000000, "壹亿元整"}, CapitalCase{100000001, "壹亿零壹元整"},
        CapitalCase{120000000.3, "壹亿贰仟万元叁角"}, CapitalCase{1000000000000, "壹万亿元整"},
        CapitalCase{10000000000000000, "壹亿亿元整"}, CapitalCase{-12.3, "负壹拾贰元叁角"},
        CapitalCase{-100.5, "负壹佰元伍角"},
        // Rounded to 2 decimals first, half away from zero; zero never has a sign.
        CapitalCase{2.675, "贰元陆角捌分"}, CapitalCase{0.005, "壹分"}, CapitalCase{-0.004, "零元整"},
        CapitalCase{0.004, "零元整"}, CapitalCase{-0.0, "零元整"},
        // Every digit of an amount beyond 15 significant digits is kept.
        CapitalCase{12345678901234.56, "壹拾贰万亿叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆元伍角陆分"},
        CapitalCase{9999999999999.99, "玖万亿玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        // Not writable: more integer digits than units, exponent form, not a number.
        CapitalCase{1e17, ""}, CapitalCase{-1e17, ""}, CapitalCase{1e300, ""}, CapitalCase{kNaN, ""},
        CapitalCase{kInf, ""}, CapitalCase{-kInf, ""}));

struct DigitCase
{
    int position;
    double amount;
    const char *expected;
};

class DigitBox : public ::testing::TestWithParam<DigitCase>
{
};

TEST_P(DigitBox, GivesOneCharacter)
{
    const DigitCase &c = GetParam();
    EXPECT_EQ(AmtToNum(c.position, c.amount), QString::fromUtf8(c.expected))
        << "position " << c.position << ", amount " << c.amount;
}

// Position 0 is the last digit of the amount in cents, so 1234.5 is read as 123450 and position 1
// gives 5. Position 9 takes all that is left: 123456789012.34 has 14 digits, and dropping the last
// nine leaves 12345. A minus sign fills the box before the first digit, as in -1230 at position 4.
INSTANTIATE_TEST_SUITE_P(
    Table, DigitBox,
    ::testing::Values(DigitCase{0, 1234.5, "0"}, DigitCase{1, 1234.5, "5"}, DigitCase{2, 1234.5, "4"},
                      DigitCase{3, 1234.5, "3"}, DigitCase{5, 1234.5, "1"}, DigitCase{6, 1234.5, ""},
                      DigitCase{9, 12345678.9, "1"}, DigitCase{8, 12345678.9, "2"},
                      DigitCase{9, 1234567.8, ""}, DigitCase{9, 123456789012.34, "12345"},
                      DigitCase{0, 0.05, "5"}, DigitCase{2, 0.05, "0"}, DigitCase{3, 0.05, ""},
                      DigitCase{4, -12.3, "-"}, DigitCase{0, 2.675, "8"}, DigitCase{10, 1e9, ""},
                      DigitCase{-1, 1.0, ""}, DigitCase{0, 12345678901234.56, "6"},
                      DigitCase{1, 12345678901234.56, "5"}, DigitCase{9, 12345678901234.56, "1234567"},
                      DigitCase{0, kNaN, ""}, DigitCase{2, 1e20, ""}));

struct NumCase
{
    const char *text;
    const char *expected;
};

class CapitalDigit : public ::testing::TestWithParam<NumCase>
{
};

TEST_P(CapitalDigit, ComparesTheWholeText)
{
    EXPECT_EQ(NumToCN(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, CapitalDigit,
                         ::testing::Values(NumCase{"0", "零"}, NumCase{"1", "壹"}, NumCase{"2", "贰"},
                                           NumCase{"3", "叁"}, NumCase{"4", "肆"}, NumCase{"5", "伍"},
                                           NumCase{"6", "陆"}, NumCase{"7", "柒"}, NumCase{"8", "捌"},
                                           NumCase{"9", "玖"}, NumCase{"-", "负"}, NumCase{"", "零"},
                                           NumCase{"12", "零"}, NumCase{"a", "零"}, NumCase{"５", "零"},
                                           NumCase{".", "零"}));

// Shares its name with the fixture above without a clash, because the parameterised suite runs as
// Table/CapitalDigit.
TEST(CapitalDigit, SpellsTheBoxesOfAnAmount)
{
    QString spelled;
    for (int p = 9; p >= 0; --p) {
        const QString c = AmtToNum(p, -1234.5);
        // Boxes 9 to 7 are empty for -123450. They must be skipped, because NumToCN turns an empty
        // text into 零 and the result would start with three zeros.
        if (!c.isEmpty())
            spelled += NumToCN(c);
    }
    EXPECT_EQ(spelled, QStringLiteral("负壹贰叁肆伍零"));
}

} // namespace
