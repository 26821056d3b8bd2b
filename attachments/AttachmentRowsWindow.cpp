/*
 * Keeps files as rows of one table, shown in a grid, and walks through them to send them to the
 * server. AddFiles describes and appends files on a worker; StartSave runs SaveRows on a worker,
 * which calls postRow for the rows not yet uploaded and writes the outcome into upstatus. That
 * field ties the steps together: a new row starts as Pending, and an Uploaded one is neither
 * deleted nor sent again. Around each worker the grid is held between beginUpdate and endUpdate.
 */
#include "attachments/AttachmentRowsWindow.h"

#include "attachments/AttachmentFileRow.h"
#include "core/runtime/BusyWorker.h"
#include "core/grid/GridStyles.h"
#include "core/runtime/MessageSink.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/net/Base64.h"
#include "platform/widgets/ActivityIndicator.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Created on first use and empty until setFileChooser fills it; while it is empty, SpBtAddClick
// opens the ordinary file dialog.
AttachmentRowsWindow::FileChooser &attachmentRowsFileChooser()
{
    static AttachmentRowsWindow::FileChooser chooser;
    return chooser;
}

// The three row states: a grey clock (pending), a green tick (uploaded), a red cross (failed).
QIcon attachmentRowsStateIcon(int state)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // States other than 1 and 2 fall through to grey here and to the clock hands below.
    const QColor colour = state == 1   ? QColor(0x2e, 0x9d, 0x3a)
                          : state == 2 ? QColor(0xd9, 0x30, 0x25)
                                       : QColor(0x80, 0x80, 0x80);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (state == 1) {
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
    } else if (state == 2) {
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    } else {
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
    }
    return QIcon(pm);
}

// Reads a flag whatever type the field holds. Null is false, a bool is taken as it is, a text that
// parses as a number is true unless it is zero, and of the other texts only "true" and "yes"
// count, in any case. So "-1" and "Yes" are true, "0" and an empty text false.
bool attachmentRowsTruthy(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    bool number = false;
    const double d = v.toString().trimmed().toDouble(&number);
    if (number)
        return d != 0;
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("yes");
}

} // namespace

void AttachmentRowsWindow::setFileChooser(FileChooser chooser)
{
    attachmentRowsFileChooser() = std::move(chooser);
}

QToolButton *AttachmentRowsWindow::makeToolButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumHeight(28);
    return b;
}

