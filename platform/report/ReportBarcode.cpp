/*
 * Names the symbologies and lists a bar code's properties on top of the base ones; the names
 * follow the order of the Symbology enum, so QR at position 2 stands for QrCode.
 */
#include "platform/report/ReportBarcode.h"

QStringList ReportBarcode::symbologyNames()
{
    return {QStringLiteral("Code128"),    QStringLiteral("EAN13"), QStringLiteral("QR"),
            QStringLiteral("Code39"),     QStringLiteral("EAN8"),  QStringLiteral("UPCA"),
            QStringLiteral("DataMatrix"), QStringLiteral("PDF417")};
}

const ReportPropertyList &ReportBarcode::propertyList() const
{
    static const ReportPropertyList list = [] {
        // Built once for all bar codes, on the first call.
        ReportPropertyList l = baseProperties();
        l.choice("symbology", &ReportBarcode::symbology, symbologyNames());
        l.text("text", &ReportBarcode::text, true);
        l.boolean("showText", &ReportBarcode::showText);
        l.color("color", &ReportBarcode::color);
        l.text("fontFamily", &ReportBarcode::fontFamily);
        l.number("fontSize", &ReportBarcode::fontSize);
        return l;
    }();
    return list;
}
