/*
 * Turns a number into grid text, through the formatter handed to setFormatter when there is one,
 * otherwise through a built-in fallback. The fallback reads only decimals, thousands commas and
 * fixed texts from the pattern. fixed() builds a pattern and goes through format(), so both follow
 * the same route.
 */
#include "platform/grid/GridNumberText.h"

#include <cmath>

namespace {
GridNumberText::Formatter &formatter()
{
    static GridNumberText::Formatter f;
    return f;
}

QString plain(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}
} // namespace

void GridNumberText::setFormatter(Formatter format)
{
    formatter() = std::move(format);
}

bool GridNumberText::hasFormatter()
{
    return bool(formatter());
}

QString GridNumberText::format(double value, const QString &pattern)
{
    if (formatter())
        return formatter()(value, pattern);
    if (pattern.isEmpty())
        return plain(value);
    // Fallback: the decimals the pattern shows after its point, no separators.
    const int point = pattern.indexOf(QLatin1Char('.'));
    // '#' counts like '0', so "0.##" also gives two fixed decimals: 1.5 becomes "1.50".
    int decimals = 0;
    if (point >= 0)
        while (point + 1 + decimals < pattern.size() && (pattern[point + 1 + decimals] == QLatin1Char('0') ||
                                                         pattern[point + 1 + decimals] == QLatin1Char('#')))
            ++decimals;
    // Without a digit placeholder the pattern is itself the text, and the value is dropped.
    if (!pattern.contains(QLatin1Char('0')) && !pattern.contains(QLatin1Char('#')))
        return pattern;
    QString text = QString::number(value, 'f', decimals);
    if (pattern.contains(QLatin1Char(','))) {
        int end = text.indexOf(QLatin1Char('.'));
        if (end < 0)
            end = text.size();
        const int begin = text.startsWith(QLatin1Char('-')) ? 1 : 0;
        // Going right to left keeps the remaining positions valid: "1234567.50" gets commas at 4,
        // then 1. Stopping above begin avoids "-,123".
        for (int i = end - 3; i > begin; i -= 3)
            text.insert(i, QLatin1Char(','));
    }
    return text;
}

QString GridNumberText::fixed(double value, int decimals)
{
    if (decimals <= 0)
        return format(value, QStringLiteral("0"));
    return format(value, QStringLiteral("0.") + QString(decimals, QLatin1Char('0')));
}
