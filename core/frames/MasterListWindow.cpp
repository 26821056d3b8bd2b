/*
 * Builds a master-data list window from a Setup: category tree and status choices on the left,
 * search bar, grid and pager on the right. FormShow starts one worker for the tree and one for the
 * column settings, and the latter goes on to start the list read. Searches, status clicks and tree
 * clicks set SearchCond and ask the pager for page 1; the pager calls back BuildListCondition,
 * which adds status and tree node. Deletes and batch updates share walkSelectedRows, which sends
 * the requests on a worker and then applies the finished rows to the local table on the UI thread.
 */
#include "core/frames/MasterListWindow.h"

#include "core/grid/BuildGridColumns.h"
#include "core/runtime/BusyWorker.h"
#include "core/lookup/CategoryTree.h"
#include "core/runtime/Clock.h"
#include "core/grid/ColumnSettings.h"
#include "core/grid/GridExport.h"
#include "core/frames/ListPager.h"
#include "core/runtime/MessageSink.h"
#include "core/numbers/NumberText.h"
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
#include "platform/grid/DataGrid.h"
#include "platform/widgets/ActivityIndicator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// A busy step that ends without focusing a row: deletes and batch updates.
constexpr int kMasterListWalkMode = 1;
// The busy step of the column settings: every grid of the window frozen.
constexpr int kMasterListGridCfgMode = -1;

// A flat button of the query bar: as wide as the style makes it where the bar has room, and
// no narrower than its caption where it has not, so that the 条件 box keeps its room.
QPushButton *masterListButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setFlat(true);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(caption) + 2 * b->fontMetrics().averageCharWidth());
    return b;
}

} // namespace

