/*
 * Steps through the pictures of a shared list table and shows each one after a worker has fetched
 * and decoded it. A navigation click moves the table's cursor, updates counts and buttons, and
 * calls StartDownload, which reads the row on the UI thread and leaves the rest to
 * DownloadFullPicture. The worker reaches the widgets only through synchronized steps, and its
 * parts report through OnPartProgress. Closing is the stop signal: a close or cancel sets it, the
 * transfers end, and the registry's workerFinished then lets reject run again. m_downloading
 * covers that whole time, so one download runs at once.
 */
#include "attachments/TFrm_Clt_PicFile2.h"

#include "attachments/AttachmentInfoPanel.h"
#include "attachments/AttachmentProgressPanel.h"
#include "attachments/AttachmentToolBar.h"
#include "attachments/PictureDecoder.h"
#include "attachments/PictureView.h"
#include "attachments/SegmentedDownload.h"
#include "attachments/TransferSpeed.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/runtime/MessageSink.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "platform/data/MemTable.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One asker serves all viewer windows. While it is empty, ToolButton5Click opens the ordinary file
// dialog.
TFrm_Clt_PicFile2::SavePathAsker &picFile2SaveAsker()
{
    static TFrm_Clt_PicFile2::SavePathAsker asker;
    return asker;
}

// Milliseconds since the epoch; only the difference of two readings is used, as in 5000 - 3000 =
// 2000 ms elapsed.
qint64 picFile2Tick()
{
    return Clock::now().toMSecsSinceEpoch();
}
} // namespace

