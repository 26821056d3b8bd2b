/*
 * Runs a bill query window from its descriptor: a paged list of bills above, the lines of the
 * current bill below, with commands to audit, void, delete, edit, copy and print. Showing the
 * window loads the column settings first, then the list, and a finished list read or a change of
 * row starts the line read. Slow steps go through RunWorker plans that change widgets and the
 * shown tables inside Synchronize and hold the window by QPointer, as it may be gone when they
 * end. Pager->ListReady, LineBillID and m_lineReading decide whether a row change leads to a line
 * read.
 */
#include "documents/BillQueryWindow.h"

#include "core/session/AccountSettings.h"
#include "core/protocol/BillRequests.h"
#include "core/grid/BuildGridColumns.h"
#include "core/runtime/BusyWorker.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridNumericCell.h"
#include "core/grid/GridStyles.h"
#include "core/frames/ListPager.h"
#include "core/runtime/MessageSink.h"
#include "core/grid/OpenGridCfg.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/frames/SelectedRowsWalk.h"
#include "core/session/Session.h"
#include "core/grid/SetupListGrid.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SyncProcedure.h"
#include "core/frames/TFrm_Clt_ShowBillInfo.h"
#include "core/grid/WindowGridOptions.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/ActivityIndicator.h"
#include "printing/ExportPrintImages.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintEngine.h"
#include "printing/TFrm_Clt_FrxExport1.h"
#include "shell/TClt_DM1.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The modes of the busy step (ListPager): 0 a list read, -1 the grid set-up with both grids
// frozen, 1 the row re-read, the bill operations and the merged print.
constexpr int kBillQueryReadMode = 0;
constexpr int kBillQueryGridCfgMode = -1;
constexpr int kBillQueryRowMode = 1;

// Builds a flat button of the search bar. Auto-default is off, since in a dialog Qt would
// otherwise let Enter press the button while the operator types a search text.
QPushButton *billQueryButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setFlat(true);
    return b;
}

// The list grid of the window plus the hint on its right-click menu.
void billQuerySetupGrid(DataGrid *grid, MemTable *rows, bool checks)
{
    SetupListGrid(grid, rows);
    grid->setRowCheckBoxesVisible(checks);
    grid->setToolTip(QStringLiteral("单击右键更多操作......"));
}

// The re-read row into the list's row: field by field in the list's order, by name, as
// text; the first field the fresh row lacks or refuses ends the copying.
void billQueryCopyRow(MemTable &list, int row, const MemTable &fresh)
{
    // A row of -1, as billQueryRowOf gives for a bill that has left the list, ends here, and so
    // does a read that brought no row; the list then keeps its old values.
    if (!fresh.isActive() || fresh.isEmpty() || row < 0 || row >= list.rowCount())
        return;
    list.setRecNo(row + 1);
    if (!list.edit())
        return;
    const QVector<MemColumn> &columns = list.columns();
    // If the list has fields A, B and C and the fresh row lacks B, A is copied while B and C keep
    // their old values. The record is posted and committed in that case too, so the table is not
    // left in edit state.
    for (int c = 0; c < columns.size(); ++c) {
        const int from = fresh.fieldIndex(columns.at(c).name);
        if (from < 0)
            break;
        const QVariant v = fresh.value(0, from);
        if (!list.setFieldValue(c, v.isNull() ? QVariant() : QVariant(v.toString())))
            break;
    }
    list.post();
    list.commitChanges();
}

// Finds a bill by scanning the key column and gives its zero-based table row, or -1 when the
// column or the id is missing. Callers look the row up just before using it, because a row number
// does not outlast a delete or a new read.
int billQueryRowOf(const MemTable &table, const QString &keyField, qint64 id)
{
    const int key = table.fieldIndex(keyField);
    if (key < 0)
        return -1;
    for (int r = 0; r < table.rowCount(); ++r)
        if (table.value(r, key).toLongLong() == id)
            return r;
    return -1;
}

} // namespace

// The base class is built before m_d, so it can still read the caption from the descriptor before
// the descriptor is moved. The body sizes the window before buildUi, which derives the splitter
// sizes from width() and height(), and connectUi comes last because it needs the widgets and
// actions to exist.
BillQueryWindow::BillQueryWindow(BillQueryDescriptor descriptor, QWidget *owner)
    : TabbedListWindow(descriptor.caption, owner), m_d(std::move(descriptor))
{
    setObjectName(m_d.windowClass);
    if (session().MainClientWidth <= 0 || session().MainClientHeight <= 0)
        resize(m_d.designSize);
    for (HttpClient *c : {&NHP_Master1, &NHP_Detail1, &NHP_Edit1})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    buildUi();
    connectUi();
}

// The grids are child widgets, which Qt deletes only after this class's own members, the tables
// among them, are gone. Detaching the tables here keeps the grids from pointing at destroyed
// tables in between.
BillQueryWindow::~BillQueryWindow()
{
    cxGDBTV_M->setTable(nullptr);
    cxGDBTV_D1->setTable(nullptr);
}