AttachmentRowsWindow::AttachmentRowsWindow(QWidget *owner) : WorkerDialog(owner)
{
    NHP_Master1.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    NHP_File1.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    // Header: the explanation on white, the activity indicator and the progress at its right.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    Label1 = new QLabel(header);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    AID_Tree = new ActivityIndicator(header);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setFixedSize(32, 32);
    // The indicator and the bar stay hidden until ShowRowProgress starts a run.
    AID_Tree->hide();
    ProgressBar1 = new QProgressBar(header);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(200);
    ProgressBar1->hide();
    auto *top = new QHBoxLayout(header);
    top->setContentsMargins(8, 10, 8, 10);
    top->addWidget(Label1, 1);
    top->addWidget(AID_Tree);
    top->addWidget(ProgressBar1);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    SpBtAdd = makeToolButton(QStringLiteral("SpBtAdd"), QStringLiteral("选择图文"), bar);
    SpeedButton2 = makeToolButton(QStringLiteral("SpeedButton2"), QStringLiteral("删除"), bar);
    SpeedButton4 = makeToolButton(QStringLiteral("SpeedButton4"), QStringLiteral("清空"), bar);
    m_toolBar = new QHBoxLayout(bar);
    m_toolBar->setContentsMargins(4, 2, 4, 2);
    m_toolBar->addWidget(SpBtAdd);
    m_toolBar->addWidget(SpeedButton2);
    m_toolBar->addWidget(SpeedButton4);
    m_toolBar->addStretch(1);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    GridColumn state =
        GridColumn::make(QStringLiteral("upstatus"), QStringLiteral("状态"), 50, GridEditorKind::ImageCombo);
    // The item's value is the number held in upstatus. Its text is empty, so the cell is drawn
    // from the icon.
    for (int s = 0; s < 3; ++s)
        state.imageItems.append({s, QString(), attachmentRowsStateIcon(s)});
    QVector<GridColumn> columns = {
        state,
        GridColumn::make(QStringLiteral("defaultflag"), QStringLiteral("默认"), 60, GridEditorKind::CheckBox),
        GridColumn::make(QStringLiteral("username"), QStringLiteral("名称"), 220),
        GridColumn::make(QStringLiteral("remark"), QStringLiteral("备注"), 220),
        GridColumn::make(QStringLiteral("filetype"), QStringLiteral("类型"), 70),
        GridColumn::make(QStringLiteral("filesize"), QStringLiteral("大小"), 70),
        GridColumn::make(QStringLiteral("filepath"), QStringLiteral("路径"), 220),
        GridColumn::make(QStringLiteral("bm"), QStringLiteral("保密"), 60, GridEditorKind::CheckBox)};
    // Positions in the list above: state, type, size and path, which the operator does not type.
    // Inserting or moving a column means changing these numbers too.
    for (int c : {0, 4, 5, 6})
        columns[c].readOnly = true;
    cxGrid1->setColumns(columns);
    cxGrid1->setTable(&FDM_Master1);
    ApplyGridStyles(cxGrid1);
    cxGrid1->setSortingEnabled(false);
    cxGrid1->setColumnsFitWidth(true);
    cxGrid1->setEnterMovesToNextCell(true);
    cxGrid1->setWordWrap(true);
    cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setIndicatorDrawHandler(&DrawRowNumberIndicator);

    BitBtn4 = new QPushButton(QStringLiteral("保存(&O)"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton *b : {BitBtn4, BitBtn1}) {
        // In a dialog an auto-default button can be pressed by Enter, which in this grid is meant
        // to move to the next cell.
        b->setAutoDefault(false);
        b->setMinimumSize(100, 30);
    }
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn4);
    bottom->addWidget(BitBtn1);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 8);
    all->addWidget(header);
    all->addWidget(bar);
    all->addWidget(cxGrid1, 1);
    all->addLayout(bottom);
    bottom->setContentsMargins(8, 0, 8, 0);

    connect(SpBtAdd, &QToolButton::clicked, this, [this] { SpBtAddClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &AttachmentRowsWindow::reject);
}

AttachmentRowsWindow::~AttachmentRowsWindow() = default;

// The noun follows ReferBillType: 1 gives the word for staff, any other value the word for
// product.
QString AttachmentRowsWindow::subjectWord() const
{
    return ReferBillType == 1 ? QStringLiteral("员工") : QStringLiteral("产品");
}

void AttachmentRowsWindow::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // FormShow runs on the first show event only; showing the window again after hiding it does
    // not repeat it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void AttachmentRowsWindow::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    EnsureMinSize(this);
}

// An inactive table counts as having no rows, so callers need no separate test before they use the
// current row.
bool AttachmentRowsWindow::hasRows() const
{
    return FDM_Master1.isActive() && FDM_Master1.rowCount() > 0;
}

// Calls come in pairs, on before the work and off after it, because each beginUpdate needs its
// endUpdate. The text is used only when switching on. Switching off also enables the window again
// and puts the focus on the first row, if there is one.
void AttachmentRowsWindow::ShowRowsBusy(bool on, const QString &text)
{
    if (on) {
        cxGrid1->beginUpdate();
        ShowSharedWait(text, this);
    } else {
        cxGrid1->endUpdate();
        HideSharedWait(this);
        setEnabled(true);
        setFocus();
        if (hasRows())
            cxGrid1->focusFirstRow();
    }
}

// One function for three actions, so that a worker can reach it through SyncStep: a negative step
// starts a run with the given maximum, 0 advances by one, and a positive step ends it. Adding
// three usable files calls it with (-1, 3), then three times with (0, 0), then with (1, 0).
void AttachmentRowsWindow::ShowRowProgress(int step, int maximum)
{
    if (step < 0) {
        ProgressBar1->setRange(0, maximum);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        AID_Tree->show();
        AID_Tree->setAnimate(true);
    } else if (step == 0) {
        ProgressBar1->setValue(ProgressBar1->value() + 1);
    } else {
        AID_Tree->setAnimate(false);
        AID_Tree->hide();
        ProgressBar1->hide();
        ProgressBar1->setValue(0);
    }
}

