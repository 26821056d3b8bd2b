#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportExportFilter.h"
#include "platform/report/ReportFunctionRegistry.h"
#include "platform/report/ReportPrintSink.h"
#include "platform/report/ReportTemplate.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class MemTable;
class QWidget;

// The report engine: holds one loaded template, the datasets it reads under their user
// names, the functions the caller offers, and the pages prepared so far; previews, prints
// and exports those pages. One print at a time: while a preparation runs (also on a
// worker), nobody may change the template, the datasets or the engine.
class ReportEngine : public QObject
{
    Q_OBJECT
public:
    using Logger = std::function<void(const QString &)>;

    explicit ReportEngine(QObject *parent = nullptr);
    ~ReportEngine() override;

    // Template. A missing file leaves an empty report and is no error; a file that cannot
    // be read leaves an empty report and logs one line. Both return false.
    bool loadFromFile(const QString &fileName);
    bool loadFromData(const QByteArray &xml, const QString &baseDir = {});
    bool saveToFile(const QString &fileName) const;
    QByteArray saveToData() const;
    ReportTemplate &report() { return m_report; }
    const ReportTemplate &report() const { return m_report; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; } // after a designer's save as
    ReportObject *findObject(const QString &name) const { return m_report.findObject(name); }

    // Data: a table under the name templates use ("frxDBDataset1"); the engine only reads
    // it and never moves its cursor. nullptr removes the name.
    void setDataset(const QString &userName, const MemTable *table);
    const MemTable *dataset(const QString &userName) const;
    ReportFunctionRegistry &functions() { return m_functions; }
    void setLogger(Logger logger) { m_logger = std::move(logger); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Preparation: the template's pages for the current data, after the pages already
    // there (clearPrevious false) or instead of them. false when there was nothing to
    // prepare; the pages prepared before stay.
    bool prepare(bool clearPrevious = true);
    QFuture<bool> prepareAsync(bool clearPrevious = true); // on a worker of the global pool
    bool isPreparing() const { return m_preparing.load(); }
    const PreparedReport &preparedReport() const { return m_prepared; }
    void clearPreparedPages() { m_prepared.clear(); }
    int preparationCount() const { return m_preparations; }

    // Output of what was prepared.
    void setPrintSink(std::shared_ptr<ReportPrintSink> sink);
    ReportPrintSink &printSink() { return *m_sink; }
    void setShowPrintDialog(bool show) { m_showPrintDialog = show; }
    bool showPrintDialog() const { return m_showPrintDialog; }
    bool print(QWidget *dialogParent = nullptr);       // the dialog only when switched on
    int showPreparedReport(QWidget *parent = nullptr); // the modal preview
    bool showReport(QWidget *parent = nullptr);        // prepare afresh, then preview
    ReportExportFilter *exportFilter(ReportExportFilter::Format format) const;
    QVector<ReportExportFilter *> exportFilters() const;
    ReportExportResult exportTo(ReportExportFilter &filter, const QString &fileName) const;

signals:
    void prepared(bool ok);

private:
    void log(const QString &line) const;

    ReportTemplate m_report;
    QString m_fileName;
    QHash<QString, const MemTable *> m_datasets;
    ReportFunctionRegistry m_functions;
    Logger m_logger;
    std::function<QDateTime()> m_clock;
    PreparedReport m_prepared;
    int m_preparations = 0;
    std::atomic<bool> m_preparing{false};
    std::shared_ptr<ReportPrintSink> m_sink;
    bool m_showPrintDialog = true;
    std::vector<std::unique_ptr<ReportExportFilter>> m_filters;
};
