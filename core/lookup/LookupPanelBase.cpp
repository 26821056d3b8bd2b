/*
 * Runs a drop-down that searches as the user types and hands the chosen row to a host grid's field
 * or to a popup edit. beginSetup names that target first; each text change then sets
 * QueryCondition and asks for a search, whose steps a worker passes back to the UI thread. Two
 * counters show whether more was asked for since the last fetch began, and if so the search runs
 * again. A pick made meanwhile waits until the newest rows are in.
 */
#include "core/lookup/LookupPanelBase.h"

#include "core/grid/GridStyles.h"
#include "core/protocol/RecordRequests.h"
#include "core/runtime/AnonymousProc.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/session/SharedUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/PopupEdit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LookupPanelBase::LookupPanelBase(QWidget *parent) : QWidget(parent)
{
    resize(300, 260);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    setFont(font);
    NHP_Pop.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel4);
    auto *main = new QVBoxLayout(Panel4);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    Panel1 = new QFrame(Panel4);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(34);
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(2, 2, 2, 2);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("按回车(Enter)选择数据......"));
    Edit1->setPlaceholderText(QStringLiteral("请输入查询内容"));
    SpBtSearch = new QPushButton(QStringLiteral("查询"), Panel1);
    SpBtSearch->setObjectName(QStringLiteral("SpBtSearch"));
    // Hidden, yet its click handler does the work: Edit1Change calls it for each change of the
    // text.
    SpBtSearch->setVisible(false);
    Panel3 = new QFrame(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(85);
    auto *clearBox = new QHBoxLayout(Panel3);
    clearBox->setContentsMargins(0, 0, 0, 0);
    SpBtClear = new QPushButton(QStringLiteral("清空数据"), Panel3);
    SpBtClear->setObjectName(QStringLiteral("SpBtClear"));
    SpBtClear->setFlat(true);
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    // Clicking the button leaves the keyboard focus where it is, so typing can go on in the search
    // field.
    SpBtClear->setFocusPolicy(Qt::NoFocus);
    clearBox->addWidget(SpBtClear);
    top->addWidget(Edit1, 1);
    top->addWidget(SpBtSearch);
    top->addWidget(Panel3);
    main->addWidget(Panel1);

    cxGrid1 = new DataGrid(Panel4);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));
    cxGrid1->setTable(&FDM_Pop);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setSortingEnabled(false);
    cxGrid1->setWordWrap(true);
    cxGrid1->horizontalHeader()->setVisible(false);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    main->addWidget(cxGrid1, 1);
    ApplyGridStyles(cxGrid1);

    Panel2 = new QFrame(Panel4);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(30);
    auto *bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(2, 2, 2, 2);
    SpBtAdd = new QPushButton(QStringLiteral("新增"), Panel2);
    SpBtAdd->setObjectName(QStringLiteral("SpBtAdd"));
    SpBtAdd->setFlat(true);
    SpBtAdd->setFocusPolicy(Qt::NoFocus);
    SpBtClose = new QPushButton(QStringLiteral("退出"), Panel2);
    SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
    SpBtClose->setFlat(true);
    SpBtClose->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(SpBtAdd);
    bottom->addStretch(1);
    bottom->addWidget(SpBtClose);
    main->addWidget(Panel2);

    // A child of the grid, so resizeEvent can centre it from the grid's own width and height.
    AID_PopData = new ActivityIndicator(cxGrid1);
    AID_PopData->setObjectName(QStringLiteral("AID_PopData"));
    AID_PopData->setVisible(false);

    // Giving the panel the focus puts the caret in the search field.
    setFocusProxy(Edit1);
    Edit1->installEventFilter(this);
    cxGrid1->installEventFilter(this);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(SpBtSearch, &QPushButton::clicked, this, [this] { SpBtSearchClick(); });
    connect(SpBtClear, &QPushButton::clicked, this, [this] { SpBtClearClick(); });
    connect(SpBtAdd, &QPushButton::clicked, this, [this] { SpBtAddClick(); });
    connect(SpBtClose, &QPushButton::clicked, this, [this] { SpBtCloseClick(); });
    // Goes through requestPick like the Enter key, so an activated row also waits for a running
    // search.
    connect(cxGrid1, &DataGrid::tableRowActivated, this, [this](int) { requestPick(); });
}