// Creates the widgets, menus and pager from the descriptor without reading any bills. Items for
// commands the descriptor switches off are not created, which is why connectUi tests N1, N2, N7
// and N13 before connecting them.
void BillQueryWindow::buildUi()
{
    // Left: the preset tree on its one tab.
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    TreeView1 = new QTreeWidget(cxPageControl1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *root = new QTreeWidgetItem(TreeView1, QStringList{m_d.presets.root});
    for (const QString &p : std::as_const(m_d.presets.presets))
        new QTreeWidgetItem(root, QStringList{p});
    TreeView1->expandAll();
    cxPageControl1->addTab(TreeView1, QStringLiteral("日期范围"));
    cxPageControl1->setMinimumWidth(120);

    // The search bar with the tool buttons at its right end.
    auto *barWidget = new QWidget(this);
    barWidget->setObjectName(QStringLiteral("Panel2"));
    barWidget->setFixedHeight(50);
    auto *bar = new QHBoxLayout(barWidget);
    auto *fieldLabel = new QLabel(QStringLiteral("字段名："), barWidget);
    ComboBox1 = new QComboBox(barWidget);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (const BillQuerySearchItem &item : std::as_const(m_d.searchItems))
        ComboBox1->addItem(item.caption);
    // At least 1, so that an empty item list does not ask for a popup of zero rows.
    ComboBox1->setMaxVisibleItems(qMax(1, ComboBox1->count()));
    auto *condLabel = new QLabel(QStringLiteral("条件："), barWidget);
    Edit1 = new QLineEdit(barWidget);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    SpeedButton3 = billQueryButton(barWidget, "SpeedButton3", QStringLiteral("查询"));
    watchSearchBar(ComboBox1, Edit1, [this] { SpeedButton3Click(); });
    SpBtPass = billQueryButton(barWidget, "SpBtPass", QStringLiteral("审核"));
    SpBtDelete = billQueryButton(barWidget, "SpBtDelete", QStringLiteral("删除"));
    SpeedButton19 = billQueryButton(barWidget, "SpeedButton19", QStringLiteral("打印"));
    SpBtClose = billQueryButton(barWidget, "SpBtClose", QStringLiteral("退出"));
    bar->addWidget(fieldLabel);
    bar->addWidget(ComboBox1);
    bar->addWidget(condLabel);
    bar->addWidget(Edit1, 1);
    bar->addWidget(SpeedButton3);
    bar->addStretch(1);
    for (QPushButton *b : {SpBtPass, SpBtDelete, SpeedButton19, SpBtClose})
        bar->addWidget(b);

    cxGDBTV_M = new DataGrid(this);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    billQuerySetupGrid(cxGDBTV_M, &FDM_Master1, true);
    if (m_d.listCellDraw)
        cxGDBTV_M->setCellDrawHandler(m_d.listCellDraw);

    cxPageControl2 = new QTabWidget(this);
    cxPageControl2->setObjectName(QStringLiteral("cxPageControl2"));
    cxGDBTV_D1 = new DataGrid(cxPageControl2);
    cxGDBTV_D1->setObjectName(QStringLiteral("cxGDBTV_D1"));
    billQuerySetupGrid(cxGDBTV_D1, &FDM_Detail1, false);
    if (m_d.lineCellDraw)
        cxGDBTV_D1->setCellDrawHandler(m_d.lineCellDraw);
    cxPageControl2->addTab(cxGDBTV_D1, m_d.lineTab);
    AID_Detail1 = new ActivityIndicator(cxGDBTV_D1);
    AID_Detail1->setObjectName(QStringLiteral("AID_Detail1"));
    AID_Detail1->setFixedSize(32, 32);
    ShowActivity(AID_Detail1, false);

    // Menus
    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    Refresh1 = AddRefreshAction(AutoResfreshPop1, this, "Refresh1");
    AutoResfreshPop1->addSeparator();
    N11 = AddMenuAction(AutoResfreshPop1, "N11", QStringLiteral("反审核"));
    if (m_d.hasVoid) {
        AutoResfreshPop1->addSeparator();
        N1 = AddMenuAction(AutoResfreshPop1, "N1", QStringLiteral("作废"));
        N2 = AddMenuAction(AutoResfreshPop1, "N2", QStringLiteral("反作废"));
    }
    AutoResfreshPop1->addSeparator();
    if (m_d.hasCopy)
        N7 = AddMenuAction(AutoResfreshPop1, "N7", QStringLiteral("复制单据"));
    N8 = AddMenuAction(AutoResfreshPop1, "N8", QStringLiteral("修改单据"));
    N9 = AddMenuAction(AutoResfreshPop1, "N9", QStringLiteral("操作日志"));
    if (m_d.hasPrintImages) {
        AutoResfreshPop1->addSeparator();
        N13 = AddMenuAction(AutoResfreshPop1, "N13", QStringLiteral("导出打印图片"));
    }
    AutoResfreshPop1->addSeparator();
    N5 = AddMenuAction(AutoResfreshPop1, "N5", QStringLiteral("表格列配置"));
    DetailPop1 = new QMenu(this);
    DetailPop1->setObjectName(QStringLiteral("DetailPop1"));
    for (const BillQueryDescriptor::LineCommand &c : std::as_const(m_d.lineCommands)) {
        QAction *a = DetailPop1->addAction(c.caption);
        a->setObjectName(c.objectName);
        // The action keeps its own copy of the hook, so it does not depend on a reference into the
        // descriptor's list.
        const auto run = c.run;
        connect(a, &QAction::triggered, this, [this, run] {
            if (run)
                run(*this);
        });
    }
    if (!m_d.lineCommands.isEmpty())
        DetailPop1->addSeparator();
    MenuItem1 = AddMenuAction(DetailPop1, "MenuItem1", QStringLiteral("表格列配置"));
    PM_Print = new QMenu(this);
    PM_Print->setObjectName(QStringLiteral("PM_Print"));

    Pager = new ListPager(this, this);
    Pager->ListGrid = cxGDBTV_M;
    Pager->LineGrid = cxGDBTV_D1;
    Pager->LineTable = &FDM_Detail1;
    Pager->Source.table = &FDM_Master1;
    Pager->Source.client = &NHP_Master1;
    Pager->Source.view = m_d.view;
    Pager->Source.sort = m_d.sort;
    // Fields and condition are given as functions because they change after this point: ListFields
    // is filled by the column settings, and the condition follows the search and the preset tree
    // at the time of each read. Until ListFields is filled, every field is asked for.
    Pager->Source.fields = [this] { return ListFields.isEmpty() ? QStringLiteral("*") : ListFields; };
    Pager->Source.condition = [this] { return BuildListCondition(); };
    Pager->Source.endMode = kBillQueryReadMode;

    auto *lists = new QSplitter(Qt::Vertical, this);
    lists->setObjectName(QStringLiteral("cxSplitter2"));
    lists->addWidget(cxGDBTV_M);
    lists->addWidget(cxPageControl2);
    lists->setChildrenCollapsible(false);
    // Extra height goes to the bill list, while the line area keeps its size when the window
    // grows.
    lists->setStretchFactor(0, 1);
    lists->setSizes({qMax(100, height() - 50 - 204 - 30), 204});
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(barWidget);
    rightLayout->addWidget(lists, 1);
    rightLayout->addWidget(Pager);
    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("cxSplitter1"));
    splitter->addWidget(cxPageControl1);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, qMax(200, width() - 160)});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter, 1);
}

