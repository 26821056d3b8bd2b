/*
 * Starts the property list of a placed object; each call returns a new list for the derived class
 * to extend.
 */
#include "platform/report/ReportObject.h"

ReportPropertyList ReportObject::baseProperties()
{
    ReportPropertyList l;
    l.text("name", &ReportObject::name);
    l.number("left", &ReportObject::left);
    l.number("top", &ReportObject::top);
    l.number("width", &ReportObject::width);
    l.number("height", &ReportObject::height);
    l.boolean("visible", &ReportObject::visible);
    return l;
}
