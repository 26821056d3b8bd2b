/*
 * Takes a report from template to output: loading fills m_report, prepare() runs it against the
 * registered datasets and functions into m_prepared, and preview, printing and export work from
 * those prepared pages. A template therefore has to be loaded and prepared before print() or
 * exportTo() has pages to work with. Loading leaves m_prepared alone, so pages of an earlier
 * template stay until a prepare that clears them. The reader, the preparer and the engine itself
 * all report through m_logger.
 */
#include "platform/report/ReportEngine.h"

#include "platform/report/ImageExportFilter.h"
#include "platform/report/PdfExportFilter.h"
#include "platform/report/PrinterSink.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportXmlReader.h"
#include "platform/report/ReportXmlWriter.h"
#include "platform/report/XlsExportFilter.h"
#include "platform/report/XlsxExportFilter.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

namespace {
// 67,108,864 bytes; a file of exactly this size is still read, one byte more is refused.
constexpr qint64 kMaxTemplateBytes = 64 * 1024 * 1024;
}

ReportEngine::ReportEngine(QObject *parent) : QObject(parent), m_sink(std::make_shared<PrinterSink>())
{
    using F = ReportExportFilter::Format;
    for (F f : {F::Jpeg, F::Png, F::Bmp, F::Gif, F::Tiff}) {
        auto filter = std::make_unique<ImageExportFilter>(f);
        m_filters.push_back(std::move(filter));
    }
    m_filters.push_back(std::make_unique<PdfExportFilter>());
    m_filters.push_back(std::make_unique<XlsExportFilter>());
    m_filters.push_back(std::make_unique<XlsxExportFilter>());
    // Orders the filters by the numeric value of their format, whatever the order of registration
    // above; exportFilters() hands them out in this order.
    std::sort(m_filters.begin(), m_filters.end(),
              [](const auto &a, const auto &b) { return int(a->format()) < int(b->format()); });
}

ReportEngine::~ReportEngine() = default;

void ReportEngine::log(const QString &line) const
{
    if (m_logger)
        m_logger(line);
}

bool ReportEngine::loadFromFile(const QString &fileName)
{
    // The old template and file name go before any check, so after a failed open the report is
    // empty and m_fileName already holds the new name.
    m_report.clear();
    m_fileName = fileName;
    QFile file(fileName);
    // A missing file returns false without a log line, unlike one that cannot be opened or is too
    // large.
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("report template %1 cannot be opened: %2").arg(fileName, file.errorString()));
        return false;
    }
    if (file.size() > kMaxTemplateBytes) {
        log(QStringLiteral("report template %1 is too large (%2 bytes)").arg(fileName).arg(file.size()));
        return false;
    }
    const QByteArray data = file.readAll();
    ReportXmlReader reader(m_logger);
    const bool ok = reader.read(data, m_report, fileName);
    m_report.baseDir = QFileInfo(fileName).absolutePath();
    // A template without a name of its own takes the file's name, so /reports/bill.xml gives
    // "bill.xml".
    if (ok && m_report.name.isEmpty())
        m_report.name = QFileInfo(fileName).fileName();
    return ok;
}

bool ReportEngine::loadFromData(const QByteArray &xml, const QString &baseDir)
{
    // A template from memory has no file, so the name of an earlier one must not linger.
    m_fileName.clear();
    ReportXmlReader reader(m_logger);
    const bool ok = reader.read(xml, m_report);
    m_report.baseDir = baseDir;
    return ok;
}

QByteArray ReportEngine::saveToData() const
{
    return ReportXmlWriter::write(m_report);
}

bool ReportEngine::saveToFile(const QString &fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write() needs no check here: QSaveFile remembers a write error, and commit()
    // then returns false and leaves the existing file as it was.
    file.write(saveToData());
    return file.commit();
}

