#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportExportResult.h"

#include <QString>

// One way of writing prepared pages to a file. The settings below are those the caller
// switches per export (no dialog and no progress window for a batch, say); a filter
// itself never shows a window: the preview asks for the file name when showDialog is set.
class ReportExportFilter
{
public:
    // In the order of the print-image export's format list.
    enum class Format
    {
        Jpeg,
        Pdf,
        Png,
        Bmp,
        Gif,
        Tiff,
        Xls,
        Xlsx
    };

    virtual ~ReportExportFilter() = default;
    virtual Format format() const = 0;
    virtual QString caption() const = 0;   // "PDF", "JPG", …
    virtual QString extension() const = 0; // ".pdf"
    QString fileFilter() const;            // for a file dialog
    virtual ReportExportResult exportReport(const PreparedReport &report, const QString &fileName) = 0;
    // false for a filter this build cannot write yet
    virtual bool isAvailable() const { return true; }

    bool showDialog = true;
    bool showProgress = true;
    bool useFileCache = true;
    bool overwritePrompt = false;
    bool dataOnly = false;

protected:
    static QString ensureFolder(const QString &fileName); // empty when fine, else the reason
};
