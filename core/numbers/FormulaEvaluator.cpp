#include "core/numbers/FormulaEvaluator.h"

#include "core/numbers/NumberText.h"

#include <cmath>

namespace {

const QString kEmpty = QStringLiteral("公式错误，公式为空！");
const QString kIllegal = QStringLiteral("公式错误，公式含有非法运算符！");
const QString kUnpaired = QStringLiteral("公式错误，没有配对的”)“！");
const QString kMulDivAtEdge = QStringLiteral("公式错误，首或尾字符是*/运算符！");
const QString kOperatorAtEndAfterMulDiv = QStringLiteral("公式错误，尾字符是”+-*/”运算符！");
const QString kDivByZero = QStringLiteral("公式错误，除数为零，无意义！");
const QString kSignAtEnd = QStringLiteral("公式错误，尾字符是“+-”运算符！");
const QString kSignAtEndAfterSum = QStringLiteral("公式错误，尾字符是+-运算符！");
const QString kGeneric = QStringLiteral("公式错误！");

struct Outcome
{
    bool ok;
    QString text;
};

Outcome failed(const QString &error)
{
    return {false, error};
}

bool isSign(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

bool isMulDiv(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('/');
}

// An operator at i, not the sign of an exponent that an intermediate result carries
// ("1E-5"); the operator can never be typed, so an "E" comes only from a result.
bool isOperatorAt(const QString &t, qsizetype i)
{
    const QChar c = t.at(i);
    if (isMulDiv(c))
        return true;
    return isSign(c) && !(i > 0 && (t.at(i - 1) == QLatin1Char('E') || t.at(i - 1) == QLatin1Char('e')));
}

qsizetype operandEnd(const QString &t, qsizetype from)
{
    while (from < t.size() && !isOperatorAt(t, from))
        ++from;
    return from;
}

// A number with any run of signs in front; every "-" of the run negates it.
bool readSigned(QStringView text, double &value)
{
    bool negative = false;
    qsizetype i = 0;
    while (i < text.size() && isSign(text.at(i))) {
        negative = negative != (text.at(i) == QLatin1Char('-'));
        ++i;
    }
    double v = 0;
    const QString number = text.mid(i).toString();
    if (number.isEmpty() || isSign(number.at(0)) || !NumberText::parse(number, v))
        return false;
    value = negative ? -v : v;
    return true;
}

// Skips a run of signs from i; returns whether they negate.
bool skipSigns(const QString &t, qsizetype &i)
{
    bool negative = false;
    while (i < t.size() && isSign(t.at(i))) {
        negative = negative != (t.at(i) == QLatin1Char('-'));
        ++i;
    }
    return negative;
}

bool isOperandChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

// Brackets must stand apart from their neighbours: a number or a bracket directly before
// "(" or after ")" would otherwise be glued to the bracket's result ("2(3+4)" reading 27),
// and a ")" without its "(" would stay in the text. An unclosed "(" is left to the
// bracket pass, which names it.
bool bracketsStandApart(const QString &t)
{
    int depth = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('(')) {
            if (i > 0 && (isOperandChar(t.at(i - 1)) || t.at(i - 1) == QLatin1Char(')')))
                return false;
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (depth == 0)
                return false;
            if (i + 1 < t.size() && isOperandChar(t.at(i + 1)))
                return false;
            --depth;
        }
    }
    return true;
}

