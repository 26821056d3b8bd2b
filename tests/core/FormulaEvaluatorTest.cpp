/*
 * Drives CheckFormula, which takes a formula as text and returns text in every case: the result or
 * an error message. Each table lists formulas with the exact answer, and the single Evaluates body
 * runs them all. The tables go from worked examples through spacing, brackets and arithmetic to
 * errors, and a last test builds numbers too long to write out. Since messages are compared in
 * full, which error wins for a formula is fixed here as firmly as the numbers are.
 */
#include "core/numbers/FormulaEvaluator.h"

#include <gtest/gtest.h>

namespace {

const char *const kEmpty = "公式错误，公式为空！";
const char *const kIllegal = "公式错误，公式含有非法运算符！";
// The curly quotes are written as escapes and do not face the same way in each message. The
// comparison is exact, so they have to match the evaluator's text character for character.
const char *const kUnpaired = "公式错误，没有配对的\u201D)\u201C！";
const char *const kMulDivAtEdge = "公式错误，首或尾字符是*/运算符！";
const char *const kOperatorAtEnd = "公式错误，尾字符是\u201D+-*/\u201D运算符！";
const char *const kDivByZero = "公式错误，除数为零，无意义！";
// For a trailing sign with no operator before it, as in "5 -". Once another + or - came earlier,
// as in "5 + 3 -", the next text is expected instead, and once a * or / did, as in "2*3-",
// kOperatorAtEnd.
const char *const kSignAtEnd = "公式错误，尾字符是\u201C+-\u201D运算符！";
const char *const kSignAtEndAfterSum = "公式错误，尾字符是+-运算符！";
const char *const kGeneric = "公式错误！";

// A formula and the text it must give, which is either a number or one of the messages above.
struct FormulaCase
{
    const char *formula;
    const char *expected;
};

class Formula : public ::testing::TestWithParam<FormulaCase>
{
};

TEST_P(Formula, Evaluates)
{
    EXPECT_EQ(CheckFormula(QString::fromUtf8(GetParam().formula)), QString::fromUtf8(GetParam().expected))
        << GetParam().formula;
}

// Shows precedence and direction: 3 - 2 * 4 takes 8 from 3 and gives -5, while 8 / 2 * 2 runs left
// to right as 4 * 2 and not as 8 / 4.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, Formula,
                         ::testing::Values(FormulaCase{"1 + 2 * 3", "7"},
                                           FormulaCase{"[ 1 + 2 ] * { 3 - 1 }", "6"},
                                           FormulaCase{"10 / 4", "2.5"}, FormulaCase{"8 / 2 * 2", "8"},
                                           FormulaCase{"10 - 2 - 3", "5"}, FormulaCase{"- 2 * 3", "-6"},
                                           FormulaCase{"3 - 2 * 4", "-5"}, FormulaCase{"2 * ( 3", kUnpaired},
                                           FormulaCase{"2x3", kIllegal}, FormulaCase{"* 2", kMulDivAtEdge},
                                           FormulaCase{"2 * 3 +", kOperatorAtEnd},
                                           FormulaCase{"5 / 0", kDivByZero}, FormulaCase{"5 -", kSignAtEnd},
                                           FormulaCase{"5 + 3 -", kSignAtEndAfterSum},
                                           FormulaCase{"2 * * 3", kGeneric}));

// Spaces vanish before numbers are read, so "1 0 + 1" is 10 + 1. A text without operators comes
// back as typed, which keeps the zeros of 007, but a leading sign makes it a calculation and -007
// turns into -7. The ideographic space is not dropped and counts as an illegal character.
INSTANTIATE_TEST_SUITE_P(
    Texts, Formula,
    ::testing::Values(
        // Spaces, empty formulas, the text without operators.
        FormulaCase{"1+2", "3"}, FormulaCase{"  1 +2 ", "3"}, FormulaCase{"1 0 + 1", "11"},
        FormulaCase{"", kEmpty}, FormulaCase{"   ", kEmpty}, FormulaCase{"()", kEmpty},
        FormulaCase{"007", "007"}, FormulaCase{"0.50", "0.50"}, FormulaCase{"(007)", "007"},
        FormulaCase{"+5", "5"}, FormulaCase{"-5", "-5"}, FormulaCase{"-007", "-7"},
        // Only digits, ".", operators and brackets; no exponents, no other spaces or digits.
        FormulaCase{"1e5", kIllegal}, FormulaCase{"1,5", kIllegal}, FormulaCase{"\t1", kIllegal},
        FormulaCase{"１+1", kIllegal}, FormulaCase{"1\u3000+1", kIllegal}));

