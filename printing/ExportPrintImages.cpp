/*
 * Exports the selected bills as picture, PDF or Excel files without asking the operator anything
 * on the way. The work is split between threads: the selection is taken first, a worker then loads
 * the print data bill by bill, and each file is named and written inside Synchronize, because the
 * report engine and its filters are shared with the interactive preview. One shared Run record
 * carries the rows, the files and the failures from step to step until the closing message reads
 * them. Since the filters are changed for the export, their interactive settings are put back
 * after each file.
 */
#include "printing/ExportPrintImages.h"

#include "core/session/AccountSettings.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ImageExportFilter.h"
#include "platform/report/ReportEngine.h"
#include "printing/ExportFileName.h"
#include "printing/PrintEngine.h"
#include "printing/PrintUseGuard.h"
#include "shell/TClt_DM1.h"
#include "shell/TFrm_Main.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QAbstractProxyModel>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPointer>

#include <cmath>
#include <memory>

const QString ExportBusyText = QStringLiteral("正在导出打印图片，请稍候......");

namespace {

// One row of the format table, tying the dialog's caption and the file extension to the filter
// that writes the format.
struct Format
{
    const char *caption;
    const char *extension;
    ReportExportFilter::Format filter;
};

// An entry's position is its export format number, so inserting or reordering entries changes what
// an existing number selects; new formats belong at the end.
const Format kFormats[] = {
    {"JPG", ".jpg", ReportExportFilter::Format::Jpeg}, {"PDF", ".pdf", ReportExportFilter::Format::Pdf},
    {"PNG", ".png", ReportExportFilter::Format::Png},  {"BMP", ".bmp", ReportExportFilter::Format::Bmp},
    {"GIF", ".gif", ReportExportFilter::Format::Gif},  {"TIF", ".tif", ReportExportFilter::Format::Tiff},
    {"XLS", ".xls", ReportExportFilter::Format::Xls},  {"XLSX", ".xlsx", ReportExportFilter::Format::Xlsx},
};

// The largest picture side a format keeps, in pixels (JPEG and GIF store 16-bit sizes),
// and the largest picture the image filter makes at all.
double sideLimit(ReportExportFilter::Format f)
{
    return (f == ReportExportFilter::Format::Jpeg || f == ReportExportFilter::Format::Gif) ? 65500 : 200000;
}
// Counted in pixels, about 666.7 million: a PNG 10000 pixels wide stops at 66666 high, long before
// the side limit of 200000.
constexpr double kAreaLimit = 2.0e9 / 3;

// One selected row: the bill and the number the grid's indicator shows for it.
struct Selected
{
    int billId = 0;
    int rowNumber = 0;
};

// The selected rows of the view in the order it lists them. UI thread.
QList<Selected> selectedRows(QAbstractItemView *view, const MemTable *list, const QString &keyField)
{
    QList<Selected> out;
    if (!view || !view->selectionModel() || !list)
        return out;
    // Without the key column no bill can be identified, so the result is empty, just as for an
    // empty selection.
    const int keyCol = list->fieldIndex(keyField);
    if (keyCol < 0)
        return out;
    auto *grid = qobject_cast<DataGrid *>(view);
    for (const QModelIndex &shown : view->selectionModel()->selectedRows()) {
        int tableRow = -1;
        if (grid) {
            tableRow = grid->gridModel()->tableRow(shown.row());
        } else {
            // Other views may stack sorting or filtering proxies; each is peeled off until the row
            // belongs to the innermost model, whose rows must match those of the list.
            QModelIndex index = shown;
            while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
                index = proxy->mapToSource(index);
            tableRow = index.row();
        }
        if (tableRow < 0 || tableRow >= list->rowCount())
            continue;
        // The row number is the 1-based position on screen, not the table row: after sorting, the
        // top line counts as 1 wherever its record is stored.
        out.append({list->value(tableRow, keyCol).toInt(), shown.row() + 1});
    }
    return out;
}

QString valueText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A time of midnight counts as "date only" and is dropped. Any other time is kept, and its
    // colons become "_" when the name is cleaned: 13:20:00 ends up as 13_20_00.
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("yyyy-MM-dd"))
                                       : t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return v.toString();
}