void ReportEngine::setDataset(const QString &userName, const MemTable *table)
{
    // Keys are lower-cased here and in dataset(), so "Items" and "ITEMS" name the same entry and
    // the later table replaces the earlier. Only the pointer is kept: the caller owns the table
    // and must keep it alive while it is registered. Null removes the entry.
    if (table)
        m_datasets.insert(userName.toLower(), table);
    else
        m_datasets.remove(userName.toLower());
}

const MemTable *ReportEngine::dataset(const QString &userName) const
{
    return m_datasets.value(userName.toLower(), nullptr);
}

bool ReportEngine::prepare(bool clearPrevious)
{
    m_preparing = true;
    if (clearPrevious)
        m_prepared.clear();
    ReportPreparer::Inputs in;
    in.report = &m_report;
    in.datasets = m_datasets;
    in.functions = &m_functions;
    in.clock = m_clock;
    in.log = m_logger;
    ReportPreparer preparer(std::move(in));
    QVector<PreparedPage> pages;
    const bool ok = preparer.run(pages);
    // Without clearPrevious the new pages follow those already there, which joins several runs
    // into one document. Whatever pages run() delivered are added even when it returns false.
    m_prepared.append(std::move(pages));
    ++m_preparations;
    m_preparing = false;
    return ok;
}

QFuture<bool> ReportEngine::prepareAsync(bool clearPrevious)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    // Set before the task is queued, so the engine already counts as preparing while the task
    // waits for a pool thread.
    m_preparing = true;
    QThreadPool::globalInstance()->start([this, promise, clearPrevious] {
        const bool ok = prepare(clearPrevious);
        // The signal is posted before the future finishes: a caller that waits for it may
        // destroy the engine at once, and the engine must still exist when it is posted.
        QMetaObject::invokeMethod(
            this, [this, ok] { emit prepared(ok); }, Qt::QueuedConnection);
        promise->addResult(ok);
        promise->finish();
    });
    return future;
}

void ReportEngine::setPrintSink(std::shared_ptr<ReportPrintSink> sink)
{
    // Null brings back the default printer sink, so m_sink is never empty and print() can use it
    // unchecked.
    m_sink = sink ? std::move(sink) : std::make_shared<PrinterSink>();
}

bool ReportEngine::print(QWidget *dialogParent)
{
    if (m_prepared.isEmpty())
        return false;
    ReportPrintOptions options;
    // With the dialog switched off, setup() is skipped and the default options are printed; a
    // false from setup() ends the job before anything is printed.
    if (m_showPrintDialog && !m_sink->setup(dialogParent, options, m_prepared.pageCount()))
        return false;
    return m_sink->print(m_prepared, options);
}

int ReportEngine::showPreparedReport(QWidget *parent)
{
    ReportPreview preview(*this, parent);
    return preview.exec();
}

bool ReportEngine::showReport(QWidget *parent)
{
    if (!prepare(true))
        return false;
    // The preview's result is dropped: true means that the pages were prepared, however the
    // preview was closed.
    showPreparedReport(parent);
    return true;
}

ReportExportFilter *ReportEngine::exportFilter(ReportExportFilter::Format format) const
{
    for (const auto &f : m_filters)
        if (f->format() == format)
            return f.get();
    return nullptr;
}

QVector<ReportExportFilter *> ReportEngine::exportFilters() const
{
    QVector<ReportExportFilter *> out;
    // The pointers stay owned by the engine and are valid only as long as it lives.
    for (const auto &f : m_filters)
        out << f.get();
    return out;
}

ReportExportResult ReportEngine::exportTo(ReportExportFilter &filter, const QString &fileName) const
{
    const ReportExportResult r = filter.exportReport(m_prepared, fileName);
    // Only the Failed status is logged; any other outcome reaches the caller through the result
    // alone.
    if (r.status == ReportExportResult::Status::Failed)
        log(QStringLiteral("export to %1 failed: %2").arg(fileName, r.message));
    return r;
}
