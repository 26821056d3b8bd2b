/*
 * Lists a check box's properties on top of the base ones, once for all check boxes.
 */
#include "platform/report/ReportCheckBox.h"

const ReportPropertyList &ReportCheckBox::propertyList() const
{
    static const ReportPropertyList list = [] {
        ReportPropertyList l = baseProperties();
        l.text("expression", &ReportCheckBox::expression, true);
        // Same order as the Mark enum: check is 0, cross is 1.
        l.choice("mark", &ReportCheckBox::mark, {QStringLiteral("check"), QStringLiteral("cross")});
        l.boolean("showUnchecked", &ReportCheckBox::showUnchecked);
        l.color("color", &ReportCheckBox::color);
        l.number("lineWidth", &ReportCheckBox::lineWidth);
        return l;
    }();
    return list;
}