// `typed` is the formula as given; the texts of its brackets hold intermediate results,
// which may carry an exponent ("3.33333333333333E-6"), and are checked no further.
Outcome evaluate(QString t, bool typed)
{
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return failed(kEmpty);
    if (typed) {
        for (QChar c : t) {
            if (!isOperandChar(c) && !QStringLiteral("()*+-/[]{}").contains(c))
                return failed(kIllegal);
        }
        t.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char('{'), QLatin1Char('('));
        t.replace(QLatin1Char(']'), QLatin1Char(')')).replace(QLatin1Char('}'), QLatin1Char(')'));
        if (!bracketsStandApart(t))
            return failed(kGeneric);
    }

    // Brackets, innermost last one first.
    for (qsizetype open = t.lastIndexOf(QLatin1Char('(')); open >= 0;
         open = t.lastIndexOf(QLatin1Char('('))) {
        const qsizetype close = t.indexOf(QLatin1Char(')'), open + 1);
        if (close < 0)
            return failed(kUnpaired);
        const Outcome inner = evaluate(t.mid(open + 1, close - open - 1), false);
        if (!inner.ok)
            return open == 0 && close == t.size() - 1 ? inner : failed(kGeneric);
        // A bracket holds an operand: what is no number in it ("(9.6.)") fails here, before
        // it could come out unbracketed as though it were the formula.
        double operand = 0;
        if (!NumberText::parse(inner.text, operand))
            return failed(kGeneric);
        t = t.left(open) + inner.text + t.mid(close + 1);
    }

    // Products and quotients, left to right.
    for (;;) {
        qsizetype l = -1;
        for (qsizetype i = 0; i < t.size() && l < 0; ++i) {
            if (isMulDiv(t.at(i)))
                l = i;
        }
        if (l < 0)
            break;
        if (l == 0 || l == t.size() - 1)
            return failed(kMulDivAtEdge);
        // The left operand starts after the sign before it; that sign stays, and a negative
        // result joins it as a run of signs ("-2*-3" gives "--6"), which the sums fold.
        qsizetype start = l;
        while (start > 0 && !isOperatorAt(t, start - 1))
            --start;
        qsizetype from = l + 1;
        const bool negateRight = skipSigns(t, from);
        if (from == t.size())
            return failed(kOperatorAtEndAfterMulDiv);
        const qsizetype end = operandEnd(t, from);
        if (end == t.size() - 1)
            return failed(kOperatorAtEndAfterMulDiv);
        double right = 0;
        const bool rightOk = end > from && NumberText::parse(t.mid(from, end - from), right);
        if (t.at(l) == QLatin1Char('/') && rightOk && right == 0)
            return failed(kDivByZero);
        double left = 0;
        if (!rightOk || !NumberText::parse(t.mid(start, l - start), left))
            return failed(kGeneric);
        if (negateRight)
            right = -right;
        const double result = t.at(l) == QLatin1Char('*') ? left * right : left / right;
        if (!std::isfinite(result))
            return failed(kGeneric);
        t = t.left(start) + NumberText::general(result) + t.mid(end);
    }

    // Sums and differences, left to right; signs at the start belong to the first number.
    qsizetype pos = 0;
    skipSigns(t, pos);
    qsizetype j = operandEnd(t, pos);
    if (j == t.size()) {
        if (!t.contains(QLatin1Char('+')) && !t.contains(QLatin1Char('-')))
            return {true, t}; // nothing to apply: the text as it stands
        double v = 0;
        if (!readSigned(t, v))
            return failed(kGeneric);
        return {true, NumberText::general(v)}; // "+5" gives "5"
    }
    QString acc = t.left(j);
    while (j < t.size()) {
        if (j == t.size() - 1)
            return failed(kSignAtEnd);
        qsizetype from = j + 1;
        const bool negateRight = skipSigns(t, from);
        if (from == t.size())
            return failed(kSignAtEndAfterSum);
        const qsizetype end = operandEnd(t, from);
        if (end == t.size() - 1)
            return failed(kSignAtEndAfterSum);
        double left = 0;
        double right = 0;
        if (end == from || !readSigned(acc, left) || !NumberText::parse(t.mid(from, end - from), right))
            return failed(kGeneric);
        if (negateRight)
            right = -right;
        const double result = t.at(j) == QLatin1Char('+') ? left + right : left - right;
        if (!std::isfinite(result))
            return failed(kGeneric);
        acc = NumberText::general(result);
        j = end;
    }
    return {true, acc};
}

} // namespace

QString CheckFormula(const QString &formula)
{
    return evaluate(formula, true).text;
}
