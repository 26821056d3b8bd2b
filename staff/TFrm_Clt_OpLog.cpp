/*
 * Shows the log rows of one bill in a read-only grid that can be exported. The opener sets
 * LogBillID and LogFlag before showing the window, because the first showEvent calls FormShow,
 * which builds the condition from them and starts the read. The read runs as a worker plan: busyOn
 * freezes the grid and shows the wait window, work fills FDM_Master1, and busyOff undoes the busy
 * state.
 */
#include "staff/TFrm_Clt_OpLog.h"

#include "core/grid/BuildGridColumns.h"
#include "core/runtime/BusyWorker.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridStyles.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "staff/ListWindowParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

QVector<GridColumn> TFrm_Clt_OpLog::LogColumns()
{
    GridColumn source =
        GridColumn::make(QStringLiteral("loginflag"), QStringLiteral("类型"), 90, GridEditorKind::ImageCombo);
    // Has to be set before the column is copied into the list below; a later change to this local
    // would not reach the grid.
    source.imageItems = BillSourceItems();
    QVector<GridColumn> columns = {
        source, GridColumn::make(QStringLiteral("by_op"), QStringLiteral("操作员"), 90),
        GridColumn::make(QStringLiteral("opdate"), QStringLiteral("操作时间"), 150),
        GridColumn::make(QStringLiteral("billcode"), QStringLiteral("单据编号"), 150),
        GridColumn::make(QStringLiteral("opcontent"), QStringLiteral("事件"), 400)};
    for (GridColumn &c : columns)
        c.readOnly = true;
    return columns;
}

TFrm_Clt_OpLog::TFrm_Clt_OpLog(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_OpLog"));
    setWindowTitle(QStringLiteral("操作日志"));
    resize(835, 500);
    NHP_Master1.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    cxGDBTV_M = new DataGrid(this);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    cxGDBTV_M->setTable(&FDM_Master1);
    ListWindowParts::SetupListGrid(cxGDBTV_M, LogColumns(), false);
    // The columns share the grid's whole width, so this mode overrides the widths given in
    // LogColumns.
    cxGDBTV_M->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    SpBtAdd = new QPushButton(QStringLiteral("导出"), this);
    SpBtAdd->setObjectName(QStringLiteral("SpBtAdd"));
    SpBtClose = new QPushButton(QStringLiteral("退出"), this);
    SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    for (QPushButton *b : {SpBtAdd, SpBtClose})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpBtAdd);
    buttons->addWidget(SpBtClose);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(cxGDBTV_M, 1);

    connect(SpBtAdd, &QPushButton::clicked, this, &TFrm_Clt_OpLog::SpBtAddClick);
    connect(SpBtClose, &QPushButton::clicked, this, &TFrm_Clt_OpLog::reject);
}

TFrm_Clt_OpLog::~TFrm_Clt_OpLog()
{
    // The table is a member and is destroyed before the base class deletes the child widgets, so
    // the grid must let go of it here.
    cxGDBTV_M->setTable(nullptr);
}

void TFrm_Clt_OpLog::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    if (m_shown)
        return;
    // Set before loading, so that showing the window again does not read the log a second time.
    m_shown = true;
    FormShow();
}

void TFrm_Clt_OpLog::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_Clt_OpLog::FormShow()
{
    FitToMainWindow(this);
    EnsureMinSize(this);
    // Built before the worker starts and captured by value. Bill 57 with flag 2 gives "billid=57
    // and logflag=2".
    const QString condition = QStringLiteral("billid=") + QString::number(LogBillID) +
                              QStringLiteral(" and logflag=") + QString::number(LogFlag);
    WorkerPlan plan;
    plan.busyOn = [this] {
        // Paired with endUpdate in busyOff; the grid must not repaint while its table is being
        // refilled.
        cxGDBTV_M->beginUpdate();
        ShowSharedWait(session().WaitTextLoad, this);
    };
    plan.work = [this, condition] {
        SrvGetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("v_xt_log"), QStringLiteral("*"),
                       QStringLiteral("logid asc"), 1, condition);
        // Touches the grid, so it goes through Synchronize instead of running directly in the work
        // step.
        Synchronize([this] { ClearGridSort(cxGDBTV_M); });
    };
    plan.busyOff = [this] {
        cxGDBTV_M->endUpdate();
        HideSharedWait(this);
        setEnabled(true);
        setFocus();
        FocusFirstRow(cxGDBTV_M);
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_OpLog::SpBtAddClick()
{
    ExportGridToFile(this, cxGDBTV_M);
}
