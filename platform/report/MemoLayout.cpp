/*
 * Places text line by line from the top padding down. A paragraph that fits, or must not wrap,
 * stays whole; otherwise QTextLayout breaks it at the padded width. Both routes end in one lambda
 * that aligns the line, updates the left and right extent and advances y.
 */
#include "platform/report/MemoLayout.h"

#include <QTextLayout>

MemoLayout::Result MemoLayout::layout(const QString &text, double width, int hAlign, bool wordWrap,
                                      double padX, double padY, double lineSpacing) const
{
    Result r;
    const double avail = qMax(1.0, width - 2 * padX);
    const double lineHeight = m_metrics.height() + lineSpacing;
    const double ascent = m_metrics.ascent();
    double y = padY;
    const auto place = [&](const QString &line, double lineWidth) {
        double x = padX;
        if (hAlign == 1)
            x = padX + (avail - lineWidth) / 2;
        else if (hAlign == 2)
            x = padX + avail - lineWidth;
        if (r.lines.isEmpty() || x < r.left)
            r.left = x;
        if (r.lines.isEmpty() || x + lineWidth > r.right)
            r.right = x + lineWidth;
        r.lines.push_back({QPointF(x, y + ascent), line});
        y += lineHeight;
    };
    QString normalized = text;
    // CRLF is replaced first, or its two characters would become two line breaks.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList paragraphs = normalized.split(u'\n');
    for (const QString &para : paragraphs) {
        const double natural = m_metrics.horizontalAdvance(para);
        if (!wordWrap || natural <= avail) {
            place(para, natural);
            continue;
        }
        QTextLayout tl(para, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(option);
        tl.beginLayout();
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(avail);
            QString part = para.mid(line.textStart(), line.textLength());
            while (part.endsWith(u' '))
                part.chop(1);
            place(part, line.naturalTextWidth());
        }
        tl.endLayout();
    }
    // Spacing belongs only between lines, so the one added after the last is taken off.
    r.height = y - lineSpacing + padY;
    return r;
}