// The panel's own members are destroyed before the QWidget base deletes the child widgets, so the
// grid has to let go of FDM_Pop here, while both still exist.
LookupPanelBase::~LookupPanelBase()
{
    // The grid reads the table while it is destroyed with the other children.
    cxGrid1->setTable(nullptr);
}

void LookupPanelBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize size = AID_PopData->sizeHint();
    AID_PopData->setGeometry((cxGrid1->width() - size.width()) / 2, (cxGrid1->height() - size.height()) / 2,
                             size.width(), size.height());
}

// Lets the user drive the result list from the search field: Up and Down move the table's cursor
// while the focus stays in the text, and Enter picks from either widget.
bool LookupPanelBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == Edit1) {
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                // While a search holds the grid in update mode the arrows do nothing, but they are
                // still swallowed below.
                if (FDM_Pop.isActive() && !cxGrid1->isUpdating()) {
                    if (key->key() == Qt::Key_Down)
                        FDM_Pop.next();
                    else
                        FDM_Pop.prior();
                    cxGrid1->syncToTableCursor();
                }
                return true;
            }
            if (enter) {
                requestPick();
                return true;
            }
        } else if (watched == cxGrid1 && enter) {
            requestPick();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == Edit1) {
        // The event is not consumed here, so the line edit handles the double click as well.
        Edit1DblClick();
    }
    return QWidget::eventFilter(watched, event);
}

void LookupPanelBase::hideEvent(QHideEvent *event)
{
    // Closed before its search ended: the pick asked for is given up with the drop-down.
    m_pickWhenSearched = false;
    QWidget::hideEvent(event);
}

void LookupPanelBase::Edit1Change()
{
    SpBtSearchClick();
}

void LookupPanelBase::Edit1DblClick()
{
    Edit1->clear();
}

// Expects text whose quotes are already escaped, as SpBtSearchClick passes it on. Field name and
// text ab give a.name like '%ab%'.
QString LookupPanelBase::escapedLike(const QString &field, const QString &t)
{
    return QStringLiteral("a.") + field + QStringLiteral(" like '%") + t + QStringLiteral("%'");
}

void LookupPanelBase::SpBtSearchClick()
{
    // beginSetup empties the search field, which fires textChanged; without this test that would
    // start a search before the new target is set. The flag must be cleared again before typing
    // searches.
    if (SettingUp)
        return;
    const QString t = EscapeQuotes(Edit1->text());
    // Empty text gets a condition that is true for all rows, so clearing the field lists
    // everything that fetchCondition lets through.
    QueryCondition = t.isEmpty() ? QStringLiteral(" 1=1") : searchCondition(t);
    startSearch();
}

// Requests are counted, not queued. If a fetch took count 1 and two more keystrokes raise
// m_searchesAsked to 3, endSearch sees 1 against 3 and starts one further fetch, not two, with the
// latest condition.
void LookupPanelBase::startSearch()
{
    ++m_searchesAsked;
    if (!m_searchRunning)
        launchSearch();
}

void LookupPanelBase::launchSearch()
{
    m_searchRunning = true;
    // Guarded here, on the UI thread, while the panel surely exists: the worker never
    // touches the panel itself, only through its steps.
    const QPointer<LookupPanelBase> self(this);
    StartAnonymousThread(std::make_shared<TMyAnonymousProcedure>([self] { QueryWorker(self); }), this);
}

void LookupPanelBase::endSearch()
{
    m_searchRunning = false;
    // Returns with m_pickWhenSearched untouched, so a waiting pick is made from the rows of the
    // last search and not from outdated ones.
    if (m_searchesFetched != m_searchesAsked) {
        launchSearch();
        return;
    }
    if (m_pickWhenSearched) {
        // Cleared before the pick, so that one request leads to one pick even if PickRow starts
        // another search.
        m_pickWhenSearched = false;
        PickRow();
    }
}

// Enter pressed right after typing would otherwise take a row found for the earlier text.
void LookupPanelBase::requestPick()
{
    if (m_searchRunning) {
        m_pickWhenSearched = true;
        return;
    }
    PickRow();
}

