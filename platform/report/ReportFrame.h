#pragma once

#include <QColor>
#include <QPen>

// The border of a box, side by side; widths in pixels at 96 dpi, 0 for no line.
struct ReportFrame
{
    enum Side
    {
        Left,
        Top,
        Right,
        Bottom
    };
    enum class Style
    {
        Solid,
        Dash,
        Dot,
        Double
    };

    double width[4] = {0, 0, 0, 0};
    double lineWidth = 1; // the width a side takes when it is switched on
    QColor color = Qt::black;
    Style style = Style::Solid;

    bool any() const { return width[0] > 0 || width[1] > 0 || width[2] > 0 || width[3] > 0; }
    Qt::PenStyle penStyle() const
    {
        switch (style) {
        case Style::Dash:
            return Qt::DashLine;
        case Style::Dot:
            return Qt::DotLine;
        default:
            return Qt::SolidLine;
        }
    }
    bool operator==(const ReportFrame &o) const
    {
        for (int i = 0; i < 4; ++i)
            if (width[i] != o.width[i])
                return false;
        return lineWidth == o.lineWidth && color == o.color && style == o.style;
    }
};
