/*
 * Runs refresh, backup and download as workers on their own threads, with UI steps passed through
 * Synchronize. A worker puts up the wait window, calls its Srv method, takes the window down,
 * reports the outcome and emits finished(). The Srv methods return a message text in which empty
 * stands for success, and the worker supplies the success wording. Backup and download are chained
 * through members: BackFileName names the file on the server and BackupSavePath its local target.
 */
#include "shell/MainMaintenance.h"

#include "core/runtime/AnonymousProc.h"
#include "core/runtime/MessageSink.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "platform/net/SntpClient.h"
#include "platform/sys/ClockSetter.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QFileDialog>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace {
const QString kRefreshFailed = QStringLiteral("刷新失败！");
const QString kBackupFailed = QStringLiteral("备份失败！");
const QString kDownloadFailed = QStringLiteral("下载文件失败！");
const QString kBackupDone = QStringLiteral("备份成功！已备份到服务器电脑上：");

// Guards g_asker, which is shared by all instances.
QMutex g_askerMutex;
MainMaintenance::SavePathAsker g_asker;

// The file-name part of the server's backup name, as a name to suggest.
QString suggestedName(const QString &backFile)
{
    // The server's path may use either separator, and the later one counts: "D:\bak\a.zip" is cut
    // at 6 and gives "a.zip". Without a separator the cut is -1 and the whole name stays.
    const qsizetype cut = std::max(backFile.lastIndexOf(u'/'), backFile.lastIndexOf(u'\\'));
    QString name = backFile.mid(cut + 1);
    // These two name folders rather than files, so nothing is suggested for them.
    return name == QLatin1String("..") || name == QLatin1String(".") ? QString() : name;
}
} // namespace

// Without a parent the object belongs to the main window and is deleted with it.
MainMaintenance::MainMaintenance(QWidget *mainWindow, QObject *parent)
    : QObject(parent ? parent : mainWindow), m_main(mainWindow)
{
}

void MainMaintenance::SetSavePathAsker(SavePathAsker asker)
{
    QMutexLocker lock(&g_askerMutex);
    g_asker = std::move(asker);
}

void MainMaintenance::MainBusyStep(bool on, const QString &text)
{
    // The text is captured by value because the worker's own string may not outlive the call.
    Synchronize([this, on, text] {
        if (on)
            TFrm_WaitLoading1::showShared(text, m_main);
        else
            TFrm_WaitLoading1::hideShared(m_main);
    });
}

void MainMaintenance::MainInfoStep(const QString &text)
{
    Synchronize([text] { ShowInfo(text); });
}

void MainMaintenance::StartRefresh(int flag)
{
    // Set before the thread starts, since the worker reads the kind from this member.
    RefreshFlag = flag;
    StartAnonymousThread(std::make_shared<TMyAnonymousProcedure>([this] { RefreshWorker(); }), this);
}

void MainMaintenance::RefreshWorker()
{
    MainBusyStep(true, QStringLiteral("正在刷新，请稍候......"));
    // Preset to failure, so an exception leaves this text standing and the wait window still comes
    // down below.
    QString result = kRefreshFailed;
    try {
        result = SrvRefresh();
    } catch (...) {
    }
    MainBusyStep(false, QString());
    // The clock route returns its own success text, which passes through unchanged; an empty reply
    // from the server gets its wording here.
    if (result.isEmpty())
        result = QStringLiteral("刷新成功！");
    MainInfoStep(result);
    Synchronize([this] { emit finished(); });
}

QString MainMaintenance::SrvRefresh()
{
    // The clock is set on this computer, so this kind sends no refresh request to the server.
    if (RefreshFlag == RefreshClock)
        return SyncPcClock();
    ServerReply reply = ServerRequest(QStringLiteral("XT_Refresh/"))
                            .number(QStringLiteral("refreshflag"), RefreshFlag)
                            .post(NHP_Refresh);
    QString msg;
    // A missing msg is a failure, while one that is present but empty means success.
    if (!reply.ok() || !reply.readText(QStringLiteral("msg"), msg))
        return kRefreshFailed;
    return msg;
}

