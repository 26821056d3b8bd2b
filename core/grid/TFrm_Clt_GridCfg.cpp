/*
 * Lets the operator edit, save, reset and copy the column settings of one grid. Each server action
 * runs in a worker method that raises the wait window, sends its request, lowers the wait window
 * and then reports through SyncStep or Synchronize. Loading fills m_loaded, which ShowColumnConfig
 * copies into FDM_Master1, the table the grid shows; saving sends that table whole and loads
 * again. CfgGridName must be set before the dialog is shown, and CfgChanged is read by the caller
 * afterwards.
 */
#include "core/grid/TFrm_Clt_GridCfg.h"

#include "core/runtime/AnonymousProc.h"
#include "core/grid/ColumnSettings.h"
#include "core/protocol/Endpoints.h"
#include "core/grid/GridStyles.h"
#include "core/runtime/MessageSink.h"
#include "core/numbers/NumberText.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kWaitTextRestore = QStringLiteral("正在恢复默认列配置，请稍候......");
const QString kWaitTextCopy = QStringLiteral("正在复制数据，请稍候......");
const QString kSettingsTable = QStringLiteral("aa_stafflvcfg");

// The server's msg of "no" counts as success, as an empty one does.
bool isSuccess(const QString &message)
{
    return message.isEmpty() || message == u"no";
}

// One value of a settings row in the value list of XT_ColCfg/.
QString valueText(const MemColumn &column, const QVariant &value)
{
    const FieldKind kind = column.kind;
    // A null Boolean goes out as 0, because QVariant::toBool gives false for it.
    if (kind == FieldKind::Boolean)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isTextKind(kind) || kind == FieldKind::Guid)
        return QuotedText(value.toString());
    // A null date or time goes out as a quoted empty text, unlike a null number, which becomes the
    // word null.
    if (kind == FieldKind::Date)
        return QuotedText(value.isNull() ? QString() : value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (kind == FieldKind::DateTime || kind == FieldKind::TimeStamp)
        return QuotedText(
            value.isNull() ? QString() : value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    if (kind == FieldKind::Time)
        return QuotedText(value.isNull() ? QString() : value.toTime().toString(QStringLiteral("hh:mm:ss")));
    // A number without a value would leave a hole in the list that breaks the statement.
    if (value.isNull())
        return QStringLiteral("null");
    // QVariant::toString may write a double with an exponent, 1e+06 for a million, so doubles are
    // formatted apart.
    if (value.typeId() == QMetaType::Double)
        return NumberText::plain(value.toDouble());
    return value.toString();
}

// Tells which columns are sent as settings. Column 0 is left out by position, whatever its name,
// the others by name in any letter case. ColumnConfigRequest writes staffid and gridname itself,
// so letting them through here would name them twice.
bool isSettingColumn(int index, const QString &name)
{
    static const QStringList skipped{QStringLiteral("recid"), QStringLiteral("stafflvcfgid"),
                                     QStringLiteral("staffid"), QStringLiteral("gridname")};
    return index != 0 && !skipped.contains(name, Qt::CaseInsensitive);
}

void copyTable(const MemTable &from, MemTable &to)
{
    // Closing comes first, so an inactive source leaves the target closed instead of showing its
    // old rows.
    to.close();
    if (!from.isActive())
        return;
    to.setColumns(from.columns());
    to.open();
    for (int r = 0; r < from.rowCount(); ++r)
        to.appendRowFrom(from, r);
    to.first();
}

} // namespace

