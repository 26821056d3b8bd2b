/*
 * Shows log rows in a paged grid, filtered by a date preset or a keyword, and exports or deletes
 * them. Each filter writes LogCondition and then calls Pager->NewQuery; the pager fetches the
 * condition through a callback, so the assignment must come first. The pager and the grid share
 * FDM_Master1. Deletes run in a worker with an HTTP client of their own, and the pager shows the
 * list as busy meanwhile.
 */
#include "staff/TFrm_Clt_SysLog.h"

#include "core/runtime/BusyWorker.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridStyles.h"
#include "core/frames/ListPager.h"
#include "core/runtime/MessageSink.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "staff/DeleteWalk.h"
#include "staff/ListWindowParts.h"
#include "staff/SysLogConditions.h"
#include "staff/TFrm_Clt_OpLog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
const QString kSysLogCaption = QStringLiteral("系统日志");
constexpr int kSysLogDeleteMode = 1; // a busy step that leaves the selection where it is

QPushButton *sysLogButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFrm_Clt_SysLog::TFrm_Clt_SysLog(QWidget *owner) : TabbedListWindow(kSysLogCaption, owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_SysLog"));
    for (HttpClient *c : {&NHP_Master1, &NHP_Edit1})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("cxPageControl1"));
    TreeView1 = new QTreeWidget(tabs);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *root = new QTreeWidgetItem(TreeView1, {QStringLiteral("全部")});
    // The captions double as keys: TreeView1Click passes the clicked text to
    // SysLogConditions::Preset. The order matters too, as FormShow selects the first child as
    // today's entry.
    for (const QString &caption : SysLogConditions::PresetCaptions())
        new QTreeWidgetItem(root, {caption});
    TreeView1->expandAll();
    tabs->addTab(TreeView1, QStringLiteral("日期"));

    Label4 = new QLabel(QStringLiteral("请输入查询关键词："), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("操作员/单据编号/事件等"));
    Edit1->installEventFilter(this);
    SpeedButton3 = sysLogButton(this, "SpeedButton3", QStringLiteral("查询"));
    SpBtDel = sysLogButton(this, "SpBtDel", QStringLiteral("删除"));
    SpBtClose = sysLogButton(this, "SpBtClose", QStringLiteral("退出"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(Label4);
    bar->addWidget(Edit1, 1);
    bar->addWidget(SpeedButton3);
    bar->addStretch(1);
    bar->addWidget(SpBtDel);
    bar->addWidget(SpBtClose);

    cxGDBTV_M = new DataGrid(this);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    // The grid keeps a pointer to this member table, which the destructor has to detach.
    cxGDBTV_M->setTable(&FDM_Master1);
    ListWindowParts::SetupListGrid(cxGDBTV_M, TFrm_Clt_OpLog::LogColumns(), true);
    cxGDBTV_M->horizontalHeader()->setStretchLastSection(true);
    const ListWindowParts::RefreshExportMenu menu =
        ListWindowParts::MakeRefreshExportMenu(this, cxGDBTV_M, "N1");
    AutoResfreshPop1 = menu.menu;
    N6 = menu.refresh;
    N1 = menu.exportRows;

    Pager = new ListPager(this, this);
    Pager->ListGrid = cxGDBTV_M;
    Pager->Source.table = &FDM_Master1;
    Pager->Source.client = &NHP_Master1;
    Pager->Source.view = QStringLiteral("v_xt_log a");
    Pager->Source.sort = QStringLiteral("logid desc");
    // The condition is read when the pager asks for it, not copied here, so later changes of
    // LogCondition take effect.
    Pager->Source.condition = [this] { return LogCondition; };

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(cxGDBTV_M, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tabs);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 840});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter, 1);
    layout->addWidget(Pager);

    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { TreeView1Click(item); });
    connect(SpeedButton3, &QPushButton::clicked, this, &TFrm_Clt_SysLog::SpeedButton3Click);
    connect(SpBtDel, &QPushButton::clicked, this, &TFrm_Clt_SysLog::SpBtDelClick);
    connect(SpBtClose, &QPushButton::clicked, this, &TFrm_Clt_SysLog::closeWindow);
    // A refresh goes straight to the pager and leaves LogCondition as it is.
    connect(N6, &QAction::triggered, Pager, &ListPager::Refresh);
    connect(N1, &QAction::triggered, this, &TFrm_Clt_SysLog::N1Click);
}

