/*
 * Builds the shape's property table on the first call and returns that same list afterwards.
 */
#include "platform/report/ReportShape.h"

#include "platform/report/ReportFrameProperties.h"

const ReportPropertyList &ReportShape::propertyList() const
{
    static const ReportPropertyList list = [] {
        ReportPropertyList l = baseProperties();
        // The names must keep the order of Kind, because the position found is cast to the enum:
        // "ellipse" is at 2, as is Kind::Ellipse.
        l.choice("kind", &ReportShape::kind,
                 {QStringLiteral("rectangle"), QStringLiteral("roundRect"), QStringLiteral("ellipse")});
        l.color("color", &ReportShape::color);
        l.number("lineWidth", &ReportShape::lineWidth);
        l.choice("style", &ReportShape::style, ReportFrameProperties::styleNames());
        l.color("fill", &ReportShape::fill);
        l.number("cornerRadius", &ReportShape::cornerRadius);
        return l;
    }();
    return list;
}
