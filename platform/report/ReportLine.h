#pragma once

#include "platform/report/ReportFrame.h"
#include "platform/report/ReportObject.h"

// A straight line from the top left to the bottom right corner of its box; a box of zero
// height or width gives a horizontal or vertical rule.
class ReportLine : public ReportObject
{
public:
    ReportLine() { height = 0; }
    QString typeName() const override { return QStringLiteral("Line"); }
    const ReportPropertyList &propertyList() const override;
    std::unique_ptr<ReportObject> clone() const override { return std::make_unique<ReportLine>(*this); }

    QColor color = Qt::black;
    double lineWidth = 1; // pixels
    ReportFrame::Style style = ReportFrame::Style::Solid;
    bool stretchToBand = false; // a vertical rule that follows the band when it grows
};
