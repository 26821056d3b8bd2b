/*
 * Shows the audited delivery notes that still owe money and passes the ticked ones to the receipt
 * editor. FormShow starts two workers: one fills the customer tree, the other builds the grid
 * columns and then starts the first list read. The pager fetches its fields and condition through
 * callbacks, so ListFields, BaseCond and the selected tree node decide what the list holds. The
 * workers read into tables of their own and move the rows into the window's tables inside
 * Synchronize, after checking that the window still exists. A saved receipt leads to
 * StartRowsReread, which refreshes the ticked rows in place.
 */
#include "documents/TFrm_SS_ChargeQuery1.h"

#include "core/grid/BuildGridColumns.h"
#include "core/runtime/BusyWorker.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridNumericCell.h"
#include "core/grid/GridStyles.h"
#include "core/frames/ListPager.h"
#include "core/runtime/MessageSink.h"
#include "core/grid/OpenGridCfg.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "core/grid/WindowGridOptions.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "documents/TFrm_AA_ModalEdit1.h"
#include "documents/TFrm_SS_ChargeEdit1.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// The key of the column settings. StartGridCfgWorker reads the columns under this name and N5Click
// opens the settings dialog with it, so both must use the same text.
const QString kChargeQuery1Grid = QStringLiteral("待收款送货单主项");
const QString kChargeQuery1Caption = QStringLiteral("待收款送货单");

// The colouring of the notes: money owed stands out, zero amounts are grey.
void chargeQuery1DrawCell(GridCellStyle &canvas, const GridDataCell &cell)
{
    // Zero is judged on the text NumericCellText returns, not on the number, so a cell counts as
    // zero exactly when that text is "0".
    const QString text = NumericCellText(cell.value);
    const QString &field = cell.fieldName;
    const bool zero = text == QLatin1String("0");
    if (field == QLatin1String("factamt") && !zero) {
        canvas.text = Qt::white;
        canvas.font.setBold(true);
        canvas.background = session().ColorAmt;
    }
    // An owed amount of 250 turns bold red here. An amount of 0 skips this branch and takes the
    // grey below, since the coloured branches need a non-zero value and the grey one needs zero.
    if (field == QLatin1String("d_rveamt") && !zero) {
        canvas.text = Qt::red;
        canvas.font.setBold(true);
    }
    if (zero && (field == QLatin1String("totalamt") || field == QLatin1String("discamt") ||
                 field == QLatin1String("factamt") || field == QLatin1String("d_rvdamt") ||
                 field == QLatin1String("d_rveamt")))
        canvas.text = QColor(128, 128, 128);
}

} // namespace

TFrm_SS_ChargeQuery1::TFrm_SS_ChargeQuery1(QWidget *owner) : TabbedListWindow(kChargeQuery1Caption, owner)
{
    setObjectName(QStringLiteral("Frm_SS_ChargeQuery1"));
    // One client for each kind of read: the pager's list, the tree, the single rows read again and
    // the column settings. FormShow starts the tree and the settings reads side by side, so they
    // cannot share one.
    for (HttpClient *c : {&NHP_Master1, &NHP_Tree, &NHP_Edit1, &NHP_GridCfg}) {
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
        c->setJsonHeaders(true);
    }
    buildUi();
    ApplyGridStyles(cxGrid1);
}

TFrm_SS_ChargeQuery1::~TFrm_SS_ChargeQuery1()
{
    // The grid is a child widget, deleted by the QWidget base after this class's members are gone.
    // Without this line it would still point at FDM_Master1 when that table no longer exists.
    cxGrid1->setTable(nullptr);
}

