/*
 * Shows goods in a paged list, narrowed by category or keyword, and puts the ticked ones on the
 * lines of the opener's note. The first show starts two workers: one builds the category tree, the
 * other builds the grid columns and then starts the first list read. For its reads the pager takes
 * its condition from SearchCond and the current tree node. A pick runs in steps that share
 * m_ticked, m_taken and SelectMessage: the ticks are copied, AddSelectedGoods edits the note's
 * table, the taken rows are unticked, and the window reports a failure or closes. CompanyID and
 * LineGrid or LineTable have to be set before a pick.
 */
#include "masterdata/TFrm_Clt_GoodsSel1.h"

#include "core/sales/BillPricing.h"
#include "core/grid/BuildGridColumns.h"
#include "core/runtime/BusyWorker.h"
#include "core/lookup/CategoryTree.h"
#include "core/grid/ColumnSettings.h"
#include "core/sales/FillGoodsLine.h"
#include "core/frames/ListPager.h"
#include "core/runtime/MessageSink.h"
#include "core/lookup/NODEDATA.h"
#include "core/grid/OpenGridCfg.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/grid/SetupListGrid.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SyncProcedure.h"
#include "core/grid/WindowGridOptions.h"
#include "core/session/WindowUtils.h"
#include "masterdata/LoadGoodsThumbnails.h"
#include "masterdata/TFrm_AA_GoodsEdit1.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/ActivityIndicator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {
// OpenGridCfg and LoadGridColumns both get this name, so the columns a user edits are the ones
// StartGridCfg loads again.
const QString kGoodsSelGridName = QStringLiteral("选择产品主项");

QPushButton *goodsSelButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // In a dialog, push buttons are auto-default, and Enter could click one of them while the user
    // is typing or moving through the list.
    b->setAutoDefault(false);
    b->setFlat(true);
    return b;
}

} // namespace