// Static, and given a guarded pointer, because the panel may be destroyed between two steps; each
// step tests the pointer on the UI thread before using it.
void LookupPanelBase::QueryWorker(const QPointer<LookupPanelBase> &self)
{
    // The steps run on the UI thread, where the panel may be gone with its host by then.
    try {
        Synchronize([self] {
            if (self)
                self->ShowQueryBusy(true);
        });
        Synchronize([self] {
            if (self)
                self->FetchQueryRows();
        });
    } catch (...) {
    }
    // A separate try block, so that a failed fetch still gets here. Otherwise the grid would stay
    // in update mode and m_searchRunning would stay true, and no later search could start.
    try {
        Synchronize([self] {
            if (!self)
                return;
            self->ShowQueryBusy(false);
            self->endSearch();
        });
    } catch (...) {
    }
}

// Each call with true needs one with false after it, since beginUpdate and endUpdate have to
// balance.
void LookupPanelBase::ShowQueryBusy(bool on)
{
    if (on) {
        cxGrid1->beginUpdate();
    } else {
        cxGrid1->endUpdate();
        // The grid may still be held by another beginUpdate. When it is free, the cursor goes to
        // the first hit, so Enter can pick it without an arrow key.
        if (!cxGrid1->isUpdating() && cxGrid1->recordCount() > 0) {
            FDM_Pop.first();
            cxGrid1->syncToTableCursor();
        }
    }
    AID_PopData->setVisible(on);
    AID_PopData->setAnimate(on);
    if (on)
        AID_PopData->raise();
    // The search field stays writable: what is typed now is searched when this read ends.
}

void LookupPanelBase::FetchQueryRows()
{
    // Counted before the request, so that a fetch that throws is not asked again and again.
    m_searchesFetched = m_searchesAsked;
    // The alias a after the table name is what the conditions made by escapedLike refer to; one
    // cannot be renamed without the other.
    SrvGetPackData(FDM_Pop, NHP_Pop, 1, QueryTable + QStringLiteral(" a"), QueryFields,
                   KeyField + QStringLiteral(" asc"), 1, fetchCondition());
}

void LookupPanelBase::beginSetup(int gridMode, MemTable *hostDataSet, DataGrid *hostGrid, DataGrid *hostView,
                                 const QString &hostField, QWidget *popupPanel, PopupEdit *targetEdit)
{
    // Set before the field is cleared, as the clearing itself triggers Edit1Change.
    SettingUp = true;
    m_pickWhenSearched = false; // a pick asked for belongs to the previous target
    Edit1->clear();
    // The previous target's rows are dropped, and the grid is redrawn unless a running search
    // holds it.
    FDM_Pop.close();
    if (!cxGrid1->isUpdating())
        cxGrid1->refresh();
    cxGrid1->setToolTipDuration(-1);
    GridMode = gridMode;
    PopupPanel = popupPanel;
    // Only the members of the chosen mode are assigned. Those of the other mode keep their earlier
    // values, so code must look at GridMode before trusting either set.
    if (gridMode == 1) {
        HostDataSet = hostDataSet;
        HostGrid = hostGrid;
        HostView = hostView ? hostView : hostGrid;
        HostField = hostField;
    } else {
        TargetEdit = targetEdit;
        // The edit's tag carries the id of its current entry; 0 stands for none.
        PickedID = targetEdit ? targetEdit->tag() : 0;
    }
}

// Brings the host row into edit mode and tells whether it can be written. A row already being
// edited or inserted is used as it is, without moving the record.
bool LookupPanelBase::editHostRow(bool appendWhenEmpty)
{
    if (!HostDataSet || !HostDataSet->isActive())
        return false;
    if (HostDataSet->state() == MemTable::EditState::Edit ||
        HostDataSet->state() == MemTable::EditState::Insert)
        return true;
    if (HostDataSet->isEmpty()) {
        if (!appendWhenEmpty)
            return false;
        HostDataSet->append();
        return true;
    }
    // Grid rows count from 0 and record numbers from 1, so grid row 4 is record 5. The table's
    // cursor must be on the selected row before edit() is called.
    if (HostGrid && HostGrid->currentTableRow() >= 0)
        HostDataSet->setRecNo(HostGrid->currentTableRow() + 1);
    return HostDataSet->edit();
}