// The three bracket kinds are interchangeable, so "[" may be closed by ")". {2+[3*(4-1)]}*2 works
// from the inside out: 3, then 9, then 11, then 22. Too many opening brackets give the unpaired
// message, while a surplus closing one gives only the generic error. Empty brackets count as an
// empty formula when alone, but as a generic error inside a larger one.
INSTANTIATE_TEST_SUITE_P(
    Brackets, Formula,
    ::testing::Values(
        FormulaCase{"[ 1 + 2 )", "3"}, FormulaCase{"{2+[3*(4-1)]}*2", "22"}, FormulaCase{"((2))", "2"},
        FormulaCase{"2*(3)+(4)", "10"}, FormulaCase{"2*(1-3)", "-4"}, FormulaCase{"-(-5)", "5"},
        FormulaCase{"((1+2)", kUnpaired}, FormulaCase{"2*()", kGeneric},
        // The error of a bracket is the result only when it is the whole formula.
        FormulaCase{"(5-)", kSignAtEnd}, FormulaCase{"1+(5-)", kGeneric}, FormulaCase{"1+2)", kGeneric},
        // A number or bracket glued to a bracket, and a stray closing bracket.
        FormulaCase{"2(3+4)", kGeneric}, FormulaCase{"2*(3)4", kGeneric}, FormulaCase{"(2)(3)", kGeneric},
        FormulaCase{"(5))", kGeneric}, FormulaCase{")5(", kGeneric}, FormulaCase{"1.(2)", kGeneric},
        FormulaCase{"(2).5", kGeneric}, FormulaCase{"[2]{3}", kGeneric}, FormulaCase{"(2)*(3)", "6"},
        FormulaCase{"-(2)-(3)", "-5"}, FormulaCase{"((2)", kUnpaired},
        // What stands in a bracket must be a number, also when the bracket is all there is.
        FormulaCase{"(9.6.)", kGeneric}, FormulaCase{"[.]", kGeneric}, FormulaCase{"((1.2.3))", kGeneric},
        FormulaCase{"1+(2..)", kGeneric}, FormulaCase{"(.5)", ".5"}, FormulaCase{"(5.)", "5."}));

// Every intermediate result is cut to 15 significant digits before the next step uses it. 1/3*3
// therefore multiplies 0.333333333333333 by 3, and 2*((1/300000)+1) doubles 1.00000333333333 to
// 2.00000666666666. Adding 1 to 1E16 would need 17 digits and is lost. Signs may pile up: 2*--3 is
// 6, 1--2*3 is 1 + 6, and 0*-1 gives 0 without a minus sign.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Formula,
    ::testing::Values(FormulaCase{"1+2*3-4/2", "5"}, FormulaCase{"1/3", "0.333333333333333"},
                      FormulaCase{"0.1+0.2", "0.3"},
                      // Each step carries 15 digits only.
                      FormulaCase{"1/3*3", "0.999999999999999"},
                      // Plain down to 0.00001; results in exponent form are numbers for the
                      // next step.
                      FormulaCase{"1/100000", "0.00001"}, FormulaCase{"{ 10 } * 0.000001", "0.00001"},
                      FormulaCase{"1/1000000", "1E-6"}, FormulaCase{"1/1000000+1", "1.000001"},
                      FormulaCase{"3-1/1000000", "2.999999"}, FormulaCase{"2*(1/1000000)", "2E-6"},
                      FormulaCase{"(1/1000000)-1", "-0.999999"}, FormulaCase{"2*1/1000000", "2E-6"},
                      FormulaCase{"1/1000000*1000000", "1"}, FormulaCase{"1000000000000000*10+1", "1E16"},
                      // A bracket reads back the exponent form of its own inner result.
                      FormulaCase{"((1/300000))", "3.33333333333333E-6"},
                      FormulaCase{"2*((1/300000)+1)", "2.00000666666666"},
                      FormulaCase{"[(1/1000000)*{(1/1000000)}]*1000000000000", "1"},
                      FormulaCase{"(1/1000000-(1/1000000))", "0"},
                      // A sign right after an operator belongs to the number behind it.
                      FormulaCase{"1+2*-3", "-5"}, FormulaCase{"2*-3", "-6"}, FormulaCase{"-2*-3", "6"},
                      FormulaCase{"6/-2*3", "-9"}, FormulaCase{"5+-3", "2"}, FormulaCase{"5--3", "8"},
                      FormulaCase{"5+-3+1", "3"}, FormulaCase{"1--2*3", "7"}, FormulaCase{"2*--3", "6"},
                      FormulaCase{"0*-1", "0"}));

// A lone * or / at either end has its own message, but after an earlier operator the trailing one
// is reported as kOperatorAtEnd: compare "2*" with "2*3*". A divisor is judged by its value, so
// 0.0, 00, -0 and (1-1) all count as zero, and 0/0 is no exception.
INSTANTIATE_TEST_SUITE_P(Errors, Formula,
                         ::testing::Values(FormulaCase{"2*", kMulDivAtEdge}, FormulaCase{"/2", kMulDivAtEdge},
                                           FormulaCase{"2*3*", kOperatorAtEnd},
                                           FormulaCase{"2*-", kOperatorAtEnd},
                                           FormulaCase{"2*3-", kOperatorAtEnd},
                                           FormulaCase{"5+-", kSignAtEndAfterSum}, FormulaCase{"-", kGeneric},
                                           FormulaCase{"1.2.3+1", kGeneric}, FormulaCase{".+1", kGeneric},
                                           // A zero divisor in any spelling.
                                           FormulaCase{"5/0.0", kDivByZero}, FormulaCase{"5/00", kDivByZero},
                                           FormulaCase{"0/0", kDivByZero}, FormulaCase{"5/-0", kDivByZero},
                                           FormulaCase{"5/(1-1)", kDivByZero}));

TEST(Formula, OverflowIsAnError)
{
    // 1E308 still fits a double, whose limit is about 1.8E308. Ten times that, or 2E308 from the
    // sum, does not, and the answer must be the error rather than a text for infinity.
    const QString huge = QStringLiteral("1") + QString(308, QLatin1Char('0'));
    EXPECT_EQ(CheckFormula(huge + QStringLiteral("*10")), QString::fromUtf8(kGeneric));
    EXPECT_EQ(CheckFormula(huge + QStringLiteral("+") + huge), QString::fromUtf8(kGeneric));
    // Too large to read at all.
    EXPECT_EQ(CheckFormula(QString(400, QLatin1Char('9')) + QStringLiteral("+1")),
              QString::fromUtf8(kGeneric));
}

} // namespace