TFrm_Clt_GridCfg::TFrm_Clt_GridCfg(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_GridCfg"));
    setWindowTitle(QStringLiteral("表格列配置"));
    setMinimumSize(835, 500); // as EnsureMinSize keeps it
    NHP_Edit1.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    QVector<GridColumn> columns{
        GridColumn::make(QStringLiteral("d_colcaption"), QStringLiteral("系统列名"), 120),
        GridColumn::make(QStringLiteral("m_colcaption"), QStringLiteral("自定义列名"), 120),
        GridColumn::make(QStringLiteral("m_colwidth"), QStringLiteral("自定义列宽"), 90),
        GridColumn::make(QStringLiteral("m_colno"), QStringLiteral("自定义顺序"), 90),
        GridColumn::make(QStringLiteral("m_showflag"), QStringLiteral("显示列"), 70,
                         GridEditorKind::CheckBox)};
    // Goes by position: d_colcaption has to stay the first entry of the list above.
    columns[0].readOnly = true;
    cxGrid1->setColumns(columns);
    // The grid works on FDM_Master1 itself, so a posted edit is already in the table that
    // SaveColumnConfig sends.
    cxGrid1->setTable(&FDM_Master1);
    ApplyGridStyles(cxGrid1);
    cxGrid1->setSortingEnabled(false);
    // An edit is posted at once; Enter walks the cells. No editor opens by itself: one left
    // open would write into the rows while a worker reads them.
    cxGrid1->setEnterMovesToNextCell(true);
    cxGrid1->setTabKeyNavigation(true);
    cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setWordWrap(true);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setIndicatorDrawHandler(&DrawRowNumberIndicator);
    // The system captions: red and bold on the button face.
    cxGrid1->setCellDrawHandler([](GridCellStyle &style, const GridDataCell &cell) {
        if (cell.fieldName != QLatin1String("d_colcaption"))
            return;
        style.text = Qt::red;
        style.font.setBold(true);
        style.background = QApplication::palette().color(QPalette::Button);
    });

    auto makeButton = [this](const char *name, const QString &text, bool flat) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // In a QDialog, Enter can click an auto-default button; here Enter belongs to the grid,
        // where it moves to the next cell.
        b->setAutoDefault(false);
        if (flat) {
            b->setFlat(true);
            b->setStyleSheet(QStringLiteral("color: green;"));
        }
        return b;
    };
    SpeedButton7 = makeButton("SpeedButton7", QStringLiteral("恢复默认列配置"), true);
    SpeedButton6 = makeButton("SpeedButton6", QStringLiteral("复制操作员列配置"), true);
    BitBtn1 = makeButton("BitBtn1", QStringLiteral("保存(&S)"), false);
    BitBtn3 = makeButton("BitBtn3", QStringLiteral("退出(&C)"), false);

    auto *side = new QVBoxLayout;
    side->addWidget(SpeedButton7);
    side->addWidget(SpeedButton6);
    side->addStretch(1);
    side->addWidget(BitBtn1);
    side->addWidget(BitBtn3);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(side);

    connect(SpeedButton7, &QPushButton::clicked, this, &TFrm_Clt_GridCfg::SpeedButton7Click);
    connect(SpeedButton6, &QPushButton::clicked, this, &TFrm_Clt_GridCfg::SpeedButton6Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_GridCfg::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_GridCfg::BitBtn3Click);
}

TFrm_Clt_GridCfg::~TFrm_Clt_GridCfg() = default;

void TFrm_Clt_GridCfg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown; the flag keeps the fitting and the loading
    // to the first one.
    if (m_shown)
        return;
    // Set before the window is fitted, because resizeEvent enforces the least size only once this
    // flag is true.
    m_shown = true;
    // Three quarters of the main window, centred on it, never below the least size.
    FitToMainWindow(this);
    // Copying needs the staff picker, which a later layer registers.
    SpeedButton6->setEnabled(WindowFactoryRegistry::instance().contains(StaffPickerName));
    StartLoadColumnConfig();
}

void TFrm_Clt_GridCfg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_shown)
        EnsureMinSize(this);
}

void TFrm_Clt_GridCfg::startWorker(void (TFrm_Clt_GridCfg::*method)())
{
    // The method runs away from the UI thread, so it must reach widgets only through SyncStep or
    // Synchronize.
    StartAnonymousThread(NewAnonymousProc(this, method), this);
}

void TFrm_Clt_GridCfg::ShowGridCfgBusy(bool on, const QString &text)
{
    if (on) {
        // This is the first step of the workers, so text still in an open cell editor reaches the
        // table before a request is built from it.
        postPendingEdit();
        ShowSharedWait(text, this);
        return;
    }
    HideSharedWait(this);
    setEnabled(true);
    // An empty grid has no first row to focus.
    if (cxGrid1->recordCount() > 0)
        cxGrid1->focusFirstRow();
}

void TFrm_Clt_GridCfg::ShowGridCfgMessage(const QString &text)
{
    ShowInfo(text);
}

// --- Loading -------------------------------------------------------------------------------

void TFrm_Clt_GridCfg::StartLoadColumnConfig()
{
    startWorker(&TFrm_Clt_GridCfg::LoadColumnConfigWorker);
}

void TFrm_Clt_GridCfg::LoadColumnConfigWorker()
{
    // Two separate try blocks: whatever the first one throws, the second still runs and takes the
    // wait window down. If loading throws, ShowColumnConfig is not reached and the rows shown
    // before stay.
    try {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgBusy, true, session().WaitTextLoad);
        // A working table of the dialog's own: the shared one may be another window's.
        CfgStatus = LoadGridColumns(m_loaded, NHP_Edit1, CfgGridName, false);
        // Goes through Synchronize because ShowColumnConfig changes the grid, its table and the
        // window title.
        Synchronize([this] { ShowColumnConfig(); });
    } catch (...) {
    }
    try {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgBusy, false, QString());
    } catch (...) {
    }
}