TFrm_Clt_SysLog::~TFrm_Clt_SysLog()
{
    // FDM_Master1 is destroyed right after this body, while the grid, a child widget, lives on
    // until the QWidget base class is destroyed. Without this line it would point to a dead table
    // in between.
    cxGDBTV_M->setTable(nullptr);
}

void TFrm_Clt_SysLog::FormShow()
{
    // datediff counts the midnights between both times on the server's clock: a row of 23:59
    // yesterday gives 1 at 00:01 and is left out, though two minutes old. The condition is set by
    // hand because setCurrentItem below emits no itemClicked.
    LogCondition = QStringLiteral("datediff(day,opdate,getdate())=0");
    cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));
    // 今日 selected, without a click.
    if (QTreeWidgetItem *root = TreeView1->topLevelItem(0); root && root->childCount() > 0)
        TreeView1->setCurrentItem(root->child(0));
    Pager->NewQuery();
}

void TFrm_Clt_SysLog::TreeView1Click(QTreeWidgetItem *item)
{
    if (!item || !TreeView1->currentItem())
        return;
    LogCondition = SysLogConditions::Preset(TreeView1->currentItem()->text(0));
    Pager->NewQuery();
}

void TFrm_Clt_SysLog::SpeedButton3Click()
{
    // The keyword condition replaces the date preset instead of being joined to it.
    LogCondition = SysLogConditions::Keyword(Edit1->text());
    Pager->NewQuery();
}

void TFrm_Clt_SysLog::N1Click()
{
    ExportGridToFile(this, cxGDBTV_M);
}

void TFrm_Clt_SysLog::SpBtDelClick()
{
    // An empty list ends here, before the user is asked to confirm.
    if (FDM_Master1.isEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除？"), this))
        return;
    startDelete();
}

void TFrm_Clt_SysLog::startDelete()
{
    // The steps of the plan run after this function has returned, so they share the walk through a
    // shared pointer: the work step fills it, and the later steps read the result.
    auto walk = std::make_shared<DeleteWalk>();
    // The targets are taken from the grid here, before the worker starts, so that the worker gets
    // its own copy and does not touch the widget.
    const QList<DeleteWalk::Target> targets = DeleteWalk::Targets(cxGDBTV_M, QStringLiteral("logid"));
    WorkerPlan plan;
    plan.busyOn = [this] { Pager->ShowListBusy(true, session().WaitTextDelete, kSysLogDeleteMode); };
    plan.work = [this, walk, targets] {
        walk->Run(FDM_Master1, NHP_Edit1, QStringLiteral("xt_log"), QStringLiteral("logid"), targets);
    };
    // Ends the busy state with the same mode that began it, then finds the kept rows again by
    // logid, since row positions shift when rows are deleted.
    plan.busyOff = [this, walk] {
        Pager->ShowListBusy(false, QString(), kSysLogDeleteMode);
        walk->ReselectKept(cxGDBTV_M, FDM_Master1, QStringLiteral("logid"));
    };
    // A run without failures shows no message. The inner lambda holds the walk as well, which
    // keeps the failures alive until they have been shown.
    plan.after = [this, walk] {
        if (!walk->failures().isEmpty())
            Synchronize([this, walk] { walk->ShowFailures(this); });
    };
    RunWorker(this, std::move(plan));
}

bool TFrm_Clt_SysLog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter starts the search and Escape closes the window, as long as the key press goes to
    // Edit1. Both return true so that the key is not handled again; other keys go on to the base
    // class.
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SpeedButton3Click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            closeWindow();
            return true;
        }
    }
    return TabbedListWindow::eventFilter(watched, event);
}

void TFrm_Clt_SysLog::closeTables()
{
    FDM_Master1.close();
}
