/*
 * Runs an attachment load from the request to the display. StartFileLoad builds the worker plan,
 * FetchFile downloads and decodes on the worker, and its display steps go back to the window
 * through SyncStep and Synchronize. A subclass supplies the control and the code that converts and
 * loads the bytes; it has to call setControl before the first load, because page 0 of the stack is
 * taken to be the control. m_loading keeps a second load out until the worker registry reports the
 * end, and m_wait carries the operator's cancel to the worker.
 */
#include "attachments/AttachmentFileViewer.h"

#include "attachments/AttachmentInfoPanel.h"
#include "attachments/AttachmentProgressPanel.h"
#include "attachments/AttachmentToolBar.h"
#include "attachments/TransferSpeed.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "platform/data/MemTable.h"
#include "shell/CancellableWait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Clock time in milliseconds; the viewer uses it for the difference between the start of a load
// and a receive report.
qint64 fileViewerTick()
{
    return Clock::now().toMSecsSinceEpoch();
}

} // namespace

AttachmentFileViewer::AttachmentFileViewer(QWidget *owner) : WorkerDialog(owner)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_client.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *bar = new AttachmentToolBar(this);
    m_refresh = bar->addButton("ToolButton5", QStringLiteral("刷新"));
    bar->addStretch();
    m_exit = bar->addButton("ToolButton4", QStringLiteral("    退出    "));
    root->addWidget(bar);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(2);
    m_info = new AttachmentInfoPanel(this);
    m_info->setFixedWidth(220);
    middle->addWidget(m_info);
    auto *stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    m_notice = new QLabel(stackHost);
    m_notice->setObjectName(QStringLiteral("LB_Notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("font-size: 11pt; color: #505050; background: white;"));
    m_stack->addWidget(m_notice);
    middle->addWidget(stackHost, 1);
    root->addLayout(middle, 1);

    m_progressPanel = new AttachmentProgressPanel(this);
    root->addWidget(m_progressPanel);

    // A load counts as running until its worker has ended, so that the window may close.
    connect(&WorkerRegistry::instance(), &WorkerRegistry::workerFinished, this, [this](QObject *owner) {
        // The registry is shared, so the signal also arrives for workers of other owners, which
        // are passed over here.
        if (owner != this || !m_loading)
            return;
        m_loading = false;
        emit loadFinished();
    });
    connect(m_refresh, &QToolButton::clicked, this, &AttachmentFileViewer::ToolButton5Click);
    connect(m_exit, &QToolButton::clicked, this, &AttachmentFileViewer::reject);
    resize(900, 600);
}

AttachmentFileViewer::~AttachmentFileViewer() = default;

void AttachmentFileViewer::setControl(QWidget *control)
{
    // Inserting at index 0 moves the notice label to index 1. The rest of the class relies on
    // this: it picks the control by index 0 and the notice by its widget.
    m_stack->insertWidget(0, control);
    m_stack->setCurrentIndex(0);
}

void AttachmentFileViewer::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_stack->setCurrentWidget(m_notice);
}

void AttachmentFileViewer::hideNotice()
{
    m_notice->clear();
    m_stack->setCurrentIndex(0);
}

QWidget *AttachmentFileViewer::PL_Progress() const
{
    return m_progressPanel;
}

QProgressBar *AttachmentFileViewer::PB_Progress() const
{
    return m_progressPanel->bar();
}

QLabel *AttachmentFileViewer::LB_Progress() const
{
    return m_progressPanel->speed();
}

QString AttachmentFileViewer::notice() const
{
    return m_stack->currentWidget() == m_notice ? m_notice->text() : QString();
}

void AttachmentFileViewer::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // A show event comes each time the window is shown; the flag lets only the first one start the
    // load.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void AttachmentFileViewer::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    EnsureMinSize(this);
}

// QDialog leads both accept() and reject() through done(), so this override covers either way of
// closing.
void AttachmentFileViewer::done(int result)
{
    // FormClose: the control is emptied; the shared table keeps its position.
    emptyControl();
    WorkerDialog::done(result);
}

void AttachmentFileViewer::FormShow()
{
    FitToMainWindow(this);
    EnsureMinSize(this);
    if (FDM_Master1 && FDM_Master1->isActive()) {
        // Moves the gallery's shared table to the record whose picfileid equals PicFileID. The
        // search itself moves the current record, so when nothing matches the earlier position is
        // put back.
        const int id = FDM_Master1->fieldIndex(QStringLiteral("picfileid"));
        const int keep = FDM_Master1->recNo();
        bool found = false;
        for (FDM_Master1->first(); !FDM_Master1->eof(); FDM_Master1->next())
            if (FDM_Master1->fieldValue(id).toInt() == PicFileID) {
                found = true;
                break;
            }
        if (!found && keep > 0)
            FDM_Master1->setRecNo(keep);
    }
    StartFileLoad();
}

