#pragma once

#include "platform/report/ReportObject.h"

// A check box ticked by an expression: a boolean, or a number that is not 0.
class ReportCheckBox : public ReportObject
{
public:
    enum class Mark
    {
        Check,
        Cross
    };

    ReportCheckBox()
    {
        width = 4;
        height = 4;
    }
    QString typeName() const override { return QStringLiteral("CheckBox"); }
    const ReportPropertyList &propertyList() const override;
    std::unique_ptr<ReportObject> clone() const override { return std::make_unique<ReportCheckBox>(*this); }

    QString expression; // e.g. [frxDBDataset1."sndstatus"] or frxDBDataset1."sndstatus" = 1
    Mark mark = Mark::Check;
    bool showUnchecked = true; // an empty box when not ticked; false: nothing
    QColor color = Qt::black;
    double lineWidth = 1;
};
