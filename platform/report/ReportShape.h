#pragma once

#include "platform/report/ReportFrame.h"
#include "platform/report/ReportObject.h"

// A rectangle, rounded rectangle or ellipse with an outline and a fill.
class ReportShape : public ReportObject
{
public:
    enum class Kind
    {
        Rectangle,
        RoundRect,
        Ellipse
    };

    QString typeName() const override { return QStringLiteral("Shape"); }
    const ReportPropertyList &propertyList() const override;
    std::unique_ptr<ReportObject> clone() const override { return std::make_unique<ReportShape>(*this); }

    Kind kind = Kind::Rectangle;
    QColor color = Qt::black; // outline
    double lineWidth = 1;     // pixels; 0 for no outline
    ReportFrame::Style style = ReportFrame::Style::Solid;
    QColor fill;             // invalid: not filled
    double cornerRadius = 2; // millimetres, for RoundRect
};
