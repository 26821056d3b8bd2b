#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The font of a text object: size in pixels at 96 dpi, so that a layout measured once
// renders alike on screen, paper and PDF. An empty family takes the page's.
struct ReportFont
{
    QString family;
    double size = 0; // 0: the page's
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;

    // The QFont for layout and drawing in design pixels, with hinting off so that widths
    // scale exactly from 96 dpi to the printer.
    QFont toQFont(const QString &pageFamily, double pageSize) const
    {
        QFont f(family.isEmpty() ? pageFamily : family);
        f.setPixelSize(qMax(1, int(size > 0 ? size + 0.5 : pageSize + 0.5)));
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        f.setStrikeOut(strikeOut);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }
};
