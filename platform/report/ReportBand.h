#pragma once

#include "platform/report/ReportElement.h"
#include "platform/report/ReportObject.h"

#include <memory>
#include <vector>

// A horizontal strip of a page that the preparation prints once, per page or per data row.
// Headers, footers and group bands name the data band they belong to (empty: the page's
// first data band); a group footer names its group header (empty: the innermost).
class ReportBand : public ReportElement
{
public:
    enum class Kind
    {
        ReportTitle,
        PageHeader,
        ColumnHeader,
        MasterData,
        GroupHeader,
        GroupFooter,
        DataFooter,
        ReportSummary,
        PageFooter
    };

    ReportBand() = default;
    ReportBand(const ReportBand &other);
    ReportBand &operator=(const ReportBand &other);
    ReportBand(ReportBand &&) = default;
    ReportBand &operator=(ReportBand &&) = default;

    QString typeName() const override { return QStringLiteral("Band"); }
    const ReportPropertyList &propertyList() const override;
    static QStringList kindNames();
    bool isDataBand() const { return kind == Kind::MasterData; }

    ReportObject *findObject(const QString &name) const;

    Kind kind = Kind::MasterData;
    double height = 10; // millimetres
    bool visible = true;
    bool stretch = false; // grows with its stretching objects
    // Data bands
    QString dataset; // "frxDBDataset1" .. "frxDBDataset5"; empty: rowCount rows without data
    int rowCount = 1;
    int columns = 1;        // labels across the page
    double columnWidth = 0; // millimetres; 0: the page width shared by the columns
    double columnGap = 0;
    QString copiesField; // a field of the dataset: each row prints that many times
    // Headers, footers and groups
    QString dataBand;
    QString groupHeader;
    QString condition; // group header: the expression whose change starts a group
    bool startNewPage = false;
    bool printOnFirstPage = true; // page header and footer
    bool printOnLastPage = true;
    bool repeatOnEveryPage = true; // column header

    std::vector<std::unique_ptr<ReportObject>> objects;
};
