/*
 * Shows the dictionary kinds in a tree and the entries of the chosen kind in a grid, with adding,
 * changing, deleting and exporting behind their rights. A click on a kind fills the Dict members
 * and ListCondition, and LoadDictList reads that table into FDM_Master1, which the grid displays.
 * The entry form and the delete take the same members, so these must describe the kind before
 * either starts. Loading and deleting run as workers between a listBusy(true) and a
 * listBusy(false).
 */
#include "masterdata/TFrm_AA_BaseList.h"

#include "core/runtime/BusyWorker.h"
#include "core/lookup/DictionaryKinds.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridStyles.h"
#include "core/runtime/MessageSink.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/frames/SelectedRowsWalk.h"
#include "core/session/Session.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/frames/TFrm_Clt_ShowBillInfo.h"
#include "core/runtime/WorkerRegistry.h"
#include "masterdata/TFrm_AA_BaseEdit1.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QPushButton *baseListButton(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFrm_AA_BaseList::TFrm_AA_BaseList(QWidget *parent) : WorkerDialog(parent)
{
    setObjectName(QStringLiteral("Frm_AA_BaseList"));
    setWindowTitle(QStringLiteral("系统字典"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // The item carries nothing but the caption, and TreeView1Click finds the kind again by that
    // text. The captions must therefore be unique and stay as they are in the list of kinds.
    for (const DictionaryKind &k : DictionaryKinds())
        TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{k.kindCaption}));

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    ApplyGridStyles(cxGrid1);
    // The grid works on a table owned by this window, which is why the destructor has to detach
    // it.
    cxGrid1->setTable(&FDM_Master1);
    // Takes a column and returns it marked read-only, so each can be built in place below. Entries
    // are changed through the entry form, not in the cells.
    auto readOnly = [](GridColumn c) {
        c.readOnly = true;
        return c;
    };
    cxGrid1->setColumns(
        {readOnly(GridColumn::make(QStringLiteral("name"), QStringLiteral("名称"), 168)),
         readOnly(GridColumn::make(QStringLiteral("namecode"), QStringLiteral("助记码"), 120)),
         readOnly(GridColumn::make(QStringLiteral("defaultflag"), QStringLiteral("默认标志"), 90,
                                   GridEditorKind::CheckBox)),
         readOnly(GridColumn::make(QStringLiteral("useflag"), QStringLiteral("停用标志"), 90,
                                   GridEditorKind::CheckBox))});
    // Stretch divides the grid's width among the columns, and the operator cannot drag them to
    // another size.
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected at once, and a delete then works through all that
    // SelectedRowsWalk collects.
    cxGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGrid1->setRowCheckBoxesVisible(true);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setIndicatorDrawHandler(&DrawRowNumberIndicator);
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    N6 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
    N6->setObjectName(QStringLiteral("N6"));
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    N8 = AutoResfreshPop1->addAction(QStringLiteral("导出数据"));
    N8->setObjectName(QStringLiteral("N8"));
    // The action is attached to the window as well, so that F5 works while the popup menu is
    // closed.
    addAction(N6);

    SpBtAdd = baseListButton("SpBtAdd", QStringLiteral("新增"), this);
    SpBtEdit = baseListButton("SpBtEdit", QStringLiteral("修改"), this);
    SpBtDelete = baseListButton("SpBtDelete", QStringLiteral("删除"), this);
    SpBtClose = baseListButton("SpBtClose", QStringLiteral("退出"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {SpBtAdd, SpBtEdit, SpBtDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(SpBtClose);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(cxGrid1, 1);
    auto *split = new QSplitter(this);
    split->addWidget(TreeView1);
    split->addWidget(right);
    // Index 1 is the grid side: it takes the extra width when the window grows, while the tree
    // keeps about its 170 pixels.
    split->setStretchFactor(1, 1);
    split->setSizes({170, 530});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(split);
    resize(720, 500);

    // itemClicked also comes for the item that is already current, so clicking the same kind again
    // reloads it.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(SpBtAdd, &QPushButton::clicked, this, &TFrm_AA_BaseList::SpBtAddClick);
    connect(SpBtEdit, &QPushButton::clicked, this, &TFrm_AA_BaseList::SpBtEditClick);
    connect(SpBtDelete, &QPushButton::clicked, this, &TFrm_AA_BaseList::SpBtDeleteClick);
    connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(N6, &QAction::triggered, this, &TFrm_AA_BaseList::LoadDictList);
    connect(N8, &QAction::triggered, this, &TFrm_AA_BaseList::N8Click);
    // Activating a row takes the same way as the change button and so passes the same right check.
    connect(cxGrid1, &DataGrid::tableRowActivated, this, &TFrm_AA_BaseList::SpBtEditClick);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { AutoResfreshPop1->popup(cxGrid1->viewport()->mapToGlobal(at)); });
}

TFrm_AA_BaseList::~TFrm_AA_BaseList()
{
    // FDM_Master1 is a member and is destroyed right after this body, while the grid is a child
    // widget that lives until the QWidget base class deletes it. Without the detach the grid would
    // hold a table that is already gone.
    cxGrid1->setTable(nullptr);
}

void TFrm_AA_BaseList::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // A show event comes again each time the window is hidden and shown, and a repeated FormShow
    // would jump back to the first kind.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_AA_BaseList::FormShow()
{
    // Setting the current item does not emit itemClicked, so the click handler is called by hand.
    // With an empty tree there is no current item and the handler returns at once.
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    TreeView1Click();
}

void TFrm_AA_BaseList::TreeView1Click()
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    ListCondition.clear();
    KindCaption = item->text(0);
    if (const DictionaryKind *k = DictionaryKindByCaption(KindCaption)) {
        DictTable = k->table;
        DictKeyField = k->keyField;
        DictFieldCaption = k->fieldCaption;
        ListCondition = k->listCondition;
    }
    DictNameField = QStringLiteral("name");
    // The load comes last because it copies the members set above.
    LoadDictList();
}

void TFrm_AA_BaseList::listBusy(bool on, const QString &text, bool focusFirst)
{
    if (on) {
        // beginUpdate and ShowSharedWait are undone only by the call with `on` false, so each
        // worker must make both calls. Otherwise the grid would stay locked and the wait window
        // open.
        cxGrid1->beginUpdate();
        ShowSharedWait(text, this);
        return;
    }
    cxGrid1->endUpdate();
    HideSharedWait(this);
    // The first row is focused only after endUpdate, when the grid shows the new rows. A delete
    // passes false, so the focus is not sent back to the top.
    if (focusFirst && cxGrid1->recordCount() > 0)
        FocusFirstRow(cxGrid1);
}

void TFrm_AA_BaseList::LoadDictList()
{
    // A running worker of this window blocks a second load, which would fill the same FDM_Master1.
    // An empty table name means no kind has been chosen yet.
    if (WorkerRegistry::instance().isBusy(this) || DictTable.isEmpty())
        return;
    // A click in the tree overwrites the members even while a worker runs, so the worker gets its
    // own copies.
    const QString table = DictTable;
    const QString condition = ListCondition;
    RunWorker(this, {[this] { listBusy(true, session().WaitTextLoad, false); },
                     [this, table, condition] {
                         // Default entries come first, and within each group the rows go by name.
                         SrvGetPackData(FDM_Master1, NHP_Master1, 0, table, QStringLiteral("*"),
                                        QStringLiteral("defaultflag desc,name asc"), 1, condition);
                         // A sort the operator set on the previous rows would hide that order, so
                         // it is cleared. This goes through Synchronize because it touches the
                         // grid.
                         Synchronize([this] { ClearGridSort(cxGrid1); });
                     },
                     [this] { listBusy(false, QString(), true); },
                     {}});
}

void TFrm_AA_BaseList::openEntryForm(int editFlag)
{
    auto *form = new TFrm_AA_BaseEdit1(this);
    // All of this must be set before exec, since the form reads it when it is first shown.
    // HostView lets a save put its row straight into this grid, so no reload follows.
    form->DictTable = DictTable;
    form->DictKeyField = DictKeyField;
    form->DictNameField = DictNameField;
    form->DictFieldCaption = DictFieldCaption;
    form->DictKindCaption = KindCaption;
    form->EditFlag = editFlag;
    form->HostView = cxGrid1;
    form->exec();
    // The form is a child of this window and would otherwise stay alive until the window closes,
    // one more for each opening.
    delete form;
}

void TFrm_AA_BaseList::SpBtAddClick()
{
    if (CheckRight(QStringLiteral("0100103"), RefusalPath::BaseData))
        openEntryForm(0);
}

void TFrm_AA_BaseList::SpBtEditClick()
{
    // The right is checked before the list, so an operator without it is refused even when there
    // is no row to change.
    if (!CheckRight(QStringLiteral("0100104"), RefusalPath::BaseData))
        return;
    if (FDM_Master1.isActive() && !FDM_Master1.isEmpty())
        openEntryForm(1);
}

void TFrm_AA_BaseList::SpBtDeleteClick()
{
    if (!CheckRight(QStringLiteral("0100105"), RefusalPath::BaseData))
        return;
    if (!FDM_Master1.isActive() || FDM_Master1.isEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除？"), this))
        return;
    // The rows are collected from the grid before the worker starts, so a later change of the
    // selection does not affect what is deleted.
    const QList<SelectedRowsWalk::Row> rows = SelectedRowsWalk::Collect(cxGrid1, DictKeyField);
    const QString table = DictTable;
    const QString key = DictKeyField;
    // The steps run after this function may have returned and pass results to one another, so both
    // are held by shared pointers that the lambdas keep alive.
    auto failures = std::make_shared<QString>();
    auto done = std::make_shared<QList<qint64>>();
    RunWorker(this,
              {[this] { listBusy(true, session().WaitTextDelete, false); },
               [this, rows, table, key, failures, done] {
                   *failures = SelectedRowsWalk::Run(
                       rows,
                       [this, table, key](const SelectedRowsWalk::Row &r) {
                           QString msg;
                           // Each row gets a delete of its own with its id in the condition, such
                           // as key=12, so one refusal does not undo the others.
                           return SrvDelete1(msg, NHP_Edit1, table, key + u'=' + QString::number(r.id));
                       },
                       QStringLiteral("序号"), QStringLiteral("操作失败："), done.get());
                   // Only the rows listed in `done` leave the table, without a reload; the others
                   // stay visible.
                   Synchronize([this, key, done] { SelectedRowsWalk::RemoveRows(FDM_Master1, key, *done); });
               },
               [this] { listBusy(false, QString(), false); },
               [this, failures] {
                   // The failures are shown in the last step, after listBusy has closed the wait
                   // window that could otherwise cover the message.
                   if (!failures->isEmpty())
                       Synchronize([this, failures] { ShowFailedRecords(this, *failures); });
               }});
}

void TFrm_AA_BaseList::N8Click()
{
    // The export takes the rows from the grid as loaded, under a right separate from those for
    // editing.
    if (CheckRight(QStringLiteral("0100110"), RefusalPath::BaseData))
        ExportGridToFile(this, cxGrid1);
}
