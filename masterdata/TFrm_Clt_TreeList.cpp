/*
 * Shows a category table as a tree and either edits it or lets the user pick one node.
 * LoadCategoryTree fetches the rows into FDM_Master1 in a worker and builds the widget from them;
 * it runs on first show, on F5 and after an editor that saved something. The add and edit commands
 * check the right, work out the parent id and open TFrm_Clt_TreeEdit1 through openEditor, while
 * the delete commands call the server and then remove nodes from the widget directly. TreeTable
 * and TreeKeyField go into the requests as they stand, so they must be set before the window is
 * shown.
 */
#include "masterdata/TFrm_Clt_TreeList.h"

#include "core/runtime/BusyWorker.h"
#include "core/lookup/CategoryTree.h"
#include "core/protocol/Endpoints.h"
#include "core/runtime/MessageSink.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "masterdata/TFrm_Clt_TreeEdit1.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QPushButton *treeListButton(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    // Push buttons in a QDialog are auto-default, so without this Enter could trigger one of them,
    // such as the delete button.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFrm_Clt_TreeList::TFrm_Clt_TreeList(QWidget *parent) : WorkerDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Clt_TreeList"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(50);
    SpBtAdd1 = treeListButton("SpBtAdd1", QStringLiteral("新增同级"), Panel1);
    SpBtAdd2 = treeListButton("SpBtAdd2", QStringLiteral("新增下级"), Panel1);
    SpBtEdit = treeListButton("SpBtEdit", QStringLiteral("修改"), Panel1);
    SpBtDelete = treeListButton("SpBtDelete", QStringLiteral("删除"), Panel1);
    SpeedButton1 = treeListButton("SpeedButton1", QStringLiteral("开始更新"), Panel1);
    SpeedButton1->hide();
    SpBtClose = treeListButton("SpBtClose", QStringLiteral("退出"), Panel1);
    auto *top = new QHBoxLayout(Panel1);
    for (QPushButton *b : {SpBtAdd1, SpBtAdd2, SpBtEdit, SpBtDelete})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(SpeedButton1);
    top->addWidget(SpBtClose);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(QStringLiteral("单击右键操作"));
    // Makes a right click emit customContextMenuRequested, which the connection below needs to
    // open the menu.
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);

    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    N6 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
    N6->setObjectName(QStringLiteral("N6"));
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    N4 = AutoResfreshPop1->addAction(QStringLiteral("全部删除"));
    N4->setObjectName(QStringLiteral("N4"));
    AutoResfreshPop1->addSeparator();
    N8 = AutoResfreshPop1->addAction(QStringLiteral("展开全部"));
    N8->setObjectName(QStringLiteral("N8"));
    N9 = AutoResfreshPop1->addAction(QStringLiteral("只显示第一级"));
    N9->setObjectName(QStringLiteral("N9"));
    addAction(N6); // F5 without the menu open

    connect(SpBtAdd1, &QPushButton::clicked, this, &TFrm_Clt_TreeList::SpBtAdd1Click);
    connect(SpBtAdd2, &QPushButton::clicked, this, &TFrm_Clt_TreeList::SpBtAdd2Click);
    connect(SpBtEdit, &QPushButton::clicked, this, &TFrm_Clt_TreeList::SpBtEditClick);
    connect(SpBtDelete, &QPushButton::clicked, this, &TFrm_Clt_TreeList::SpBtDeleteClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_TreeList::SpeedButton1Click);
    connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(N6, &QAction::triggered, this, &TFrm_Clt_TreeList::LoadCategoryTree);
    connect(N4, &QAction::triggered, this, &TFrm_Clt_TreeList::N4Click);
    connect(N8, &QAction::triggered, this, &TFrm_Clt_TreeList::N8Click);
    connect(N9, &QAction::triggered, this, &TFrm_Clt_TreeList::N9Click);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &TFrm_Clt_TreeList::TreeView1DblClick);
    // Item views report this position in viewport coordinates, so the mapping has to start from
    // the viewport and not from the tree widget.
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { AutoResfreshPop1->popup(TreeView1->viewport()->mapToGlobal(at)); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(TreeView1, 1);
    setMinimumSize(470, 500);
    resize(470, 500);
}

