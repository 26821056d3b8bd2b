/*
 * Keeps a table of named, typed accessors to element members and converts loosely typed input to
 * what those members hold. The setters built by the header's templates for numbers, booleans,
 * colours and choices call the static conversions here, which write the target only when they
 * succeed. Entries stay in the order they were added, and the XML writer walks them in that order.
 */
#include "platform/report/ReportPropertyList.h"

#include <QLocale>

#include <cmath>

void ReportPropertyList::add(const ReportPropertyInfo &info, Getter get, Setter set)
{
    m_entries.push_back({info, std::move(get), std::move(set)});
}

void ReportPropertyList::append(const ReportPropertyList &other)
{
    m_entries += other.m_entries;
}

const ReportPropertyList::Entry *ReportPropertyList::find(const QString &name) const
{
    // The first match wins, so an earlier entry hides a later one whose name differs only in case.
    for (const Entry &e : m_entries)
        if (e.info.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool ReportPropertyList::toNumber(const QVariant &v, double &out)
{
    bool ok = false;
    double d = 0;
    // Texts are read in the C locale, so the decimal sign is a point whatever the system's
    // settings.
    if (v.typeId() == QMetaType::QString)
        d = QLocale::c().toDouble(v.toString().trimmed(), &ok);
    else
        d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

bool ReportPropertyList::toInteger(const QVariant &v, int &out)
{
    double d = 0;
    // The bound keeps the rounded value inside a 32-bit int, whose limit is 2147483647. Halves
    // round away from zero: 2.5 gives 3.
    if (!toNumber(v, d) || std::fabs(d) > 2e9)
        return false;
    out = int(std::lround(d));
    return true;
}

bool ReportPropertyList::toBool(const QVariant &v, bool &out)
{
    if (v.typeId() == QMetaType::Bool) {
        out = v.toBool();
        return true;
    }
    const QString s = v.toString().trimmed().toLower();
    if (s == u"true" || s == u"1" || s == u"yes" || s == u"-1") {
        out = true;
        return true;
    }
    if (s == u"false" || s == u"0" || s == u"no") {
        out = false;
        return true;
    }
    return false;
}

bool ReportPropertyList::toColor(const QVariant &v, QColor &out)
{
    if (v.typeId() == QMetaType::QColor) {
        out = v.value<QColor>();
        return true;
    }
    const QString s = v.toString().trimmed();
    // No colour is a valid input: the target becomes an invalid QColor, which colorName() turns
    // back into "".
    if (s.isEmpty() || s.compare(u"none", Qt::CaseInsensitive) == 0) {
        out = QColor();
        return true;
    }
    QColor c = QColor::fromString(s);
    if (!c.isValid())
        return false;
    out = c;
    return true;
}

bool ReportPropertyList::toChoice(const QVariant &v, const QStringList &names, int &out)
{
    const QString s = v.toString().trimmed();
    // Names go before positions: "1" picks names[1] only when no choice is itself called "1".
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(s, Qt::CaseInsensitive) == 0) {
            out = i;
            return true;
        }
    }
    bool ok = false;
    const int i = s.toInt(&ok);
    if (ok && i >= 0 && i < names.size()) {
        out = i;
        return true;
    }
    return false;
}

QString ReportPropertyList::colorName(const QColor &c)
{
    if (!c.isValid())
        return {};
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}
