#pragma once

#include <QString>
#include <QVariant>

// How the expressions treat values: numbers, texts, booleans, dates and the null value.
class ReportValue
{
public:
    static bool isNumeric(const QVariant &v); // a number or a boolean, not a text
    static bool isDate(const QVariant &v);
    static double toNumber(const QVariant &v, bool *ok = nullptr); // texts are parsed, "" is 0
    static bool toBool(const QVariant &v); // true, a number not 0, or "true"/"yes"/"1"
    static QString toText(const QVariant &v);
    static QString numberText(double d); // 15 significant digits, no exponent for usual sizes
    static int compare(const QVariant &a, const QVariant &b); // <0, 0, >0
};
