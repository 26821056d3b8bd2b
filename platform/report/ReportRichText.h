#pragma once

#include "platform/report/ReportFont.h"
#include "platform/report/ReportFrame.h"
#include "platform/report/ReportObject.h"

// Rich text: a fragment of HTML (the subset that QTextDocument knows) whose [expressions]
// are replaced by their values, escaped, before it is laid out.
class ReportRichText : public ReportObject
{
public:
    QString typeName() const override { return QStringLiteral("RichText"); }
    const ReportPropertyList &propertyList() const override;
    std::unique_ptr<ReportObject> clone() const override { return std::make_unique<ReportRichText>(*this); }

    QString html;
    QString fontFamily; // the default font of the text; empty: the page's
    double fontSize = 0;
    ReportFrame frame;
    bool grow = false; // the box and its band grow to hold the text
};