// The bill's part of the file name from print dataset 0; empty with the reason when a
// column is missing.
QString billBaseName(QString *error)
{
    const MemTable &head = Clt_DM1->FDM_Print1;
    QStringList parts;
    for (const QString &column :
         {QStringLiteral("单据编号"), QStringLiteral("送货日期"), QStringLiteral("客户名称")}) {
        const int c = head.fieldIndex(column);
        if (c < 0 || head.rowCount() == 0) {
            if (error)
                *error = QStringLiteral("打印数据中没有【") + column + QStringLiteral("】！");
            return {};
        }
        parts << valueText(head.value(0, c));
    }
    // Three parts always leave at least "__", even when the values are blank, so an empty result
    // can only mean failure; ExportPreparedReport relies on that.
    return parts.join(u'_');
}

// Prepares a filter for unattended use; with a dialog each bill would stop and wait for the
// operator. Picture filters are told to put all pages into one file, which is what makes
// WriteExportFile check the size limits.
void setExportSettings(ReportExportFilter &filter)
{
    filter.showDialog = false;
    filter.showProgress = filter.format() == ReportExportFilter::Format::Xls ||
                          filter.format() == ReportExportFilter::Format::Xlsx;
    if (auto *image = dynamic_cast<ImageExportFilter *>(&filter)) {
        image->singleFile = true;
        image->resolution = 96;
    }
}

QString partName(const QString &fileName, int part)
{
    // The complete base name keeps inner dots, so part 2 of "1_4_A.B.jpg" is "1_4_A.B_2.jpg".
    const QFileInfo info(fileName);
    return info.path() + u'/' + info.completeBaseName() + u'_' + QString::number(part) + u'.' + info.suffix();
}

} // namespace

const QStringList &ExportFormatCaptions()
{
    // Built once on first use, so the returned reference stays valid for callers.
    static const QStringList captions = [] {
        QStringList out;
        for (const Format &f : kFormats)
            out << QLatin1String(f.caption);
        return out;
    }();
    return captions;
}

QString ExportFormatExtension(int exportFormat)
{
    if (exportFormat < 0 || exportFormat >= int(std::size(kFormats)))
        return {};
    return QLatin1String(kFormats[exportFormat].extension);
}

ReportExportFilter::Format ExportFilterFormat(int exportFormat)
{
    // A number outside the table selects JPEG, so callers always get a usable format value.
    if (exportFormat < 0 || exportFormat >= int(std::size(kFormats)))
        return ReportExportFilter::Format::Jpeg;
    return kFormats[exportFormat].filter;
}

QStringList WriteExportFile(ReportExportFilter &filter, const PreparedReport &report, const QString &fileName,
                            QString *error)
{
    // Splitting concerns only multi-page pictures in one file. Everything else goes straight to
    // the filter, and if it succeeds without listing its files, the requested name is reported.
    auto *image = dynamic_cast<ImageExportFilter *>(&filter);
    if (!image || !image->singleFile || report.pageCount() < 2) {
        const ReportExportResult r = filter.exportReport(report, fileName);
        if (!r.ok() && error)
            *error = r.message.isEmpty() ? QStringLiteral("写入文件失败！") : r.message;
        return r.ok() ? (r.files.isEmpty() ? QStringList{fileName} : r.files) : QStringList();
    }
    // Pages one below the other, as many to a part as the format's picture size allows.
    const double scale = image->resolution / 96.0;
    QList<PreparedReport> parts;
    PreparedReport part;
    double width = 0, height = 0;
    // Parts are filled greedily, tracking the widest page and the summed height. With JPEG pages
    // of 800 x 1100, 59 pages reach 64900; the 60th would make 66000, over 65500, so it opens part
    // 2.
    for (const PreparedPage &p : report.pages()) {
        const double w = std::ceil(p.size.width() * scale), h = std::ceil(p.size.height() * scale);
        const double nw = qMax(width, w), nh = height + h;
        const bool fits =
            nw <= sideLimit(filter.format()) && nh <= sideLimit(filter.format()) && nw * nh <= kAreaLimit;
        // A page too large on its own still gets a part to itself; without the test for an empty
        // part, an empty report would be queued ahead of it.
        if (!fits && !part.isEmpty()) {
            parts.append(part);
            part.clear();
            width = w;
            height = h;
        } else {
            width = nw;
            height = nh;
        }
        part.append({p});
    }
    // The last part is still open when the loop ends and holds at least one page.
    parts.append(part);
    // Everything fits into one picture, so the file keeps its plain name without "_1".
    if (parts.size() == 1) {
        const ReportExportResult r = filter.exportReport(report, fileName);
        if (!r.ok() && error)
            *error = r.message;
        return r.ok() ? QStringList{fileName} : QStringList();
    }
    QStringList written;
    for (int i = 0; i < parts.size(); ++i) {
        const QString name = partName(fileName, i + 1);
        const ReportExportResult r = filter.exportReport(parts[i], name);
        if (!r.ok()) {
            if (error)
                *error = r.message;
            // Parts written before the failure stay on disk and are returned, so a non-empty list
            // alone does not mean success; the error text has to be checked too.
            return written;
        }
        written << name;
    }
    return written;
}