TFrm_Clt_GoodsSel1::TFrm_Clt_GoodsSel1(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_GoodsSel1"));
    setWindowTitle(QStringLiteral("批量选择产品"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    resize(906, 481);
    for (HttpClient *c : {&NHP_Master1, &NHP_File1, &NHP_Tree, &NHP_GridCfg})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    ToolButton7 = goodsSelButton(this, "ToolButton7", QStringLiteral("新增"));
    ToolButton8 = goodsSelButton(this, "ToolButton8", QStringLiteral("修改"));
    ToolButton1 = goodsSelButton(this, "ToolButton1", QStringLiteral("选择"));
    ToolButton4 = goodsSelButton(this, "ToolButton4", QStringLiteral("    退出    "));
    // The buttons are hidden, but their handlers stay in use: N3 and N4 in the grid's menu are
    // connected to the same methods.
    ToolButton7->hide();
    ToolButton8->hide();
    auto *toolbar = new QHBoxLayout;
    for (QPushButton *b : {ToolButton7, ToolButton8, ToolButton1, ToolButton4})
        toolbar->addWidget(b);
    toolbar->addStretch(1);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("cxPageControl1"));
    TreeView1 = new QTreeWidget(tabs);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    tabs->addTab(TreeView1, QStringLiteral("类别"));
    AID_Tree = new ActivityIndicator(TreeView1);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setFixedSize(32, 32);
    AID_Tree->hide();

    auto *query = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("请输入查询关键词："), this);
    label->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("编号/名称/助记码/规格型号/条码"));
    Edit1->setPlaceholderText(Edit1->toolTip());
    Edit1->installEventFilter(this);
    SpeedButton1 = goodsSelButton(this, "SpeedButton1", QStringLiteral("查询"));
    CheckBox1 = new QCheckBox(QStringLiteral("连续选择"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    query->addWidget(label);
    query->addWidget(Edit1, 1);
    query->addWidget(SpeedButton1);
    query->addStretch(1);
    query->addWidget(CheckBox1);

    cxGDBTV_M = new DataGrid(this);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    SetupListGrid(cxGDBTV_M, &FDM_Master1);
    cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));

    TreePop1 = new QMenu(this);
    TreePop1->setObjectName(QStringLiteral("TreePop1"));
    MenuItem13 = AddMenuAction(TreePop1, "MenuItem13", QStringLiteral("刷新"));
    TreePop1->addSeparator();
    MenuItem16 = AddMenuAction(TreePop1, "MenuItem16", QStringLiteral("展开"));
    MenuItem17 = AddMenuAction(TreePop1, "MenuItem17", QStringLiteral("收拢"));
    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    N6 = AddRefreshAction(AutoResfreshPop1, this, "N6");
    AutoResfreshPop1->addSeparator();
    N3 = AddMenuAction(AutoResfreshPop1, "N3", QStringLiteral("新增产品"));
    N4 = AddMenuAction(AutoResfreshPop1, "N4", QStringLiteral("修改产品"));
    AutoResfreshPop1->addSeparator();
    N1 = AddMenuAction(AutoResfreshPop1, "N1", QStringLiteral("表格列配置"));

    Pager = new ListPager(this, this);
    Pager->ListGrid = cxGDBTV_M;
    // The note's line grid is frozen with the list, but it is no line grid of this list.
    Pager->BusyGrids = [this](int) {
        QList<DataGrid *> grids{cxGDBTV_M};
        // LineGrid is a QPointer, so it reads as null once the note's grid is destroyed, and the
        // grid is then left out.
        if (LineGrid)
            grids.append(LineGrid);
        return grids;
    };
    Pager->FirstRowMode = 0;
    Pager->Source.table = &FDM_Master1;
    Pager->Source.client = &NHP_Master1;
    // The alias a belongs to the contract with the conditions: SearchCondition and the lambda
    // below prefix their fields with it.
    Pager->Source.view = QStringLiteral("v_aa_goodslist a");
    Pager->Source.sort = QStringLiteral("goodsid asc");
    // Joins the search part, the category and the stop flag into one condition. With a node of
    // levelcode 0102 and no search it gives 1=1 and a.levelcode like '0102%' and a.useflag=0,
    // which takes in each category whose code starts with 0102. The first top-level node adds no
    // category part, so it stands for all goods.
    Pager->Source.condition = [this] {
        ListCond = SearchCond;
        const QTreeWidgetItem *node = TreeView1->currentItem();
        if (node && node != TreeView1->topLevelItem(0))
            ListCond += QStringLiteral(" and a.levelcode like '") + EscapeQuotes(NodeDataOf(node).levelcode) +
                        QStringLiteral("%'");
        ListCond += QStringLiteral(" and a.useflag=0");
        return ListCond;
    };
    // The pictures are fetched with NHP_File1, so the list's own client is not used for them.
    Pager->Source.afterRead = [this](MemTable &rows) { LoadGoodsThumbnails(rows, NHP_File1); };

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(query);
    rightLayout->addWidget(cxGDBTV_M, 1);
    rightLayout->addWidget(Pager);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tabs);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({195, 711});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(toolbar);
    layout->addWidget(splitter, 1);

    connect(ToolButton7, &QPushButton::clicked, this, &TFrm_Clt_GoodsSel1::ToolButton7Click);
    connect(ToolButton8, &QPushButton::clicked, this, &TFrm_Clt_GoodsSel1::ToolButton8Click);
    connect(N3, &QAction::triggered, this, &TFrm_Clt_GoodsSel1::ToolButton7Click);
    connect(N4, &QAction::triggered, this, &TFrm_Clt_GoodsSel1::ToolButton8Click);
    connect(ToolButton1, &QPushButton::clicked, this, &TFrm_Clt_GoodsSel1::ToolButton1Click);
    connect(ToolButton4, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_GoodsSel1::SpeedButton1Click);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { TreePop1->popup(TreeView1->viewport()->mapToGlobal(at)); });
    connect(MenuItem13, &QAction::triggered, this, &TFrm_Clt_GoodsSel1::StartTreeRead);
    connect(MenuItem16, &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(MenuItem17, &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);
    connect(cxGDBTV_M, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { AutoResfreshPop1->popup(cxGDBTV_M->viewport()->mapToGlobal(at)); });
    connect(N6, &QAction::triggered, Pager, &ListPager::Refresh);
    // A change of columns goes through StartGridCfg, which closes the list and reads it again; a
    // false result leaves the list alone.
    connect(N1, &QAction::triggered, this, [this] {
        if (OpenGridCfg(kGoodsSelGridName))
            StartGridCfg();
    });
}

