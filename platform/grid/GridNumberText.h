#pragma once

#include <QString>

#include <functional>

// The number texts of the grids: the program hands its locale-free float-format writer
// over once at start; until then a plain fallback writes fixed decimals.
class GridNumberText
{
public:
    using Formatter = std::function<QString(double value, const QString &pattern)>;

    static void setFormatter(Formatter format);
    static bool hasFormatter();
    // The value under a "#,##0.00"-style pattern; an empty pattern gives the plain value.
    static QString format(double value, const QString &pattern);
    // The value with exactly the given decimals ("0.00" for 2).
    static QString fixed(double value, int decimals);
};