QString MainMaintenance::SyncPcClock()
{
    const Session &s = session();
    SntpClient client;
    client.host = s.TimeServerHost;
    client.port = quint16(s.TimeServerPort);
    // Ten seconds, after which a silent time server leads to the failure text.
    client.receiveTimeoutMs = 10000;
    const bool ok = client.syncTime([](const QDateTime &moment, QString *error) {
        return ClockSetter::current().setTime(moment, error);
    });
    return ok ? QStringLiteral("刷新成功！") : kRefreshFailed;
}

void MainMaintenance::StartBackup()
{
    StartAnonymousThread(std::make_shared<TMyAnonymousProcedure>([this] { BackupWorker(); }), this);
}

void MainMaintenance::BackupWorker()
{
    MainBusyStep(true, QStringLiteral("正在备份数据，请稍候......"));
    QString msg = kBackupFailed;
    try {
        msg = SrvBakMyData();
    } catch (...) {
    }
    MainBusyStep(false, QString());
    // Any text here is a failure or a message from the server, so no download is offered.
    if (!msg.isEmpty()) {
        MainInfoStep(msg);
    } else if (session().RightName.contains(QStringLiteral("管理员权限"))) {
        const QString name = BackFileName;
        Synchronize([this, name] {
            if (MessageSink::instance().question(
                    kBackupDone + name + QStringLiteral("\r\n\r\n\r\n是否将该备份文件下载到本机电脑上？"),
                    m_main))
                AskBackupSavePath();
        });
    } else {
        MainInfoStep(kBackupDone + BackFileName);
    }
    // An accepted download starts a worker of its own, which emits finished() again when it ends.
    Synchronize([this] { emit finished(); });
}

QString MainMaintenance::SrvBakMyData()
{
    ServerReply reply = ServerRequest(QStringLiteral("XT_BakMyData/"))
                            .text(QStringLiteral("op"), session().OpName)
                            .post(NHP_BackFile);
    // A reply without its file must never offer the previous backup for download.
    BackFileName.clear();
    QString msg = kBackupFailed;
    if (!reply.ok())
        return msg;
    QString text;
    if (!reply.readText(QStringLiteral("msg"), text))
        return msg;
    QString file;
    // The file name is required only when msg is empty; a success without it counts as a failed
    // backup.
    if (text.isEmpty() && !reply.readText(QStringLiteral("backfile"), file))
        return kBackupFailed;
    BackFileName = file;
    return text;
}

void MainMaintenance::AskBackupSavePath()
{
    const QString name = suggestedName(BackFileName);
    // The asker is copied under the lock and called after its release, so an open dialog does not
    // block SetSavePathAsker.
    SavePathAsker asker;
    {
        QMutexLocker lock(&g_askerMutex);
        asker = g_asker;
    }
    const QString path = asker ? asker(m_main, name) : QFileDialog::getSaveFileName(m_main, QString(), name);
    if (path.isEmpty())
        return;
    // Stored before the download starts, because its worker reads the target from this member.
    BackupSavePath = path;
    StartBackupDownload();
}

void MainMaintenance::StartBackupDownload()
{
    StartAnonymousThread(std::make_shared<TMyAnonymousProcedure>([this] { BackupDownloadWorker(); }), this);
}

void MainMaintenance::BackupDownloadWorker()
{
    MainBusyStep(true, QStringLiteral("正在下载备份文件，请稍候......"));
    QString result = kDownloadFailed;
    try {
        result = SrvDownloadBackup();
    } catch (...) {
    }
    MainBusyStep(false, QString());
    if (result.isEmpty())
        result = QStringLiteral("下载成功！已下载到本机电脑上：") + BackupSavePath;
    MainInfoStep(result);
    Synchronize([this] { emit finished(); });
}

QString MainMaintenance::SrvDownloadBackup()
{
    ServerReply reply = ServerRequest(QStringLiteral("AA_GetFile/"))
                            .text(QStringLiteral("fileflag"), QStringLiteral("0"))
                            .text(QStringLiteral("fileuid"), BackFileName)
                            .post(NHP_BackFile);
    QByteArray content;
    // An empty file counts as a failed download, so it cannot replace an existing backup.
    if (!reply.ok() || !reply.readBase64(QStringLiteral("filecontent"), content) || content.isEmpty())
        return kDownloadFailed;
    // Written beside the target and renamed over it: a failed save leaves the old file.
    QSaveFile file(BackupSavePath);
    // A short write returns before commit(), and QSaveFile then discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return kDownloadFailed;
    return QString();
}