// FDM_Master1 is a member and is destroyed before the QWidget base deletes the child grid.
// Detaching it here keeps the grid from pointing at a dead table in between.
TFrm_Clt_GoodsSel1::~TFrm_Clt_GoodsSel1()
{
    cxGDBTV_M->setTable(nullptr);
}

void TFrm_Clt_GoodsSel1::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // Later show events must not run FormShow again, as it would reset the page and the search and
    // start both reads anew.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrm_Clt_GoodsSel1::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_Clt_GoodsSel1::FormShow()
{
    // The opener may set just LineGrid; the table is then taken from it. AddSelectedGoods repeats
    // this, for a grid that gets its table after the window is shown.
    if (!LineTable && LineGrid)
        LineTable = LineGrid->table();
    FitToMainWindow(this);
    Pager->CurPage = 1;
    Pager->PagedFlag = 1;
    Pager->PageMove = 0;
    // A condition that is true for each row, so that the category and stop flag parts can be
    // appended with a leading "and".
    SearchCond = QStringLiteral("1=1");
    // The tree has its own table and client, so its read shares neither with the column read. The
    // list is not started here, because StartGridCfg does that once the columns stand.
    StartTreeRead();
    StartGridCfg();
}

void TFrm_Clt_GoodsSel1::showTreeBusy(bool on)
{
    ShowTreeBusy(AID_Tree, TreeView1, on);
}

void TFrm_Clt_GoodsSel1::StartTreeRead()
{
    // The worker's steps run later, when the window may already be gone. They hold a QPointer and
    // test it each time instead of capturing this.
    QPointer<TFrm_Clt_GoodsSel1> self(this);
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->showTreeBusy(true);
    };
    plan.work = [self] {
        if (!self)
            return;
        SrvGetPackData(self->FDM_Tree, self->NHP_Tree, 0, QStringLiteral("aa_goodstype"), QStringLiteral("*"),
                       QStringLiteral("tablecode asc"), 1, QString());
        // BuildCategoryTree changes a widget, so it has to run on the UI thread, while the request
        // before it stays in the worker.
        Synchronize([self] {
            if (self)
                BuildCategoryTree(self->FDM_Tree, true, self->TreeView1, QStringLiteral("goodstypeid"));
        });
    };
    plan.busyOff = [self] {
        if (self)
            self->showTreeBusy(false);
    };
    RunWorker(this, std::move(plan));
}

// Loads the column settings, rebuilds the grid's columns and then reads the list. The order
// counts: the rows on show are dropped before their columns are replaced, and new rows are asked
// for in the last step, after the busy state has been lifted.
void TFrm_Clt_GoodsSel1::StartGridCfg()
{
    QPointer<TFrm_Clt_GoodsSel1> self(this);
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->Pager->ShowListBusy(true, session().WaitTextGridCfg, -1);
    };
    plan.work = [self] {
        if (!self)
            return;
        LoadGridColumns(self->FDM_GridCfg, self->NHP_GridCfg, kGoodsSelGridName, true);
        Synchronize([self] {
            if (!self)
                return;
            // The old rows are closed first, so the grid does not show them under columns that are
            // being rebuilt. The read in the plan's last step brings rows back.
            self->FDM_Master1.close();
            ApplyGridColumns(
                self->cxGDBTV_M,
                BuildGridColumns(self->FDM_GridCfg, WindowGridOptions(QStringLiteral("TFrm_Clt_GoodsSel1"))));
            self->FDM_GridCfg.close();
        });
    };
    plan.busyOff = [self] {
        if (self)
            self->Pager->ShowListBusy(false, QString(), -1);
    };
    plan.after = [self] {
        Synchronize([self] {
            if (self)
                self->Pager->StartListRead();
        });
    };
    RunWorker(this, std::move(plan));
}