// Builds the widgets, gives the pager its grid, table, client and callbacks, and connects the
// signals last. No list or tree is read here; that waits for FormShow.
MasterListWindow::MasterListWindow(const Setup &setup, QWidget *owner)
    : TabbedListWindow(setup.caption, owner), m_setup(setup)
{
    setObjectName(m_setup.windowClass);
    setEnforceMinSize(m_setup.enforceMinSize);
    // Tree, column settings, list and edits each have their own client, because FormShow starts
    // the tree and settings workers without waiting for one before the other.
    for (HttpClient *c : {&NHP_Master1, &NHP_Edit1, &NHP_Tree, &NHP_GridCfg})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    // Left: the tree on its tab, the status radios below it.
    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("Panel1"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    TreeTabs = new QTabWidget(left);
    TreeTabs->setObjectName(QStringLiteral("cxPageControl1"));
    TreeView1 = new QTreeWidget(TreeTabs);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeTabs->addTab(TreeView1, m_setup.treeTab);
    AID_Tree = new ActivityIndicator(TreeView1);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setFixedSize(32, 32);
    AID_Tree->hide();
    leftLayout->addWidget(TreeTabs, 1);
    auto *radios = new QHBoxLayout;
    // Addresses of the members, so the loop can fill them in. A caption missing from the Setup
    // comes out empty through value().
    QRadioButton **radioSlots[] = {&RadioButton1, &RadioButton2, &RadioButton3};
    for (int i = 0; i < 3; ++i) {
        *radioSlots[i] = new QRadioButton(m_setup.statusCaptions.value(i), left);
        (*radioSlots[i])->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        radios->addWidget(*radioSlots[i]);
    }
    // The window opens with the second choice, which BuildListCondition turns into a.useflag=0.
    // Setting it in code emits no clicked signal.
    RadioButton2->setChecked(true);
    leftLayout->addLayout(radios);
    // The three status choices stay whole however narrow the splitter is dragged.
    left->setMinimumWidth(std::max(120, radios->sizeHint().width()));

    // Right: the query bar with the record buttons, the grid, the pager.
    auto *bar = new QHBoxLayout;
    auto *fieldLabel = new QLabel(QStringLiteral("字段名："), this);
    fieldLabel->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (const MasterSearchMode &m : std::as_const(m_setup.searchModes))
        ComboBox1->addItem(m.caption);
    auto *condLabel = new QLabel(QStringLiteral("条件："), this);
    condLabel->setObjectName(QStringLiteral("Label2"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Room for a goods or customer name as typed, however many buttons share the bar.
    Edit1->setMinimumWidth(Edit1->fontMetrics().horizontalAdvance(QString(10, QChar(0x540D))) +
                           2 * Edit1->fontMetrics().averageCharWidth());
    SpeedButton3 = masterListButton(this, "SpeedButton3", QStringLiteral("查询"));
    watchSearchBar(ComboBox1, Edit1, [this] { SpeedButton3Click(); });
    bar->addWidget(fieldLabel);
    bar->addWidget(ComboBox1);
    bar->addWidget(condLabel);
    bar->addWidget(Edit1, 1);
    bar->addWidget(SpeedButton3);
    bar->addStretch(1);
    RecordButtons = new QHBoxLayout;
    SpBtAdd = masterListButton(this, "SpBtAdd", QStringLiteral("新增"));
    SpBtEdit = masterListButton(this, "SpBtEdit", QStringLiteral("修改"));
    SpBtDelete = masterListButton(this, "SpBtDelete", QStringLiteral("删除"));
    SpBtClose = masterListButton(this, "SpBtClose", QStringLiteral("退出"));
    for (QPushButton *b : {SpBtAdd, SpBtEdit, SpBtDelete, SpBtClose})
        RecordButtons->addWidget(b);
    bar->addLayout(RecordButtons);
    auto *barWidget = new QWidget(this);
    barWidget->setObjectName(QStringLiteral("Panel2"));
    barWidget->setLayout(bar);
    barWidget->setFixedHeight(50);

    cxGDBTV_M = new DataGrid(this);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    SetupListGrid(cxGDBTV_M, &FDM_Master1);

    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    N6 = AddRefreshAction(AutoResfreshPop1, this, "N6");
    AutoResfreshPop1->addSeparator();
    N8 = AddMenuAction(AutoResfreshPop1, "N8", QStringLiteral("导出数据"));
    N1 = AddMenuAction(AutoResfreshPop1, "N1", QStringLiteral("表格列配置"));
    TreePop1 = new QMenu(this);
    TreePop1->setObjectName(QStringLiteral("TreePop1"));
    MenuItem13 = AddMenuAction(TreePop1, "MenuItem13", QStringLiteral("刷新"));
    TreePop1->addSeparator();
    MenuItem16 = AddMenuAction(TreePop1, "MenuItem16", QStringLiteral("展开"));
    MenuItem17 = AddMenuAction(TreePop1, "MenuItem17", QStringLiteral("收拢"));

    Pager = new ListPager(this, this);
    Pager->ListGrid = cxGDBTV_M;
    Pager->Source.table = &FDM_Master1;
    Pager->Source.client = &NHP_Master1;
    Pager->Source.view = m_setup.view;
    Pager->Source.sort = m_setup.sort;
    // Without sendFields the pager asks for "*". The lambda looks at ListFields anew for each
    // read, so columns changed through the settings take effect with the next one.
    if (m_setup.sendFields)
        Pager->Source.fields = [this] { return ListFields; };
    Pager->Source.condition = [this] { return BuildListCondition(); };

    RightSplitter = new QSplitter(Qt::Vertical, this);
    RightSplitter->setObjectName(QStringLiteral("cxSplitter2"));
    RightSplitter->addWidget(cxGDBTV_M);
    RightSplitter->setChildrenCollapsible(false);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(barWidget);
    rightLayout->addWidget(RightSplitter, 1);
    rightLayout->addWidget(Pager);
    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("cxSplitter1"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({195, width() - 195});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter, 1);

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { TreePop1->popup(TreeView1->viewport()->mapToGlobal(at)); });
    connect(MenuItem13, &QAction::triggered, this, &MasterListWindow::StartTreeRead);
    connect(MenuItem16, &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(MenuItem17, &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);
    // Uses clicked and not toggled, which would also fire for the choice that loses its mark and
    // so start two queries.
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3})
        connect(r, &QRadioButton::clicked, this, &MasterListWindow::StatusClick);
    // The activated signal comes only from the user's choice, so setCurrentIndex in FormShow
    // starts no query.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &MasterListWindow::ComboBox1Change);
    connect(SpeedButton3, &QPushButton::clicked, this, &MasterListWindow::SpeedButton3Click);
    connect(SpBtAdd, &QPushButton::clicked, this, [this] { SpBtAddClick(); });
    connect(SpBtEdit, &QPushButton::clicked, this, [this] { SpBtEditClick(); });
    connect(cxGDBTV_M, &DataGrid::tableRowActivated, this, [this] { SpBtEditClick(); });
    connect(SpBtDelete, &QPushButton::clicked, this, &MasterListWindow::SpBtDeleteClick);
    connect(SpBtClose, &QPushButton::clicked, this, &MasterListWindow::closeWindow);
    connect(cxGDBTV_M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { AutoResfreshPop1->popup(cxGDBTV_M->viewport()->mapToGlobal(at)); });
    // Refresh keeps page and paging flag, unlike the search controls, which go back to page 1.
    connect(N6, &QAction::triggered, Pager, &ListPager::Refresh);
    connect(N8, &QAction::triggered, this, &MasterListWindow::N8Click);
    connect(N1, &QAction::triggered, this, &MasterListWindow::N1Click);
}

MasterListWindow::~MasterListWindow()
{
    // The table is a member and is destroyed before the grid, which as a child widget lives until
    // the QWidget base is torn down. The grid therefore has to let go of the table first.
    cxGDBTV_M->setTable(nullptr);
}

bool MasterListWindow::Allowed(const QString &code)
{
    // An empty code in the Setup means the action needs no right, and CheckRight is not asked.
    return code.isEmpty() || CheckRight(code, RefusalPath::BaseData);
}

void MasterListWindow::FormShow()
{
    ComboBox1->setCurrentIndex(0);
    // Shows every search mode without scrolling; qMax keeps the value at 1 when the Setup has
    // none.
    ComboBox1->setMaxVisibleItems(qMax(1, ComboBox1->count()));
    Pager->CurPage = 1;
    Pager->PagedFlag = 1;
    Pager->PageMove = 0;
    // A condition that is true for all rows, so the later parts can each be added with a leading "
    // and".
    SearchCond = QStringLiteral("1=1");
    cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));
    // Scope 0 makes StartGridCfg load the further grid settings too; N1Click changes it to 1.
    GridCfgScope = 0;
    // The tree may arrive before or after the list. That does no harm to the condition, since a
    // node counts only once it is the tree's current item.
    StartTreeRead();
    StartGridCfg();
}