void RestoreExportFilters()
{
    if (!Clt_DM1)
        return;
    // The filters belong to the shared report engine, so settings left over from an export would
    // also apply to the preview's next one.
    for (ReportExportFilter *f : Clt_DM1->frxReport1.exportFilters()) {
        f->showDialog = true;
        f->showProgress = true;
        if (auto *image = dynamic_cast<ImageExportFilter *>(f))
            image->singleFile = false;
    }
}

// Every way out after the data module check restores the filters, including the early returns, so
// a new return inside the try block must do the same.
bool ExportPreparedReport(int rowNumber, QString *error, QStringList *written)
{
    if (!Clt_DM1)
        return false;
    ReportEngine &engine = Clt_DM1->frxReport1;
    const Session &s = session();
    const bool merged = accountSettings().printfixed;
    bool ok = false;
    try {
        QString folder = s.ExportFolder;
        if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
            folder += u'/';
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("无法创建导出路径：") + folder;
            RestoreExportFilters();
            return false;
        }
        QString base;
        // A merged file covers many bills, so no single bill can name it and the current time is
        // used instead.
        if (merged) {
            base = Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
        } else {
            base = billBaseName(error);
            if (base.isEmpty()) {
                RestoreExportFilters();
                return false;
            }
        }
        // The whole name is cleaned before the extension is added. With ExportPageNo 1, row 4,
        // bill "A/7" and format 1 it begins "1_4_A_7_" and ends in ".pdf".
        const QString fileName = CleanFileNamePart(QString::number(Clt_DM1->ExportPageNo) + u'_' +
                                                   QString::number(rowNumber) + u'_' + base) +
                                 ExportFormatExtension(s.ExportFormat);
        const QString path = folder + fileName;
        engine.setShowPrintDialog(false);
        // In merged mode the content was prepared by the worker's step before this call, so
        // preparing again is left out.
        if (!merged && !engine.prepare(true)) {
            if (error)
                *error = QStringLiteral("报表准备失败！");
            RestoreExportFilters();
            return false;
        }
        ReportExportFilter *filter = engine.exportFilter(ExportFilterFormat(s.ExportFormat));
        if (!filter || !filter->isAvailable()) {
            if (error)
                *error = QStringLiteral("不支持的导出类型！");
        } else {
            setExportSettings(*filter);
            QString why;
            const QStringList files = WriteExportFile(*filter, engine.preparedReport(), path, &why);
            // A picture split into parts is written whole or counts as failed.
            ok = !files.isEmpty() && why.isEmpty();
            if (error && !why.isEmpty())
                *error = why;
            // Files of a half-written export are added as well, so the caller's list shows what is
            // really on disk.
            if (written)
                *written << files;
        }
    } catch (...) {
        // Swallowing the exception lets control reach the restore below and turns the failure into
        // one line of the final message.
        ok = false;
        if (error)
            *error = QStringLiteral("导出失败！");
    }
    RestoreExportFilters();
    return ok;
}

// Calls must come in pairs with the same owner and an unchanged ExportGrid; otherwise the grid
// that was frozen or the window that was covered is not the one released.
void ShowExportBusy(bool on, const QString &text, QWidget *owner)
{
    QWidget *window = Frm_Main ? static_cast<QWidget *>(Frm_Main) : owner;
    if (Clt_DM1 && Clt_DM1->ExportGrid) {
        if (auto *grid = qobject_cast<DataGrid *>(Clt_DM1->ExportGrid.data()))
            on ? grid->beginUpdate() : grid->endUpdate();
        else
            Clt_DM1->ExportGrid->setUpdatesEnabled(!on);
    }
    if (on)
        TFrm_WaitLoading1::showShared(text, window);
    else
        TFrm_WaitLoading1::hideShared(window);
}

