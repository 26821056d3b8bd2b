/*
 * Sets up the parts bill editors share and runs their slow work off the UI thread. A WorkerPlan
 * carries each job: its work step reads into tables or strings held apart from the widgets, and a
 * later UI step hands the result to the editor. ReadBillLineSetup and ApplyBillLineSetup are the
 * two halves of one such pass and belong in that order. The UI lambdas hold the editor by QPointer
 * and do nothing once it is gone.
 */
#include "documents/BillEditorSetup.h"

#include "core/session/AccountSettings.h"
#include "core/runtime/BusyWorker.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridStyles.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/grid/WindowGridOptions.h"
#include "core/session/WindowUtils.h"
#include "documents/BillHeaderLayout.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/net/HttpClient.h"
#include "platform/widgets/ActivityIndicator.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// The panel gets its own layout here, which the caller then reaches through layout() to add the
// query. It is hidden explicitly because Qt would otherwise show it together with the editor.
QWidget *billEditorLookupPanel(QWidget *editor, const char *name)
{
    auto *p = new QWidget(editor);
    p->setObjectName(QLatin1String(name));
    p->resize(300, 260);
    auto *pl = new QVBoxLayout(p);
    pl->setContentsMargins(0, 0, 0, 0);
    p->hide();
    return p;
}

} // namespace

void BuildBillLookupPanels(QWidget *editor, QWidget *&onePanel, TFrm_AA_OneQuery *&oneQuery,
                           QWidget *&twoPanel, TFrm_AA_TwoQuery *&twoQuery)
{
    onePanel = billEditorLookupPanel(editor, "PL_OneQuery");
    oneQuery = new TFrm_AA_OneQuery(onePanel);
    onePanel->layout()->addWidget(oneQuery);
    twoPanel = billEditorLookupPanel(editor, "PL_TwoQuery");
    twoQuery = new TFrm_AA_TwoQuery(twoPanel);
    twoPanel->layout()->addWidget(twoQuery);
}

void StartBillLabelWorker(QWidget *editor, ActivityIndicator *indicator, MemTable &labels, HttpClient &client,
                          const QString &setName, std::initializer_list<const char *> panels)
{
    // The editor owns the table, the client and the indicator; it never closes while its
    // worker runs.
    QPointer<QWidget> self(editor);
    auto read = std::make_shared<MemTable>();
    // The names are copied because the initializer list's array ends with the call while the
    // worker still needs them. Only the pointers are copied, so pass string literals.
    const std::vector<const char *> names(panels);
    WorkerPlan plan;
    plan.busyOn = [self, indicator] {
        if (self)
            ShowActivity(indicator, true);
    };
    plan.work = [self, read, names, &labels, &client, setName] {
        LoadLabelCaptions(*read, client, setName);
        Synchronize([self, read, names, &labels] {
            if (!self)
                return;
            // The rows move over inside the UI step, so the table the labels are filled from does
            // not change under the UI while the worker reads.
            labels.takeRows(std::move(*read));
            for (const char *panel : names)
                ApplyLabelCaptions(labels, self->findChild<QWidget *>(QLatin1String(panel)));
        });
    };
    plan.busyOff = [self, indicator] {
        if (self)
            ShowActivity(indicator, false);
    };
    RunWorker(editor, std::move(plan));
}

void SetupBillClients(std::initializer_list<HttpClient *> clients, HttpClient &lines)
{
    for (HttpClient *c : clients) {
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
        c->setJsonHeaders(true);
    }
    lines.setTimeouts(HttpClient::kConnectMs, HttpClient::kLineResponseMs);
    lines.setJsonHeaders(true);
}

void SetupBillLineGrid(DataGrid *grid, MemTable *lines,
                       const std::function<void(GridCellStyle &, const GridDataCell &)> &draw)
{
    ApplyGridStyles(grid);
    grid->setIndicatorDrawHandler(&DrawRowNumberIndicator);
    grid->setCellDrawHandler(draw);
    grid->setTable(lines);
    grid->setFooterVisible(true);
}

// A read-only line edit keeps its normal colours, so the number field is greyed by hand; the date
// picker is disabled instead, and Qt draws that state itself.
void ApplyBillDateCodeSettings(QLabel *dateLabel, QDateEdit *date, QLabel *codeLabel, QLineEdit *code)
{
    const AccountSettings &a = accountSettings();
    date->setEnabled(a.editbilldate);
    BillHeaderLayout::setGrey(dateLabel, !a.editbilldate);
    code->setReadOnly(!a.editbillcode);
    BillHeaderLayout::setGrey(codeLabel, !a.editbillcode);
    BillHeaderLayout::setGrey(code, !a.editbillcode);
}

