#pragma once

#include "platform/report/ReportBand.h"
#include "platform/report/ReportElement.h"

#include <QSizeF>

#include <memory>
#include <vector>

// One page design: paper, orientation, margins, the default font of its objects, and its
// bands in the order they were designed. A new page is A4 portrait with 10 mm margins and
// 13-pixel text.
class ReportPage : public ReportElement
{
public:
    enum class Orientation
    {
        Portrait,
        Landscape
    };

    ReportPage() = default;
    ReportPage(const ReportPage &other);
    ReportPage &operator=(const ReportPage &other);
    ReportPage(ReportPage &&) = default;
    ReportPage &operator=(ReportPage &&) = default;

    QString typeName() const override { return QStringLiteral("Page"); }
    const ReportPropertyList &propertyList() const override;

    // The named paper sizes, portrait, in millimetres; false for an unknown name.
    static bool paperSize(const QString &paper, QSizeF *sizeMm);
    bool setPaper(const QString &paperName); // also sets the width and height
    QSizeF sizeMm() const;                   // oriented
    ReportObject *findObject(const QString &name) const;

    QString paper = QStringLiteral("A4"); // a named size, or "Custom"
    double paperWidth = 210;              // millimetres, portrait
    double paperHeight = 297;
    Orientation orientation = Orientation::Portrait;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 13; // pixels
    bool visible = true;

    std::vector<std::unique_ptr<ReportBand>> bands;
};
