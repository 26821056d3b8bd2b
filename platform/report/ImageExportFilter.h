#pragma once

#include "platform/report/ReportExportFilter.h"

#include <QImage>

// Pictures of the pages: JPEG, PNG, BMP, TIFF or GIF, one file a page or all pages one
// below the other in a single file.
class ImageExportFilter : public ReportExportFilter
{
public:
    explicit ImageExportFilter(Format format) : m_format(format) {}

    Format format() const override { return m_format; }
    QString caption() const override;
    QString extension() const override;
    ReportExportResult exportReport(const PreparedReport &report, const QString &fileName) override;

    // The pages as one image, each below the last, at the filter's resolution.
    QImage joinedImage(const PreparedReport &report, QString *error = nullptr) const;

    bool singleFile = false; // false: name_1.jpg, name_2.jpg, … for several pages
    int resolution = 96;
    int jpegQuality = 100;
    bool monochrome = false;

private:
    bool writeImage(const QImage &image, const QString &fileName, QString *error) const;

    Format m_format;
};
