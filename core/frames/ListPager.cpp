/*
 * Reads a list one server page at a time and keeps its buttons and counts in step. A button sets
 * page, flag and move and calls StartListRead; a UI step copies that state into a shared
 * ListPagerRead, the worker fills its detached table, and a synchronized step moves the rows into
 * the window's table and runs ApplyPagingStep. The busy-off step then ends the grids' update mode
 * and applies the first-row rule. Between reads, FollowRowCount corrects the total as rows come
 * and go.
 */
#include "core/frames/ListPager.h"

#include "core/protocol/RecordRequests.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

QToolButton *listPagerButton(QWidget *parent, const char *name, const char16_t *text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf16(text));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// What one list read carries from its first UI step to its paging step.
struct ListPagerRead
{
    QString fields;
    QString condition;
    int flag = 1;
    int page = 1;
    MemTable rows;
    PackDataCounts counts;
};

} // namespace

// Without a parent the pager becomes a child of the host itself.
ListPager::ListPager(QWidget *host, QWidget *parent) : QWidget(parent ? parent : host), m_host(host)
{
    setObjectName(QStringLiteral("ListPager"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Sample texts that stand in the panels until the first ApplyPagingStep writes the real
    // counts.
    static const char16_t *const designTexts[] = {u"总记录：123", u"总页数：10", u"当前页：1"};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(QString::fromUtf16(designTexts[i]), StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        m_panels[i]->setFixedWidth(105);
        StatusBar1->addWidget(m_panels[i]);
    }
    layout->addWidget(StatusBar1, 1);
    SpBtFirst = listPagerButton(this, "SpBtFirst", u"首页");
    SpBtPrior = listPagerButton(this, "SpBtPrior", u"上一页");
    SpBtNext = listPagerButton(this, "SpBtNext", u"下一页");
    SpBtLast = listPagerButton(this, "SpBtLast", u"尾页");
    SpBtAll = listPagerButton(this, "SpBtAll", u"全部");
    for (QToolButton *b : {SpBtFirst, SpBtPrior, SpBtNext, SpBtLast, SpBtAll})
        layout->addWidget(b);
    connect(SpBtFirst, &QToolButton::clicked, this, &ListPager::SpBtFirstClick);
    connect(SpBtPrior, &QToolButton::clicked, this, &ListPager::SpBtPriorClick);
    connect(SpBtNext, &QToolButton::clicked, this, &ListPager::SpBtNextClick);
    connect(SpBtLast, &QToolButton::clicked, this, &ListPager::SpBtLastClick);
    connect(SpBtAll, &QToolButton::clicked, this, &ListPager::SpBtAllClick);
}

QLabel *ListPager::StatusPanel(int index) const
{
    return index >= 0 && index < 3 ? m_panels[index] : nullptr;
}

void ListPager::SpBtFirstClick()
{
    CurPage = 1;
    PagedFlag = 1;
    PageMove = 0;
    StartListRead();
}

void ListPager::SpBtPriorClick()
{
    CurPage = CurPage - 1;
    PagedFlag = 1;
    PageMove = 1;
    StartListRead();
}

void ListPager::SpBtNextClick()
{
    CurPage = CurPage + 1;
    PagedFlag = 1;
    PageMove = 2;
    StartListRead();
}

void ListPager::SpBtLastClick()
{
    // The page count comes from the previous read: if that found 10 pages, page 10 is asked for.
    CurPage = PageCount;
    PagedFlag = 1;
    PageMove = 3;
    StartListRead();
}

void ListPager::SpBtAllClick()
{
    CurPage = 1;
    PagedFlag = 0;
    PageMove = 4;
    StartListRead();
}

void ListPager::NewQuery()
{
    SpBtFirstClick();
}

void ListPager::Refresh()
{
    // After 全部 this reads all rows again, because PagedFlag still holds 0.
    StartListRead();
}

void ListPager::StartListRead()
{
    // Without a table or a client no worker starts, so there is no busy step and no
    // listReadFinished either.
    if (!Source.table || !Source.client)
        return;
    QPointer<ListPager> self(this);
    // Shared by the steps, which run after this method has returned.
    auto read = std::make_shared<ListPagerRead>();
    // A copy, so a later change of Source does not reach a running read. The table and client in
    // it are still plain pointers, which the window has to keep alive.
    const ListSource source = Source;
    WorkerPlan plan;
    plan.busyOn = [self, read, source] {
        if (!self)
            return;
        // Inside the pager only the busy-off step of mode 0 raises ListReady again, so a window
        // with a line grid needs endMode 0 unless it raises the flag itself.
        if (self->LineGrid)
            self->ListReady = 0;
        self->ShowListBusy(true, session().WaitTextLoad, 0);
        // Both callbacks are called in this UI step because they may read widgets, which the
        // worker must not touch.
        read->fields = source.fields ? source.fields() : QStringLiteral("*");
        read->condition = source.condition ? source.condition() : QString();
        read->flag = self->PagedFlag;
        read->page = self->CurPage;
    };
    plan.work = [self, read, source] {
        SrvGetPackData(read->rows, *source.client, read->flag, source.view, read->fields, source.sort,
                       read->page, read->condition, read->counts);
        if (source.afterRead && read->rows.isActive())
            source.afterRead(read->rows);
        Synchronize([self, read, source] {
            if (!self)
                return;
            // The grid shows this table, so the rows move in on the UI thread and not on the
            // worker.
            source.table->takeRows(std::move(read->rows));
            self->PageCount = read->counts.pages;
            // Set after takeRows: if the new rows set off FollowRowCount, its correction is
            // overwritten here by the server's count.
            self->DataCount = read->counts.rows;
            self->ApplyPagingStep();
        });
    };
    plan.busyOff = [self, source] {
        if (!self)
            return;
        self->ShowListBusy(false, QString(), source.endMode);
        Q_EMIT self->listReadFinished();
    };
    RunWorker(m_host ? static_cast<QObject *>(m_host.data()) : this, std::move(plan));
}

void ListPager::ApplyPagingStep()
{
    // The base from which FollowRowCount measures; it has to match the DataCount just stored.
    m_rowsAtRead = listRows();
    watchListGrid();
    if (ListGrid)
        ClearGridSort(ListGrid);
    // Holds for page 1 however it was reached. The switch comes afterwards because 全部 is also page
    // 1 but has to turn every button off.
    if (CurPage == 1) {
        const bool more = PageCount > 1;
        SpBtNext->setEnabled(more);
        SpBtLast->setEnabled(more);
        SpBtAll->setEnabled(more);
        SpBtFirst->setEnabled(false);
        SpBtPrior->setEnabled(false);
    }
    switch (PageMove) {
    case 0:
        SpBtFirst->setEnabled(false);
        SpBtPrior->setEnabled(false);
        if (PageCount > CurPage) {
            SpBtNext->setEnabled(true);
            SpBtLast->setEnabled(true);
        }
        break;
    case 1:
        // Going back from page 2 gives page 1, which turns 首页 and 上一页 off; a page below 1 is
        // raised to 1.
        if (CurPage <= 1) {
            SpBtFirst->setEnabled(false);
            SpBtPrior->setEnabled(false);
            if (CurPage < 1)
                CurPage = 1;
        }
        if (PageCount > CurPage) {
            SpBtNext->setEnabled(true);
            SpBtLast->setEnabled(true);
        }
        break;
    case 2:
        // With 10 pages, going on from page 9 reaches 10, so 下一页 and 尾页 go off.
        if (CurPage >= PageCount) {
            SpBtNext->setEnabled(false);
            SpBtLast->setEnabled(false);
            if (PageCount < CurPage)
                CurPage = PageCount;
        }
        if (CurPage > 1) {
            SpBtFirst->setEnabled(true);
            SpBtPrior->setEnabled(true);
        }
        break;
    case 3:
        SpBtNext->setEnabled(false);
        SpBtLast->setEnabled(false);
        if (CurPage > 1) {
            SpBtFirst->setEnabled(true);
            SpBtPrior->setEnabled(true);
        }
        break;
    case 4:
        // All rows are shown, so there is nowhere to page to. NewQuery brings the forward buttons
        // back when the read finds more than one page.
        for (QToolButton *b : {SpBtFirst, SpBtPrior, SpBtNext, SpBtLast, SpBtAll})
            b->setEnabled(false);
        break;
    default:
        break;
    }
    m_panels[0]->setText(QStringLiteral("总记录：") + QString::number(DataCount));
    m_panels[1]->setText(QStringLiteral("总页数：") + QString::number(PageCount));
    m_panels[2]->setText(QStringLiteral("当前页：") + QString::number(CurPage));
}

int ListPager::listRows() const
{
    return Source.table && Source.table->isActive() ? Source.table->rowCount() : 0;
}

void ListPager::watchListGrid()
{
    QAbstractItemModel *model = ListGrid ? ListGrid->model() : nullptr;
    // A model already watched is skipped, so repeated reads do not pile up connections.
    if (!model || model == m_watchedModel)
        return;
    if (m_watchedModel)
        disconnect(m_watchedModel, nullptr, this, nullptr);
    m_watchedModel = model;
    // The grid shows every change of its table by a reset, or by rows in and out.
    connect(model, &QAbstractItemModel::modelReset, this, &ListPager::FollowRowCount);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListPager::FollowRowCount);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListPager::FollowRowCount);
}

