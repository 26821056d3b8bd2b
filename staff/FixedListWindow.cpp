/*
 * Runs a list dialog whose table, columns, rights and texts come from its Setup. Loading and
 * deleting each build a WorkerPlan: busyOn detaches the grid from FDM_Master1, work changes that
 * table with server answers, and busyOff attaches the grid again before anything reads its rows.
 * Adding and editing go through a form from createEditor, which receives the grid as its HostView.
 * The table and the grid are shared by all these paths, so the beginUpdate and endUpdate calls
 * must stay paired.
 */
#include "staff/FixedListWindow.h"

#include "core/runtime/BusyWorker.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridStyles.h"
#include "core/runtime/MessageSink.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/ColumnFit.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "shell/TFrm_Clt_UpdateLog.h"
#include "staff/DeleteWalk.h"
#include "staff/FixedRecordEditor.h"
#include "staff/ListWindowParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <memory>

namespace {
QPushButton *fixedListButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Qt makes push buttons in a dialog auto-default, so Enter could press one of them; here Enter
    // must not start a command by itself.
    b->setAutoDefault(false);
    b->setMinimumHeight(28);
    return b;
}

} // namespace

FixedListWindow::FixedListWindow(const Setup &setup, QWidget *owner) : WorkerDialog(owner), m_setup(setup)
{
    setWindowTitle(setup.caption);
    resize(800, 500);
    for (HttpClient *c : {&NHP_Master1, &NHP_Edit1})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    SpBtAdd = fixedListButton(this, "SpBtAdd", QStringLiteral("新增"));
    SpBtEdit = fixedListButton(this, "SpBtEdit", QStringLiteral("修改"));
    SpBtDelete = fixedListButton(this, "SpBtDelete", QStringLiteral("删除"));
    SpBtClose = fixedListButton(this, "SpBtClose", QStringLiteral("退出"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {SpBtAdd, SpBtEdit, SpBtDelete, SpBtClose})
        buttons->addWidget(b);
    buttons->addStretch(1);

    cxGDBTV_M = new DataGrid(this);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    cxGDBTV_M->setTable(&FDM_Master1);
    ListWindowParts::SetupListGrid(cxGDBTV_M, setup.columns, true);
    // The columns share the width in proportion to their design widths.
    cxGDBTV_M->viewport()->installEventFilter(this);
    const ListWindowParts::RefreshExportMenu menu =
        ListWindowParts::MakeRefreshExportMenu(this, cxGDBTV_M, "N8");
    AutoResfreshPop1 = menu.menu;
    N6 = menu.refresh;
    N8 = menu.exportRows;

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    if (setup.contentTab.isEmpty()) {
        layout->addWidget(cxGDBTV_M, 1);
    } else {
        // The grid above, the focused record's content below, in halves of equal height.
        Splitter1 = new QSplitter(Qt::Vertical, this);
        Splitter1->setObjectName(QStringLiteral("Splitter1"));
        auto *tabs = new QTabWidget(Splitter1);
        tabs->setObjectName(QStringLiteral("cxPageControl1"));
        cxRichEdit1 = new QTextBrowser(tabs);
        cxRichEdit1->setObjectName(QStringLiteral("cxRichEdit1"));
        // The browser would otherwise load a clicked link into itself; with this off the click
        // only reaches the handler connected below.
        cxRichEdit1->setOpenLinks(false);
        cxRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        connect(cxRichEdit1, &QTextBrowser::anchorClicked, this,
                [](const QUrl &url) { TFrm_Clt_UpdateLog::OpenLink(url); });
        tabs->addTab(cxRichEdit1, setup.contentTab);
        // The tabs joined the splitter when they were created as its child, so the grid has to be
        // inserted at index 0 to stand above them.
        Splitter1->insertWidget(0, cxGDBTV_M);
        Splitter1->setStretchFactor(0, 1);
        Splitter1->setStretchFactor(1, 1);
        layout->addWidget(Splitter1, 1);
        connect(cxGDBTV_M, &DataGrid::currentTableRowChanged, this, [this] { ShowContent(); });
    }

    connect(SpBtAdd, &QPushButton::clicked, this, &FixedListWindow::SpBtAddClick);
    connect(SpBtEdit, &QPushButton::clicked, this, &FixedListWindow::SpBtEditClick);
    connect(SpBtDelete, &QPushButton::clicked, this, &FixedListWindow::SpBtDeleteClick);
    connect(SpBtClose, &QPushButton::clicked, this, &FixedListWindow::reject);
    connect(cxGDBTV_M, &DataGrid::tableRowActivated, this, [this] { SpBtEditClick(); });
    connect(N6, &QAction::triggered, this, &FixedListWindow::StartLoadList);
    connect(N8, &QAction::triggered, this, &FixedListWindow::N8Click);
}

FixedListWindow::~FixedListWindow()
{
    // FDM_Master1 is a member and is destroyed before the base class deletes the child widgets.
    // Without this line the grid would outlive the table it points to.
    cxGDBTV_M->setTable(nullptr);
}

// Watches the viewport and not the window, since its width also changes when a scroll bar appears.
// The event is passed on, as the grid needs it too.
bool FixedListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxGDBTV_M->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return WorkerDialog::eventFilter(watched, event);
}

