/*
 * Runs the online update dialog: it checks for a newer build, shows the release notes, then
 * downloads, verifies and hands over the update program. The first show starts a check worker, and
 * its result decides whether the upgrade button downloads or checks again. Both workers run off
 * the UI thread and reach the widgets through Synchronize. They share session().SkipUpgrader with
 * the dialog: true means no download is wanted, and the transfer, the close handling and the final
 * step all read it. UpdateDlgMode must be set before construction, as Execute does.
 */
#include "shell/TFrm_PC_UpdateVer.h"

#include "core/runtime/AnonymousProc.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SyncProcedure.h"
#include "core/protocol/UpdateCheck.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "shell/PendingUpdate.h"
#include "shell/TFrm_Clt_UpdateLog.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

namespace {
// Also serves as a prefix: the transfer's error text or the HTTP status is appended, so a 404 ends
// in "HTTP 404".
const QString kNetworkError = QStringLiteral("网络错误或更新文件不存在！");

// The parent owns the label. Callers pass only a horizontal alignment; vertical centring is added
// here.
QLabel *label(QWidget *parent, const char *name, const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// Writes the bytes to the file in one step; false with the reason.
bool saveBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). Leaving early
    // discards that file, so a short write never leaves half a program under the real name. The
    // error text is set only on failure.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}
} // namespace

// Mode 2 gives the dialog no parent, though the main window is still remembered in m_mainWindow.
// The mode is read here already, so setting it after construction would be too late for the
// parent.
TFrm_PC_UpdateVer::TFrm_PC_UpdateVer(QWidget *mainWindow)
    : QDialog(session().UpdateDlgMode == 2 ? nullptr : mainWindow), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TFrm_PC_UpdateVer"));
    setWindowTitle(QStringLiteral("在线升级"));
    // No border icons: the dialog ends through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(394, 481);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_msg = label(this, "LB_Msg", QStringLiteral("    发现新版本，请您及时升级......"));
    m_msg->setWordWrap(true);
    m_msg->setFixedHeight(80);
    root->addWidget(m_msg);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    root->addWidget(bevel);

    auto *grid = new QGridLayout;
    // The stretches add up to 100: columns 0 and 6 stay empty as side margins of 5 parts each, and
    // the widgets share the five columns of 18 between them.
    const int widths[] = {5, 18, 18, 18, 18, 18, 5};
    for (int c = 0; c < 7; ++c)
        grid->setColumnStretch(c, widths[c]);
    m_oldVer = label(this, "LB_OldVer", QStringLiteral("当前版本："), Qt::AlignHCenter);
    m_newVer = label(this, "LB_NewVer", QStringLiteral("最新版本："), Qt::AlignHCenter);
    m_title = label(this, "LB_Title", QStringLiteral("升级内容："));
    m_content = new QTextBrowser(this);
    m_content->setObjectName(QStringLiteral("LB_Content"));
    // QTextBrowser would otherwise load a clicked link into itself and replace the release notes;
    // anchorClicked passes it to OpenLink instead.
    m_content->setOpenLinks(false);
    m_content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_content, &QTextBrowser::anchorClicked, this,
            [](const QUrl &url) { TFrm_Clt_UpdateLog::OpenLink(url); });
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("PB_Progress"));
    QFont bold = m_progress->font();
    bold.setBold(true);
    m_progress->setFont(bold);
    m_progress->hide();
    m_progressText = label(this, "LB_Progress", QString(), Qt::AlignRight);
    m_upgrade = new QPushButton(QStringLiteral("立即升级(&U)"), this);
    m_upgrade->setObjectName(QStringLiteral("BitBtn1"));
    m_upgrade->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtn2"));
    m_cancel->setAutoDefault(false);
    m_footer = label(this, "LB_Footer", session().FooterCaption);
    m_footer->setWordWrap(true);
    m_footer->setCursor(Qt::PointingHandCursor);
    m_site = label(this, "LB_Site", session().SiteBaseUrl, Qt::AlignRight);
    m_site->setCursor(Qt::PointingHandCursor);
    m_site->setToolTip(QStringLiteral("点击打开官方网站"));
    // A plain QLabel has no click signal, so the dialog watches the mouse events of both labels in
    // eventFilter.
    m_footer->installEventFilter(this);
    m_site->installEventFilter(this);

    grid->addWidget(m_oldVer, 0, 1, 1, 5);
    grid->addWidget(m_newVer, 1, 1, 1, 5);
    grid->addWidget(m_title, 2, 1, 1, 5);
    grid->addWidget(m_content, 3, 1, 5, 5);
    grid->addWidget(m_progress, 8, 1, 1, 3);
    grid->addWidget(m_progressText, 8, 4, 1, 2);
    grid->addWidget(m_upgrade, 10, 1, 1, 2);
    grid->addWidget(m_cancel, 10, 4, 1, 2);
    grid->addWidget(m_footer, 12, 1, 1, 2);
    grid->addWidget(m_site, 12, 4, 1, 2);
    root->addLayout(grid);

    connect(m_upgrade, &QPushButton::clicked, this, &TFrm_PC_UpdateVer::BitBtn1Click);
    connect(m_cancel, &QPushButton::clicked, this, &TFrm_PC_UpdateVer::BitBtn2Click);

    NetHttp_UpdateVer.setTimeouts(5000, 600000);
    NetHttp_UpdateVer.setJsonHeaders(false);
    // The transfer stops at its next tick once the operator has cancelled.
    NetHttp_UpdateVer.setCancel([] { return session().SkipUpgrader.load(); });
    // Called during the transfer with the received bytes first, while ShowDownloadProgress takes
    // the total first, hence the swapped arguments. The widgets belong to the UI thread, so the
    // update goes through Synchronize.
    NetHttp_UpdateVer.setProgress([this](qint64 received, qint64 total) {
        if (session().SkipUpgrader)
            return false;
        TThreadProcedureRef step;
        NewSyncProc(step, this, &TFrm_PC_UpdateVer::ShowDownloadProgress, total, received);
        Synchronize(step);
        return true;
    });
    // No download is running yet, so closeEvent lets the dialog go. Only StartUpgradeDownload
    // clears the flag.
    session().SkipUpgrader = true;
}