void ShowBillLinesBusy(QWidget *editor, DataGrid *grid, bool on, const QString &text)
{
    if (on) {
        grid->beginUpdate();
        ShowSharedWait(text, editor);
        return;
    }
    // The check lets an "off" call come without a matching "on": endUpdate runs only if the grid
    // is still frozen.
    if (grid->isUpdating())
        grid->endUpdate();
    HideSharedWait(editor);
    // Enabling comes before focusing, since a disabled widget cannot take the focus.
    editor->setEnabled(true);
    editor->setFocus();
}

// This reaches only the columns the grid has at the time of the call, so call it after the columns
// are built.
void LockBillLineColumns(DataGrid *grid)
{
    for (int c = 0; c < grid->gridColumnCount(); ++c)
        grid->setColumnReadOnly(c, true);
}

void ReadBillLineSetup(BillLineSetup &setup, HttpClient &gridCfg, HttpClient &defaults,
                       const QString &gridName)
{
    LoadGridColumns(setup.settings, gridCfg, gridName, true);
    MemTable remarks;
    setup.headerRemarks = ReadRemarkNames(remarks, defaults, 0);
    setup.lineRemarks = ReadRemarkNames(remarks, defaults, 1);
}

// The settings rows are moved out of setup, so one setup can be applied only once. The remark
// lists are merely read.
void ApplyBillLineSetup(BillLineSetup &setup, MemTable &gridCfg, DataGrid *grid, const QString &windowClass,
                        QComboBox *remark, const GridPopupBinder &bindPopup)
{
    gridCfg.takeRows(std::move(setup.settings));
    ApplyGridColumns(grid, BuildGridColumns(gridCfg, WindowGridOptions(windowClass, 1), setup.lineRemarks),
                     bindPopup);
    gridCfg.close();
    // Clearing an editable combo box empties its text, and refilling it selects the first item.
    // Without this copy, a remark typed while the worker ran would be replaced by the first list
    // entry.
    const QString typed = remark->currentText();
    remark->clear();
    remark->addItems(setup.headerRemarks);
    remark->setEditText(typed);
}

void RunBillSave(QWidget *editor, std::function<void(bool on)> busy, std::function<QString()> post,
                 std::function<void()> saved)
{
    QPointer<QWidget> self(editor);
    // The worker writes the reply and the UI step reads it later, after this function has
    // returned, so the lambdas share ownership of the string.
    auto msg = std::make_shared<QString>();
    WorkerPlan plan;
    plan.busyOn = [self, busy] {
        if (self)
            busy(true);
    };
    // post runs on the worker without checking the editor, so it should use values gathered
    // beforehand and not touch widgets.
    plan.work = [post, msg] { *msg = post(); };
    plan.busyOff = [self, busy] {
        if (self)
            busy(false);
    };
    plan.after = [self, msg, saved] {
        Synchronize([self, msg, saved] {
            if (!self)
                return;
            // Both "" and "no" lead to saved(); a reply such as "abc" is shown and saved() is
            // skipped.
            if (!msg->isEmpty() && *msg != u"no") {
                ShowInfo(*msg);
                return;
            }
            saved();
        });
    };
    RunWorker(editor, std::move(plan));
}

// Climbs from the watched object through its parents and returns the first widget found in either
// list. An object that is not a widget gives null at once, and the editor itself is never
// returned, even if it is listed.
QWidget *BillEnterField(QObject *watched, const QWidget *editor, const QList<QWidget *> &walk,
                        const QList<QWidget *> &extra)
{
    for (QWidget *w = qobject_cast<QWidget *>(watched); w && w != editor; w = w->parentWidget())
        if (walk.contains(w) || extra.contains(w))
            return w;
    return nullptr;
}

void FocusNextBillField(const QList<QWidget *> &walk, QWidget *from)
{
    // indexOf gives -1 for a field outside the walk, such as an extra one, and the focus then
    // stays put. In a walk of 5 fields, index 3 moves to 4, while index 4 fails the test 5 < 5.
    const qsizetype i = walk.indexOf(from);
    if (i >= 0 && i + 1 < walk.size())
        walk[i + 1]->setFocus();
}
