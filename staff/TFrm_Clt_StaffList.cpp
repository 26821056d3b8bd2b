#include "staff/TFrm_Clt_StaffList.h"

#include "core/BillRequests.h"
#include "core/BuildGridColumns.h"
#include "core/BusyWorker.h"
#include "core/ColumnSettings.h"
#include "core/Endpoints.h"
#include "core/GridExport.h"
#include "core/ListPager.h"
#include "core/MessageSink.h"
#include "core/OpenGridCfg.h"
#include "core/Rights.h"
#include "core/ServerRequest.h"
#include "core/Session.h"
#include "core/SharedUtils.h"
#include "core/SyncProcedure.h"
#include "core/WindowGridOptions.h"
#include "core/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/ActivityIndicator.h"
#include "staff/DeleteWalk.h"
#include "staff/DepartmentTree.h"
#include "staff/ListWindowParts.h"
#include "staff/RecordFieldText.h"
#include "staff/TFrm_AA_StaffEdit1.h"
#include "staff/TFrm_Clt_StaffSelect1.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
const QString kStaffListCaption = QStringLiteral("员工目录");
const QString kStaffListKey = QStringLiteral("staffid");
const QString kStaffListShowAll = QStringLiteral("显示全部");
// Busy steps of the pager: the list read's own (0) focuses the first row; the others leave
// the rows where they are.
constexpr int kStaffListKeepRows = 1;
constexpr int kStaffListGridSetup = 2;

QPushButton *staffListButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QAction *staffListAction(QMenu *menu, QAction *before, const char *name, const QString &caption)
{
    auto *a = new QAction(caption, menu);
    a->setObjectName(QLatin1String(name));
    menu->insertAction(before, a);
    return a;
}

// The reply of a copy that did not say why it failed counts as done.
QString staffListCopyReply(const QString &reply)
{
    return reply.isEmpty() || reply == u"no" ? QStringLiteral("复制成功！") : reply;
}
} // namespace