TFrm_PC_UpdateVer::~TFrm_PC_UpdateVer()
{
    // The workers use this dialog's client and members: they end first.
    if (!m_finishing)
        session().SkipUpgrader = true;
    // Events are pumped instead of blocking, because a worker may still have steps for the UI
    // thread to run, such as the downloadFinished signal after FinishUpgrade has closed the
    // dialog.
    while (WorkerRegistry::instance().isBusy(this))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Blocks until the dialog has ended. The mode is stored first because the constructor reads it,
// and the delete waits for workers that are still running.
void TFrm_PC_UpdateVer::Execute(int mode, QWidget *mainWindow)
{
    session().UpdateDlgMode = mode;
    auto *dialog = new TFrm_PC_UpdateVer(mainWindow);
    dialog->exec();
    delete dialog;
}

void TFrm_PC_UpdateVer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can receive several show events, for example after being hidden; only the first one
    // starts the check.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    StartUpdateCheck();
}

bool TFrm_PC_UpdateVer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_footer)
            ShowInfo(session().FooterNotice);
        else if (watched == m_site)
            TFrm_Clt_UpdateLog::OpenLink(QUrl(session().SiteBaseUrl));
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_PC_UpdateVer::closeEvent(QCloseEvent *event)
{
    // While a download runs or its program waits, only the dialog's own steps close it.
    if (!session().SkipUpgrader && !m_finishing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Swallows Escape, which QDialog would turn into reject(), ending the dialog without the cancel
// flag and the wait for the workers that BitBtn2Click provides.
void TFrm_PC_UpdateVer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// One button with two jobs: it downloads once a newer build is known, and otherwise repeats the
// check, which is how the operator retries after an unreadable result.
void TFrm_PC_UpdateVer::BitBtn1Click()
{
    if (m_checkResult.load() == int(UpdateInfo::NewerExists))
        StartUpgradeDownload();
    else
        StartUpdateCheck();
}

void TFrm_PC_UpdateVer::BitBtn2Click()
{
    // Set before the wait, since it is what makes a running transfer stop. FinishUpgrade also
    // reads it, so a download that completes during the wait no longer starts the upgrade.
    session().SkipUpgrader = true;
    // A running download stops at its next tick; it uses this dialog, so it ends first.
    while (WorkerRegistry::instance().isBusy(this))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    done(QDialog::Rejected);
}

void TFrm_PC_UpdateVer::StartUpdateCheck()
{
    StartAnonymousThread(std::make_shared<TMyAnonymousProcedure>([this] { UpdateCheckWorker(); }), this);
}

void TFrm_PC_UpdateVer::UpdateCheckWorker()
{
    TThreadProcedureRef step;
    Synchronize(NewSyncProc(step, this, &TFrm_PC_UpdateVer::ShowUpdateBusy, true,
                            QStringLiteral("正在检测新版本，请稍候......")));
    // Preset so that an exception from FetchUpdateInfo leaves a defined result, shown as a network
    // error with the button set to check again.
    m_checkResult = int(UpdateInfo::Unreadable);
    try {
        m_checkResult = FetchUpdateInfo();
    } catch (...) {
    }
    Synchronize(NewSyncProc(step, this, &TFrm_PC_UpdateVer::ShowUpdateBusy, false, QString()));
    Synchronize([this] { ShowUpdateCheckResult(); });
    // Mode 2 goes straight on to the download without waiting for a click. It starts after the
    // result is shown, so the version texts are already in place.
    if (m_checkResult.load() == int(UpdateInfo::NewerExists) && session().UpdateDlgMode == 2)
        Synchronize([this] { StartUpgradeDownload(); });
}

// Mode 1 uses the shared wait window, the other modes a private one. The on and off calls must see
// the same mode, or the wrong window would be hidden.
void TFrm_PC_UpdateVer::ShowUpdateBusy(bool on, const QString &text)
{
    if (session().UpdateDlgMode == 1) {
        if (on)
            TFrm_WaitLoading1::showShared(text, this);
        else
            TFrm_WaitLoading1::hideShared(this);
    } else {
        if (on)
            TFrm_WaitLoading1::showPrivate(text, this);
        else
            TFrm_WaitLoading1::hidePrivate(this);
    }
}

void TFrm_PC_UpdateVer::ShowUpdateCheckResult()
{
    const Session &s = session();
    const QString v = FormatVersion(s.ClientVersion);
    const int result = m_checkResult.load();
    m_oldVer->setText(QStringLiteral("当前版本：V") + v + QStringLiteral("(Build") +
                      QString::number(s.ClientBuild) + u')');
    if (result == int(UpdateInfo::Unreadable)) {
        m_newVer->setText(QStringLiteral("最新版本：未知"));
        m_title->setText(QString::number(s.ClientBuild) + QStringLiteral("升级内容："));
        m_content->setPlainText(QStringLiteral("未知"));
        m_msg->setText(QStringLiteral("    网络错误或更新文件不存在！"));
        m_upgrade->setText(QStringLiteral("立即检测(&U)"));
        m_upgrade->setEnabled(true);
    } else {
        m_newVer->setText(QStringLiteral("最新版本：V") + v + QStringLiteral("(Build") + s.UpdateTitle +
                          u')');
        m_title->setText(s.UpdateTitle + QStringLiteral("升级内容："));
        m_content->setPlainText(s.UpdateContent);
        // Needs the text already in the document, as setPlainText replaces all content and
        // formats. boldHeadings later merges its format, so the link marks survive.
        TFrm_Clt_UpdateLog::MarkLinks(m_content->document());
        const bool upToDate = result == int(UpdateInfo::UpToDate);
        m_msg->setText(upToDate ? QStringLiteral("    当前已经是最新版本！")
                                : QStringLiteral("    发现新版本，请您及时升级......"));
        m_upgrade->setText(QStringLiteral("立即升级(&U)"));
        m_upgrade->setEnabled(!upToDate);
    }
    boldHeadings();
    emit checkFinished();
}

// Makes the section headings of the release notes bold by comparing whole lines, then locating
// each match in the document. A line containing the release phrase gets its first six characters
// bold, counted from the line's start.
void TFrm_PC_UpdateVer::boldHeadings()
{
    QTextDocument *doc = m_content->document();
    const QStringList lines = doc->toPlainText().split(u'\n');
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const QString &line : lines) {
        int length = 0;
        if (line == QStringLiteral("增加：") || line == QStringLiteral("优化：") ||
            line == QStringLiteral("修正：") || line == QStringLiteral("未知"))
            length = 3;
        else if (line.contains(QStringLiteral("正式版发布！")))
            length = 6;
        if (length == 0)
            continue;
        // Every search starts at the beginning: of equal lines only the first is bold.
        QTextCursor found =
            doc->find(line, 0, QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
        if (found.isNull())
            continue;
        const int start = found.selectionStart();
        QTextCursor c(doc);
        c.setPosition(start);
        // The end is clamped because a position past the document is refused and nothing would be
        // selected. With "未知" as the whole text, length 3 from position 0 would reach 3, but
        // characterCount() is 3 including the final paragraph mark, so the end becomes 2.
        c.setPosition(std::min(start + length, doc->characterCount() - 1), QTextCursor::KeepAnchor);
        c.mergeCharFormat(bold);
    }
    // Puts the caret back at the top so that the notes are shown from their beginning.
    QTextCursor caret(doc);
    caret.setPosition(0);
    m_content->setTextCursor(caret);
}

void TFrm_PC_UpdateVer::StartUpgradeDownload()
{
    m_downloadStart.start();
    // Must be cleared before the worker starts, or the transfer would count as cancelled at once.
    // From here closeEvent refuses to close the dialog.
    session().SkipUpgrader = false;
    m_downloading = true;
    StartAnonymousThread(std::make_shared<TMyAnonymousProcedure>([this] { DownloadWorker(); }), this);
}

// An empty result means either success or a cancel; FinishUpgrade tells them apart by
// SkipUpgrader. An error is shown here unless DownloadUpgrader reports through shown that the user
// was already told. downloadFinished is emitted last, whatever the outcome.
void TFrm_PC_UpdateVer::DownloadWorker()
{
    TThreadProcedureRef step;
    Synchronize(NewSyncProc(step, this, &TFrm_PC_UpdateVer::ShowDownloadState, 0));
    bool shown = false;
    QString r;
    try {
        r = DownloadUpgrader(&shown);
    } catch (...) {
        r = kNetworkError;
    }
    Synchronize(NewSyncProc(step, this, &TFrm_PC_UpdateVer::ShowDownloadState, 1));
    m_downloading = false;
    if (!r.isEmpty()) {
        if (!shown)
            Synchronize([r] { ShowInfo(r); });
    } else {
        Synchronize([this] { FinishUpgrade(); });
    }
    Synchronize([this] { emit downloadFinished(); });
}

QString TFrm_PC_UpdateVer::DownloadUpgrader(bool *shown)
{
    Session &s = session();
    const QString program = s.UpgraderPath;
    if (program.isEmpty())
        return QStringLiteral("暂无更新文件！");
    const QString signature = UpdateSignaturePath(program);
    // Both old files go first, so a failed download cannot leave an earlier program or signature
    // to be paired with a new one.
    QFile::remove(program);
    QFile::remove(signature);

    const HttpClient::Result exe = NetHttp_UpdateVer.get(s.UpdateExeUrl);
    // Tested before exe.ok, so that a transfer stopped by the operator is not reported as a
    // network error.
    if (s.SkipUpgrader)
        return QString(); // cancelled: nothing saved, nothing said
    if (!exe.ok)
        return kNetworkError + exe.error;
    // An error page is no update program.
    if (exe.status >= 400)
        return kNetworkError + QStringLiteral("HTTP %1").arg(exe.status);
    if (exe.body.isEmpty() || program.isEmpty())
        return QStringLiteral("暂无更新文件！");

    const HttpClient::Result sig = NetHttp_UpdateVer.get(s.UpdateExeUrl + QStringLiteral(".sig"));
    if (s.SkipUpgrader)
        return QString();
    QString error;
    if (!saveBytes(program, exe.body, &error))
        return kNetworkError + error;
    // A signature that could not be fetched is no error here: no file is written, and
    // VerifyUpdateProgram decides. One that was fetched but cannot be saved takes the program with
    // it.
    if (sig.ok && sig.status < 400 && !sig.body.isEmpty() && !saveBytes(signature, sig.body, &error)) {
        QFile::remove(program);
        return kNetworkError + error;
    }
    if (!VerifyUpdateProgram(program, signature)) {
        *shown = true; // deleted, and the user told
        return QStringLiteral("更新程序的数字签名校验失败！");
    }
    // The saved file is not executable by itself on systems with execute permissions, so the right
    // is added, and only after the signature check has passed.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (s.SkipUpgrader) {
        // Cancelled while saving: the program never waits to be started.
        QFile::remove(program);
        QFile::remove(signature);
    }
    return QString();
}

void TFrm_PC_UpdateVer::ShowDownloadState(int state)
{
    if (state == 0) {
        m_progressText->clear();
        m_progressText->show();
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
        m_progress->show();
        m_upgrade->setEnabled(false);
        m_upgrade->setText(QStringLiteral("正在下载(&U)"));
        return;
    }
    // After a cancel the widgets stay as they are, because BitBtn2Click is about to close the
    // dialog.
    if (session().SkipUpgrader)
        return;
    m_progressText->clear();
    m_progressText->hide();
    m_progress->hide();
    m_upgrade->setText(QStringLiteral("开始升级(&U)"));
}

// Sizes are in whole KB. With 1048576 of 3145728 bytes after 500 ms the text reads
// 2048K/s[1024K/3072K]. The speed is the average since the start, and 0 while no millisecond has
// passed.
void TFrm_PC_UpdateVer::ShowDownloadProgress(qint64 total, qint64 received)
{
    if (session().SkipUpgrader)
        return;
    TotalKB = total / 1024;
    ReadKB = received / 1024;
    ElapsedMs = m_downloadStart.elapsed();
    SpeedKBps = ElapsedMs > 0 ? ReadKB * 1000 / ElapsedMs : 0;
    m_progressText->setText(QString::number(SpeedKBps) + QStringLiteral("K/s[") + QString::number(ReadKB) +
                            QStringLiteral("K/") + QString::number(TotalKB) + QStringLiteral("K]"));
    // The bar counts in KB when the bytes do not fit its range.
    const bool large = total > std::numeric_limits<int>::max();
    // A total of 3221225472 bytes exceeds the int range, so the maximum becomes 3145728 KB. A zero
    // or negative total gives maximum 0, which Qt draws as a busy bar.
    m_progress->setMaximum(int(large ? TotalKB : std::max<qint64>(total, 0)));
    m_progress->setValue(int(large ? ReadKB : received));
}

void TFrm_PC_UpdateVer::FinishUpgrade()
{
    if (session().SkipUpgrader)
        return;
    // Set before the dialog ends, so that the destructor does not raise SkipUpgrader as it would
    // for an abandoned dialog.
    m_finishing = true;
    done(QDialog::Accepted);
    if (session().UpdateDlgMode == 1) {
        // The main window's stop asks nothing while the program waits, and starts it.
        if (QWidget *main = m_mainWindow)
            QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
    } else {
        // In the other modes the main window is not closed from here, so the program is started
        // directly.
        PendingUpdate::startIfVerified();
    }
}