// Builds one bracketed group of "or" tests over the code, name, mnemonic, model, provider number,
// barcode and remark columns. For ab it starts with (a.tablecode like '%ab%' or (a.name like
// '%ab%' or a.namecode like '%ab%') or a.goodsmodal like '%ab%'. The outer brackets are needed
// because the caller appends "and" parts, which bind tighter than "or" and would otherwise apply
// to the last test alone.
QString TFrm_Clt_GoodsSel1::SearchCondition(const QString &text)
{
    const QString t = EscapeQuotes(text);
    // An empty text means no search; the neutral condition still lets the other parts follow.
    if (t.isEmpty())
        return QStringLiteral(" 1=1");
    auto like = [&t](const char *field) {
        return QStringLiteral(" a.") + QLatin1String(field) + QStringLiteral(" like '%") + t +
               QStringLiteral("%'");
    };
    return QStringLiteral(" (a.tablecode like '%") + t + QStringLiteral("%' or ") +
           QStringLiteral(" (a.name like '%") + t + QStringLiteral("%' or a.namecode like '%") + t +
           QStringLiteral("%') or") + like("goodsmodal") + QStringLiteral("  or") + like("providerno") +
           QStringLiteral(" or") + like("barcode") + QStringLiteral(" or") + like("remark") + u')';
}

void TFrm_Clt_GoodsSel1::SpeedButton1Click()
{
    // The search works inside the current category, since the pager's condition adds the tree node
    // to SearchCond.
    SearchCond = SearchCondition(Edit1->text());
    Pager->NewQuery();
}

void TFrm_Clt_GoodsSel1::TreeView1Click()
{
    if (!TreeView1->currentItem())
        return;
    // A click on a category drops the last search and lists the whole category. The text in Edit1
    // stays and counts again at the next query.
    SearchCond = QStringLiteral("1=1");
    Pager->NewQuery();
}

bool TFrm_Clt_GoodsSel1::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the search box starts the query, and returning true stops the key there, so the
    // dialog does not handle it as well.
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SpeedButton1Click();
            return true;
        }
    }
    return WorkerDialog::eventFilter(watched, event);
}

// ---- Goods records

void TFrm_Clt_GoodsSel1::openGoodsForm(int editFlag)
{
    // The unique_ptr deletes the form on return; without it the form would live on as a child of
    // this window until that closes.
    auto form = std::make_unique<TFrm_AA_GoodsEdit1>(this);
    form->EditFlag = editFlag;
    form->HostView = cxGDBTV_M;
    if (editFlag == 0) {
        const QTreeWidgetItem *node = TreeView1->currentItem();
        const NODEDATA picked = NodeDataOf(node);
        // A new record takes its default category from the tree. With no node, the first top-level
        // node or an id of 0 or less, it gets 0 and an empty name instead.
        const bool category = node && node != TreeView1->topLevelItem(0) && picked.id > 0;
        form->DefaultGroupID = category ? picked.id : 0;
        form->DefaultGroupName = category ? picked.name : QString();
    } else {
        form->BitBtn1->hide();
    }
    form->exec();
    // A saved row the form could not read back is not in the grid: read the page again.
    if (form->RecordSaved != 0 && form->ReadBackFailed != 0)
        Pager->Refresh();
}

void TFrm_Clt_GoodsSel1::ToolButton7Click()
{
    if (CheckRight(QStringLiteral("0100903"), RefusalPath::BaseData))
        openGoodsForm(0);
}

void TFrm_Clt_GoodsSel1::ToolButton8Click()
{
    if (!CheckRight(QStringLiteral("0100904"), RefusalPath::BaseData))
        return;
    // An edit needs a row, so a closed or empty list opens no form.
    if (FDM_Master1.isActive() && !FDM_Master1.isEmpty())
        openGoodsForm(1);
}

// ---- The pick

void TFrm_Clt_GoodsSel1::ToolButton1Click()
{
    // The ticks are taken before the grid is frozen for the pick.
    m_ticked = cxGDBTV_M->checkedTableRows();
    if (m_ticked.empty()) {
        ShowInfo(QStringLiteral("请勾选产品！"));
        return;
    }
    QPointer<TFrm_Clt_GoodsSel1> self(this);
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (!self)
            return;
        // A message left from an earlier pick would be shown again in the last step and keep the
        // window open after a pick that worked.
        self->SelectMessage.clear();
        self->Pager->ShowListBusy(true, session().WaitTextSave, 1);
    };
    // The whole pick goes through Synchronize because it edits the note's table and refreshes its
    // grid; the plan is used for its busy state and its order of steps.
    plan.work = [self] {
        Synchronize([self] {
            if (self)
                self->AddSelectedGoods();
        });
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        // The freeze is lifted before the ticks are cleared, as the grid has to follow its table
        // again to take the change. Rows that were not taken keep their tick and can be picked
        // again.
        self->Pager->ShowListBusy(false, QString(), 1);
        for (int row : self->m_taken)
            self->cxGDBTV_M->setRowChecked(row, false);
    };
    plan.after = [self] {
        Synchronize([self] {
            if (!self)
                return;
            // A failure keeps the window open with its message. Otherwise the window closes with
            // Accepted, unless CheckBox1 asks for further picks.
            if (!self->SelectMessage.isEmpty())
                ShowInfo(self->SelectMessage);
            else if (!self->CheckBox1->isChecked())
                self->doneWhenIdle(QDialog::Accepted);
        });
    };
    RunWorker(this, std::move(plan));
}