void AttachmentFileViewer::StartFileLoad()
{
    // A click on the refresh button during a load does nothing.
    if (m_loading)
        return;
    StartTick = fileViewerTick();
    // Read before the worker starts, so that prepareBytes can ask for fileType() without touching
    // the shared table. A missing, inactive or empty table gives an empty type.
    m_fileType = FDM_Master1 && FDM_Master1->isActive() && !FDM_Master1->isEmpty()
                     ? FDM_Master1->fieldValue(QStringLiteral("filetype")).toString().trimmed().toUpper()
                     : QString();
    hideNotice();
    emptyControl();
    m_loading = true;
    // Each load gets its own wait object, so the cancel of an earlier load cannot stop this one.
    m_wait = std::make_shared<CancellableWait>(session().WaitTextLoad);
    WorkerPlan plan;
    plan.busyOn = [this] {
        ShowFileBusy(true);
        ShowFileProgress(true);
    };
    plan.work = [this] { FetchFile(); };
    // A cancelled load empties the control and closes the window as rejected once it is idle.
    // Otherwise the information panel is filled, even when the fetch brought no bytes, since its
    // values come from the table.
    plan.busyOff = [this] {
        ShowFileProgress(false);
        ShowFileBusy(false);
        if (m_wait->cancelled()) {
            emptyControl();
            doneWhenIdle(QDialog::Rejected);
            return;
        }
        FillInfoPanel();
    };
    RunWorker(this, std::move(plan));
}

bool AttachmentFileViewer::prepareProgress(qint64 done, qint64 total)
{
    return m_wait->progress(done, total);
}

bool AttachmentFileViewer::loadCancelled() const
{
    // Before the first load there is no wait object, which counts as not cancelled.
    return m_wait && m_wait->cancelled();
}

void AttachmentFileViewer::FetchFile()
{
    m_client.setProgress([this](qint64 received, qint64 total) {
        // The client reports the received bytes first, while the step takes the total first, so
        // the two change places.
        SyncStep(this, &AttachmentFileViewer::NHP_File1ReceiveData, total, received);
        return true;
    });
    // A cancel ends the transfer at its next tick, whether bytes come or not.
    m_client.setCancel([wait = m_wait] { return wait->cancelled(); });
    ServerReply reply = ServerRequest(Endpoint::AA_GetFile)
                            .text(QStringLiteral("fileflag"), QStringLiteral("1"))
                            .text(QStringLiteral("fileuid"), FileUid)
                            .post(m_client);
    // The client is a member and serves later loads too, so the callbacks of this request are
    // taken off again.
    m_client.setProgress({});
    m_client.setCancel({});
    QByteArray bytes;
    // The order of the tests matters: readBase64 fills the bytes that the last test looks at.
    if (loadCancelled() || !reply.ok() || !reply.readBase64(QStringLiteral("filecontent"), bytes) ||
        bytes.isEmpty())
        return;
    QString notice;
    const QByteArray prepared = prepareBytes(bytes, &notice);
    if (loadCancelled())
        return; // nothing of a cancelled load is shown
    if (!notice.isEmpty()) {
        Synchronize([this, notice] { showNotice(notice); });
        return;
    }
    // An empty result without a notice loads nothing, and the control stays as StartFileLoad
    // emptied it.
    if (!prepared.isEmpty())
        SyncStep(this, &AttachmentFileViewer::LoadFileIntoControl, prepared);
}

void AttachmentFileViewer::ShowFileBusy(bool on)
{
    if (on) {
        beginControlUpdate();
        m_wait->show(this);
        return;
    }
    // Ends the update begun when the load started, also after a cancel, then makes the window
    // usable again.
    endControlUpdate();
    m_wait->hide(this);
    setEnabled(true);
    activateWindow();
    setFocus();
}

void AttachmentFileViewer::ShowFileProgress(bool start)
{
    if (start)
        m_progressPanel->start(100);
    else
        m_progressPanel->end();
}

void AttachmentFileViewer::NHP_File1ReceiveData(qint64 contentLength, qint64 bytesRead)
{
    ElapsedMs = fileViewerTick() - StartTick;
    // Without a known length the bar stays where it is, but the speed is still worked out from the
    // bytes and the elapsed time.
    if (contentLength > 0)
        m_progressPanel->setProgress(bytesRead, contentLength);
    if (const std::optional<qint64> speed = TransferSpeed::kbPerSecond(bytesRead, ElapsedMs)) {
        SpeedKBs = *speed;
        m_progressPanel->speed()->setText(TransferSpeed::text(SpeedKBs));
    }
}

void AttachmentFileViewer::LoadFileIntoControl(const QByteArray &bytes)
{
    const QString notice = loadBytes(bytes);
    if (!notice.isEmpty())
        showNotice(notice);
}

void AttachmentFileViewer::FillInfoPanel()
{
    m_info->fill(FDM_Master1, QStringLiteral("文件名称："));
}