// Changes only what is visible. PickMode must be set to 1 separately, since pick() and the tree
// building test that member.
void TFrm_Clt_TreeList::PreparePickMode()
{
    for (QPushButton *b : {SpBtAdd1, SpBtAdd2, SpBtEdit, SpBtDelete})
        b->hide();
    N4->setVisible(false);
    SpeedButton1->show();
}

void TFrm_Clt_TreeList::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // Show events also arrive when a minimised window is restored; the flag limits the automatic
    // load to the first one. It is set before FormShow so that a further show event during loading
    // does not start it again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_TreeList::FormShow()
{
    LoadCategoryTree();
}

void TFrm_Clt_TreeList::LoadCategoryTree()
{
    // A second load while one is running would refill FDM_Master1 under the first, so a repeated
    // F5 is ignored.
    if (WorkerRegistry::instance().isBusy(this))
        return;
    // The worker gets its own copy of the table name, so it does not read the member from another
    // thread.
    const QString table = TreeTable;
    RunWorker(this, {[this] { ShowSharedWait(session().WaitTextLoad, this); },
                     [this, table] {
                         SrvGetPackData(FDM_Master1, NHP_Master1, 0, table, QStringLiteral("*"),
                                        QStringLiteral("tablecode asc"), 1, QString());
                         // Widgets may be touched only on the GUI thread, so the fetch stays in
                         // the worker and the tree is built through Synchronize.
                         Synchronize([this] {
                             BuildCategoryTree(FDM_Master1, PickMode == 1, TreeView1, TreeKeyField,
                                               style()->standardIcon(QStyle::SP_DirIcon));
                         });
                     },
                     [this] { HideSharedWait(this); },
                     {}});
}

QString TFrm_Clt_TreeList::RightOf(int operation) const
{
    // Pads the operation to two digits: 3 on aa_goodstype gives 01008 + 03 = 0100803, the same
    // code as TFrm_Clt_TreeEdit1::AddRight.
    const QString op = QStringLiteral("%1").arg(operation, 2, 10, QChar(u'0'));
    if (TreeTable == u"aa_goodstype")
        return QStringLiteral("01008") + op;
    if (TreeTable == u"aa_companytype")
        return QStringLiteral("01005") + op;
    return {};
}

bool TFrm_Clt_TreeList::allowed(int operation) const
{
    const QString code = RightOf(operation);
    // An empty code skips CheckRight, so operations on an unknown table are allowed here.
    return code.isEmpty() || CheckRight(code, RefusalPath::StaffRecord);
}