// Builds the tree side first and the list side second. That order gives the splitter its indexes 0
// and 1, which the stretch factors at the end rely on.
void TFrm_SS_ChargeQuery1::buildUi()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    layout->addWidget(splitter);

    PageControl1 = new QTabWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    PageControl1->addTab(TreeView1, QStringLiteral("待收款客户"));
    PageControl1->setMinimumWidth(120);
    // The indicator lies on the tree without a layout, so StartTreeWorker places it by hand.
    AID_Tree = new ActivityIndicator(TreeView1);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setFixedSize(32, 32);
    AID_Tree->hide();
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem13 = PopupMenu1->addAction(QStringLiteral("刷新"));
    MenuItem13->setObjectName(QStringLiteral("MenuItem13"));
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at)); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(MenuItem13, &QAction::triggered, this, &TFrm_SS_ChargeQuery1::MenuItem13Click);

    auto *right = new QWidget(splitter);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    auto *top = new QWidget(right);
    top->setObjectName(QStringLiteral("Panel_Top"));
    top->setFixedHeight(50);
    auto *tl = new QHBoxLayout(top);
    SpBtPayAmt = new QPushButton(QStringLiteral("收款开单"), top);
    SpBtPayAmt->setObjectName(QStringLiteral("SpBtPayAmt"));
    SpBtPayAmt->setFlat(true);
    SpBtClose = new QPushButton(QStringLiteral("退出"), top);
    SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    SpBtClose->setFlat(true);
    tl->addWidget(SpBtPayAmt);
    tl->addWidget(SpBtClose);
    tl->addStretch(1);
    rl->addWidget(top);
    connect(SpBtPayAmt, &QPushButton::clicked, this, &TFrm_SS_ChargeQuery1::SpBtPayAmtClick);
    connect(SpBtClose, &QPushButton::clicked, this, &TFrm_SS_ChargeQuery1::SpBtCloseClick);

    cxGrid1 = new DataGrid(right);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The grid shows the same table the pager fills below, so rows read by the pager need no
    // copying.
    cxGrid1->setTable(&FDM_Master1);
    cxGrid1->setRowCheckBoxesVisible(true);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setFooterVisible(true);
    cxGrid1->setSortingEnabled(false);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    cxGrid1->setIndicatorDrawHandler(&DrawRowNumberIndicator);
    cxGrid1->setCellDrawHandler(&chargeQuery1DrawCell);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    rl->addWidget(cxGrid1, 1);
    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    Refresh1 = AddRefreshAction(AutoResfreshPop1, this, "Refresh1");
    AutoResfreshPop1->addSeparator();
    N8 = AutoResfreshPop1->addAction(QStringLiteral("查看送货单"));
    N8->setObjectName(QStringLiteral("N8"));
    AutoResfreshPop1->addSeparator();
    N5 = AutoResfreshPop1->addAction(QStringLiteral("表格列配置"));
    N5->setObjectName(QStringLiteral("N5"));
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { AutoResfreshPop1->popup(cxGrid1->viewport()->mapToGlobal(at)); });
    connect(cxGrid1, &DataGrid::tableRowActivated, this, [this](int) { N8Click(); });
    connect(Refresh1, &QAction::triggered, this, [this] { Pager->Refresh(); });
    connect(N8, &QAction::triggered, this, &TFrm_SS_ChargeQuery1::N8Click);
    connect(N5, &QAction::triggered, this, &TFrm_SS_ChargeQuery1::N5Click);

    Pager = new ListPager(this, right);
    Pager->ListGrid = cxGrid1;
    Pager->FirstRowMode = 1;
    Pager->Source.table = &FDM_Master1;
    Pager->Source.client = &NHP_Master1;
    Pager->Source.view = QStringLiteral("v_ss_sale a");
    Pager->Source.sort = QStringLiteral("saleid desc");
    // Asked for through a callback because ListFields is known only after the column settings have
    // been read, and changes with them. An empty list of fields falls back to "*".
    Pager->Source.fields = [this] { return ListFields.isEmpty() ? QStringLiteral("*") : ListFields; };
    Pager->Source.condition = [this] { return BuildQueryCondition(); };
    Pager->Source.endMode = 1;
    rl->addWidget(Pager);

    // The tree keeps its width when the window grows; the list takes the extra space.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({195, 800});
}

// The pager's start values and BaseCond are set before StartGridCfgWorker, because that worker
// ends by starting a list read that uses them. The base saleid=0 holds the list back until a click
// on a customer turns it into 1=1.
void TFrm_SS_ChargeQuery1::FormShow()
{
    StartTreeWorker();
    Pager->CurPage = 1;
    Pager->PagedFlag = 1;
    Pager->PageMove = 0;
    BaseCond = QStringLiteral("saleid=0");
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    GridMode = 0;
    StartGridCfgWorker();
}