// ---- Tree

void MasterListWindow::readTree(MemTable &rows, HttpClient &client)
{
    // Flag 0 asks for all rows in one go, because a tree built from a single page would lack
    // branches.
    SrvGetPackData(rows, client, 0, m_setup.treeTable, QStringLiteral("*"), QStringLiteral("tablecode asc"),
                   1, QString());
}

void MasterListWindow::buildTree(const MemTable &rows)
{
    BuildCategoryTree(rows, true, TreeView1, m_setup.treeKeyField);
}

QString MasterListWindow::treeCondition(const QTreeWidgetItem *node) const
{
    // A node with levelcode 0102 gives " and a.levelcode like '0102%'", which takes in that code
    // and every longer one beginning with it.
    return QStringLiteral(" and a.levelcode like '") + EscapeQuotes(NodeDataOf(node).levelcode) +
           QStringLiteral("%'");
}

void MasterListWindow::showTreeBusy(bool on)
{
    ShowTreeBusy(AID_Tree, TreeView1, on);
}

void MasterListWindow::StartTreeRead()
{
    QPointer<MasterListWindow> self(this);
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->showTreeBusy(true);
    };
    plan.work = [self] {
        if (!self)
            return;
        // The worker fills FDM_Tree, and the tree is built from it only in the synchronized step,
        // after the read is complete.
        self->readTree(self->FDM_Tree, self->NHP_Tree);
        Synchronize([self] {
            if (self)
                self->buildTree(self->FDM_Tree);
        });
    };
    plan.busyOff = [self] {
        if (self)
            self->showTreeBusy(false);
    };
    RunWorker(this, std::move(plan));
}