QTreeWidgetItem *TFrm_Clt_TreeList::selectedItem() const
{
    // With extended selection the current item can be deselected by Ctrl+click and still be
    // current, so both are required. When several nodes are selected, only the current one counts.
    QTreeWidgetItem *item = TreeView1->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

NODEDATA TFrm_Clt_TreeList::SelectedNode() const
{
    const QTreeWidgetItem *item = selectedItem();
    return item ? NodeDataOf(item) : NODEDATA::root();
}

void TFrm_Clt_TreeList::openEditor(int mode, int parentId, int nodeId, const QString &name,
                                   const QString &code)
{
    auto *editor = new TFrm_Clt_TreeEdit1(this);
    editor->TreeEditMode = mode;
    editor->ParentID = parentId;
    editor->NodeID = nodeId;
    editor->TreeTable = TreeTable;
    editor->TreeKeyField = TreeKeyField;
    // The texts must be in place before exec(), because the editor's FormShow takes them as the
    // saved state in mode 2.
    if (mode == 2) {
        editor->Edit1->setText(name);
        editor->Edit2->setText(code);
    }
    editor->exec();
    // Read before the editor is deleted. The flag is used instead of the result of exec(), as a
    // user may save several categories and then cancel.
    const bool saved = editor->SavedFlag == 1;
    // The editor is a child of this window and would otherwise stay in memory until the window
    // itself goes.
    delete editor;
    if (saved)
        LoadCategoryTree();
}

void TFrm_Clt_TreeList::SpBtAdd1Click()
{
    if (!allowed(3))
        return;
    const QTreeWidgetItem *item = selectedItem();
    const QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    // A sibling shares the selected node's parent: with node 12 under node 5 the new category gets
    // parent 5. A top-level node, or no selection, gives -1. SpBtAdd2Click would pass 12 for the
    // same selection.
    openEditor(0, parent ? NodeDataOf(parent).id : -1, 0, QString(), QString());
}

void TFrm_Clt_TreeList::SpBtAdd2Click()
{
    if (!allowed(3))
        return;
    const QTreeWidgetItem *item = selectedItem();
    openEditor(1, item ? NodeDataOf(item).id : -1, 0, QString(), QString());
}

void TFrm_Clt_TreeList::SpBtEditClick()
{
    if (!allowed(4))
        return;
    const QTreeWidgetItem *item = selectedItem();
    if (!item)
        return;
    const NODEDATA node = NodeDataOf(item);
    const QTreeWidgetItem *parent = item->parent();
    // The parent id is passed along because updateNode sends it with the change.
    openEditor(2, parent ? NodeDataOf(parent).id : -1, node.id, node.name, node.tablecode);
}

void TFrm_Clt_TreeList::SpBtDeleteClick()
{
    if (!allowed(5))
        return;
    QTreeWidgetItem *item = selectedItem();
    if (!item || NodeDataOf(item).id < 0)
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除数据？"), this))
        return;
    // A node with children is refused, so a delete cannot leave subcategories without their
    // parent. The test sees the children loaded in the widget.
    if (item->childCount() > 0) {
        ShowInfo(QStringLiteral("该类别包含下级分类，请先删除下级分类！"));
        return;
    }
    QString msg;
    // The condition names one row by its key, for example goodstypeid=12. An empty msg afterwards
    // means success.
    SrvDelete1(msg, NHP_Master1, TreeTable, TreeKeyField + u'=' + QString::number(NodeDataOf(item).id));
    if (!msg.isEmpty()) {
        ShowInfo(msg);
        return;
    }
    // Deleting a QTreeWidgetItem also takes it out of its tree, so no reload is needed.
    delete item;
}

// Empties the whole table whatever is selected: the request carries only the table name and
// treeflag 2, where the editor sends 0 to insert and 1 to update.
void TFrm_Clt_TreeList::N4Click()
{
    if (!allowed(5))
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除所有数据？"), this))
        return;
    const QString msg = ServerRequest(Endpoint::AA_Tree1)
                            .text(QStringLiteral("treeflag"), QStringLiteral("2"))
                            .text(QStringLiteral("tbname"), TreeTable)
                            .postForMessage(NHP_Master1, QStringLiteral("删除失败！"));
    if (!msg.isEmpty()) {
        ShowInfo(msg);
        return;
    }
    TreeView1->clear();
}

void TFrm_Clt_TreeList::N8Click()
{
    TreeView1->expandAll();
}

void TFrm_Clt_TreeList::N9Click()
{
    TreeView1->collapseAll();
}

// Shared by the double click and SpeedButton1. In manage mode it returns at once, so a double
// click there has no effect beyond the tree's own expanding.
void TFrm_Clt_TreeList::pick()
{
    if (PickMode != 1)
        return;
    if (!selectedItem()) {
        ShowInfo(QStringLiteral("请先选择类别！"));
        return;
    }
    // The caller learns of a pick from PickOK and can then read the node with SelectedNode.
    // Closing the window any other way leaves PickOK as it was.
    PickOK = 1;
    accept();
}

void TFrm_Clt_TreeList::TreeView1DblClick()
{
    pick();
}

void TFrm_Clt_TreeList::SpeedButton1Click()
{
    pick();
}
