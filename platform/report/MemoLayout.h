#pragma once

#include "platform/report/ReportDrawCommand.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

// Breaks a memo's text into lines for its width and places them by the horizontal
// alignment. Positions are relative to the memo's top left corner; the vertical alignment
// is applied once the memo's final height is known.
class MemoLayout
{
public:
    struct Result
    {
        QVector<DrawTextLine> lines;
        double height = 0; // of the text with its padding
        double left = 0;   // the leftmost start and the rightmost end of the lines
        double right = 0;
    };

    MemoLayout(const QFont &font) : m_font(font), m_metrics(font) {}

    Result layout(const QString &text, double width, int hAlign, bool wordWrap, double padX, double padY,
                  double lineSpacing) const;
    const QFont &font() const { return m_font; }

private:
    QFont m_font;
    QFontMetricsF m_metrics;
};