NODEDATA MasterListWindow::SelectedNode() const
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    // With no current item the caller gets the root's data, so the result can be used without a
    // test.
    return item ? NodeDataOf(item) : NODEDATA::root();
}

int MasterListWindow::DefaultGroupID() const
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    // No selection and the first top-level item both count as "no group", as does a negative id
    // through qMax; the result is 0 for each of them.
    if (!item || item == TreeView1->topLevelItem(0))
        return 0;
    return qMax(0, NodeDataOf(item).id);
}

QString MasterListWindow::DefaultGroupName() const
{
    // The name is given only along with a positive id, so a new record never gets a group name
    // without its group.
    return DefaultGroupID() > 0 ? SelectedNode().name : QString();
}

// ---- Column settings

void MasterListWindow::StartGridCfg()
{
    QPointer<MasterListWindow> self(this);
    const QString gridName = WindowGridOptions(m_setup.windowClass, 0).gridName;
    // Copied on the UI thread, so the worker does not read a member that N1Click may change.
    const int scope = GridCfgScope;
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->Pager->ShowListBusy(true, session().WaitTextGridCfg, kMasterListGridCfgMode);
    };
    plan.work = [self, gridName, scope] {
        if (!self)
            return;
        // Only the read runs on the worker; building and applying the columns touches the grid and
        // is left to the synchronized step.
        LoadGridColumns(self->FDM_GridCfg, self->NHP_GridCfg, gridName, true);
        Synchronize([self] {
            if (!self)
                return;
            const GridColumnsBuild build =
                BuildGridColumns(self->FDM_GridCfg, WindowGridOptions(self->m_setup.windowClass, 0));
            ApplyGridColumns(self->cxGDBTV_M, build);
            // The field list that the pager sends from now on when the Setup has sendFields.
            self->ListFields = build.fieldList;
            self->FDM_GridCfg.close();
        });
        // Only the first load fetches the further settings. They are loaded on the worker, outside
        // the synchronized step, so an override that touches widgets needs its own Synchronize.
        if (scope == 0)
            self->loadMoreGridSettings();
    };
    plan.busyOff = [self] {
        if (self)
            self->Pager->ShowListBusy(false, QString(), kMasterListGridCfgMode);
    };
    plan.after = [self] {
        // The list read is started here and not in FormShow, because it needs the ListFields
        // stored by the work step.
        Synchronize([self] {
            if (self)
                self->Pager->StartListRead();
        });
    };
    RunWorker(this, std::move(plan));
}

void MasterListWindow::N1Click()
{
    // When the dialog reports nothing to apply, neither the columns nor the list are read again.
    if (!OpenGridCfg(WindowGridOptions(m_setup.windowClass, 0).gridName))
        return;
    GridCfgScope = 1;
    StartGridCfg();
}

void MasterListWindow::N8Click()
{
    if (Allowed(m_setup.exportRight))
        ExportGridToFile(this, cxGDBTV_M);
}

// ---- Query

QString MasterListWindow::BuildListCondition()
{
    // The parts add up: a plain query with the second status and a node of levelcode 01 gives "1=1
    // and a.useflag=0 and a.levelcode like '01%'". The result is built afresh for each read, so
    // SearchCond itself never collects status or tree parts.
    ListCond = SearchCond;
    // The first choice adds nothing and so lists both states.
    if (!RadioButton1->isChecked())
        ListCond += RadioButton2->isChecked() ? QStringLiteral(" and a.useflag=0")
                                              : QStringLiteral(" and a.useflag=1");
    // The first top-level item stands for the whole list, so it narrows nothing, just like having
    // no current item.
    const QTreeWidgetItem *node = TreeView1->currentItem();
    if (node && node != TreeView1->topLevelItem(0))
        ListCond += treeCondition(node);
    return ListCond;
}

