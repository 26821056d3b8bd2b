/*
 * Gives expression values their number, truth, text and order. The conversions look at the type
 * held in the QVariant and treat null as 0, false or the empty text. Texts are parsed in the C
 * locale, so results do not change with the user's settings. compare() builds on the others: dates
 * first, then numbers, then plain text.
 */
#include "platform/report/ReportValue.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>

bool ReportValue::isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool ReportValue::isDate(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

double ReportValue::toNumber(const QVariant &v, bool *ok)
{
    if (ok)
        *ok = true;
    // Null counts as a good 0: ok stays true, as it does for a blank text below. Only a text or
    // type that cannot be converted clears it.
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        bool good = false;
        const double d = QLocale::c().toDouble(s, &good);
        if (ok)
            *ok = good;
        return good ? d : 0;
    }
    // A date becomes its Julian day number, so dates one day apart differ by 1.
    if (v.typeId() == QMetaType::QDate)
        return double(v.toDate().toJulianDay());
    bool good = false;
    const double d = v.toDouble(&good);
    if (ok)
        *ok = good;
    return good ? d : 0;
}

bool ReportValue::toBool(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return toNumber(v) != 0;
    const QString s = v.toString().trimmed().toLower();
    if (s == u"true" || s == u"yes" || s == u"y")
        return true;
    bool ok = false;
    // Other texts are true when they parse to a number that is not 0: "1" and "-0.5" are true, "0"
    // and "abc" are false.
    const double d = QLocale::c().toDouble(s, &ok);
    return ok && d != 0;
}

QString ReportValue::numberText(double d)
{
    if (!std::isfinite(d))
        return {};
    // Whole numbers print without a decimal point, 5.0 as "5". The limit keeps the cast well
    // inside the range of qint64.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    QString s = QString::number(d, 'f', 10);
    // Trim to 15 significant digits' worth of noise: print with 'g' when it is shorter.
    const QString g = QString::number(d, 'g', 15);
    // Fifteen digits hide binary noise: 0.1 + 0.2 gives "0.3". The fixed form is used only when
    // 'g' falls back to an exponent: 0.00001234 would be "1.234e-05" and becomes "0.00001234".
    if (!g.contains(u'e'))
        return g;
    // The loop stops at the decimal point, so the zeros of a large whole number stay.
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

QString ReportValue::toText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight is dropped, so such a value reads like a plain date.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QByteArray:
        return {};
    default:
        return v.toString();
    }
}

int ReportValue::compare(const QVariant &a, const QVariant &b)
{
    if (isDate(a) && isDate(b)) {
        const QDateTime x = a.typeId() == QMetaType::QDate ? a.toDate().startOfDay() : a.toDateTime();
        const QDateTime y = b.typeId() == QMetaType::QDate ? b.toDate().startOfDay() : b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // One numeric side is enough to try numbers: 9 against the text "10" gives -1. Two texts are
    // compared as text, where "10" comes before "9". If either side does not parse, the text order
    // decides.
    if (isNumeric(a) || isNumeric(b)) {
        bool okA = false, okB = false;
        const double x = toNumber(a, &okA);
        const double y = toNumber(b, &okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(toText(a), toText(b));
}
