/*
 * Turns a type name into a new, default-built report object and lists the names it knows. The
 * names are written out in both methods, so a new type has to be added to each of them or it can
 * be listed but not made.
 */
#include "platform/report/ReportObjectFactory.h"

#include "platform/report/ReportBarcode.h"
#include "platform/report/ReportCheckBox.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportShape.h"

// The match is exact and case-sensitive: "Memo" gives an object while "memo" gives null, so the
// caller has to test the result.
std::unique_ptr<ReportObject> ReportObjectFactory::create(const QString &typeName)
{
    if (typeName == u"Memo")
        return std::make_unique<ReportMemo>();
    if (typeName == u"Line")
        return std::make_unique<ReportLine>();
    if (typeName == u"Shape")
        return std::make_unique<ReportShape>();
    if (typeName == u"Picture")
        return std::make_unique<ReportPicture>();
    if (typeName == u"Barcode")
        return std::make_unique<ReportBarcode>();
    if (typeName == u"RichText")
        return std::make_unique<ReportRichText>();
    if (typeName == u"CheckBox")
        return std::make_unique<ReportCheckBox>();
    return nullptr;
}

QStringList ReportObjectFactory::typeNames()
{
    return {QStringLiteral("Memo"),    QStringLiteral("Line"),    QStringLiteral("Shape"),
            QStringLiteral("Picture"), QStringLiteral("Barcode"), QStringLiteral("RichText"),
            QStringLiteral("CheckBox")};
}
