#pragma once

#include "platform/report/ReportFrame.h"
#include "platform/report/ReportObject.h"

// A picture from a file (relative to the template's folder), from a field (image bytes, or
// a file name as text) or kept in the template itself as Base64.
class ReportPicture : public ReportObject
{
public:
    enum class Fit
    {
        Stretch,
        KeepAspect,
        Center
    };

    QString typeName() const override { return QStringLiteral("Picture"); }
    const ReportPropertyList &propertyList() const override;
    std::unique_ptr<ReportObject> clone() const override { return std::make_unique<ReportPicture>(*this); }

    QString file;      // read when the report is prepared
    QString field;     // an expression such as [frxDBDataset1."photo"]; wins over file
    QString imageData; // Base64 of PNG or JPEG bytes; used when file and field are empty
    Fit fit = Fit::KeepAspect;
    ReportFrame frame;
};
