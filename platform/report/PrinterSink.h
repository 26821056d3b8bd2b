#pragma once

#include "platform/report/ReportPrintSink.h"

#include <memory>

class PreparedPage;
class QPrinter;

// Prints through QPrinter: the system's default printer unless the dialog picks another.
// Each page goes out on paper of its own size, unless a page setup chose a paper, to
// which the pages are then scaled.
class PrinterSink : public ReportPrintSink
{
public:
    PrinterSink();
    ~PrinterSink() override;

    bool setup(QWidget *parent, ReportPrintOptions &options, int pageCount) override;
    bool pageSetup(QWidget *parent, const PreparedReport &report) override;
    bool print(const PreparedReport &report, const ReportPrintOptions &options) override;

    QPrinter &printer();
    // The printer's paper, orientation and margins as the page wants them, unless a page
    // setup has chosen a paper.
    void usePaperOf(const PreparedPage &page);

private:
    std::unique_ptr<QPrinter> m_printer;
    bool m_paperChosen = false;
};
