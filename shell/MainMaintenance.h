#pragma once

#include "platform/net/HttpClient.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The maintenance commands of the ribbon's 工具 tab: refresh of the views, key values and
// pinyin initials on the server, the computer's clock from the network time server, and
// the backup of the account set with its optional download. Each runs as one worker under
// the main window's wait window and ends with an information box.
class MainMaintenance : public QObject
{
    Q_OBJECT
public:
    // `mainWindow` is disabled while a worker's busy step is on.
    explicit MainMaintenance(QWidget *mainWindow, QObject *parent = nullptr);

    enum RefreshKind
    {
        RefreshViews = 0,
        RefreshKeys = 1,
        RefreshPinyin = 2,
        RefreshClock = 3
    };

    // The four refresh commands: sets RefreshFlag and starts the refresh worker.
    void StartRefresh(int flag);
    // 备份数据 (its right check stays with the command).
    void StartBackup();
    // UI step after a successful backup by an administrator.
    void AskBackupSavePath();
    void StartBackupDownload();

    QString SrvRefresh();
    QString SrvBakMyData();
    QString SrvDownloadBackup();
    // Sets the clock from the configured time server: "刷新成功！" or "刷新失败！".
    static QString SyncPcClock();

    // Asks where the backup goes, suggesting a file name; empty: cancelled. Tests put their
    // own here; empty: the save dialog.
    using SavePathAsker = std::function<QString(QWidget *parent, const QString &suggestedName)>;
    static void SetSavePathAsker(SavePathAsker asker);

    int RefreshFlag = 0;
    QString BackFileName;
    QString BackupSavePath;
    HttpClient NHP_Refresh;
    HttpClient NHP_BackFile;

signals:
    // A worker has shown its last message (or ended without one).
    void finished();

private:
    void MainBusyStep(bool on, const QString &text);
    void MainInfoStep(const QString &text);
    void RefreshWorker();
    void BackupWorker();
    void BackupDownloadWorker();

    QPointer<QWidget> m_main;
};