void BillQueryWindow::connectUi()
{
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    // Qt emits activated only when the operator picks an item, so setting the index in FormShow
    // does not start a query. The same holds for itemClicked on the preset tree.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &BillQueryWindow::ComboBox1Change);
    connect(SpeedButton3, &QPushButton::clicked, this, &BillQueryWindow::SpeedButton3Click);
    connect(SpBtPass, &QPushButton::clicked, this, &BillQueryWindow::SpBtPassClick);
    connect(SpBtDelete, &QPushButton::clicked, this, &BillQueryWindow::SpBtDeleteClick);
    connect(SpeedButton19, &QPushButton::clicked, this, &BillQueryWindow::SpeedButton19Click);
    connect(SpBtClose, &QPushButton::clicked, this, &BillQueryWindow::closeWindow);
    connect(Refresh1, &QAction::triggered, this, &BillQueryWindow::Refresh1Click);
    connect(N11, &QAction::triggered, this, &BillQueryWindow::N11Click);
    // Null when the descriptor has no void commands; the other optional actions are tested in the
    // same way.
    if (N1)
        connect(N1, &QAction::triggered, this, &BillQueryWindow::N1Click);
    if (N2)
        connect(N2, &QAction::triggered, this, &BillQueryWindow::N2Click);
    if (N7)
        connect(N7, &QAction::triggered, this, &BillQueryWindow::N7Click);
    connect(N8, &QAction::triggered, this, &BillQueryWindow::N8Click);
    connect(N9, &QAction::triggered, this, &BillQueryWindow::N9Click);
    if (N13)
        connect(N13, &QAction::triggered, this, &BillQueryWindow::N13Click);
    connect(N5, &QAction::triggered, this, &BillQueryWindow::N5Click);
    connect(MenuItem1, &QAction::triggered, this, &BillQueryWindow::MenuItem1Click);
    connect(cxGDBTV_M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { AutoResfreshPop1->popup(cxGDBTV_M->viewport()->mapToGlobal(at)); });
    connect(cxGDBTV_D1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { DetailPop1->popup(cxGDBTV_D1->viewport()->mapToGlobal(at)); });
    // Activating a bill does the same as the edit command, including its checks for an empty list
    // and a missing hook.
    connect(cxGDBTV_M, &DataGrid::tableRowActivated, this, [this] { N8Click(); });
    connect(cxGDBTV_D1, &DataGrid::tableRowActivated, this, [this] {
        if (m_d.lineDoubleClick)
            m_d.lineDoubleClick(*this);
    });
    connect(cxGDBTV_M, &DataGrid::currentTableRowChanged, this, &BillQueryWindow::currentRowChanged);
    // A read may select the row that was current before it: the lines follow all the same.
    connect(Pager, &ListPager::listReadFinished, this, [this] {
        if (cxGDBTV_M->recordCount() > 0)
            currentRowChanged();
    });
}