// --- Workers -------------------------------------------------------------------------------

void TFrm_SS_ChargeQuery1::StartTreeWorker()
{
    // The steps below may run after the window has been destroyed; self is null then and they
    // return.
    QPointer<TFrm_SS_ChargeQuery1> self(this);
    auto rows = std::make_shared<MemTable>();
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (!self)
            return;
        // Centred again at each start, as the tree may have been resized: in a tree 200 wide the
        // 32 wide indicator goes to x = 84.
        self->AID_Tree->move((self->TreeView1->width() - self->AID_Tree->width()) / 2,
                             (self->TreeView1->height() - self->AID_Tree->height()) / 2);
        ShowActivity(self->AID_Tree, true);
    };
    plan.work = [this, self, rows] {
        // The condition argument carries the GROUP BY too. A customer with five notes owing
        // therefore comes back as one row, and the field list may name only the grouped columns.
        SrvGetPackData(*rows, NHP_Tree, 0, QStringLiteral("v_ss_sale"),
                       QStringLiteral("companyid,by_companyname"), QStringLiteral("by_companyname asc"), 1,
                       QStringLiteral("d_rveamt<>0 and billstate=1 group by companyid,by_companyname"));
        Synchronize([self, rows] {
            if (!self)
                return;
            self->FDM_Tree.takeRows(std::move(*rows));
            self->TreeView1->clear();
            const MemTable &t = self->FDM_Tree;
            // A failed read leaves the table inactive. Both indexes are then -1 and the tree stays
            // empty.
            const int id = t.isActive() ? t.fieldIndex(QStringLiteral("companyid")) : -1;
            const int name = t.isActive() ? t.fieldIndex(QStringLiteral("by_companyname")) : -1;
            if (id >= 0 && name >= 0) {
                for (int r = 0; r < t.rowCount(); ++r) {
                    auto *node = new QTreeWidgetItem(self->TreeView1, {t.value(r, name).toString()});
                    // BuildQueryCondition takes the customer's id from this role; the visible text
                    // is only the name.
                    node->setData(0, Qt::UserRole, t.value(r, id).toLongLong());
                }
            }
            self->FDM_Tree.close();
            self->TreeView1->expandAll();
            // With no current and no selected node, a list read adds no customer clause until the
            // operator clicks one.
            self->TreeView1->setCurrentItem(nullptr);
            self->TreeView1->clearSelection();
        });
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        ShowActivity(self->AID_Tree, false);
        Q_EMIT self->treeLoaded();
    };
    RunWorker(this, std::move(plan));
}

// Used for the first set-up and again after the column settings have changed. The settings are
// read in the worker; the grid and ListFields are changed in one UI step.
void TFrm_SS_ChargeQuery1::StartGridCfgWorker()
{
    QPointer<TFrm_SS_ChargeQuery1> self(this);
    auto settings = std::make_shared<MemTable>();
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->Pager->ShowListBusy(true, session().WaitTextGridCfg, -1);
    };
    plan.work = [this, self, settings] {
        LoadGridColumns(*settings, NHP_GridCfg, kChargeQuery1Grid, true);
        Synchronize([self, settings] {
            if (!self)
                return;
            self->FDM_GridCfg.takeRows(std::move(*settings));
            // The list is closed before its columns are replaced, so the grid does not show old
            // rows under new columns. The read in the after step fills it again.
            self->FDM_Master1.close();
            const GridColumnsBuild build = BuildGridColumns(
                self->FDM_GridCfg, WindowGridOptions(QStringLiteral("TFrm_SS_ChargeQuery1"), 0));
            ApplyGridColumns(self->cxGrid1, build);
            // The next list read and StartRowsReread ask the server for these fields.
            self->ListFields = build.fieldList;
            self->FDM_GridCfg.close();
        });
    };
    plan.busyOff = [self] {
        if (self)
            self->Pager->ShowListBusy(false, QString(), -1);
    };
    // The list is read from here and not earlier, because the read takes its fields from
    // ListFields, which the work step sets.
    plan.after = [self] {
        Synchronize([self] {
            if (self)
                self->Pager->StartListRead();
        });
    };
    RunWorker(this, std::move(plan));
}