void FixedListWindow::fitColumns()
{
    const int room = cxGDBTV_M->viewport()->width();
    const int n = int(m_setup.columns.size());
    if (n == 0 || room <= 0)
        return;
    // In proportion to the design widths, but no column narrower than its caption and its
    // texts need (up to kWidestCell): a date is never cut; where the window is too narrow
    // for all that, the grid scrolls sideways.
    constexpr int kWidestCell = 240;
    QVector<int> design;
    QVector<int> minimum;
    for (int c = 0; c < n; ++c) {
        const int width = std::max(20, m_setup.columns[c].width);
        design.append(width);
        // The text need is capped at 240 or at the design width if that is larger. With a design
        // width of 100, a text of 130 asks for 130 and one of 300 for 240; with a design width of
        // 300, a text of 400 asks for 300.
        const int texts = std::min(std::max(width, kWidestCell), CellTextWidth(*cxGDBTV_M, c));
        minimum.append(std::max({20, cxGDBTV_M->horizontalHeader()->sectionSizeHint(c), texts}));
    }
    const QVector<int> widths = FitColumnWidths(design, minimum, room);
    for (int c = 0; c < n; ++c)
        cxGDBTV_M->setColumnWidth(c, widths[c]);
}

// Loads on the first show only, so hiding and showing the window again keeps its rows. FormShow is
// virtual and is called from here because a call in the constructor would not reach an override.
void FixedListWindow::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void FixedListWindow::FormShow()
{
    setWindowTitle(m_setup.caption);
    StartLoadList();
}

bool FixedListWindow::allowed(const QString &code) const
{
    return CheckRight(code, RefusalPath::BaseData);
}

void FixedListWindow::StartLoadList()
{
    // Copied before the worker starts, so a later change of the public ListCondition cannot touch
    // a read under way.
    const QString condition = ListCondition;
    WorkerPlan plan;
    plan.busyOn = [this] {
        cxGDBTV_M->beginUpdate();
        ShowSharedWait(session().WaitTextLoad, this);
    };
    plan.work = [this, condition] {
        SrvGetPackData(FDM_Master1, NHP_Master1, 0, m_setup.readTable, QStringLiteral("*"), m_setup.sort, 1,
                       condition);
        // The rows stand in the server's order.
        Synchronize([this] { ClearGridSort(cxGDBTV_M); });
    };
    // The order matters: endUpdate comes first because the column fit and the first row need the
    // new rows, and the window is enabled before setFocus because Qt gives no focus to a disabled
    // widget.
    plan.busyOff = [this] {
        cxGDBTV_M->endUpdate();
        fitColumns(); // to the texts now listed
        HideSharedWait(this);
        setEnabled(true);
        cxGDBTV_M->setFocus();
        FocusFirstRow(cxGDBTV_M);
        ShowContent();
    };
    RunWorker(this, std::move(plan));
}