TFrm_Clt_StaffList::TFrm_Clt_StaffList(QWidget *owner) : TabbedListWindow(kStaffListCaption, owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_StaffList"));
    for (HttpClient *c : {&NHP_Master1, &NHP_Department, &NHP_GridCfg, &NHP_Edit1})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    // Left: the departments and the service state.
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("cxPageControl1"));
    auto *treePage = new QWidget(tabs);
    TreeView1 = new QTreeWidget(treePage);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    AID_Tree = new ActivityIndicator(TreeView1);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setFixedSize(40, 40);
    AID_Tree->hide();
    RadioButton1 = new QRadioButton(QStringLiteral("全部"), treePage);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("在职"), treePage);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setChecked(true);
    RadioButton3 = new QRadioButton(QStringLiteral("离职"), treePage);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    auto *states = new QHBoxLayout;
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3})
        states->addWidget(r);
    auto *treeLayout = new QVBoxLayout(treePage);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(TreeView1, 1);
    treeLayout->addLayout(states);
    tabs->addTab(treePage, QStringLiteral("部门"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem13 = PopupMenu1->addAction(QStringLiteral("刷新"));
    MenuItem13->setObjectName(QStringLiteral("MenuItem13"));
    PopupMenu1->addSeparator();
    MenuItem16 = PopupMenu1->addAction(QStringLiteral("展开"));
    MenuItem16->setObjectName(QStringLiteral("MenuItem16"));
    MenuItem17 = PopupMenu1->addAction(QStringLiteral("收拢"));
    MenuItem17->setObjectName(QStringLiteral("MenuItem17"));

    // Right: the query bar, the buttons and the grid.
    Label6 = new QLabel(QStringLiteral("字段名："), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("模糊查询"), QStringLiteral("按员工编号查询"),
                         QStringLiteral("按员工姓名查询"), QStringLiteral("按联系电话查询"),
                         QStringLiteral("按地址查询"), QStringLiteral("按备注查询"), kStaffListShowAll});
    ComboBox1->setMaxVisibleItems(ComboBox1->count());
    ComboBox1->installEventFilter(this);
    Label7 = new QLabel(QStringLiteral("条件："), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->installEventFilter(this);
    SpeedButton3 = staffListButton(this, "SpeedButton3", QStringLiteral("查询"));
    SpBtAdd = staffListButton(this, "SpBtAdd", QStringLiteral("新增"));
    SpBtEdit = staffListButton(this, "SpBtEdit", QStringLiteral("修改"));
    SpBtDelete = staffListButton(this, "SpBtDelete", QStringLiteral("删除"));
    SpBtClose = staffListButton(this, "SpBtClose", QStringLiteral("退出"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(Label6);
    bar->addWidget(ComboBox1);
    bar->addWidget(Label7);
    bar->addWidget(Edit1, 1);
    bar->addWidget(SpeedButton3);
    bar->addStretch(1);
    for (QPushButton *b : {SpBtAdd, SpBtEdit, SpBtDelete, SpBtClose})
        bar->addWidget(b);

    cxGDBTV_M = new DataGrid(this);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    cxGDBTV_M->setTable(&FDM_Master1);
    ListWindowParts::SetupListGrid(cxGDBTV_M, {}, true);
    const ListWindowParts::RefreshExportMenu menu =
        ListWindowParts::MakeRefreshExportMenu(this, cxGDBTV_M, "N8");
    AutoResfreshPop1 = menu.menu;
    N6 = menu.refresh;
    N8 = menu.exportRows;
    N3 = staffListAction(AutoResfreshPop1, N8, "N3", QStringLiteral("复制权限"));
    N20 = staffListAction(AutoResfreshPop1, N8, "N20", QStringLiteral("图文管理"));
    N2 = staffListAction(AutoResfreshPop1, N8, "N2", QStringLiteral("重置密码"));
    AutoResfreshPop1->insertSeparator(N8);
    AutoResfreshPop1->addSeparator();
    N1 = AutoResfreshPop1->addAction(QStringLiteral("表格列配置"));
    N1->setObjectName(QStringLiteral("N1"));

    Pager = new ListPager(this, this);
    Pager->ListGrid = cxGDBTV_M;
    Pager->Source.table = &FDM_Master1;
    Pager->Source.client = &NHP_Master1;
    Pager->Source.view = QStringLiteral("v_aa_stafflist a");
    Pager->Source.sort = QStringLiteral("staffid asc");
    Pager->Source.fields = [this] { return ListFields; };
    Pager->Source.condition = [this] { return ListRowsCondition(); };

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(cxGDBTV_M, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tabs);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 820});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter, 1);
    layout->addWidget(Pager);

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] {
        if (TreeView1->currentItem())
            FilterClick();
    });
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at)); });
    connect(MenuItem13, &QAction::triggered, this, &TFrm_Clt_StaffList::LoadDepartmentTree);
    connect(MenuItem16, &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(MenuItem17, &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3})
        connect(r, &QRadioButton::clicked, this, &TFrm_Clt_StaffList::FilterClick);
    connect(ComboBox1, &QComboBox::activated, this, &TFrm_Clt_StaffList::ComboBox1Select);
    connect(SpeedButton3, &QPushButton::clicked, this, &TFrm_Clt_StaffList::SpeedButton3Click);
    connect(SpBtAdd, &QPushButton::clicked, this, &TFrm_Clt_StaffList::SpBtAddClick);
    connect(SpBtEdit, &QPushButton::clicked, this, &TFrm_Clt_StaffList::SpBtEditClick);
    connect(SpBtDelete, &QPushButton::clicked, this, &TFrm_Clt_StaffList::SpBtDeleteClick);
    connect(SpBtClose, &QPushButton::clicked, this, &TFrm_Clt_StaffList::closeWindow);
    connect(cxGDBTV_M, &DataGrid::tableRowActivated, this, [this] { SpBtEditClick(); });
    connect(N6, &QAction::triggered, Pager, &ListPager::Refresh);
    connect(N3, &QAction::triggered, this, &TFrm_Clt_StaffList::N3Click);
    connect(N20, &QAction::triggered, this, &TFrm_Clt_StaffList::N20Click);
    connect(N2, &QAction::triggered, this, &TFrm_Clt_StaffList::N2Click);
    connect(N8, &QAction::triggered, this, &TFrm_Clt_StaffList::N8Click);
    connect(N1, &QAction::triggered, this, &TFrm_Clt_StaffList::N1Click);
}

