/*
 * Loads a print style's template, fetches a bill's datasets from the server into the shared print
 * tables and hands the report to the designer, preview or printer. PrintBill does this for one
 * bill; PrintSelectedBills builds one merged report that ShowOrPrintPrepared outputs later, and
 * StartPrintSelectedBills runs those two in turn around a worker. PrintBillID must be set before
 * the fetch, and the title before prepare. Tables, report engine and PrintBillID are shared state,
 * so those first three functions work on them only while holding a PrintUseGuard.
 */
#include "printing/PrintEngine.h"

#include "core/session/AccountSettings.h"
#include "core/protocol/BillRequests.h"
#include "core/runtime/BusyWorker.h"
#include "core/protocol/Endpoints.h"
#include "core/session/ErrorLog.h"
#include "core/runtime/MessageSink.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "platform/data/MemTable.h"
#include "platform/grid/GridModel.h"
#include "platform/report/ReportMemo.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintOutputHooks.h"
#include "printing/PrintUseGuard.h"
#include "shell/TClt_DM1.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <QPointer>

#include <algorithm>
#include <memory>

const QString PrintBusyText = QStringLiteral("打印任务正在进行中，请稍后再试！");
const QString PrintDataFailedText = QStringLiteral("读取打印数据失败，未打印！详细信息：");
const QString PrintLoadingText = QStringLiteral("正在加载打印报表，请稍候......");

namespace {

const QString kPrintDataCode = QStringLiteral("P_10000");

// The index is not checked: it must be 0 to 4, which closePrintTables and the cap in
// PrintDatasetCount ensure. Clt_DM1 must exist, as the public callers test first.
MemTable *printTable(int index)
{
    MemTable *tables[] = {&Clt_DM1->FDM_Print1, &Clt_DM1->FDM_Print2, &Clt_DM1->FDM_Print3,
                          &Clt_DM1->FDM_Print4, &Clt_DM1->FDM_Print5};
    return tables[index];
}

// Closes all five, not just those the next style reads: after a style with qty 5, one with qty 2
// refills only the first two, and the other three would still hold the earlier bill's rows.
void closePrintTables()
{
    for (int i = 0; i < 5; ++i)
        printTable(i)->close();
}

// The style row as the engine reads it: a style id without a row gives empty values.
PrintStyle readStyle(int styleId)
{
    PrintCfgTable table;
    PrintStyle style;
    // PrintStyle starts with qty 2; 0 marks the missing row, and PrintDatasetCount turns it into a
    // single dataset request.
    style.qty = 0;
    if (const std::optional<PrintStyle> row = table.style(styleId))
        style = *row;
    return style;
}

// Only a plain name under Print/ is ever loaded; anything else leaves an empty report
// without a file, so that a designer's save cannot land elsewhere.
void loadTemplate(ReportEngine &engine, const QString &printFile)
{
    if (IsPlainFileName(printFile))
        engine.loadFromFile(PrintCfgTable::templatePath(printFile));
    else
        engine.loadFromFile(QString());
}

// Every dataset the style reads, in index order; the first failure stops and says why.
bool fetchAll(const PrintStyle &style, const QString &condition, QString *error)
{
    const int count = PrintDatasetCount(style.qty);
    for (int i = 0; i < count; ++i) {
        QString why;
        if (!FetchPrintData(*printTable(i), style.flag1, style.flag2, i, condition, &why)) {
            // Logged for each failed fetch, even when the caller shows no message, with the bill
            // kind, dataset index and bill id that were asked for.
            WriteErrorLog(style.flag2, i, session().PrintBillID, kPrintDataCode,
                          QStringLiteral("PR_Print/ failed: ") + why);
            if (error)
                *error = why;
            return false;
        }
    }
    return true;
}

// Needs the template loaded and must run before prepare, which builds the pages from the memo's
// text. A template without a memo called Title is printed with whatever heading it has.
void setTitle(ReportEngine &engine, const PrintStyle &style)
{
    auto *title = dynamic_cast<ReportMemo *>(engine.findObject(QStringLiteral("Title")));
    if (!title)
        return;
    const Session &s = session();
    title->visible = true;
    title->text = (accountSettings().useaccountname ? s.AccountName : s.CompanyName) + style.MydefineName;
}

// The direct print goes out without a dialog; the preview's own print button keeps its dialog.
bool printWithoutDialog(ReportEngine &engine, QWidget *parent)
{
    // The engine is shared, so its dialog setting is put back after printing whether or not the
    // print succeeded.
    const bool dialog = engine.showPrintDialog();
    engine.setShowPrintDialog(false);
    const bool ok = engine.print(parent);
    engine.setShowPrintDialog(dialog);
    return ok;
}

// Runs a step on the UI thread (at once when already there).
void onUi(const std::function<void()> &step)
{
    // Callers pass lambdas that capture locals by reference and read the results straight
    // afterwards, so the step has to be finished when this returns.
    Synchronize(step);
}

} // namespace