// With BaseCond 1=1 and customer 12 selected the result is "1=1 and a.companyid=12 and d_rveamt<>0
// and billstate=1". The prefix "a." needs the alias in the pager's view name.
QString TFrm_SS_ChargeQuery1::BuildQueryCondition()
{
    QueryCond = BaseCond;
    // A node can be current without being selected, for instance after a Ctrl+click that takes the
    // selection off. It does not narrow the list then.
    if (const QTreeWidgetItem *node = TreeView1->currentItem(); node && node->isSelected())
        QueryCond +=
            QStringLiteral(" and a.companyid=") + QString::number(node->data(0, Qt::UserRole).toLongLong());
    QueryCond += QStringLiteral(" and d_rveamt<>0 and billstate=1");
    return QueryCond;
}

// --- Handlers ------------------------------------------------------------------------------

void TFrm_SS_ChargeQuery1::TreeView1Click()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node || !node->isSelected())
        return;
    // From now on the customer clause does the narrowing, so the base condition lets everything
    // through.
    BaseCond = QStringLiteral("1=1");
    Pager->NewQuery();
}

// Clearing the tree drops the selected customer at once, before the worker brings the new nodes.
// The base goes back to saleid=0 to match, so the list waits for another click.
void TFrm_SS_ChargeQuery1::MenuItem13Click()
{
    TreeView1->clear();
    StartTreeWorker();
    BaseCond = QStringLiteral("saleid=0");
    Pager->NewQuery();
}

// After a change the columns are rebuilt and the list is read again with the present BaseCond and
// customer. A false result from the dialog leaves both as they are.
void TFrm_SS_ChargeQuery1::N5Click()
{
    if (!OpenGridCfg(kChargeQuery1Grid))
        return;
    GridMode = 1;
    StartGridCfgWorker();
}

void TFrm_SS_ChargeQuery1::N8Click()
{
    if (!FDM_Master1.isActive() || FDM_Master1.isEmpty())
        return;
    // Without a current row the first note is shown. The check above guarantees that there is one.
    const int row = std::max(0, cxGrid1->currentTableRow());
    TFrm_AA_ModalEdit1 note(this);
    note.BillID = FDM_Master1.value(row, FDM_Master1.fieldIndex(QStringLiteral("saleid"))).toInt();
    note.BillKind = 0;
    // The note is opened for reading only, so the list is not read again after it closes.
    note.ReadOnlyFlag = 1;
    note.exec();
}

// Returns an empty text when the saleid column is absent or no ticked note owes anything;
// SpBtPayAmtClick then opens no editor.
QString TFrm_SS_ChargeQuery1::BuildSaleCondition() const
{
    QString condition;
    const int key = FDM_Master1.fieldIndex(QStringLiteral("saleid"));
    if (key < 0)
        return condition;
    // A note re-read after its last receipt stays listed until the next query; it has
    // nothing left to collect.
    const int owed = FDM_Master1.fieldIndex(QStringLiteral("d_rveamt"));
    // Walked from the back: ticked rows with saleid 7 and then 9 give " saleid=9 or saleid=7". The
    // parts are joined by "or" without brackets, so code that adds an "and" clause has to bracket
    // the text first.
    const std::vector<int> ticked = cxGrid1->checkedTableRows();
    for (auto it = ticked.rbegin(); it != ticked.rend(); ++it) {
        // Less than half a unit of the fourth decimal counts as nothing owed: 0.00004 is skipped,
        // while 0.01 and -0.01 both stay. If the list was read without d_rveamt, no ticked note is
        // left out.
        if (owed >= 0 && std::abs(FDM_Master1.value(*it, owed).toDouble()) < 0.00005)
            continue;
        condition += (condition.isEmpty() ? QStringLiteral(" saleid=") : QStringLiteral(" or saleid=")) +
                     QString::number(FDM_Master1.value(*it, key).toLongLong());
    }
    return condition;
}

