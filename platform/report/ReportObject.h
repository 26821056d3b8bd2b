#pragma once

#include "platform/report/ReportElement.h"

#include <QRectF>

#include <memory>

// An object placed on a band. Geometry in millimetres from the band's top left corner.
class ReportObject : public ReportElement
{
public:
    virtual std::unique_ptr<ReportObject> clone() const = 0;

    QRectF rectMm() const { return QRectF(left, top, width, height); }

    double left = 0;
    double top = 0;
    double width = 25;
    double height = 5;
    bool visible = true;

protected:
    static ReportPropertyList baseProperties(); // name, geometry, visibility
};