// Keeps the index within the five tables and asks for at least one dataset: qty 0 gives 1, 3 gives
// 3, 9 gives 5.
int PrintDatasetCount(int qty)
{
    return std::clamp(qty, 1, 5);
}

// An empty reason means success throughout: each failing check fills why, and the end of the
// function decides by it alone. The bill id is not a parameter but is read from
// session().PrintBillID, so the caller sets that first.
bool FetchPrintData(MemTable &target, int family, int kind, int index, const QString &condition,
                    QString *error)
{
    target.close();
    QString why;
    try {
        if (!Clt_DM1) {
            why = QStringLiteral("no data module");
        } else {
            ServerRequest request(Endpoint::PR_Print);
            request.number(QStringLiteral("flag"), family)
                .number(QStringLiteral("flag1"), kind)
                .number(QStringLiteral("flag2"), index)
                .number(QStringLiteral("tbid"), session().PrintBillID)
                .text(QStringLiteral("condition"), condition);
            ServerReply reply = request.post(Clt_DM1->NHP_Print);
            QByteArray stream;
            QString msg;
            if (!reply.ok()) {
                why = reply.error().isEmpty() ? QStringLiteral("no reply") : reply.error();
            } else if (!reply.readBase64(QStringLiteral("datacontent"), stream)) {
                // A missing datacontent is a failure, while one that is present but empty passes
                // all the checks and returns true with the table closed.
                why = QStringLiteral("the reply holds no datacontent");
            } else if (reply.readText(QStringLiteral("msg"), msg) && !msg.isEmpty()) {
                // Text in msg counts as a refusal even if a payload came with it, so it is tested
                // before anything is loaded.
                why = msg;
            } else if (!stream.isEmpty()) {
                QString loadError;
                if (!LoadDataContent(target, stream, &loadError))
                    why =
                        loadError.isEmpty() ? QStringLiteral("the print data is not well formed") : loadError;
            }
        }
    } catch (...) {
        // Turns an exception into an ordinary failure, so that fetchAll can log it and stop like
        // any other.
        why = QStringLiteral("request failed");
    }
    if (why.isEmpty())
        return true;
    // Drops whatever a failed load may have left, so that no template reads half a dataset.
    target.close();
    if (error)
        *error = why;
    return false;
}

void BumpPrintQty(MemTable &list, const QString &keyField, int billId)
{
    const int keyCol = list.fieldIndex(keyField);
    if (keyCol < 0)
        return;
    for (int r = 0; r < list.rowCount(); ++r) {
        // A null key converts to 0, so the null test keeps bill id 0 from matching a row without a
        // key.
        if (list.value(r, keyCol).toLongLong() != billId || list.value(r, keyCol).isNull())
            continue;
        // Record numbers count from 1, rows from 0. The row becomes current even if the list has
        // no printqty column.
        list.setRecNo(r + 1);
        const int qtyCol = list.fieldIndex(QStringLiteral("printqty"));
        if (qtyCol >= 0)
            list.setValue(r, qtyCol, list.value(r, qtyCol).toInt() + 1);
        // Only the first row with the key is raised; later rows with the same key keep their
        // count.
        return;
    }
}

