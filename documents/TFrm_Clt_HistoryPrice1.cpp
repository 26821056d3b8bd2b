/*
 * Looks up earlier prices of one product in two chained worker runs: the first loads the grid's
 * column settings, the second the rows. The first show starts the chain, and changing the column
 * settings runs it again from the beginning. The check box and the refresh action repeat only the
 * second run. Workers fill tables of their own and hand them over inside Synchronize, so the grid
 * and its table are changed on the UI side. The condition is built from the check box, the
 * customer and the goods code just before each query.
 */
#include "documents/TFrm_Clt_HistoryPrice1.h"

#include "core/protocol/BillRequests.h"
#include "core/grid/BuildGridColumns.h"
#include "core/runtime/BusyWorker.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridNumericCell.h"
#include "core/grid/GridStyles.h"
#include "core/grid/OpenGridCfg.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/grid/WindowGridOptions.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {
const QString kHistoryPriceWindow = QStringLiteral("TFrm_Clt_HistoryPrice1");
} // namespace

TFrm_Clt_HistoryPrice1::TFrm_Clt_HistoryPrice1(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_HistoryPrice1"));
    setWindowTitle(QStringLiteral("产品历史价格"));
    NHP_Master1.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setFixedHeight(50);
    auto *bar = new QHBoxLayout(top);
    CheckBox1 = new QCheckBox(QStringLiteral("显示全部客户"), top);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setFixedWidth(120);
    LB_Msg = new QLabel(top);
    LB_Msg->setObjectName(QStringLiteral("LB_Msg"));
    LB_Msg->setAlignment(Qt::AlignCenter);
    LB_Msg->setWordWrap(true);
    LB_Msg->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16px;"));
    SpeedButton2 = new QPushButton(QStringLiteral("导出"), top);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpBtClose = new QPushButton(QStringLiteral("退出"), top);
    SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    for (QPushButton *b : {SpeedButton2, SpBtClose}) {
        b->setFlat(true);
        // Push buttons in a dialog are auto-default, so Enter could press one of them; here Enter
        // is meant to move on to the next grid cell.
        b->setAutoDefault(false);
    }
    bar->addWidget(CheckBox1);
    bar->addWidget(LB_Msg, 1);
    bar->addWidget(SpeedButton2);
    bar->addWidget(SpBtClose);

    cxGDBTV_M = new DataGrid(this);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    // The table is a member of this window and the grid only points to it, which is why the
    // destructor has to detach it.
    cxGDBTV_M->setTable(&FDM_Master1);
    cxGDBTV_M->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGDBTV_M->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGDBTV_M->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGDBTV_M->setRowCheckBoxesVisible(true);
    cxGDBTV_M->setIndicatorWidth(35);
    cxGDBTV_M->setIndicatorDrawHandler(DrawRowNumberIndicator);
    cxGDBTV_M->setCellDrawHandler(DrawNumericCell);
    cxGDBTV_M->setFooterVisible(true);
    cxGDBTV_M->setWordWrap(true);
    cxGDBTV_M->setEnterMovesToNextCell(true);
    cxGDBTV_M->horizontalHeader()->setSectionsMovable(false);
    cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));
    cxGDBTV_M->setContextMenuPolicy(Qt::CustomContextMenu);
    ApplyGridStyles(cxGDBTV_M);

    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    Refresh1 = AddRefreshAction(AutoResfreshPop1, this, "Refresh1");
    AutoResfreshPop1->addSeparator();
    N5 = AutoResfreshPop1->addAction(QStringLiteral("表格列配置"));
    N5->setObjectName(QStringLiteral("N5"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(cxGDBTV_M, 1);
    resize(844, 455);

    connect(CheckBox1, &QCheckBox::clicked, this, &TFrm_Clt_HistoryPrice1::CheckBox1Click);
    connect(Refresh1, &QAction::triggered, this, &TFrm_Clt_HistoryPrice1::StartQuery);
    connect(N5, &QAction::triggered, this, &TFrm_Clt_HistoryPrice1::N5Click);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { ExportGridToFile(this, cxGDBTV_M); });
    connect(SpBtClose, &QPushButton::clicked, this, &TFrm_Clt_HistoryPrice1::reject);
    connect(cxGDBTV_M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { AutoResfreshPop1->popup(cxGDBTV_M->viewport()->mapToGlobal(at)); });
}

TFrm_Clt_HistoryPrice1::~TFrm_Clt_HistoryPrice1()
{
    // Members are destroyed before QObject deletes the child widgets, so without this the grid
    // would outlive its table and still point to it.
    cxGDBTV_M->setTable(nullptr);
}

QObject *TFrm_Clt_HistoryPrice1::lineGrid() const
{
    return m_lineGrid.data();
}

void TFrm_Clt_HistoryPrice1::setLineGrid(QObject *grid)
{
    // Anything that is not a DataGrid becomes null, and the QPointer also turns null when the
    // editor's grid is destroyed; FormShow() then leaves the heading empty.
    m_lineGrid = qobject_cast<DataGrid *>(grid);
}

// Adds the goods filter to the base, and before it the customer filter unless all customers are
// wanted. Base " 1=1", customer 7 and code A10 give " 1=1 and b.companyid=7 and
// a.tablecode='A10'". The base must be a complete condition, since everything after it begins with
// "and".
QString TFrm_Clt_HistoryPrice1::HistoryCondition(const QString &base, bool allCustomers, int companyId,
                                                 const QString &goodsCode)
{
    const QString goods = QStringLiteral(" and a.tablecode='") + EscapeQuotes(goodsCode) + u'\'';
    if (allCustomers)
        return base + goods;
    return base + QStringLiteral(" and b.companyid=") + QString::number(companyId) + goods;
}