void LookupPanelBase::hostRowChanged()
{
    if (HostGrid && !HostGrid->isUpdating()) {
        HostGrid->refresh();
        HostGrid->syncToTableCursor();
    }
    // Sent even when there is no grid or it is being updated, so listeners do not depend on the
    // redraw.
    Q_EMIT hostRowPosted();
}

void LookupPanelBase::moveHostEditorOn()
{
    DataGrid *view = HostView ? HostView.data() : HostGrid.data();
    if (!view)
        return;
    if (PopupPanel) {
        // Leave the drop-down the editor opened.
        if (QWidget *popup = PopupPanel->window(); popup != view->window() && popup->isVisible())
            popup->hide();
    }
    view->setFocus();
    QAbstractItemModel *model = view->model();
    const int column = view->columnIndex(HostField);
    QModelIndex current = view->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    if (!model || model->rowCount() == 0)
        return;
    QHeaderView *header = view->horizontalHeader();
    int next = -1;
    // Walks the columns in displayed order, since they may have been moved, and skips hidden ones.
    // With name, a hidden column and quantity side by side, it goes from name to quantity.
    if (column >= 0)
        for (int visual = header->visualIndex(column) + 1; visual < header->count() && next < 0; ++visual)
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                next = header->logicalIndex(visual);
    if (next >= 0) {
        const QModelIndex target = model->index(row, next);
        view->setCurrentIndex(target);
        view->edit(target);
        return;
    }
    // Reached when no visible column follows or HostField is not in the view. The selection moves
    // one row down in the same column without opening an editor, and on the last row it stays.
    if (row + 1 < model->rowCount())
        view->setCurrentIndex(model->index(row + 1, current.isValid() ? current.column() : 0));
}

void LookupPanelBase::closeTargetPopup(bool focus)
{
    if (!TargetEdit)
        return;
    TargetEdit->closePopup();
    if (focus)
        TargetEdit->setFocus();
    TargetEdit->moveCaretToEnd();
}

void LookupPanelBase::SpBtCloseClick()
{
    if (GridMode == 1)
        moveHostEditorOn();
    else
        closeTargetPopup(true);
}

void LookupPanelBase::SpBtClearClick()
{
    if (GridMode == 1) {
        // Into edit mode as a pick goes, an empty host table included: a row to clear.
        if (editHostRow(true)) {
            // The shown text and the key are cleared together, so the row does not keep the id of
            // an entry whose name is gone. A host table without the key column loses only the
            // text.
            HostDataSet->setFieldValue(HostField, QString());
            if (HostDataSet->fieldIndex(KeyField) >= 0)
                HostDataSet->setFieldValue(KeyField, 0);
        }
        // Left in edit mode: the host posts it with its other edits.
        if (HostGrid)
            HostGrid->viewport()->update();
    } else if (TargetEdit) {
        TargetEdit->setText(QString());
        TargetEdit->setTag(0);
    }
    // Runs in both modes, even when the host row could not be edited, so clearing also leaves the
    // drop-down.
    SpBtCloseClick();
}

void LookupPanelBase::setAddAvailable(const QString &className)
{
    // With an empty or unregistered class name there is no window to open, so the button is
    // disabled.
    SpBtAdd->setEnabled(!className.isEmpty() && WindowFactoryRegistry::instance().contains(className));
}

// The map is taken by value, so the caller's own stays unchanged; insert replaces entries of the
// same name, so the three values set here win over the caller's.
bool LookupPanelBase::openEditor(const QString &className, QVariantMap members)
{
    members.insert(QStringLiteral("EditFlag"), 0);
    // Stored as a plain QObject pointer, so the receiver has to read it as that type and cast it
    // back.
    members.insert(QStringLiteral("HostView"), QVariant::fromValue(static_cast<QObject *>(cxGrid1)));
    // Hands over the text typed so far, so a search without a hit can become the new entry's name.
    members.insert(QStringLiteral("InitialName"), Edit1->text());
    const bool shown = WindowFactoryRegistry::instance().showModal(className, this, members);
    // The editor appends its saved row to the result table.
    if (shown && !cxGrid1->isUpdating())
        cxGrid1->refresh();
    return shown;
}
