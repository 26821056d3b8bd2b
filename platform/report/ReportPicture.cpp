/*
 * Describes a picture's properties by name: those all objects have, then its source and fit, then
 * its frame. The list is built once, on first use, and the fit texts follow the enum's order.
 */
#include "platform/report/ReportPicture.h"

#include "platform/report/ReportFrameProperties.h"

const ReportPropertyList &ReportPicture::propertyList() const
{
    static const ReportPropertyList list = [] {
        ReportPropertyList l = baseProperties();
        l.text("file", &ReportPicture::file);
        l.text("field", &ReportPicture::field);
        l.text("imageData", &ReportPicture::imageData, true);
        l.choice("fit", &ReportPicture::fit,
                 {QStringLiteral("stretch"), QStringLiteral("keepAspect"), QStringLiteral("center")});
        l.append(ReportFrameProperties::make<ReportPicture>(&ReportPicture::frame));
        return l;
    }();
    return list;
}