// ---- Window

void BillQueryWindow::FormShow()
{
    ComboBox1->setCurrentIndex(0);
    QTreeWidgetItem *root = TreeView1->topLevelItem(0);
    // Selects the first preset under the root, or the root itself when there are no presets, so
    // the first read is already limited by that choice.
    TreeView1->setCurrentItem(root && root->childCount() > 0 ? root->child(0) : root);
    Pager->CurPage = 1;
    Pager->PagedFlag = 1;
    Pager->PageMove = 0;
    SearchCond = QStringLiteral("1=1");
    GridCfgScope = 0;
    StartGridCfg();
}

void BillQueryWindow::closeTables()
{
    FDM_Master1.close();
    FDM_Detail1.close();
}

// An empty code means the command needs no right; any other code is left to CheckRight, with
// StaffRecord as its refusal path.
bool BillQueryWindow::allowed(const QString &code) const
{
    return code.isEmpty() || CheckRight(code, RefusalPath::StaffRecord);
}

bool BillQueryWindow::listIsEmpty() const
{
    return !FDM_Master1.isActive() || FDM_Master1.isEmpty();
}

// Gives the key of the grid's current bill, or 0 when there is no current row, no key column or a
// row beyond the table. Callers treat 0 and below as "no bill" and do nothing or clear the lines.
int BillQueryWindow::CurrentBillID() const
{
    const int row = cxGDBTV_M->currentTableRow();
    const int key = FDM_Master1.fieldIndex(m_d.keyField);
    if (row < 0 || key < 0 || row >= FDM_Master1.rowCount())
        return 0;
    return FDM_Master1.value(row, key).toInt();
}

// Gives -1 only when there are no lines. When lines exist but the grid has no usable current row,
// it falls back to row 0, so a line command still has a line to work on.
int BillQueryWindow::CurrentLineRow() const
{
    if (!FDM_Detail1.isActive() || FDM_Detail1.isEmpty())
        return -1;
    const int row = cxGDBTV_D1->currentTableRow();
    return row >= 0 && row < FDM_Detail1.rowCount() ? row : 0;
}

// ---- Column settings

void BillQueryWindow::StartGridCfg()
{
    QPointer<BillQueryWindow> self(this);
    const int scope = GridCfgScope;
    const QString windowClass = m_d.windowClass;
    // Shared between the worker and the synchronized steps, so the settings live as long as any
    // step of the plan still needs them.
    auto listCfg = std::make_shared<MemTable>();
    auto lineCfg = std::make_shared<MemTable>();
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->Pager->ShowListBusy(true, session().WaitTextGridCfg, kBillQueryGridCfgMode);
    };
    plan.work = [self, scope, windowClass, listCfg, lineCfg] {
        // This worker uses a client of its own rather than one of the window's, so it does not
        // touch a member of a window that may be gone.
        HttpClient client;
        client.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
        if (scope == 0 || scope == 1) {
            LoadGridColumns(*listCfg, client, WindowGridOptions(windowClass, 0).gridName, true);
            Synchronize([self, listCfg, windowClass] {
                if (!self)
                    return;
                const GridColumnsBuild build = BuildGridColumns(*listCfg, WindowGridOptions(windowClass, 0));
                // The old rows are closed before the new columns are applied, as they were read
                // with the previous field list; the read in the after step fills the table again.
                self->FDM_Master1.close();
                ApplyGridColumns(self->cxGDBTV_M, build);
                // The field list goes into the next list read and into each single-row read, so
                // that a re-read row carries the fields the list has.
                self->ListFields = build.fieldList;
            });
        }
        if (scope == 0 || scope == 2) {
            LoadGridColumns(*lineCfg, client, WindowGridOptions(windowClass, 1).gridName, true);
            Synchronize([self, lineCfg, windowClass] {
                if (!self)
                    return;
                const GridColumnsBuild build = BuildGridColumns(*lineCfg, WindowGridOptions(windowClass, 1));
                self->FDM_Detail1.close();
                ApplyGridColumns(self->cxGDBTV_D1, build);
                self->LineFields = build.fieldList;
            });
        }
    };
    plan.busyOff = [self] {
        if (self)
            self->Pager->ShowListBusy(false, QString(), kBillQueryGridCfgMode);
    };
    plan.after = [self, scope] {
        Synchronize([self, scope] {
            if (!self)
                return;
            // New line columns need only the lines of the current bill again. For the other scopes
            // the list is read, and the lines follow when listReadFinished arrives.
            if (scope == 2) {
                self->LineBillID = self->CurrentBillID();
                self->StartLineRead();
            } else {
                self->Pager->StartListRead();
            }
        });
    };
    RunWorker(this, std::move(plan));
}