TFrm_Clt_StaffList::~TFrm_Clt_StaffList()
{
    cxGDBTV_M->setTable(nullptr);
}

void TFrm_Clt_StaffList::FormShow()
{
    ComboBox1->setCurrentIndex(0);
    ListCondition = QStringLiteral("1=1");
    Pager->CurPage = 1;
    Pager->PagedFlag = 1;
    Pager->PageMove = 0;
    cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));
    LoadDepartmentTree();
    SetupListGrid();
}

QString TFrm_Clt_StaffList::SearchCondition(const QString &item, const QString &text)
{
    const QString x = EscapeQuotes(text);
    if (item == kStaffListShowAll)
        return {};
    if (x.isEmpty())
        return QStringLiteral(" 1=1");
    const auto like = [&x](const char *field) {
        return QStringLiteral("a.") + QLatin1String(field) + QStringLiteral(" like '%") + x +
               QStringLiteral("%'");
    };
    if (item == u"模糊查询")
        return QStringLiteral(" ((") + like("name") + QStringLiteral(" or ") + like("namecode") +
               QStringLiteral(") or ") + like("tablecode") + QStringLiteral(" or ") + like("phone") +
               QStringLiteral(" or ") + like("adr") + QStringLiteral(" or ") + like("remark") +
               QStringLiteral(")");
    if (item == u"按员工编号查询")
        return QStringLiteral(" ") + like("tablecode");
    if (item == u"按员工姓名查询")
        return QStringLiteral(" (") + like("name") + QStringLiteral(" or ") + like("namecode") +
               QStringLiteral(")");
    if (item == u"按联系电话查询")
        return QStringLiteral(" (") + like("phone") + QStringLiteral(")");
    if (item == u"按地址查询")
        return QStringLiteral(" (") + like("adr") + QStringLiteral(")");
    if (item == u"按备注查询")
        return QStringLiteral(" ") + like("remark");
    return {};
}

QString TFrm_Clt_StaffList::ListRowsCondition() const
{
    QString condition = ListCondition;
    if (!RadioButton1->isChecked())
        condition += RadioButton2->isChecked() ? QStringLiteral(" and a.useflag=0")
                                               : QStringLiteral(" and a.useflag=1");
    if (const qint64 department = DepartmentTree::IdOf(TreeView1->currentItem()); department != 0)
        condition += QStringLiteral(" and a.departmentid=") + QString::number(department);
    return condition;
}

