#pragma once

#include "platform/report/ReportBarcode.h"
#include "platform/report/ReportDrawCommand.h"

#include <QString>
#include <QVector>

// Bar codes through libzint's vector output: the symbol's bars and human-readable texts
// in the symbol's own units, then fitted into a box.
class BarcodeRenderer
{
public:
    struct Text
    {
        QPointF pos; // baseline; x is the centre, left or right end by halign
        double size = 0;
        int halign = 0; // 0 centre, 1 left, 2 right
        QString text;
    };
    struct Symbol
    {
        QSizeF size;
        QVector<QRectF> bars;
        QVector<Text> texts;
        bool twoDimensional = false;
        QString error; // not empty when the data could not be encoded
    };

    // aspect: the box's height over its width; one-dimensional symbols are given bars of
    // the height that fills such a box, so that their text keeps its proportions.
    static Symbol encode(ReportBarcode::Symbology symbology, const QString &data, bool showText,
                         double aspect = 0);
    // One-dimensional symbols fill the box; two-dimensional ones keep square modules,
    // centred. fontSize 0 scales the symbol's own text size.
    static BarsCommand place(const Symbol &symbol, const QRectF &box, const QColor &color, QFont font,
                             double fontSize);
};