void BillQueryWindow::N5Click()
{
    // A false result means there is nothing to reload, so the columns and rows stay as they are.
    if (!OpenGridCfg(WindowGridOptions(m_d.windowClass, 0).gridName))
        return;
    GridCfgScope = 1;
    StartGridCfg();
}

void BillQueryWindow::MenuItem1Click()
{
    if (!OpenGridCfg(WindowGridOptions(m_d.windowClass, 1).gridName))
        return;
    // Scope 2 leaves the bill list and its page alone.
    GridCfgScope = 2;
    StartGridCfg();
}

// ---- Query

QString BillQueryWindow::SearchCondition(int item, const QString &text, bool *read) const
{
    if (read)
        *read = true;
    const QString t = EscapeQuotes(text);
    if (t.isEmpty())
        return QStringLiteral(" 1=1");
    if (item < 0 || item >= m_d.searchItems.size())
        return SearchCond;
    const BillQuerySearchItem &it = m_d.searchItems.at(item);
    if (it.pieces.isEmpty()) {
        if (read)
            *read = false;
        return SearchCond;
    }
    QString fragment;
    // For an item with the single piece on billcode, the text 12 gives " a.billcode like '%12%'".
    // Items with several pieces open a bracket in the first and close it in the last, so that
    // their "or" parts stay together when a preset is added.
    for (const auto &piece : it.pieces)
        fragment += piece.first + t + piece.second;
    return fragment;
}

// Called by the pager for its reads. SearchCond stays free of the preset and only ListCond holds
// the combination; otherwise each read would add the preset once more.
QString BillQueryWindow::BuildListCondition()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    // The index is -1 without a selected node, 0 for the root and 1 for any preset; which preset
    // it is travels in the node's text.
    const int index = !node ? -1 : node == TreeView1->topLevelItem(0) ? 0 : 1;
    ListCond = ApplyFilterPreset(SearchCond, index, node ? node->text(0) : QString());
    return ListCond;
}

void BillQueryWindow::NewQuery()
{
    Pager->NewQuery();
}

void BillQueryWindow::SpeedButton3Click()
{
    bool read = true;
    SearchCond = SearchCondition(ComboBox1->currentIndex(), Edit1->text(), &read);
    // An item without pieces starts no read here, because ComboBox1Change already queried when it
    // was picked.
    if (read)
        NewQuery();
}

// An item without pieces needs no text, so picking it drops the search and reads at once. Any
// other item moves the focus to the text field and waits for the search button or the search bar's
// own handling.
void BillQueryWindow::ComboBox1Change(int index)
{
    if (index >= 0 && index < m_d.searchItems.size() && m_d.searchItems.at(index).pieces.isEmpty()) {
        SearchCond = QStringLiteral("1=1");
        NewQuery();
        return;
    }
    Edit1->setFocus();
}

void BillQueryWindow::TreeView1Click()
{
    if (!TreeView1->currentItem())
        return;
    // Picking a preset drops the running search. The text stays in Edit1 but has no effect until
    // the operator searches again.
    SearchCond = QStringLiteral("1=1");
    NewQuery();
}

void BillQueryWindow::Refresh1Click()
{
    Pager->Refresh();
}

// ---- Lines

void BillQueryWindow::currentRowChanged()
{
    if (Pager->ListReady != 1)
        return;
    // LineBillID is what the operator wants to see. It is set even while a line read is running,
    // which is how that read finds out it is outdated.
    LineBillID = CurrentBillID();
    if (LineBillID <= 0) {
        FDM_Detail1.close();
        cxGDBTV_D1->refresh();
        return;
    }
    StartLineRead();
}

// Reads the lines of LineBillID on a worker. If bill 10 is being read and the operator moves on to
// 11 and then 12, both calls return at once and LineBillID ends at 12. The rows of 10 are then
// thrown away and the busyOff step starts a read of 12, so 11 is skipped.
void BillQueryWindow::StartLineRead()
{
    // One read at a time; the running one looks at LineBillID again when it ends.
    if (m_lineReading || LineBillID <= 0)
        return;
    m_lineReading = true;
    // The worker keeps the id it began with, to be compared with LineBillID when the rows arrive.
    const int id = LineBillID;
    const QString fields = LineFields.isEmpty() ? QStringLiteral("*") : LineFields;
    const QString view = m_d.lineView;
    const QString sort = m_d.lineSort;
    const QString condition = m_d.keyField + u'=' + QString::number(id);
    QPointer<BillQueryWindow> self(this);
    // The rows land in a table of the plan and are handed to FDM_Detail1 inside Synchronize, so
    // the grid does not show a table that a worker is still filling.
    auto rows = std::make_shared<MemTable>();
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            ShowGridActivity(self->cxGDBTV_D1, self->AID_Detail1, true);
    };
    plan.work = [self, rows, fields, view, sort, condition, id] {
        if (!self)
            return;
        SrvGetPackData(*rows, self->NHP_Detail1, 0, view, fields, sort, 1, condition);
        Synchronize([self, rows, id] {
            // A read the selection has left behind lands nowhere.
            if (!self || self->LineBillID != id)
                return;
            // A read that brought no active table closes the lines, so the previous bill's lines
            // do not stay under the new bill.
            if (rows->isActive())
                self->FDM_Detail1.takeRows(std::move(*rows));
            else
                self->FDM_Detail1.close();
        });
    };
    plan.busyOff = [self, id] {
        if (!self)
            return;
        ShowGridActivity(self->cxGDBTV_D1, self->AID_Detail1, false);
        // Cleared before the next StartLineRead, which would otherwise return at its first test
        // and leave the newer bill unread.
        self->m_lineReading = false;
        if (self->LineBillID != id && self->LineBillID > 0)
            self->StartLineRead();
    };
    RunWorker(this, std::move(plan));
}

