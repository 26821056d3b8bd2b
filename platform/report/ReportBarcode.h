#pragma once

#include "platform/report/ReportObject.h"

// A bar code drawn by libzint from a text with [expressions]; one-dimensional symbols
// fill the box, two-dimensional ones keep their squares.
class ReportBarcode : public ReportObject
{
public:
    enum class Symbology
    {
        Code128,
        Ean13,
        QrCode,
        Code39,
        Ean8,
        UpcA,
        DataMatrix,
        Pdf417
    };

    ReportBarcode()
    {
        height = 15;
        width = 50;
    }
    QString typeName() const override { return QStringLiteral("Barcode"); }
    const ReportPropertyList &propertyList() const override;
    std::unique_ptr<ReportObject> clone() const override { return std::make_unique<ReportBarcode>(*this); }
    static QStringList symbologyNames();

    Symbology symbology = Symbology::Code128;
    QString text;         // the data, e.g. [frxDBDataset2."barcode"]
    bool showText = true; // human-readable text under the bars
    QColor color = Qt::black;
    QString fontFamily;  // of the human-readable text; empty: the page's
    double fontSize = 0; // pixels; 0: fitted by the symbol
};