TFrm_Clt_PicFile2::TFrm_Clt_PicFile2(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_PicFile2"));
    setWindowTitle(QStringLiteral("原始图片"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new AttachmentToolBar(this);
    m_first = bar->addButton("SpBtFirst", QStringLiteral("首张(&F)"));
    m_prior = bar->addButton("SpBtPrior", QStringLiteral("上一张(&P)"));
    m_next = bar->addButton("SpBtNext", QStringLiteral("下一张(&N)"));
    m_last = bar->addButton("SpBtLast", QStringLiteral("尾张(&E)"));
    bar->addSpacing(16);
    m_export = bar->addButton("ToolButton5", QStringLiteral("导出"));
    bar->addStretch();
    m_exit = bar->addButton("ToolButton4", QStringLiteral("    退出    "));
    root->addWidget(bar);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(2);
    m_info = new AttachmentInfoPanel(this);
    m_info->setFixedWidth(220);
    m_view = new PictureView(this);
    m_view->setObjectName(QStringLiteral("ImageEnView1"));
    middle->addWidget(m_info);
    middle->addWidget(m_view, 1);
    root->addLayout(middle, 1);

    m_progressPanel = new AttachmentProgressPanel(this);
    root->addWidget(m_progressPanel);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    m_countPanel = new QLabel(QStringLiteral("总张数："), m_status);
    m_positionPanel = new QLabel(QStringLiteral("当前张："), m_status);
    m_countPanel->setMinimumWidth(160);
    m_status->addWidget(m_countPanel);
    m_status->addWidget(m_positionPanel, 1);
    root->addWidget(m_status);

    connect(m_first, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::SpBtFirstClick);
    connect(m_prior, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::SpBtPriorClick);
    connect(m_next, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::SpBtNextClick);
    connect(m_last, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::SpBtLastClick);
    connect(m_export, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::ToolButton5Click);
    connect(m_exit, &QToolButton::clicked, this, &TFrm_Clt_PicFile2::reject);

    // A download counts as running until its worker has ended, so that the window may close.
    connect(&WorkerRegistry::instance(), &WorkerRegistry::workerFinished, this, [this](QObject *owner) {
        // The registry reports the workers of other windows too, and one of those must not end
        // this download.
        if (owner != this || !m_downloading)
            return;
        // Cleared before the signal, so that a slot on downloadFinished already finds
        // downloading() false.
        m_downloading = false;
        emit downloadFinished();
        if (m_closeWanted)
            reject();
    });

    // The window sees the arrow keys before its controls do.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    resize(900, 600);
}

TFrm_Clt_PicFile2::~TFrm_Clt_PicFile2()
{
    // Covers a window destroyed without being closed. The child widgets still exist here, as
    // QWidget's destructor deletes them later, so FormClose may use m_view; the shared table must
    // still be alive too.
    FormClose();
}

QWidget *TFrm_Clt_PicFile2::PL_Progress() const
{
    return m_progressPanel;
}

QProgressBar *TFrm_Clt_PicFile2::PB_Progress() const
{
    return m_progressPanel->bar();
}

QLabel *TFrm_Clt_PicFile2::LB_Progress() const
{
    return m_progressPanel->speed();
}

QString TFrm_Clt_PicFile2::pictureFilterText()
{
    // FormShow passes this text along with a predicate that tests the same rule in code, so a
    // change to one needs the same change in the other.
    return QStringLiteral("(showflag=1 or upper(filetype)='.PSD')");
}

void TFrm_Clt_PicFile2::SetSavePathAsker(SavePathAsker asker)
{
    picFile2SaveAsker() = std::move(asker);
}

void TFrm_Clt_PicFile2::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // A dialog gets a show event each time it becomes visible again; a second FormShow would move
    // the cursor and download anew.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_PicFile2::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_Clt_PicFile2::FormShow()
{
    FitToMainWindow(this);
    EnsureMinSize(this);
    if (FDM_Master1) {
        MemTable *table = FDM_Master1;
        const int showflag = table->fieldIndex(QStringLiteral("showflag"));
        const int filetype = table->fieldIndex(QStringLiteral("filetype"));
        table->setFilter(pictureFilterText(), [showflag, filetype](const MemTable &t, int row) {
            // Either half admits a row: showflag 0 with filetype ".psd" passes, since the text is
            // upper-cased first. A missing column has a negative index and makes its half false.
            return (showflag >= 0 && t.storedValue(row, showflag).toInt() == 1) ||
                   (filetype >= 0 && t.storedValue(row, filetype).toString().toUpper() == u".PSD");
        });
        table->setFiltered(true);
        const int id = table->fieldIndex(QStringLiteral("picfileid"));
        // The search walks the table's own cursor, so breaking out leaves the viewer on the
        // picture the gallery asked for.
        for (table->first(); !table->eof(); table->next())
            if (table->fieldValue(id).toInt() == PicFileID)
                break;
        // Reaching the end means the wanted row is absent or filtered out; the viewer then starts
        // at the first picture.
        if (table->eof() && !table->isEmpty() && table->fieldValue(id).toInt() != PicFileID)
            table->first();
    }
    updatePosition();
    // With three pictures, opening on row 1 enables next and last, row 3 first and prior, row 2
    // all four. With one picture or none, all four stay off.
    if (RowCount <= 1)
        setButtons(0, 0);
    else if (RowNo == 1)
        setButtons(0, 1);
    else if (RowNo == RowCount)
        setButtons(1, 0);
    else
        setButtons(1, 1);
    StartDownload();
}

void TFrm_Clt_PicFile2::updatePosition()
{
    // Must follow each cursor move, because the click handlers choose their buttons from RowNo and
    // RowCount. RowNo counts from 1; without a table both are 0.
    RowCount = FDM_Master1 ? FDM_Master1->rowCount() : 0;
    RowNo = FDM_Master1 ? FDM_Master1->recNo() : 0;
    m_countPanel->setText(QStringLiteral("总张数：") + QString::number(RowCount));
    m_positionPanel->setText(QStringLiteral("当前张：") + QString::number(RowNo));
}

void TFrm_Clt_PicFile2::setButtons(int firstPrior, int nextLast)
{
    if (firstPrior >= 0) {
        m_first->setEnabled(firstPrior == 1);
        m_prior->setEnabled(firstPrior == 1);
    }
    if (nextLast >= 0) {
        m_next->setEnabled(nextLast == 1);
        m_last->setEnabled(nextLast == 1);
    }
}

void TFrm_Clt_PicFile2::SpBtFirstClick()
{
    // Moving the cursor during a transfer would leave the position and the information panel on
    // another row than the picture.
    if (!FDM_Master1 || m_downloading)
        return;
    FDM_Master1->first();
    updatePosition();
    setButtons(0, RowCount > 1 ? 1 : -1);
    StartDownload();
}

void TFrm_Clt_PicFile2::SpBtPriorClick()
{
    if (!FDM_Master1 || m_downloading)
        return;
    FDM_Master1->prior();
    updatePosition();
    // From row 2 of 3, RowNo becomes 1 and the call is setButtons(0, 1); from row 3 it becomes 2
    // and the call is setButtons(-1, 1), which leaves first and prior as they were.
    setButtons(RowNo == 1 ? 0 : -1, RowCount > 1 ? 1 : -1);
    StartDownload();
}

void TFrm_Clt_PicFile2::SpBtNextClick()
{
    if (!FDM_Master1 || m_downloading)
        return;
    FDM_Master1->next();
    updatePosition();
    // The mirror of prior: from row 2 of 3, RowNo 3 equals RowCount, which gives setButtons(1, 0).
    setButtons(RowCount > 1 ? 1 : -1, RowNo == RowCount ? 0 : -1);
    StartDownload();
}

void TFrm_Clt_PicFile2::SpBtLastClick()
{
    if (!FDM_Master1 || m_downloading)
        return;
    FDM_Master1->last();
    updatePosition();
    setButtons(RowCount > 1 ? 1 : -1, 0);
    StartDownload();
}

void TFrm_Clt_PicFile2::StartDownload()
{
    // Nothing in this class sets Closing back to false, so no download starts once a close has
    // begun.
    if (m_downloading || Closing.load())
        return;
    StartTick = picFile2Tick();
    // The row to fetch, read here while the window is still enabled.
    FileUid.clear();
    if (FDM_Master1 && FDM_Master1->isActive() && !FDM_Master1->isEmpty()) {
        // ToolButton5Click picks its right code by this value, so it follows the row on show. An
        // inactive or empty table keeps the old value and leaves FileUid empty.
        ReferBillType = FDM_Master1->fieldValue(QStringLiteral("referbilltype")).toInt();
        FileUid = FDM_Master1->fieldValue(QStringLiteral("filename")).toString();
    }
    m_downloading = true;
    WorkerPlan plan;
    plan.busyOn = [this] { ShowViewerBusy(true); };
    plan.work = [this] { DownloadFullPicture(); };
    // The panel is filled from the table's current row, which the guards have kept in place since
    // the download began.
    plan.busyOff = [this] {
        ShowViewerBusy(false);
        FillInfoPanel();
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_PicFile2::DownloadFullPicture()
{
    // PartProgress sums PartReceived, so counts left from the previous picture would inflate the
    // total and the speed.
    FileSize = 0;
    PartReceived.fill(0);
    SegmentedDownload download(Closing);
    SegmentedDownload::Hooks hooks;
    hooks.started = [this](qint64 size) {
        FileSize = size;
        SyncStep(this, &TFrm_Clt_PicFile2::ShowDownloadProgress, true, size);
    };
    hooks.partProgress = [this](int part, qint64 length, qint64 read, bool *abort) {
        OnPartProgress(part, length, read, abort);
    };
    hooks.finished = [this] { SyncStep(this, &TFrm_Clt_PicFile2::ShowDownloadProgress, false, qint64(0)); };
    // An empty AppDir passes an empty folder; joining it regardless would give "/Tmp" at the root
    // of the file system.
    SegmentedDownload::Result result = download.run(
        FileUid, hooks, session().AppDir.isEmpty() ? QString() : session().AppDir + QStringLiteral("/Tmp"));
    // Tested before and after decoding, since the operator may close the window while a large
    // picture is decoded. Returning skips the display and leaves m_savedFile as it was.
    if (Closing.load())
        return;
    // Decoded on the worker, so that a large or damaged file never holds up the window.
    const QImage image = result.bytes.isEmpty() ? QImage() : PictureDecoder::decode(result.bytes);
    if (Closing.load())
        return;
    // The lambda borrows result and image from this stack frame, so it has to finish before
    // Synchronize returns. The second argument tells a download without bytes from bytes that
    // would not decode.
    Synchronize([this, &result, &image] {
        m_savedFile = result.savedFile;
        ShowPicture(image, !result.bytes.isEmpty());
    });
}

void TFrm_Clt_PicFile2::OnPartProgress(int part, qint64 contentLength, qint64 bytesRead, bool *abort)
{
    // Runs on a part's thread; testing Closing first spares it a wait for the UI thread when the
    // transfer is to end anyway.
    if (Closing.load()) {
        *abort = true;
        return;
    }
    // Each part's thread has its own step holder, so the four never share one.
    TThreadProcedureRef step;
    NewSyncProc(step, this, &TFrm_Clt_PicFile2::PartProgress, part, contentLength, bytesRead, abort);
    Synchronize(step);
}

void TFrm_Clt_PicFile2::ShowViewerBusy(bool on)
{
    if (on) {
        m_info->clear();
        // The operator's cancel closes the viewer as its close box does: the transfers end
        // and the window goes once its worker has.
        TFrm_WaitLoading1::showSharedCancellable(session().WaitTextLoad, this, [this] { reject(); });
        return;
    }
    m_progressPanel->end();
    TFrm_WaitLoading1::hideShared(this);
    setEnabled(true);
    activateWindow();
    // Focus returns to the window itself, so the arrow keys work again without a click.
    setFocus();
}

void TFrm_Clt_PicFile2::ShowDownloadProgress(bool start, qint64 fileSize)
{
    if (start)
        m_progressPanel->start(fileSize);
    else
        m_progressPanel->end();
}

void TFrm_Clt_PicFile2::PartProgress(int part, qint64, qint64 bytesRead, bool *abort)
{
    // bytesRead is the part's running total, so it replaces the old count. With parts at 300, 200,
    // 0 and 100, TotalReceived is 600.
    if (part >= 0 && part < int(PartReceived.size()))
        PartReceived[size_t(part)] = bytesRead;
    ElapsedMs = picFile2Tick() - StartTick;
    TotalReceived = 0;
    for (qint64 n : PartReceived)
        TotalReceived += n;
    m_progressPanel->setProgress(TotalReceived, FileSize);
    // Without a value, the label and SpeedKBs keep what they had.
    if (const std::optional<qint64> speed = TransferSpeed::kbPerSecond(TotalReceived, ElapsedMs)) {
        SpeedKBs = *speed;
        m_progressPanel->speed()->setText(TransferSpeed::text(SpeedKBs));
    }
    // Read again here, so that a close made while this step was waiting reaches the transfer with
    // this report.
    if (abort)
        *abort = Closing.load();
}

void TFrm_Clt_PicFile2::ShowPicture(const QImage &image, bool received)
{
    // Cleared whatever came, so that the previous row's picture does not stay beside the new row's
    // information.
    m_view->clear();
    m_view->setNotice(QString());
    // No bytes leave the view empty without a notice; the damaged notice is kept for bytes that
    // arrived but could not be decoded.
    if (!received)
        return;
    if (image.isNull()) {
        m_view->setNotice(PictureDecoder::damagedNotice());
        return;
    }
    m_view->setImage(image);
}

void TFrm_Clt_PicFile2::FillInfoPanel()
{
    m_info->fill(FDM_Master1, QStringLiteral("图片名称："));
}

void TFrm_Clt_PicFile2::ToolButton5Click()
{
    if (m_downloading)
        return;
    const QString code = ReferBillType == 1 ? QStringLiteral("0100410") : QStringLiteral("0101010");
    if (!CheckRight(code, RefusalPath::BaseData))
        return;
    if (!m_view->hasImage())
        return;
    QStringList patterns;
    // Lists the formats this Qt installation can write. QImage::save takes the format from the
    // file name's extension, so a missing or unknown one ends in the message below.
    for (const QByteArray &format : QImageWriter::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format).toLower());
    const QString filter = QStringLiteral("图片文件 (%1)").arg(patterns.join(u' '));
    const QString path = picFile2SaveAsker()
                             ? picFile2SaveAsker()(this, filter)
                             : QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    if (path.isEmpty())
        return;
    if (!m_view->image().save(path))
        MessageSink::instance().information(QStringLiteral("图片导出失败，请检查文件名及其扩展名！"), this);
}

bool TFrm_Clt_PicFile2::FormKeyDown(int key)
{
    // An arrow counts as handled even when its button is disabled, so at either end of the list it
    // does not go on to move the focus between buttons.
    switch (key) {
    case Qt::Key_Left:
        if (m_prior->isEnabled())
            SpBtPriorClick();
        return true;
    case Qt::Key_Right:
        if (m_next->isEnabled())
            SpBtNextClick();
        return true;
    case Qt::Key_Up:
        m_view->rotate(-90);
        return true;
    case Qt::Key_Down:
        m_view->rotate(90);
        return true;
    default:
        return false;
    }
}

bool TFrm_Clt_PicFile2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isEnabled()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keypad arrows, and on macOS the ordinary ones, carry KeypadModifier and still count as
        // plain. Arrows with Shift, Ctrl or Alt go on to the control.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)
            if (FormKeyDown(key->key()))
                return true;
    }
    return WorkerDialog::eventFilter(watched, event);
}

// Serves keys sent to the window itself, which the event filter on its children does not see, as
// after setFocus() in ShowViewerBusy.
void TFrm_Clt_PicFile2::keyPressEvent(QKeyEvent *event)
{
    if (isEnabled() && (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) &&
        FormKeyDown(event->key()))
        return;
    WorkerDialog::keyPressEvent(event);
}

void TFrm_Clt_PicFile2::reject()
{
    if (WorkerRegistry::instance().isBusy(this)) {
        // A close during a download ends its transfers; the window closes when it has ended.
        m_closeWanted = true;
        Closing.store(true);
        return;
    }
    FormClose();
    QDialog::reject();
}

void TFrm_Clt_PicFile2::closeEvent(QCloseEvent *event)
{
    if (WorkerRegistry::instance().isBusy(this)) {
        m_closeWanted = true;
        Closing.store(true);
        // Keeps the window alive while the worker still uses it; the workerFinished handler closes
        // it later through reject().
        event->ignore();
        return;
    }
    FormClose();
    WorkerDialog::closeEvent(event);
}

void TFrm_Clt_PicFile2::FormClose()
{
    // reject, closeEvent and the destructor all come here, so one close may arrive more than once;
    // only the first call does the work.
    if (m_closed)
        return;
    m_closed = true;
    Closing.store(true);
    m_view->clear();
    // The gallery goes on using this table, and its list would stay cut down to pictures if the
    // filter remained.
    if (FDM_Master1)
        FDM_Master1->setFiltered(false);
}