// ---- Bill operations

void BillQueryWindow::billOperation(const QString &right, const QString &question, int proflag, int billflag)
{
    if (!allowed(right) || listIsEmpty())
        return;
    if (!MessageSink::instance().question(question, this))
        return;
    // A delete removes rows from under the selection, so row changes are muted until it is over.
    // It is set after the question, because a "no" would otherwise leave the line reads switched
    // off.
    if (proflag == 4)
        Pager->ListReady = 0;
    OpProFlag = proflag;
    OpBillFlag = billflag;
    RunBillOperations();
}

void BillQueryWindow::SpBtPassClick()
{
    billOperation(m_d.auditRight, QStringLiteral("是否确定审核单据？"), 0, m_d.billFlag);
}

void BillQueryWindow::N11Click()
{
    billOperation(m_d.unauditRight, QStringLiteral("是否确定反审核单据？"), 1, m_d.billFlag);
}

void BillQueryWindow::N1Click()
{
    billOperation(m_d.voidRight, QStringLiteral("是否确定作废单据？"), 2, m_d.voidBillFlag);
}

void BillQueryWindow::N2Click()
{
    billOperation(m_d.unvoidRight, QStringLiteral("是否确定反作废单据？"), 3, m_d.voidBillFlag);
}

void BillQueryWindow::SpBtDeleteClick()
{
    billOperation(m_d.deleteRight, QStringLiteral("是否确定删除？"), 4, m_d.billFlag);
}

// Runs the operation in OpProFlag and OpBillFlag on every row the walk collects. Each bill is sent
// on its own, so a refused one is reported while the others still go through. Bills that stay are
// re-read one by one; deleted ones are gathered and taken out of the list together at the end.
void BillQueryWindow::RunBillOperations()
{
    const QList<SelectedRowsWalk::Row> rows = SelectedRowsWalk::Collect(cxGDBTV_M, m_d.keyField);
    if (rows.isEmpty()) {
        // With nothing to process no worker starts, so the ListReady that a delete set to 0 has to
        // be restored here.
        Pager->ListReady = 1;
        return;
    }
    // Flags, key and fields are copied for the worker, so a change of the members does not reach a
    // running operation.
    const int proflag = OpProFlag;
    const int billflag = OpBillFlag;
    const QString key = m_d.keyField;
    const QString fields = ListFields.isEmpty() ? QStringLiteral("*") : ListFields;
    QPointer<BillQueryWindow> self(this);
    auto failures = std::make_shared<QString>();
    auto deleted = std::make_shared<QList<qint64>>();
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->Pager->ShowListBusy(true, session().WaitTextSave, kBillQueryRowMode);
    };
    plan.work = [self, rows, proflag, billflag, key, fields, failures, deleted] {
        if (!self)
            return;
        HttpClient *client = &self->NHP_Edit1;
        *failures = SelectedRowsWalk::Run(
            rows,
            [&](const SelectedRowsWalk::Row &r) {
                QString msg;
                SrvYesNoDelBill(msg, *client, 0, proflag, billflag, int(r.id));
                // A non-empty message means the server refused: the row is neither re-read nor
                // marked as deleted, and the text goes into the failure report.
                if (!msg.isEmpty())
                    return msg;
                if (proflag == 4) {
                    deleted->append(r.id);
                    return msg;
                }
                // The row shows the server's state.
                self->reloadRow(r.id, fields);
                return msg;
            },
            QStringLiteral("序号"), QStringLiteral("操作失败："), nullptr);
        Synchronize([self, deleted, key] {
            if (!self)
                return;
            // The ticks are taken off while the deleted rows are still in the table, since
            // billQueryRowOf could not find them after RemoveRows.
            if (!deleted->isEmpty()) {
                for (qint64 id : std::as_const(*deleted)) {
                    const int row = billQueryRowOf(self->FDM_Master1, key, id);
                    if (row >= 0)
                        self->cxGDBTV_M->setRowChecked(row, false);
                }
                self->cxGDBTV_M->clearSelection();
                SelectedRowsWalk::RemoveRows(self->FDM_Master1, key, *deleted);
            }
            // Without any bill left there is no current row to follow, so the lines are cleared
            // directly.
            if (self->listIsEmpty()) {
                self->FDM_Detail1.close();
                self->cxGDBTV_D1->refresh();
            }
        });
    };
    plan.busyOff = [self, proflag] {
        if (!self)
            return;
        // This has to come before currentRowChanged, which does nothing until ListReady is 1.
        self->Pager->ListReady = 1;
        self->Pager->ShowListBusy(false, QString(), kBillQueryRowMode);
        // Deleted rows may have moved the current row to a note whose lines are not shown.
        if (proflag == 4)
            self->currentRowChanged();
    };
    // Failures are shown after the busy state has ended, so the report does not appear over a
    // frozen list.
    plan.after = [self, failures] {
        if (!failures->isEmpty())
            Synchronize([self, failures] {
                if (self)
                    ShowFailedRecords(self, *failures);
            });
    };
    RunWorker(this, std::move(plan));
}