// Called on a change of the focused row and directly after a load or delete, when the same row
// number may hold another record. Without a focused row or a content column the box is emptied;
// without a content tab there is no box and nothing happens.
void FixedListWindow::ShowContent()
{
    if (!cxRichEdit1)
        return;
    const int row = cxGDBTV_M->currentTableRow();
    const int column = FDM_Master1.fieldIndex(QStringLiteral("content"));
    cxRichEdit1->setPlainText(row >= 0 && column >= 0 ? FDM_Master1.value(row, column).toString()
                                                      : QString());
    // Has to follow setPlainText, which replaces the text in the document.
    TFrm_Clt_UpdateLog::MarkLinks(cxRichEdit1->document());
}

// False also when no row is focused or the table has no opid column, so a doubtful case is
// refused.
bool FixedListWindow::ownsCurrent() const
{
    const int row = cxGDBTV_M->currentTableRow();
    const int column = FDM_Master1.fieldIndex(QStringLiteral("opid"));
    return row >= 0 && column >= 0 && FDM_Master1.value(row, column).toLongLong() == session().OpID;
}

// HostView and EditFlag must be set before exec, because the form reads both when it is first
// shown to find its record. The form is destroyed when this method returns.
void FixedListWindow::openEditor(int editFlag)
{
    std::unique_ptr<FixedRecordEditor> editor(createEditor());
    editor->EditFlag = editFlag;
    editor->HostView = cxGDBTV_M;
    editor->exec();
}

void FixedListWindow::SpBtAddClick()
{
    if (!allowed(m_setup.addRight))
        return;
    openEditor(0);
}

// Also reached by activating a row in the grid, so the right, the empty list and the ownership are
// tested here and not through the button's state.
void FixedListWindow::SpBtEditClick()
{
    if (!allowed(m_setup.editRight) || FDM_Master1.isEmpty())
        return;
    if (m_setup.ownerOnly && !ownsCurrent()) {
        ShowInfo(m_setup.notOwnChange);
        return;
    }
    openEditor(1);
}

// Ownership is not asked here: a selection may mix own and other records, and the walk decides for
// each row.
void FixedListWindow::SpBtDeleteClick()
{
    if (!allowed(m_setup.deleteRight) || FDM_Master1.isEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除？"), this))
        return;
    startDelete();
}

void FixedListWindow::startDelete()
{
    auto walk = std::make_shared<DeleteWalk>();
    // Collected before RunWorker, since busyOn stops the grid from following its table. The walk
    // is held by a shared pointer because the plan's steps use it after this method has returned.
    const QList<DeleteWalk::Target> targets = DeleteWalk::Targets(cxGDBTV_M, m_setup.keyField);
    const qint64 opId = session().OpID;
    WorkerPlan plan;
    plan.busyOn = [this] {
        cxGDBTV_M->beginUpdate();
        ShowSharedWait(session().WaitTextDelete, this);
    };
    plan.work = [this, walk, targets, opId] {
        walk->Run(FDM_Master1, NHP_Edit1, m_setup.writeTable, m_setup.keyField, targets, opId,
                  m_setup.ownerOnly ? m_setup.notOwnDelete : QString());
    };
    plan.busyOff = [this, walk] {
        cxGDBTV_M->endUpdate();
        HideSharedWait(this);
        setEnabled(true);
        // Ticks rows by their position in the table, so it must come after endUpdate.
        walk->ReselectKept(cxGDBTV_M, FDM_Master1, m_setup.keyField);
        ShowContent();
    };
    plan.after = [this, walk] {
        // The dialog is a widget, so it is opened through Synchronize and not directly in this
        // step.
        if (!walk->failures().isEmpty())
            Synchronize([this, walk] { walk->ShowFailures(this); });
    };
    RunWorker(this, std::move(plan));
}

void FixedListWindow::N8Click()
{
    if (!allowed(m_setup.exportRight))
        return;
    ExportGridToFile(this, cxGDBTV_M);
}