// Turns the search mode and the typed text into the base condition. Empty text gives a condition
// true for all rows, whatever the mode. A mode outside the list keeps the present SearchCond and
// still reads. A mode without a fragment keeps it as well but sets read to false, so the caller
// starts no query.
QString MasterListWindow::SearchCondition(int mode, const QString &text, bool *read) const
{
    if (read)
        *read = true;
    // Quotes are doubled before the fragment sees the text, so a'b arrives as a''b and a fragment
    // must not double them again.
    const QString t = EscapeQuotes(text);
    if (t.isEmpty())
        return QStringLiteral(" 1=1");
    if (mode < 0 || mode >= m_setup.searchModes.size())
        return SearchCond;
    const MasterSearchMode &m = m_setup.searchModes.at(mode);
    if (!m.fragment) {
        if (read)
            *read = false;
        return SearchCond;
    }
    return m.fragment(t);
}

void MasterListWindow::startQueryAtFirstPage()
{
    Pager->NewQuery();
}

void MasterListWindow::SpeedButton3Click()
{
    bool read = true;
    // When read comes back false the assignment leaves SearchCond as it was, and the rows on show
    // still match it.
    SearchCond = SearchCondition(ComboBox1->currentIndex(), Edit1->text(), &read);
    if (read)
        startQueryAtFirstPage();
}

void MasterListWindow::ComboBox1Change(int index)
{
    // A mode without a fragment needs no text, so choosing it clears the search and reads at once.
    // The other modes wait for a text, and the cursor goes to the input box.
    if (index >= 0 && index < m_setup.searchModes.size() && !m_setup.searchModes.at(index).fragment) {
        SearchCond = QStringLiteral("1=1");
        startQueryAtFirstPage();
        return;
    }
    Edit1->setFocus();
}

void MasterListWindow::StatusClick()
{
    // Drops the last search, even if its text still stands in Edit1. The tree node stays in force,
    // because BuildListCondition reads it from the tree.
    SearchCond = QStringLiteral("1=1");
    startQueryAtFirstPage();
}

void MasterListWindow::TreeView1Click()
{
    if (!TreeView1->currentItem())
        return;
    // As with a status click, the search is dropped while the chosen status goes on filtering.
    SearchCond = QStringLiteral("1=1");
    startQueryAtFirstPage();
}

// ---- Delete and batch updates

QPushButton *MasterListWindow::addRecordButton(const char *name, const QString &caption)
{
    QPushButton *b = masterListButton(this, name, caption);
    // Placed just before 退出, so that button stays last and added buttons appear in the order of
    // the calls.
    RecordButtons->insertWidget(RecordButtons->indexOf(SpBtClose), b);
    return b;
}

bool MasterListWindow::listIsEmpty() const
{
    // A table that was never filled or has been closed is inactive and counts as empty.
    return !FDM_Master1.isActive() || FDM_Master1.isEmpty();
}