// ---- Editing, copying, the log

void BillQueryWindow::N8Click()
{
    if (listIsEmpty() || !m_d.editBill)
        return;
    const int id = CurrentBillID();
    if (id <= 0 || !m_d.editBill(*this, id))
        return;
    startRowReread();
}

// Reads one bill of the list again, then its lines. The list itself is not read again, so page,
// order and position stay, even if the edited bill no longer meets the search condition.
void BillQueryWindow::startRowReread()
{
    const int id = CurrentBillID();
    if (id <= 0)
        return;
    const QString fields = ListFields.isEmpty() ? QStringLiteral("*") : ListFields;
    QPointer<BillQueryWindow> self(this);
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->Pager->ShowListBusy(true, session().WaitTextLoad, kBillQueryRowMode);
    };
    plan.work = [self, fields, id] {
        if (!self)
            return;
        self->reloadRow(id, fields);
        Synchronize([self, id] {
            // Points the line read at the edited bill before busyOff starts it, in case the
            // selection state was changed in the meantime.
            if (self)
                self->LineBillID = id;
        });
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        self->Pager->ShowListBusy(false, QString(), kBillQueryRowMode);
        self->StartLineRead();
    };
    RunWorker(this, std::move(plan));
}

// The standard re-read of one bill. The server is asked on the calling worker thread, with
// FDM_Edit1 as the landing table, and the copy into the visible list runs inside Synchronize. The
// row is looked up by key only there, because its position may have changed during the request.
void BillQueryWindow::ReloadBillRow(qint64 billId, const QString &fields)
{
    SrvGetPackData(FDM_Edit1, NHP_Edit1, 0, m_d.view, fields, m_d.sort, 1,
                   m_d.keyField + u'=' + QString::number(billId));
    QPointer<BillQueryWindow> self(this);
    const QString key = m_d.keyField;
    Synchronize([self, key, billId] {
        if (self)
            billQueryCopyRow(self->FDM_Master1, billQueryRowOf(self->FDM_Master1, key, billId),
                             self->FDM_Edit1);
    });
}

// A descriptor with a reloadRow hook replaces the standard read completely. Both the bill
// operations and the re-read after an edit come through here, so the hook covers both, and it runs
// on the worker thread.
void BillQueryWindow::reloadRow(qint64 billId, const QString &fields)
{
    if (m_d.reloadRow)
        m_d.reloadRow(*this, billId, fields);
    else
        ReloadBillRow(billId, fields);
}

void BillQueryWindow::N7Click()
{
    if (listIsEmpty() || !m_d.copyBill)
        return;
    const int id = CurrentBillID();
    if (id > 0)
        m_d.copyBill(*this, id);
}

void BillQueryWindow::N9Click()
{
    if (listIsEmpty())
        return;
    const int id = CurrentBillID();
    if (id > 0)
        ShowOpLog(id, m_d.logFlag);
}

// ---- Printing

void BillQueryWindow::SpeedButton19Click()
{
    if (!allowed(m_d.printRight))
        return;
    // Clearing a QMenu also deletes the actions it owns, and their connections go with them, so
    // the styles of earlier clicks do not pile up.
    PM_Print->clear();
    const QList<PrintStyleItem> styles = PrintCfgTable().boxItems(m_d.printMenuSql);
    for (const PrintStyleItem &s : styles) {
        QAction *a = PM_Print->addAction(s.stylename);
        a->setObjectName(QStringLiteral("DefaultName_") + QString::number(s.RecID));
        a->setData(s.RecID);
        a->setProperty("helpContext", s.flag2);
        const int recId = s.RecID;
        connect(a, &QAction::triggered, this, [this, recId] { PrintStyleClick(recId); });
    }
    PopupBelow(SpeedButton19, PM_Print);
}