bool PrintBill(int designFlag, int billId, const QString &condition, const QString &keyField, MemTable *list,
               int bumpFlag, int styleId, bool noOutput, QWidget *parent)
{
    if (!Clt_DM1)
        return false;
    // Taken before any shared object is touched and held until the function returns, so it also
    // covers the time a modal preview or designer is open.
    PrintUseGuard use;
    if (!use.held()) {
        if (!noOutput)
            MessageSink::instance().information(PrintBusyText, parent);
        return false;
    }
    ReportEngine &engine = Clt_DM1->frxReport1;
    try {
        closePrintTables();
        // FetchPrintData and the error log read this, so it has to be set before fetchAll.
        // Designing sends 0 instead of a real bill.
        session().PrintBillID = designFlag != 0 ? 0 : billId;
        const PrintStyle style = readStyle(styleId);
        loadTemplate(engine, style.PrintFile);

        QString error;
        const bool fetched = fetchAll(style, condition, &error);
        if (designFlag != 0) {
            // Designing needs no data: the template is edited also when the server is away.
            onUi([&] { PrintOutputHooks::instance().openDesigner(engine, parent); });
            return true;
        }
        if (!fetched) {
            // Removes pages of an earlier print, so that nothing stale can be shown or printed
            // after the failure.
            engine.clearPreparedPages();
            if (!noOutput)
                MessageSink::instance().information(PrintDataFailedText + error, parent);
            return false;
        }

        setTitle(engine, style);
        // Counted once the data has arrived and before the noOutput exit, so a load without output
        // counts too when bumpFlag is 1. A failed fetch never gets here.
        if (bumpFlag == 1 && list)
            onUi([&] { BumpPrintQty(*list, keyField, billId); });
        // The template, title and datasets stay loaded in the shared objects, but no pages are
        // prepared.
        if (noOutput)
            return true;

        // Stays false if prepare fails. With the preview it means the window was opened, with the
        // direct print that printing succeeded.
        bool shown = false;
        onUi([&] {
            if (!engine.prepare(true))
                return;
            if (accountSettings().printpreview) {
                PrintOutputHooks::instance().showPreview(engine, parent);
                shown = true;
            } else {
                shown = printWithoutDialog(engine, parent);
            }
        });
        return shown;
    } catch (...) {
        return false;
    }
}

bool PrintSelectedBills(const QList<int> &billIds, MemTable *list, const QString &keyField, int styleId,
                        QString *error)
{
    if (!Clt_DM1)
        return false;
    PrintUseGuard use;
    if (!use.held()) {
        if (error)
            *error = PrintBusyText;
        return false;
    }
    ReportEngine &engine = Clt_DM1->frxReport1;
    try {
        closePrintTables();
        // Done before the empty check: with no ids the function returns true, and
        // ShowOrPrintPrepared then finds no pages and does nothing instead of showing the previous
        // report.
        engine.clearPreparedPages();
        if (billIds.isEmpty())
            return true;
        // Style and template are read once and serve all the bills; only the datasets change in
        // the loop.
        const PrintStyle style = readStyle(styleId);
        loadTemplate(engine, style.PrintFile);

        bool first = true;
        // With ids 7, 8, 9 bill 9 is prepared first with first = true, which starts a new report;
        // 8 and 7 follow with false and add their pages behind it.
        for (auto it = billIds.crbegin(); it != billIds.crend(); ++it) {
            session().PrintBillID = *it;
            QString why;
            if (!fetchAll(style, QString(), &why)) {
                // A merged report with a bill missing would pass for complete: none at all.
                engine.clearPreparedPages();
                if (error)
                    *error = why;
                return false;
            }
            setTitle(engine, style);
            if (!engine.prepare(first)) {
                engine.clearPreparedPages();
                if (error)
                    *error = QStringLiteral("准备打印报表失败！");
                return false;
            }
            first = false;
        }
        // Counting waits until every bill is prepared, so a failure at the last one leaves all the
        // counts unchanged.
        if (list)
            onUi([&] {
                for (int id : billIds)
                    BumpPrintQty(*list, keyField, id);
            });
        return true;
    } catch (...) {
        return false;
    }
}