// Fills the table with the aa_picfile rows that meet the condition, in ascending picfileid order.
// The condition is captured by value, so the worker does not depend on the caller's string.
void AttachmentRowsWindow::LoadRows(const QString &condition)
{
    WorkerPlan plan;
    plan.busyOn = [this] { ShowRowsBusy(true, session().WaitTextLoad); };
    plan.work = [this, condition] {
        SrvGetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("aa_picfile a"), QStringLiteral("*"),
                       QStringLiteral("picfileid asc"), 1, condition);
    };
    plan.busyOff = [this] { ShowRowsBusy(false, QString()); };
    RunWorker(this, std::move(plan));
}

void AttachmentRowsWindow::SpBtAddClick()
{
    // An empty list, such as a dismissed dialog returns, adds nothing and starts no worker.
    const QStringList files = attachmentRowsFileChooser()
                                  ? attachmentRowsFileChooser()(this)
                                  : QFileDialog::getOpenFileNames(this, QString(), QString(), QString());
    if (!files.isEmpty())
        AddFiles(files);
}

void AttachmentRowsWindow::AddFiles(const QStringList &paths)
{
    WorkerPlan plan;
    // The window waits while the rows are added, so that nothing else touches the table.
    plan.busyOn = [this, n = int(paths.size())] {
        // No shared wait window is shown on this path; the disabled window and the running
        // progress bar take its place.
        cxGrid1->beginUpdate();
        setEnabled(false);
        ShowRowProgress(-1, n);
    };
    plan.work = [this, paths] { AddRows(paths); };
    // Undoes busyOn after the rows are in. The grid gets the focus last, once the window is
    // enabled, since a disabled widget cannot take it.
    plan.busyOff = [this] {
        ShowRowProgress(1, 0);
        cxGrid1->endUpdate();
        setEnabled(true);
        cxGrid1->setFocus();
    };
    RunWorker(this, std::move(plan));
}

void AttachmentRowsWindow::AddRows(const QStringList &paths)
{
    for (const QString &path : paths) {
        // Each path has its own try block, so an exception in one file does not keep the following
        // ones from being added.
        try {
            AttachmentFileRow file;
            if (!AttachmentFileRow::describe(path, file))
                continue; // this file only: no progress step, as for any error of one file
            // Files added this way carry 0 for both ids. The result is not looked at: a file over
            // the size limit gets no row, yet the progress still advances.
            appendFileRow(file, 0, 0);
            SyncStep(this, &AttachmentRowsWindow::ShowRowProgress, 0, 0);
        } catch (...) {
        }
    }
}

// Adds one row for a described file. It returns false and leaves the table alone when the file is
// over the upload limit or the table is not active; that test stands before append(), so no
// half-filled row is left behind.
bool AttachmentRowsWindow::appendFileRow(const AttachmentFileRow &file, int masterId, int detailId)
{
    if (!file.withinLimit || !FDM_Master1.isActive())
        return false;
    FDM_Master1.append();
    // A new row starts as Pending, which makes the next save send it.
    FDM_Master1.setFieldValue(QStringLiteral("upstatus"), int(Pending));
    FDM_Master1.setFieldValue(QStringLiteral("referbilltype"), ReferBillType);
    FDM_Master1.setFieldValue(QStringLiteral("refermasterid"), masterId);
    FDM_Master1.setFieldValue(QStringLiteral("referdetailid"), detailId);
    FDM_Master1.setFieldValue(QStringLiteral("username"), file.displayName);
    FDM_Master1.setFieldValue(QStringLiteral("filename"), file.serverName);
    FDM_Master1.setFieldValue(QStringLiteral("remark"), QString());
    FDM_Master1.setFieldValue(QStringLiteral("filetype"), file.fileType);
    // A picture gets showflag 1 and is ticked as default; any other file gets 0 and no tick.
    FDM_Master1.setFieldValue(QStringLiteral("showflag"), file.picture ? 1 : 0);
    FDM_Master1.setFieldValue(QStringLiteral("defaultflag"), file.picture);
    FDM_Master1.setFieldValue(QStringLiteral("filesize"), file.sizeText);
    FDM_Master1.setFieldValue(QStringLiteral("filepath"), file.path);
    FDM_Master1.setFieldValue(QStringLiteral("bm"), false);
    FDM_Master1.post();
    return true;
}