void TFrm_SS_ChargeQuery1::SpBtPayAmtClick()
{
    if (!CheckRight(QStringLiteral("0101603"), RefusalPath::StaffRecord))
        return;
    if (!FDM_Master1.isActive() || FDM_Master1.isEmpty())
        return;
    // Tested apart from the empty condition below, so that "nothing ticked" and "ticked, but
    // already paid" get messages of their own.
    if (cxGrid1->checkedTableRows().empty()) {
        ShowInfo(QStringLiteral("请先勾选单据！"));
        return;
    }
    const QString notes = BuildSaleCondition();
    if (notes.isEmpty()) {
        ShowInfo(QStringLiteral("所选单据已全部收款！"));
        return;
    }
    // The editor's inputs are set before exec, which runs it to the end. SavedFlag is read while
    // the object still exists, and a receipt left unsaved causes no re-read.
    TFrm_SS_ChargeEdit1 editor(this);
    editor.ChargeID = 0;
    editor.EditFlag = 0;
    editor.ReadOnlyFlag = 0;
    editor.SaleCondition = notes;
    editor.exec();
    if (editor.SavedFlag)
        StartRowsReread();
}

// Reads one note per request and copies its values over the row already shown, so the list keeps
// its rows, their order and its page.
void TFrm_SS_ChargeQuery1::StartRowsReread()
{
    QPointer<TFrm_SS_ChargeQuery1> self(this);
    // The ticked rows, the last first, taken before the grid is frozen.
    auto ids = std::make_shared<QList<qint64>>();
    const int key = FDM_Master1.fieldIndex(QStringLiteral("saleid"));
    const std::vector<int> ticked = cxGrid1->checkedTableRows();
    // The test of key stands in the loop condition: without a saleid column ids stays empty and
    // the worker reads nothing.
    for (auto it = ticked.rbegin(); key >= 0 && it != ticked.rend(); ++it)
        ids->append(FDM_Master1.value(*it, key).toLongLong());
    // Copied here in the UI thread, so the worker does not touch ListFields.
    const QString fields = ListFields.isEmpty() ? QStringLiteral("*") : ListFields;
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->Pager->ShowListBusy(true, session().WaitTextLoad, 2);
    };
    plan.work = [this, self, ids, fields] {
        for (qint64 id : *ids) {
            auto row = std::make_shared<MemTable>();
            // The condition names just the id, without d_rveamt<>0. A note paid in full by the
            // receipt is therefore still found, and its row shows the zero.
            SrvGetPackData(*row, NHP_Edit1, 0, QStringLiteral("v_ss_sale a"), fields,
                           QStringLiteral("saleid desc"), 1, QStringLiteral("saleid=") + QString::number(id));
            if (!row->isActive() || row->isEmpty())
                break; // a failed read ends the loop; the rows not read keep their values
            bool copied = false;
            // copied is captured by reference and tested right after, which relies on Synchronize
            // returning only once the step has run. It stays false when the window is gone, and
            // that ends the loop.
            Synchronize([self, row, id, &copied] {
                if (!self)
                    return;
                MemTable &list = self->FDM_Master1;
                const int key = list.fieldIndex(QStringLiteral("saleid"));
                // The row is looked up by id, not by its earlier position. If the note is no
                // longer listed, nothing is changed and the loop goes on to the next id.
                for (int r = 0; key >= 0 && r < list.rowCount(); ++r) {
                    if (list.value(r, key).toLongLong() != id)
                        continue;
                    // Record numbers start at 1 and rows at 0, so row 4 is record 5.
                    list.setRecNo(r + 1);
                    list.edit();
                    // Columns are matched by name. A list column that the read did not bring keeps
                    // its value.
                    for (int c = 0; c < list.columnCount(); ++c) {
                        const int from = row->fieldIndex(list.column(c).name);
                        if (from >= 0)
                            list.setFieldValue(c, row->value(0, from));
                    }
                    list.post();
                    break;
                }
                copied = true;
            });
            if (!copied)
                break;
        }
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        self->cxGrid1->refresh();
        self->Pager->ShowListBusy(false, QString(), 1);
        Q_EMIT self->rowsReread();
    };
    RunWorker(this, std::move(plan));
}

void TFrm_SS_ChargeQuery1::SpBtCloseClick()
{
    closeWindow();
}