QList<int> SelectedBillIds(const QAbstractItemView *view, const MemTable &list, const QString &keyField)
{
    QList<int> ids;
    if (!view || !view->selectionModel())
        return ids;
    const int keyCol = list.fieldIndex(keyField);
    if (keyCol < 0)
        return ids;
    for (QModelIndex index : view->selectionModel()->selectedRows()) {
        // The view may sit on several stacked proxies; each pass maps the index one model down
        // until the source model is reached.
        while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
            index = proxy->mapToSource(index);
        // A sorted or grouped grid shows its rows in an order of its own.
        int row = index.row();
        if (const auto *grid = qobject_cast<const GridModel *>(index.model()))
            row = grid->tableRow(row);
        // Rows that map outside the table have no bill behind them and are skipped.
        if (row >= 0 && row < list.rowCount())
            ids.append(list.value(row, keyCol).toInt());
    }
    return ids;
}

bool PrintSelectedBills(QAbstractItemView *view, MemTable *list, const QString &keyField, int styleId,
                        QString *error)
{
    QList<int> ids;
    // The selection may only be read on the UI thread, while the print itself stays on the calling
    // thread. Without a list the ids stay empty and nothing is prepared.
    onUi([&] { ids = list ? SelectedBillIds(view, *list, keyField) : QList<int>(); });
    const bool ok = PrintSelectedBills(ids, list, keyField, styleId, error);
    QPointer<QAbstractItemView> guard(view);
    onUi([guard] {
        if (guard)
            guard->viewport()->update();
    });
    return ok;
}

void ShowOrPrintPrepared(QWidget *parent)
{
    if (!Clt_DM1)
        return;
    // PrintSelectedBills gave up its own guard when it returned, so the use is claimed again for
    // the output.
    PrintUseGuard use;
    if (!use.held()) {
        MessageSink::instance().information(PrintBusyText, parent);
        return;
    }
    ReportEngine &engine = Clt_DM1->frxReport1;
    if (engine.preparedReport().isEmpty())
        return;
    if (accountSettings().printpreview) {
        PrintOutputHooks::instance().showPreview(engine, parent);
    } else {
        printWithoutDialog(engine, parent);
    }
}

// The list is captured as a plain pointer and must outlive the run; window and grid are QPointers
// that turn null if the widget is destroyed meanwhile.
void StartPrintSelectedBills(QWidget *caller, QAbstractItemView *view, MemTable *list,
                             const QString &keyField, int styleId)
{
    struct Run
    {
        QList<int> ids;
        bool ok = false;
        QString error;
    };
    // The plan's steps are separate lambdas; sharing one Run carries the ids to the work step and
    // its result to the last step.
    auto run = std::make_shared<Run>();
    QPointer<QWidget> window(caller);
    QPointer<QAbstractItemView> grid(view);
    WorkerPlan plan;
    // The ids are copied here, before the work starts, so that the worker never touches the view.
    plan.busyOn = [run, window, grid, list, keyField] {
        if (grid && list)
            run->ids = SelectedBillIds(grid, *list, keyField);
        TFrm_WaitLoading1::showShared(PrintLoadingText, window);
    };
    plan.work = [run, list, keyField, styleId] {
        run->ok = PrintSelectedBills(run->ids, list, keyField, styleId, &run->error);
    };
    plan.busyOff = [window, grid] {
        TFrm_WaitLoading1::hideShared(window);
        if (grid)
            grid->viewport()->update();
    };
    plan.after = [run, window] {
        Synchronize([run, window] {
            // The busy text is shown as it is, because no data was read; other reasons get the
            // data-failure text in front.
            if (!run->ok)
                MessageSink::instance().information(
                    run->error == PrintBusyText ? PrintBusyText : PrintDataFailedText + run->error, window);
            else
                ShowOrPrintPrepared(window);
        });
    };
    RunWorker(caller, std::move(plan));
}