void AttachmentRowsWindow::SpeedButton2Click()
{
    if (rowsLocked() || !hasRows())
        return;
    const int row = cxGrid1->currentTableRow();
    // Without a current row, or on one already uploaded, the click ends before the question is
    // asked.
    if (row < 0 || rowInt(row, QStringLiteral("upstatus")) == Uploaded)
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除数据？"), this))
        return;
    // Table rows count from 0 and record numbers from 1, so row 4 is record 5. deleteRow() acts on
    // the current record, which is why it is set first.
    FDM_Master1.setRecNo(row + 1);
    FDM_Master1.deleteRow();
    cxGrid1->refresh();
}

void AttachmentRowsWindow::SpeedButton4Click()
{
    if (rowsLocked() || !hasRows())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定清空数据？"), this))
        return;
    // Goes from the last row to the first, because a deletion moves up the rows after it: with row
    // 1 of three removed, the old row 2 becomes row 1, and a forward walk would step over it.
    // Uploaded rows stay in the list.
    for (int row = FDM_Master1.rowCount() - 1; row >= 0; --row)
        if (rowInt(row, QStringLiteral("upstatus")) != Uploaded) {
            FDM_Master1.setRecNo(row + 1);
            FDM_Master1.deleteRow();
        }
    cxGrid1->refresh();
}

// A field the table does not have gives an empty text, so callers can ask for optional fields.
QString AttachmentRowsWindow::rowText(int row, const QString &field) const
{
    const int c = FDM_Master1.fieldIndex(field);
    return c < 0 ? QString() : FDM_Master1.value(row, c).toString();
}

// Turns a flag of any stored type into the text "-1" for true or "0" for false. A missing field
// counts as false.
QString AttachmentRowsWindow::rowFlag(int row, const QString &field) const
{
    const int c = FDM_Master1.fieldIndex(field);
    return c >= 0 && attachmentRowsTruthy(FDM_Master1.value(row, c)) ? QStringLiteral("-1")
                                                                     : QStringLiteral("0");
}

// Goes through the text, so a missing field, an empty value or one that is not a whole number
// gives 0.
int AttachmentRowsWindow::rowInt(int row, const QString &field) const
{
    return rowText(row, field).toInt();
}

// An empty path or a file that cannot be opened gives an empty array, without an exception. The
// file is read into memory as a whole before it is encoded.
QByteArray AttachmentRowsWindow::fileBase64Lines(const QString &path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return Base64::encodeLines(f.readAll());
}

void AttachmentRowsWindow::StartSave()
{
    // Commits a cell edit that is still open. It has to happen before the worker starts, or the
    // row would be sent without what the operator typed last.
    cxGrid1->postEditor();
    WorkerPlan plan;
    plan.busyOn = [this] {
        ShowRowsBusy(true, session().WaitTextSave);
        // The maximum is the full row count, because SaveRows reports a step for skipped rows as
        // well.
        ShowRowProgress(-1, FDM_Master1.rowCount());
    };
    plan.work = [this] { SaveRows(); };
    plan.busyOff = [this] {
        ShowRowProgress(1, 0);
        ShowRowsBusy(false, QString());
    };
    RunWorker(this, std::move(plan));
}

// Does nothing here. SaveRows calls it for a row that got an answer, after the new state has been
// written, so the state can already be read from the table.
void AttachmentRowsWindow::rowAnswered(int, RowReply) {}

// Runs on the worker and handles the rows one after another in table order, each with its own
// request, so rows stored before a failure keep their Uploaded state.
void AttachmentRowsWindow::SaveRows()
{
    const int status = FDM_Master1.fieldIndex(QStringLiteral("upstatus"));
    for (int row = 0; row < FDM_Master1.rowCount(); ++row) {
        try {
            // Rows that failed earlier are tried again on the next save; only Uploaded ones are
            // passed over, so saving twice does not send them twice.
            if (rowInt(row, QStringLiteral("upstatus")) != Uploaded) {
                const RowReply reply = postRow(row);
                // A row that was not sent keeps its state and is not reported. Of the answers,
                // Stored makes it Uploaded and any other makes it Failed.
                if (reply != RowReply::NotSent) {
                    FDM_Master1.setValue(row, status, int(reply == RowReply::Stored ? Uploaded : Failed));
                    rowAnswered(row, reply);
                }
            }
        } catch (...) {
            // One row's failure leaves its state; the walk goes on.
        }
        // Stands outside the try block and the state test, so the bar moves on for a row that was
        // sent, skipped or ended in an exception, and reaches its maximum with the last row.
        SyncStep(this, &AttachmentRowsWindow::ShowRowProgress, 0, 0);
    }
}
