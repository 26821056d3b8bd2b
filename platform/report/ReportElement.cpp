/*
 * Looks up an element's properties by name in the list its class returns from propertyList(), so
 * subclasses need no lookup code.
 */
#include "platform/report/ReportElement.h"

QStringList ReportElement::propertyNames() const
{
    QStringList names;
    for (const auto &e : propertyList().entries())
        names << e.info.name;
    return names;
}

QVariant ReportElement::property(const QString &name) const
{
    const auto *e = propertyList().find(name);
    return e ? e->get(*this) : QVariant();
}

bool ReportElement::setProperty(const QString &name, const QVariant &value)
{
    // An unknown name stops at the null check, so the setter runs only for a listed property.
    const auto *e = propertyList().find(name);
    return e && e->set(*this, value);
}
