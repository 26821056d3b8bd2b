#pragma once

#include "platform/report/ReportPrintSink.h"

#include <QPageLayout>

#include <memory>

class PreparedPage;
class QPrinter;

// Prints through QPrinter: the system's default printer unless the dialog picks another.
// Each page goes out on paper of its own size, unless a page setup chose a paper and
// margins: each page's area inside its own margins is then scaled into the chosen paper's
// area inside the chosen margins (the same page when nothing was changed).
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
    // The layout a page setup starts from for the page: its paper, orientation and margins.
    static QPageLayout layoutOf(const PreparedPage &page);
    // The layout a page setup chose; set by pageSetup() and by tests standing in for it.
    void choosePageLayout(const QPageLayout &layout);
    bool hasChosenLayout() const { return m_paperChosen; }
    QPageLayout chosenLayout() const { return m_chosen; }

private:
    std::unique_ptr<QPrinter> m_printer;
    bool m_paperChosen = false;
    QPageLayout m_chosen;
};
