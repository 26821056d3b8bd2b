/*
 * Describes a line's properties on top of the common ones, in a list built on first use and shared
 * by all lines.
 */
#include "platform/report/ReportLine.h"

#include "platform/report/ReportFrameProperties.h"

const ReportPropertyList &ReportLine::propertyList() const
{
    static const ReportPropertyList list = [] {
        ReportPropertyList l = baseProperties();
        l.color("color", &ReportLine::color);
        l.number("lineWidth", &ReportLine::lineWidth);
        // The frame's style names fit because both use ReportFrame::Style.
        l.choice("style", &ReportLine::style, ReportFrameProperties::styleNames());
        l.boolean("stretchToBand", &ReportLine::stretchToBand);
        return l;
    }();
    return list;
}
