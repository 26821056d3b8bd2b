#include "platform/report/DesignerSnapshot.h"

#include "platform/report/ReportElement.h"

QVector<QVariant> DesignerSnapshot::take(const ReportElement &element)
{
    QVector<QVariant> values;
    const auto &entries = element.propertyList().entries();
    values.reserve(entries.size());
    for (const auto &e : entries)
        values << e.get(element);
    return values;
}

void DesignerSnapshot::restore(ReportElement &element, const QVector<QVariant> &values)
{
    const auto &entries = element.propertyList().entries();
    for (qsizetype i = 0; i < entries.size() && i < values.size(); ++i) {
        // An unset value (a frame side that follows the common width) is implied by the others.
        if (values[i].isValid())
            entries[i].set(element, values[i]);
    }
}