void MasterListWindow::SpBtDeleteClick()
{
    if (!Allowed(m_setup.deleteRight) || listIsEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除？"), this))
        return;
    // Local copies, so the request lambda can use them on the worker without reaching into the
    // window.
    const QString table = m_setup.table;
    const QString key = m_setup.keyField;
    // The ticked rows the server refuses stay ticked once the deleted ones are gone.
    m_keptTicks.clear();
    const int keyColumn = FDM_Master1.fieldIndex(key);
    // Remembers keys and not row numbers, because row numbers shift when deleted rows go.
    for (int r : cxGDBTV_M->checkedTableRows())
        m_keptTicks.append(FDM_Master1.value(r, keyColumn).toLongLong());
    walkSelectedRows(
        session().WaitTextDelete,
        [table, key](HttpClient &client, MemTable &, const SelectedRowsWalk::Row &r) {
            QString msg;
            // The condition names one record by its key: key field id and record 12 give "id=12".
            return SrvDelete1(msg, client, table, key + u'=' + QString::number(r.id));
        },
        QStringLiteral("序号"), QStringLiteral("操作失败："),
        [this, key](const QList<qint64> &done) {
            // Only rows in the done list leave the table, so refused rows stay visible. The
            // pager's total follows through FollowRowCount.
            SelectedRowsWalk::RemoveRows(FDM_Master1, key, done);
            cxGDBTV_M->clearSelection();
            // What is left afterwards are the ticked rows that were not deleted; tickKeptRows
            // marks them again in the busy-off step.
            for (qint64 id : done)
                m_keptTicks.removeAll(id);
        });
}

void MasterListWindow::tickKeptRows()
{
    // Finds the kept rows by key in the shrunken table. If 5, 7 and 9 were ticked and 7 was
    // refused, only 7 is ticked again, at its new position. After a batch update the list is empty
    // and the loop ends at once.
    const int keyColumn = FDM_Master1.fieldIndex(m_setup.keyField);
    for (int r = 0; keyColumn >= 0 && r < FDM_Master1.rowCount() && !m_keptTicks.isEmpty(); ++r)
        if (m_keptTicks.contains(FDM_Master1.value(r, keyColumn).toLongLong()))
            cxGDBTV_M->setRowChecked(r, true);
    // Emptied so that a later walk does not tick rows from this one.
    m_keptTicks.clear();
}

// The common course of deletes and batch updates. The request runs on the worker once for each row
// it is given and must not touch widgets; applyDone runs on the UI thread with the keys of the
// rows that went through.
void MasterListWindow::walkSelectedRows(
    const QString &busyText,
    const std::function<QString(HttpClient &, MemTable &, const SelectedRowsWalk::Row &)> &request,
    const QString &linePrefix, const QString &exceptionPrefix,
    const std::function<void(const QList<qint64> &)> &applyDone)
{
    // Collected before the worker starts, so a selection changed later does not alter which
    // records are sent. With nothing selected, no busy step is shown.
    const QList<SelectedRowsWalk::Row> rows = SelectedRowsWalk::Collect(cxGDBTV_M, m_setup.keyField);
    if (rows.isEmpty())
        return;
    Pager->ListReady = 0;
    QPointer<MasterListWindow> self(this);
    // The worker writes both results and the later steps read them, so they are shared and outlive
    // this call.
    auto failures = std::make_shared<QString>();
    auto done = std::make_shared<QList<qint64>>();
    WorkerPlan plan;
    plan.busyOn = [self, busyText] {
        if (self)
            self->Pager->ShowListBusy(true, busyText, kMasterListWalkMode);
    };
    plan.work = [self, rows, request, linePrefix, exceptionPrefix, applyDone, failures, done] {
        if (!self)
            return;
        // Edits have a client and a scratch table of their own, apart from those of the list read.
        HttpClient *client = &self->NHP_Edit1;
        MemTable *scratch = &self->FDM_Edit1;
        *failures = SelectedRowsWalk::Run(
            rows, [&](const SelectedRowsWalk::Row &r) { return request(*client, *scratch, r); }, linePrefix,
            exceptionPrefix, done.get());
        // Applied before the busy-off step, while the grid is still in update mode, so the changed
        // rows appear together.
        Synchronize([self, applyDone, done] {
            if (self)
                applyDone(*done);
        });
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        self->Pager->ShowListBusy(false, QString(), kMasterListWalkMode);
        // Raised by hand, because ShowListBusy raises it only for mode 0 and this walk uses mode
        // 1.
        self->Pager->ListReady = 1;
        // Has to follow applyDone, which takes the deleted keys out of the kept list.
        self->tickKeptRows();
        self->afterRowsWalked();
    };
    plan.after = [self, failures] {
        // The dialog opens from this step and not from the work step, where the window is still
        // held busy. When every row went through, nothing is shown.
        if (!failures->isEmpty())
            Synchronize([self, failures] {
                if (self)
                    ShowFailedRecords(self, *failures);
            });
    };
    RunWorker(this, std::move(plan));
}

// Builds the SET list of a batch update, one value followed by the stamps. Kinds -20, -10, -11 and
// -12 write the id field, every other kind writes the name field as quoted text. For idField g and
// value 7 the text begins "g=7,updatetime='".
QString MasterListWindow::BatchSetList(int kind, qint64 valueId, const QString &idField,
                                       const QString &nameField, const QString &valueName,
                                       const QString &opName, const QDateTime &now)
{
    // Starts with a comma, so it can follow any of the three assignments below. The operator's
    // name is typed text and gets its quotes doubled.
    const QString stamps = QStringLiteral(",updatetime='") +
                           now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                           QStringLiteral("',updateop='") + EscapeQuotes(opName) + u'\'';
    // For this kind 0 means "no value" and is stored as null; the other id kinds write 0 as a
    // number.
    if (kind == -20 && valueId == 0)
        return idField + QStringLiteral("=null") + stamps;
    if (kind == -20 || kind == -10 || kind == -11 || kind == -12)
        return idField + u'=' + NumberText::general(double(valueId)) + stamps;
    return nameField + QStringLiteral("='") + EscapeQuotes(valueName) + u'\'' + stamps;
}

// Brings the local rows into line with what the server accepted, without reading the page again.
// Both the name and the id column are written, though the SET text names only one of them, so the
// grid shows the pair in step.
void MasterListWindow::applyBatchLocally(const QList<qint64> &done)
{
    const int key = FDM_Master1.fieldIndex(m_setup.keyField);
    if (key < 0 || done.isEmpty())
        return;
    // An empty field name or a column the list lacks gives -1, and that column is skipped below.
    const int nameCol = BatchNameField.isEmpty() ? -1 : FDM_Master1.fieldIndex(BatchNameField);
    const int idCol = BatchIdField.isEmpty() ? -1 : FDM_Master1.fieldIndex(BatchIdField);
    // The loop moves the current record, so its number is kept and set again at the end; 0 means
    // there was none.
    const int keep = FDM_Master1.recNo();
    const QSet<qint64> ids(done.begin(), done.end());
    for (int r = 0; r < FDM_Master1.rowCount(); ++r) {
        if (!ids.contains(FDM_Master1.value(r, key).toLongLong()))
            continue;
        // Table row r is record r + 1; edit works on the current record, so the move has to come
        // first.
        FDM_Master1.setRecNo(r + 1);
        if (!FDM_Master1.edit())
            continue;
        if (nameCol >= 0)
            FDM_Master1.setFieldValue(nameCol, BatchValueName);
        if (idCol >= 0) {
            // A yes/no column takes a truth value: 0 becomes false, any other id true.
            if (FDM_Master1.column(idCol).kind == FieldKind::Boolean)
                FDM_Master1.setFieldValue(idCol, BatchValueID != 0);
            else
                FDM_Master1.setFieldValue(idCol, BatchValueID);
        }
        FDM_Master1.post();
    }
    FDM_Master1.commitChanges();
    if (keep > 0)
        FDM_Master1.setRecNo(keep);
}

void MasterListWindow::StartBatchUpdate()
{
    if (listIsEmpty())
        return;
    // Built once before the walk, so all rows of one batch get the same time and operator.
    const QString set = BatchSetList(BatchKind, BatchValueID, BatchIdField, BatchNameField, BatchValueName,
                                     session().OpName, Clock::now());
    // Copied for the worker. The Batch members are not: applyBatchLocally reads them when the
    // requests are done, so they must keep their values until then.
    const Setup setup = m_setup;
    walkSelectedRows(
        session().WaitTextSave,
        [setup, set](HttpClient &client, MemTable &scratch, const SelectedRowsWalk::Row &r) {
            // Names the row by its key, such as "id=12", and is used both to find the record and
            // in the later argument of the same request.
            const QString byId = setup.keyField + u'=' + QString::number(r.id);
            QString msg;
            return SrvUpdate1(msg, 0, scratch, client, setup.table, set, byId,
                              setup.keyField + QStringLiteral("=0"), byId, setup.updateView, setup.keyField);
        },
        QStringLiteral("序号："), QStringLiteral("更新失败："),
        [this](const QList<qint64> &done) { applyBatchLocally(done); });
}

// ---- Window

void MasterListWindow::closeTables()
{
    // Once closed, the table counts as empty, so delete and batch update start nothing and the
    // pager counts 0 rows.
    FDM_Master1.close();
}