void TFrm_Clt_HistoryPrice1::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // A window that is hidden and shown again keeps its rows and settings; only the first show
    // starts the load.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrm_Clt_HistoryPrice1::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_Clt_HistoryPrice1::FormShow()
{
    FitToMainWindow(this);
    m_base = QStringLiteral(" 1=1");
    m_gridName = QStringLiteral("历史价格主项");
    // With no customer picked the box starts ticked, because a filter on customer 0 would be sent
    // otherwise.
    CheckBox1->setChecked(CompanyID == 0);
    QString heading;
    if (m_lineGrid && m_lineGrid->table()) {
        const MemTable *lines = m_lineGrid->table();
        // Without a current row the heading falls back to the first line. An empty table or a
        // missing field gives empty text, checked inside the lambda.
        const int row = std::max(0, m_lineGrid->currentTableRow());
        const auto text = [lines, row](const char *field) {
            const int c = lines->fieldIndex(QLatin1String(field));
            return c >= 0 && row < lines->rowCount() ? lines->value(row, c).toString() : QString();
        };
        heading = text("tablecode") + u' ' + text("name") + u' ' + text("goodsmodal");
    }
    LB_Msg->setText(heading);
    // The rows are not requested here: the query follows by itself once the columns are in place.
    StartGridCfg();
}

void TFrm_Clt_HistoryPrice1::CheckBox1Click()
{
    // Clicks before the first query has ended start nothing. The tick itself is kept, and a query
    // that begins later reads it.
    if (!m_loaded)
        return;
    m_base = QStringLiteral(" 1=1");
    StartQuery();
}

void TFrm_Clt_HistoryPrice1::N5Click()
{
    // New settings need the whole chain, because applying columns closes the table and the rows
    // must be fetched again.
    if (OpenGridCfg(m_gridName))
        StartGridCfg();
}

void TFrm_Clt_HistoryPrice1::showBusy(bool on, const QString &text, bool firstRow)
{
    if (on) {
        // Holds back the grid's updates until the matching call with false. Each run must
        // therefore make both calls, also when its load brought nothing.
        cxGDBTV_M->beginUpdate();
        ShowSharedWait(text, this);
        return;
    }
    // The check keeps endUpdate() from being called without an open beginUpdate().
    if (cxGDBTV_M->isUpdating())
        cxGDBTV_M->endUpdate();
    HideSharedWait(this);
    setFocus();
    if (firstRow && cxGDBTV_M->recordCount() > 0)
        FocusFirstRow(cxGDBTV_M);
}

void TFrm_Clt_HistoryPrice1::StartGridCfg()
{
    // The window may be gone by the time a step runs, so each step that touches it tests this
    // pointer first. The table is shared between the steps and lives as long as the last of them.
    QPointer<TFrm_Clt_HistoryPrice1> self(this);
    const QString gridName = m_gridName;
    auto cfg = std::make_shared<MemTable>();
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->showBusy(true, session().WaitTextGridCfg, false);
    };
    plan.work = [self, gridName, cfg] {
        // The settings are read over a client of their own; NHP_Master1 serves the report.
        HttpClient client;
        client.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
        LoadGridColumns(*cfg, client, gridName, true);
        Synchronize([self, cfg] {
            if (!self)
                return;
            // Closed before the columns are exchanged, so that old rows are not shown under new
            // columns. StartQuery() fills the table again.
            self->FDM_Master1.close();
            // The report's columns are the server's: the field list is not sent.
            ApplyGridColumns(self->cxGDBTV_M,
                             BuildGridColumns(*cfg, WindowGridOptions(kHistoryPriceWindow, 0)));
        });
    };
    plan.busyOff = [self] {
        if (self)
            self->showBusy(false, QString(), true);
    };
    // The query is chained here and not in busyOff, so the first run has ended its wait display
    // and its grid update before the second begins its own.
    plan.after = [self] {
        Synchronize([self] {
            if (self)
                self->StartQuery();
        });
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_HistoryPrice1::StartQuery()
{
    QPointer<TFrm_Clt_HistoryPrice1> self(this);
    auto rows = std::make_shared<MemTable>();
    // Filled by busyOn from the check box and read by work, so the worker needs no widget.
    // m_condition keeps the same text for QueryCondition().
    auto condition = std::make_shared<QString>();
    WorkerPlan plan;
    plan.busyOn = [self, condition] {
        if (!self)
            return;
        self->showBusy(true, session().WaitTextLoad, false);
        self->m_condition =
            HistoryCondition(self->m_base, self->CheckBox1->isChecked(), self->CompanyID, self->GoodsCode);
        *condition = self->m_condition;
    };
    plan.work = [self, rows, condition] {
        if (!self)
            return;
        // Newest bill date first, and by goods code within one date.
        SrvReport(*rows, self->NHP_Master1, 0, 0, 0, QString(), QString(), *condition, QString(), QString(),
                  QStringLiteral("b.billdate desc,a.tablecode asc"));
        Synchronize([self, rows] {
            if (!self)
                return;
            // A load that gave no active table empties the grid, so rows of the previous condition
            // do not stay under the new one.
            if (rows->isActive())
                self->FDM_Master1.takeRows(std::move(*rows));
            else
                self->FDM_Master1.close();
            // A column sort left over from the previous rows would no longer match the order the
            // server delivered.
            ClearGridSort(self->cxGDBTV_M);
        });
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        // Set even when the load brought nothing, so the check box can be used to try again.
        self->m_loaded = true;
        self->showBusy(false, QString(), true);
    };
    RunWorker(this, std::move(plan));
}
