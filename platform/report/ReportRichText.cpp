/*
 * Builds the property table of the rich text element on the first call and returns that same list
 * afterwards.
 */
#include "platform/report/ReportRichText.h"

#include "platform/report/ReportFrameProperties.h"

const ReportPropertyList &ReportRichText::propertyList() const
{
    static const ReportPropertyList list = [] {
        ReportPropertyList l = baseProperties();
        // The last argument marks html as content, which the writer puts in a child element.
        l.text("html", &ReportRichText::html, true);
        l.text("fontFamily", &ReportRichText::fontFamily);
        l.number("fontSize", &ReportRichText::fontSize);
        l.append(ReportFrameProperties::make<ReportRichText>(&ReportRichText::frame));
        l.boolean("grow", &ReportRichText::grow);
        return l;
    }();
    return list;
}