void TFrm_Clt_StaffList::LoadDepartmentTree()
{
    if (m_treeLoading)
        return;
    m_treeLoading = true;
    QPointer<TFrm_Clt_StaffList> self(this);
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (!self)
            return;
        self->AID_Tree->move((self->TreeView1->width() - self->AID_Tree->width()) / 2, 40);
        self->AID_Tree->show();
        self->AID_Tree->setAnimate(true);
    };
    plan.work = [self] {
        if (!self)
            return;
        DepartmentTree::Read(self->FDM_Department, self->NHP_Department);
        Synchronize([self] {
            if (self)
                DepartmentTree::Fill(self->TreeView1, self->FDM_Department);
        });
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        self->AID_Tree->setAnimate(false);
        self->AID_Tree->hide();
        self->m_treeLoading = false;
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_StaffList::SetupListGrid()
{
    QPointer<TFrm_Clt_StaffList> self(this);
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->Pager->ShowListBusy(true, session().WaitTextGridCfg, kStaffListGridSetup);
    };
    plan.work = [self] {
        if (!self)
            return;
        LoadGridColumns(self->FDM_GridCfg, self->NHP_GridCfg, GridName, true);
        Synchronize([self] {
            if (!self)
                return;
            const GridColumnsBuild build =
                BuildGridColumns(self->FDM_GridCfg, WindowGridOptions(QStringLiteral("TFrm_AA_StaffList")));
            self->ListFields = build.fieldList;
            self->FDM_Master1.close();
            ApplyGridColumns(self->cxGDBTV_M, build);
            self->FDM_GridCfg.close();
        });
    };
    plan.busyOff = [self] {
        if (self)
            self->Pager->ShowListBusy(false, QString(), kStaffListGridSetup);
    };
    plan.after = [self] {
        Synchronize([self] {
            if (self)
                self->Pager->StartListRead();
        });
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_StaffList::FilterClick()
{
    ListCondition = QStringLiteral("1=1");
    Pager->NewQuery();
}

void TFrm_Clt_StaffList::ComboBox1Select()
{
    if (ComboBox1->currentText() == kStaffListShowAll) {
        FilterClick();
        return;
    }
    Edit1->setFocus();
}

void TFrm_Clt_StaffList::SpeedButton3Click()
{
    const QString condition = SearchCondition(ComboBox1->currentText(), Edit1->text());
    if (condition.isEmpty())
        return;
    ListCondition = condition;
    Pager->NewQuery();
}

qint64 TFrm_Clt_StaffList::currentStaffId() const
{
    const int row = cxGDBTV_M->currentTableRow();
    const int column = FDM_Master1.fieldIndex(kStaffListKey);
    return row >= 0 && column >= 0 ? FDM_Master1.value(row, column).toLongLong() : 0;
}

void TFrm_Clt_StaffList::openEditor(int editFlag)
{
    auto editor = std::make_unique<TFrm_AA_StaffEdit1>(this);
    editor->EditFlag = editFlag;
    editor->HostView = cxGDBTV_M;
    if (editFlag == 0) {
        const QTreeWidgetItem *node = TreeView1->currentItem();
        editor->DefaultGroupID = DepartmentTree::IdOf(node);
        editor->DefaultGroupName = editor->DefaultGroupID != 0 ? node->text(0) : QString();
    } else {
        editor->BitBtn1->hide();
    }
    editor->exec();
}

void TFrm_Clt_StaffList::SpBtAddClick()
{
    if (!CheckRight(QStringLiteral("0100303"), RefusalPath::BaseData))
        return;
    openEditor(0);
}

void TFrm_Clt_StaffList::SpBtEditClick()
{
    if (!CheckRight(QStringLiteral("0100304"), RefusalPath::BaseData) || FDM_Master1.isEmpty())
        return;
    openEditor(1);
}

void TFrm_Clt_StaffList::SpBtDeleteClick()
{
    if (!CheckRight(QStringLiteral("0100305"), RefusalPath::BaseData) || FDM_Master1.isEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除？"), this))
        return;
    startDelete();
}

void TFrm_Clt_StaffList::startDelete()
{
    auto walk = std::make_shared<DeleteWalk>();
    const std::vector<DeleteWalk::Target> targets =
        DeleteWalk::Targets(cxGDBTV_M, FDM_Master1, kStaffListKey);
    WorkerPlan plan;
    plan.busyOn = [this] { Pager->ShowListBusy(true, session().WaitTextDelete, kStaffListKeepRows); };
    plan.work = [this, walk, targets] {
        walk->Run(FDM_Master1, NHP_Edit1, QStringLiteral("aa_staff"), kStaffListKey, targets);
    };
    plan.busyOff = [this, walk] {
        Pager->ShowListBusy(false, QString(), kStaffListKeepRows);
        walk->ReselectKept(cxGDBTV_M, FDM_Master1, kStaffListKey);
    };
    plan.after = [this, walk] {
        if (!walk->failures().isEmpty())
            Synchronize([this, walk] { walk->failures().show(this); });
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_StaffList::N3Click()
{
    if (!CheckRight(QStringLiteral("0102803"), RefusalPath::StaffRecord) || FDM_Master1.isEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定将该操作员的权限明细复制到其他操作员？\r\n"
                                                         "提示：复制后，其他操作员的原有权限明细将被删除！"),
                                          this))
        return;
    const qint64 source = currentStaffId();
    CopyTargets.clear();
    {
        auto picker = std::make_unique<TFrm_Clt_StaffSelect1>(this);
        picker->SelectMode = 3;
        picker->SourceStaffID = source;
        picker->exec();
        if (picker->selectOk())
            CopyTargets = picker->checkedStaffIds();
    }
    if (!CopyTargets.isEmpty())
        startCopy(source);
}

void TFrm_Clt_StaffList::startCopy(qint64 sourceId)
{
    ServerRequest request(Endpoint::XT_RightCopy);
    request.number(QStringLiteral("souid"), sourceId).number(QStringLiteral("rowcnt"), CopyTargets.size());
    for (int i = 0; i < CopyTargets.size(); ++i)
        request.strings(QStringLiteral("insertdata") + QString::number(i), {CopyTargets.at(i)});
    auto reply = std::make_shared<QString>();
    WorkerPlan plan;
    plan.busyOn = [this] {
        Pager->ShowListBusy(true, QStringLiteral("正在复制数据，请稍候......"), kStaffListKeepRows);
    };
    plan.work = [this, request, reply] {
        *reply = request.postForMessage(NHP_Edit1, QStringLiteral("复制失败！"));
    };
    plan.busyOff = [this, reply] {
        Pager->ShowListBusy(false, QString(), kStaffListKeepRows);
        CopyTargets.clear();
        MessageSink::instance().information(staffListCopyReply(*reply), this);
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_StaffList::N20Click()
{
    if (FDM_Master1.isEmpty())
        return;
    const qint64 id = currentStaffId();
    ShowPicFiles(1, int(id), int(id));
}

void TFrm_Clt_StaffList::N2Click()
{
    if (!CheckAdministrator() || FDM_Master1.isEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定重置登陆密码为空？"), this))
        return;
    startReset(currentStaffId());
}

void TFrm_Clt_StaffList::startReset(qint64 staffId)
{
    auto reply = std::make_shared<QString>();
    WorkerPlan plan;
    plan.busyOn = [this] { Pager->ShowListBusy(true, session().WaitTextSave, kStaffListKeepRows); };
    plan.work = [this, staffId, reply] {
        SrvLoginPWD(*reply, NHP_Edit1, 1, QString(), QString(), int(staffId));
    };
    plan.busyOff = [this, reply] {
        Pager->ShowListBusy(false, QString(), kStaffListKeepRows);
        MessageSink::instance().information(reply->isEmpty() ? QStringLiteral("重置密码成功！") : *reply,
                                            this);
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_StaffList::N8Click()
{
    if (!CheckRight(QStringLiteral("0100310"), RefusalPath::BaseData))
        return;
    ExportGridToFile(this, cxGDBTV_M);
}

void TFrm_Clt_StaffList::N1Click()
{
    if (OpenGridCfg(GridName))
        SetupListGrid();
}

bool TFrm_Clt_StaffList::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Edit1 || watched == ComboBox1) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1)
                SpeedButton3Click();
            else
                Edit1->setFocus();
            return true;
        }
        if (key == Qt::Key_Escape) {
            closeWindow();
            return true;
        }
    }
    return TabbedListWindow::eventFilter(watched, event);
}

void TFrm_Clt_StaffList::closeTables()
{
    FDM_Master1.close();
}