void TFrm_Clt_GridCfg::ShowColumnConfig()
{
    // The update bracket spans the copy because copyTable closes, refills and reopens the very
    // table the grid is bound to.
    cxGrid1->beginUpdate();
    copyTable(m_loaded, FDM_Master1);
    cxGrid1->endUpdate();
    m_loaded.close();
    setWindowTitle(QStringLiteral("表格列配置(当前：") + CfgStatus + QLatin1Char(')'));
}

// --- Saving --------------------------------------------------------------------------------

void TFrm_Clt_GridCfg::postPendingEdit()
{
    const QModelIndex current = cxGrid1->currentIndex();
    // indexWidget also returns the editor open on a cell; with no current cell or no editor there
    // is nothing to post.
    if (QWidget *editor = current.isValid() ? cxGrid1->indexWidget(current) : nullptr) {
        // commitData and closeEditor are protected slots of the view, hence the calls by name. The
        // commit has to come first, since closing discards the editor and what was typed in it.
        // NoHint closes it without moving to another cell.
        QMetaObject::invokeMethod(cxGrid1, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(cxGrid1, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void TFrm_Clt_GridCfg::BitBtn1Click()
{
    StartSaveColumnConfig();
}

void TFrm_Clt_GridCfg::StartSaveColumnConfig()
{
    // Posted before the thread starts, so the saved rows include the last value typed.
    postPendingEdit();
    startWorker(&TFrm_Clt_GridCfg::SaveColumnConfigWorker);
}

void TFrm_Clt_GridCfg::SaveColumnConfigWorker()
{
    // Starts as the failure text: if a step below throws before the server has answered, isSuccess
    // sees this text and the failure is shown.
    QString text = QStringLiteral("保存失败！");
    try {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgBusy, true, session().WaitTextSave);
        text = SaveColumnConfig();
    } catch (...) {
    }
    try {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgBusy, false, QString());
    } catch (...) {
    }
    if (!isSuccess(text)) {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgMessage, text);
        return;
    }
    // Reached only after a successful save, so a failed one does not make the caller rebuild its
    // grid.
    Synchronize([this] { CfgChanged = true; });
    SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgMessage, QStringLiteral("保存成功！"));
    // A new worker reads the settings again, so the grid and the status in the title are those
    // after the save.
    Synchronize([this] { StartLoadColumnConfig(); });
}

// Builds the save request from the rows. For operator 7, grid g1 and the setting columns m_colno
// and m_showflag, fldname is "staffid,gridname,m_colno,m_showflag", and a first row holding 2 and
// true gives insertdata0 as 7, the quoted g1, 2, 1. A table without rows gives rowcnt 0 and no
// insertdata.
ServerRequest TFrm_Clt_GridCfg::ColumnConfigRequest(const MemTable &rows, const QString &gridName, int opId)
{
    QList<int> columns;
    QStringList names;
    // Indexes and names are collected in the same pass, so the values of each row line up with
    // fldname.
    for (int c = 0; c < rows.columnCount(); ++c) {
        if (!isSettingColumn(c, rows.column(c).name))
            continue;
        columns.append(c);
        names.append(rows.column(c).name);
    }
    ServerRequest request(Endpoint::XT_ColCfg);
    request.text(QStringLiteral("gridname"), gridName)
        .number(QStringLiteral("rowcnt"), rows.rowCount())
        .text(QStringLiteral("fldname"), QStringLiteral("staffid,gridname,") + names.join(u','));
    for (int r = 0; r < rows.rowCount(); ++r) {
        // These two values answer to the "staffid,gridname," that fldname starts with and must
        // stay in that order.
        QStringList values{QString::number(opId), QuotedText(gridName)};
        for (int c : std::as_const(columns))
            values.append(valueText(rows.column(c), rows.value(r, c)));
        request.strings(QStringLiteral("insertdata%1").arg(r), {values.join(u',')});
    }
    return request;
}

QString TFrm_Clt_GridCfg::SaveColumnConfig()
{
    return ColumnConfigRequest(FDM_Master1, CfgGridName, session().OpID)
        .postForMessage(NHP_Edit1, QStringLiteral("保存失败！"));
}

// --- Restoring the defaults ----------------------------------------------------------------

void TFrm_Clt_GridCfg::SpeedButton7Click()
{
    if (!MessageSink::instance().question(QStringLiteral("是否确定恢复默认列配置？"), this))
        return;
    StartRestoreColumnConfig();
    // The caller rebuilds whatever the delete did: its grid may be stale either way.
    CfgChanged = true;
}