void ExportPrintImages(QWidget *owner)
{
    if (!Clt_DM1)
        return;
    struct Run
    {
        QList<Selected> rows;
        QStringList files;
        QStringList failures;
        bool busy = false;
    };
    // This function returns while the worker is still running, so the steps share ownership of the
    // record instead of pointing into this stack frame.
    auto run = std::make_shared<Run>();
    // The owner may be destroyed during a long export; the guarded pointer then reads as null
    // instead of dangling.
    QPointer<QWidget> window(owner);
    WorkerPlan plan;
    plan.busyOn = [run, window] {
        // The selection is copied before the work starts, so the worker never touches the view.
        run->rows = selectedRows(Clt_DM1->ExportView, Clt_DM1->ExportDataSet, Clt_DM1->ExportKeyField);
        ShowExportBusy(true, ExportBusyText, window);
    };
    plan.work = [run] {
        // Held for the whole export: no other print may come between two bills.
        PrintUseGuard use;
        // Another print holds the guard; only a flag is set here, and the last step tells the
        // operator.
        if (!use.held()) {
            run->busy = true;
            return;
        }
        const Session &s = session();
        MemTable *list = Clt_DM1->ExportDataSet;
        const QString keyField = Clt_DM1->ExportKeyField;
        const auto exportOne = [run](int rowNumber, const QString &what) {
            // Must finish before the worker goes on, because the next bill's print data replaces
            // what this export reads. Everything is captured by value except the shared record.
            Synchronize([run, rowNumber, what] {
                QString why;
                if (!ExportPreparedReport(rowNumber, &why, &run->files))
                    run->failures << what + QStringLiteral("：") + why;
            });
        };
        // All bills go into one report here, so a failure while loading ends the run, and the
        // single file carries row number 1.
        if (accountSettings().printfixed) {
            QList<int> ids;
            for (const Selected &r : run->rows)
                ids << r.billId;
            QString why;
            if (ids.isEmpty())
                return;
            if (!PrintSelectedBills(ids, list, keyField, s.ExportStyleRecID, &why)) {
                run->failures << QStringLiteral("读取打印数据失败！") + why;
                return;
            }
            exportOne(1, QStringLiteral("合并导出"));
            return;
        }
        // Walks the selection backwards: rows 2, 5 and 7 are exported as 7, 5, 2. A bill that
        // fails is noted with its row number and the rest continue.
        for (auto it = run->rows.crbegin(); it != run->rows.crend(); ++it) {
            const QString what = QStringLiteral("第") + QString::number(it->rowNumber) + QStringLiteral("行");
            if (!PrintBill(0, it->billId, QString(), keyField, list, 1, s.ExportStyleRecID, true)) {
                run->failures << what + QStringLiteral("：读取打印数据失败！");
                continue;
            }
            exportOne(it->rowNumber, what);
        }
    };
    plan.busyOff = [window] { ShowExportBusy(false, QString(), window); };
    plan.after = [run, window] {
        Synchronize([run, window] {
            if (run->busy) {
                ShowInfo(PrintBusyText);
                return;
            }
            // Nothing was selected, so no message appears at all.
            if (run->rows.isEmpty())
                return;
            QString text =
                run->failures.isEmpty() ? QStringLiteral("导出成功！") : QStringLiteral("导出完成！");
            // The folder is appended after arg() has run, so a "%" in its path is not taken for a
            // placeholder. The count is of files, which exceeds the number of bills when pictures
            // were split.
            text +=
                QStringLiteral("共导出%1个文件，保存在：").arg(run->files.size()) + session().ExportFolder;
            if (!run->failures.isEmpty())
                text +=
                    QStringLiteral("\r\n以下单据导出失败：\r\n") + run->failures.join(QStringLiteral("\r\n"));
            ShowInfo(text);
        });
    };
    // The data module stands in when there is no owner; the check at the top has made sure it
    // exists.
    RunWorker(owner ? static_cast<QObject *>(owner) : static_cast<QObject *>(Clt_DM1), std::move(plan));
}
