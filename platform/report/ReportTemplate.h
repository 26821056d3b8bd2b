#pragma once

#include "platform/report/ReportElement.h"
#include "platform/report/ReportPage.h"

#include <memory>
#include <vector>

// A loaded report template: its pages, prepared one after the other. It holds data only:
// no script, nothing that runs.
class ReportTemplate : public ReportElement
{
public:
    ReportTemplate() = default;
    ReportTemplate(const ReportTemplate &other);
    ReportTemplate &operator=(const ReportTemplate &other);
    ReportTemplate(ReportTemplate &&) = default;
    ReportTemplate &operator=(ReportTemplate &&) = default;

    QString typeName() const override { return QStringLiteral("Report"); }
    const ReportPropertyList &propertyList() const override;

    void clear();
    bool isEmpty() const { return pages.empty(); }
    // The first object of that name on any page, compared without regard to case.
    ReportObject *findObject(const QString &name) const;
    ReportBand *findBand(const QString &name) const;

    QString description;
    QString baseDir; // folder of the loaded file, for pictures named relative to it

    std::vector<std::unique_ptr<ReportPage>> pages;
};