void TFrm_Clt_GridCfg::StartRestoreColumnConfig()
{
    postPendingEdit();
    startWorker(&TFrm_Clt_GridCfg::RestoreColumnConfig);
}

void TFrm_Clt_GridCfg::RestoreColumnConfig()
{
    QString text = QStringLiteral("删除失败！");
    try {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgBusy, true, kWaitTextRestore);
        QString message;
        // The condition names both operator and grid, so the delete leaves this operator's other
        // grids and other operators' settings alone.
        text = SrvDelete1(message, NHP_Edit1, kSettingsTable,
                          QStringLiteral(" staffid=") + QString::number(session().OpID) +
                              QStringLiteral(" and gridname=") + QuotedText(CfgGridName));
    } catch (...) {
    }
    try {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgBusy, false, QString());
    } catch (...) {
    }
    if (!isSuccess(text)) {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgMessage, text);
        return;
    }
    // Unlike saving, a successful restore shows no message; the newly loaded rows are the answer.
    Synchronize([this] { StartLoadColumnConfig(); });
}

// --- Copying to other operators ------------------------------------------------------------

void TFrm_Clt_GridCfg::SpeedButton6Click()
{
    if (!MessageSink::instance().question(
            QStringLiteral("复制操作员列配置将删除原有操作员的列配置，是否继续？"), this))
        return;
    // Emptied before the picker opens, so that cancelling it leaves no targets and no copy starts.
    CopyTargetIDs.clear();
    QDialog *picker =
        WindowFactoryRegistry::instance().create(StaffPickerName, this, {{QStringLiteral("SelectMode"), 2}});
    if (!picker)
        return;
    picker->exec();
    // The picker hands back its result as properties, which must be read before it is deleted
    // below.
    if (picker->property(PickerConfirmed).toBool()) {
        CopySourceID = picker->property(PickerSourceID).toInt();
        const QStringList ticked = picker->property(PickerCheckedIDs).toStringList();
        // The source is dropped from its own targets: with source 5 and 5, 8 and 9 ticked, the
        // targets are 8 and 9.
        for (const QString &id : ticked)
            if (id.trimmed() != QString::number(CopySourceID))
                CopyTargetIDs.append(id.trimmed());
    }
    // The dialog is the picker's parent and would otherwise keep each used picker until it is
    // destroyed itself.
    delete picker;
    if (!CopyTargetIDs.isEmpty())
        StartCopyColumnConfig();
}

void TFrm_Clt_GridCfg::StartCopyColumnConfig()
{
    startWorker(&TFrm_Clt_GridCfg::CopyColumnConfigWorker);
}

void TFrm_Clt_GridCfg::CopyColumnConfigWorker()
{
    QString text = QStringLiteral("复制失败！");
    try {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgBusy, true, kWaitTextCopy);
        text = CopyColumnConfig();
    } catch (...) {
    }
    try {
        SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgBusy, false, QString());
    } catch (...) {
    }
    // One call reports both outcomes; the grid is not loaded again after a copy.
    SyncStep(this, &TFrm_Clt_GridCfg::ShowGridCfgMessage,
             isSuccess(text) ? QStringLiteral("复制成功！") : text);
    // Cleared only now, because the worker reads the list while it builds the request.
    Synchronize([this] { CopyTargetIDs.clear(); });
}

// Carries ids and no settings rows, so unsaved edits in the grid are not part of a copy. Targets 8
// and 9 give rowcnt 2, insertdata0 with 8 and insertdata1 with 9.
ServerRequest TFrm_Clt_GridCfg::ColumnCopyRequest(const QString &gridName, int sourceId,
                                                  const QStringList &targetIds)
{
    ServerRequest request(Endpoint::XT_ColCopy);
    request.text(QStringLiteral("gridname"), gridName)
        .number(QStringLiteral("souid"), sourceId)
        .number(QStringLiteral("rowcnt"), targetIds.size());
    for (int i = 0; i < targetIds.size(); ++i)
        request.strings(QStringLiteral("insertdata%1").arg(i), {targetIds[i]});
    return request;
}

QString TFrm_Clt_GridCfg::CopyColumnConfig()
{
    return ColumnCopyRequest(CfgGridName, CopySourceID, CopyTargetIDs)
        .postForMessage(NHP_Edit1, QStringLiteral("复制失败！"));
}

void TFrm_Clt_GridCfg::BitBtn3Click()
{
    // The rejected result loses nothing: OpenGridCfg looks at CfgChanged, not at what exec
    // returns.
    reject();
}