// Remembers the style, then chooses the way to print: with printfixed set, all selected bills are
// prepared as one print on a worker, otherwise each bill is printed by a call of its own.
void BillQueryWindow::PrintStyleClick(int recId)
{
    PrintStyleID = recId;
    if (listIsEmpty())
        return;
    if (accountSettings().printfixed)
        startMergedPrint();
    else
        printSeparately();
}

// Prints the bills one after another in the order of the walk, directly in the calling thread and
// without the busy state that the merged print uses.
void BillQueryWindow::printSeparately()
{
    const QList<SelectedRowsWalk::Row> rows = SelectedRowsWalk::Collect(cxGDBTV_M, m_d.keyField);
    for (const SelectedRowsWalk::Row &r : rows)
        PrintBill(0, int(r.id), QString(), m_d.keyField, &FDM_Master1, 1, PrintStyleID, false, this);
    cxGDBTV_M->viewport()->update();
}

// Prepares the selected bills as one print on a worker and shows or prints the result when the
// busy state has ended. The style and key are copied first, so a style picked later does not
// change the running job.
void BillQueryWindow::startMergedPrint()
{
    // The walk gives the last ticked first; the print takes them in the order the list shows.
    const QList<SelectedRowsWalk::Row> rows = SelectedRowsWalk::Collect(cxGDBTV_M, m_d.keyField);
    if (rows.isEmpty())
        return;
    auto ids = std::make_shared<QList<int>>();
    // A walk of 30, 20, 10 becomes the id list 10, 20, 30.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        ids->append(int(it->id));
    // Carries the result from the worker to the after step: first is success, second the error
    // text. It starts as false, so a plan that ends early does not count as prepared.
    auto outcome = std::make_shared<QPair<bool, QString>>(false, QString());
    const QString key = m_d.keyField;
    const int styleId = PrintStyleID;
    QPointer<BillQueryWindow> self(this);
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->Pager->ShowListBusy(true, PrintLoadingText, kBillQueryRowMode);
    };
    plan.work = [self, ids, outcome, key, styleId] {
        if (!self)
            return;
        outcome->first = PrintSelectedBills(*ids, &self->FDM_Master1, key, styleId, &outcome->second);
    };
    plan.busyOff = [self] {
        if (self)
            self->Pager->ShowListBusy(false, QString(), kBillQueryRowMode);
    };
    plan.after = [self, outcome] {
        Synchronize([self, outcome] {
            if (!self)
                return;
            // The busy text is shown as it stands, while any other error text gets the general
            // failure text in front of it.
            if (outcome->first)
                ShowOrPrintPrepared(self);
            else
                MessageSink::instance().information(
                    outcome->second == PrintBusyText ? PrintBusyText : PrintDataFailedText + outcome->second,
                    self);
        });
    };
    RunWorker(this, std::move(plan));
}

// Exports the print images of the selected bills. The dialog's answer comes back through
// session().ExportConfirmed and the input of the export goes through Clt_DM1, so both have to be
// set in this order before ExportPrintImages is called.
void BillQueryWindow::N13Click()
{
    if (!allowed(m_d.printRight) || listIsEmpty())
        return;
    // Reset first, so that a confirmation left from an earlier export does not count when this
    // dialog is cancelled.
    session().ExportConfirmed = false;
    {
        // The inner block destroys the dialog before the export begins.
        TFrm_Clt_FrxExport1 dialog(this);
        dialog.exec();
    }
    if (!session().ExportConfirmed || !Clt_DM1)
        return;
    // The export takes the view's selected rows: the ticked ones, when any is ticked.
    const std::vector<int> ticked = cxGDBTV_M->checkedTableRows();
    // With no row ticked the grid's present selection is kept and exported as it is.
    if (!ticked.empty()) {
        cxGDBTV_M->clearSelection();
        const QSet<int> tickedRows(ticked.begin(), ticked.end());
        QItemSelection selection;
        QAbstractItemModel *model = cxGDBTV_M->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            // Ticks are table rows but a selection needs grid rows, and the two can differ in
            // order. If table rows 4 and 7 are ticked and shown at grid rows 0 and 2, then grid
            // rows 0 and 2 are selected.
            const int tr = cxGDBTV_M->gridModel()->tableRow(r);
            if (tickedRows.contains(tr))
                selection.select(model->index(r, 0), model->index(r, model->columnCount() - 1));
        }
        // The rows are gathered first and selected in one call, so listeners get one change rather
        // than one per row.
        cxGDBTV_M->selectionModel()->select(selection,
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // ExportPrintImages is given just the window as its argument, so the grid, the table, the key
    // field and the page number are placed in Clt_DM1 beforehand.
    Clt_DM1->ExportGrid = cxGDBTV_M;
    Clt_DM1->ExportView = cxGDBTV_M;
    Clt_DM1->ExportDataSet = &FDM_Master1;
    Clt_DM1->ExportKeyField = m_d.keyField;
    Clt_DM1->ExportPageNo = Pager->CurPage;
    ExportPrintImages(this);
}