// Turns each ticked row into an edit or an insert on the note's table and posts it before going on
// to the next. The outcome is left in m_taken and SelectMessage, which the later steps of
// ToolButton1Click read.
void TFrm_Clt_GoodsSel1::AddSelectedGoods()
{
    if (!LineTable && LineGrid)
        LineTable = LineGrid->table();
    if (!LineTable || !LineTable->isActive())
        return;
    MemTable &lines = *LineTable;
    const std::vector<int> ticked = m_ticked;
    m_taken.clear();
    const int goodsCode = FDM_Master1.fieldIndex(QStringLiteral("tablecode"));
    const int lineCode = lines.fieldIndex(QStringLiteral("tablecode"));
    const int qtyCol = lines.fieldIndex(QStringLiteral("qty"));
    // Price level and discount come from the pricing found through the note's grid, or through
    // this window if there is no grid. If none is found, level 0 and 1.0 are used.
    const BillPricing *pricing = BillPricing::of(LineGrid ? static_cast<QWidget *>(LineGrid.data()) : this);
    const int level = pricing ? pricing->CurUsePrice : 0;
    const double disc = pricing ? pricing->CurDisc : 1.0;
    for (auto it = ticked.rbegin(); it != ticked.rend(); ++it) {
        const int goodsRow = *it;
        try {
            const QString code =
                goodsCode >= 0 ? FDM_Master1.value(goodsRow, goodsCode).toString() : QString();
            int found = -1;
            // Stops at the first line with the same code, ignoring case, so A01 finds a01. If the
            // note's table has no tablecode column the search is skipped and the goods are
            // inserted as a new line.
            for (int r = 0; lineCode >= 0 && r < lines.rowCount() && found < 0; ++r)
                if (lines.value(r, lineCode).toString().compare(code, Qt::CaseInsensitive) == 0)
                    found = r;
            if (found >= 0) {
                // Rows count from 0 but record numbers from 1, so row 0 is record 1.
                lines.setRecNo(found + 1);
                lines.edit();
                // Only the quantity changes here: 2 becomes 3, an empty one becomes 1, and the
                // line keeps its price.
                lines.setFieldValue(qtyCol, lines.value(found, qtyCol).toDouble() + 1);
                lines.post();
            } else {
                lines.insert();
                if (!FillGoodsLine(lines, FDM_Master1, goodsRow, level, disc, CompanyID, Prices,
                                   NoRowPrice::Empty)) {
                    // The line has been inserted but not posted, so cancelling takes it out again
                    // and the note gets no half-filled line.
                    lines.cancel();
                    SelectMessage +=
                        QStringLiteral("操作失败：") + GoodsPriceReadFailedText() + QStringLiteral("！\r\n");
                    break;
                }
                // Set after FillGoodsLine, so a new line starts at 1 whatever the fill wrote.
                lines.setFieldValue(qtyCol, 1);
                lines.post();
            }
            // Reached only after a post, so a row counts as taken once its line is in the table.
            m_taken.push_back(goodsRow);
        } catch (const std::exception &e) {
            // The exception may come from any step above. An edit or insert still pending is
            // cancelled; in Browse state there is nothing to undo.
            if (lines.state() != MemTable::EditState::Browse)
                lines.cancel();
            SelectMessage +=
                QStringLiteral("操作失败：") + QString::fromLocal8Bit(e.what()) + QStringLiteral("！\r\n");
            // The first failure ends the pick, but lines already posted stay. With m_ticked
            // holding 2, 5 and 9, row 9 goes first; if 5 then fails, m_taken holds just 9, and 5
            // and 2 remain ticked.
            break;
        }
    }
    // Also runs after a failure, since lines posted before it have to appear in the note's grid.
    if (LineGrid)
        LineGrid->refresh();
}
