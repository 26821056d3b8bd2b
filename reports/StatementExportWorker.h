#pragma once

#include "reports/StatementWorkbook.h"

#include <QString>

class ReportWindow;

// The statement export of a report window ("定制导出1", "定制导出2") as one worker: busy on,
// reading what the statement shows from the window on the UI thread; the workbook written
// on the worker thread with its progress in the wait window; busy off, whatever happened;
// then the export's message, if it has one. Lives as long as its worker; the window counts
// as busy until then.
class StatementExportWorker
{
public:
    // Starts the export of the window's rows into fileName.
    static void start(ReportWindow &window, const QString &fileName);

    StatementExportWorker(ReportWindow &window, const QString &fileName);

    void busyOn();  // UI thread
    void work();    // worker thread
    void busyOff(); // UI thread
    void after();   // worker thread

private:
    ReportWindow &m_window;
    QString m_fileName;
    StatementWorkbook::Data m_data;
};
