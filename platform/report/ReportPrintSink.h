#pragma once

#include "platform/report/PreparedReport.h"

#include <QString>

class QWidget;

struct ReportPrintOptions
{
    int copies = 1;
    int fromPage = 1; // 1-based
    int toPage = 0;   // 0: to the last page
};

// Where printed pages go. The engine's default is the system's printer; tests put in a
// sink of their own to see what would be printed.
class ReportPrintSink
{
public:
    virtual ~ReportPrintSink() = default;
    // The print dialog; false when the user cancels. Called only with the dialog on.
    virtual bool setup(QWidget *parent, ReportPrintOptions &options, int pageCount)
    {
        (void)parent;
        (void)options;
        (void)pageCount;
        return true;
    }
    // The page-setup dialog, starting from the report's paper until one has been chosen;
    // false when cancelled or not offered.
    virtual bool pageSetup(QWidget *parent, const PreparedReport &report)
    {
        (void)parent;
        (void)report;
        return false;
    }
    virtual bool print(const PreparedReport &report, const ReportPrintOptions &options) = 0;
};
