#pragma once

#include "platform/report/ReportFont.h"
#include "platform/report/ReportFrame.h"
#include "platform/report/ReportObject.h"

// A text box: literal text mixed with [expressions], drawn with a frame, a background and
// the alignment, wrapping and stretching its form needs.
class ReportMemo : public ReportObject
{
public:
    enum class HAlign
    {
        Left,
        Center,
        Right,
        Justify
    };
    enum class VAlign
    {
        Top,
        Center,
        Bottom
    };
    enum class Stretch
    {
        None,
        Grow,
        MaxHeight
    }; // MaxHeight: down to the band's bottom

    QString typeName() const override { return QStringLiteral("Memo"); }
    const ReportPropertyList &propertyList() const override;
    std::unique_ptr<ReportObject> clone() const override { return std::make_unique<ReportMemo>(*this); }

    QString text;
    ReportFont font;
    QColor background; // invalid: transparent
    ReportFrame frame;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool clipped = true;
    Stretch stretch = Stretch::None;
    bool allowExpressions = true;
    QString format;         // display format of numbers ("#,##0.00") and dates ("yyyy-mm-dd")
    bool hideZeros = false; // a numeric zero prints as nothing
    double paddingX = 2;    // pixels
    double paddingY = 1;
    double lineSpacing = 0; // extra pixels between lines
};