void ListPager::FollowRowCount()
{
    const int rows = listRows();
    // A reset that leaves the number of rows as it was does not touch the total.
    if (rows == m_rowsAtRead)
        return;
    // With a total of 123 and 20 rows at the last read, deleting two gives 123 + 18 - 20 = 121.
    // The new row count then becomes the base, so the same change is not counted twice.
    DataCount = std::max(0, DataCount + rows - m_rowsAtRead);
    m_rowsAtRead = rows;
    m_panels[0]->setText(QStringLiteral("总记录：") + QString::number(DataCount));
}

QList<DataGrid *> ListPager::busyGrids(int mode) const
{
    // When set, the window's function replaces the rule below altogether.
    if (BusyGrids)
        return BusyGrids(mode);
    QList<DataGrid *> grids;
    if (ListGrid)
        grids.append(ListGrid);
    if (mode == -1 && LineGrid)
        grids.append(LineGrid);
    return grids;
}

void ListPager::ShowListBusy(bool on, const QString &text, int mode)
{
    const QList<DataGrid *> grids = busyGrids(mode);
    if (on) {
        for (DataGrid *g : grids)
            if (g)
                g->beginUpdate();
        ShowSharedWait(text, m_host);
        return;
    }
    // Grids that are no longer in update mode are passed over, which keeps the begin and end calls
    // paired.
    for (DataGrid *g : grids)
        if (g && g->isUpdating())
            g->endUpdate();
    HideSharedWait(m_host);
    if (LineGrid) {
        if (mode == 0) {
            // Raised before the first row is focused, so a row handler that tests ListReady finds
            // the list ready.
            ListReady = 1;
            if (ListGrid && ListGrid->recordCount() > 0) {
                FocusFirstRow(ListGrid);
            } else if (LineTable) {
                // With no list row there is nothing the lines could belong to, so those of the
                // previous row are cleared away.
                LineTable->close();
                LineGrid->refresh();
            }
        }
    } else if (mode == FirstRowMode && ListGrid && ListGrid->recordCount() > 0) {
        FocusFirstRow(ListGrid);
    }
    if (AfterBusyOff)
        AfterBusyOff(mode);
}
