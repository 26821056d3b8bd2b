#pragma once

#include "platform/net/HttpClient.h"

#include <QDialog>
#include <QElapsedTimer>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

// "在线升级": checks the update site for a newer client and, on request (or at once when
// opened at start-up, UpdateDlgMode 2), downloads the update program with its detached
// signature, keeps it only when the signature verifies, and hands over to it: at start-up
// at once, from the main window by closing the main window, whose stop starts it.
class TFrm_PC_UpdateVer : public QDialog
{
    Q_OBJECT
public:
    // The opener sets session().UpdateDlgMode first; `mainWindow` is closed after a
    // download in mode 1.
    explicit TFrm_PC_UpdateVer(QWidget *mainWindow = nullptr);
    ~TFrm_PC_UpdateVer() override;

    // Sets UpdateDlgMode, shows the dialog modally and frees it.
    static void Execute(int mode, QWidget *mainWindow);

    QLabel *LB_Msg() const { return m_msg; }
    QLabel *LB_OldVer() const { return m_oldVer; }
    QLabel *LB_NewVer() const { return m_newVer; }
    QLabel *LB_Title() const { return m_title; }
    QTextBrowser *LB_Content() const { return m_content; }
    QProgressBar *PB_Progress() const { return m_progress; }
    QLabel *LB_Progress() const { return m_progressText; }
    QPushButton *BitBtn1() const { return m_upgrade; }
    QPushButton *BitBtn2() const { return m_cancel; }
    int CheckResult() const { return m_checkResult.load(); }
    bool downloading() const { return m_downloading.load(); }

    void StartUpdateCheck();
    void StartUpgradeDownload();
    void BitBtn1Click();
    void BitBtn2Click();

    // Steps on the UI thread.
    void ShowUpdateBusy(bool on, const QString &text);
    void ShowUpdateCheckResult();
    void ShowDownloadState(int state);
    void ShowDownloadProgress(qint64 total, qint64 received);
    void FinishUpgrade();

    // The download on the worker thread: "" when the program was saved and verified (or the
    // download was cancelled), else the text to show. `shown` is set when the user has
    // already been told (a failed signature check).
    QString DownloadUpgrader(bool *shown);

signals:
    // A check or a download has ended and its result is shown.
    void checkFinished();
    void downloadFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateCheckWorker();
    void DownloadWorker();
    void boldHeadings();

    QWidget *m_mainWindow;
    QLabel *m_msg;
    QLabel *m_oldVer;
    QLabel *m_newVer;
    QLabel *m_title;
    QTextBrowser *m_content;
    QProgressBar *m_progress;
    QLabel *m_progressText;
    QPushButton *m_upgrade;
    QPushButton *m_cancel;
    QLabel *m_footer;
    QLabel *m_site;

    HttpClient NetHttp_UpdateVer;
    QElapsedTimer m_downloadStart;
    qint64 ElapsedMs = 0;
    qint64 TotalKB = 0;
    qint64 ReadKB = 0;
    qint64 SpeedKBps = 0;
    std::atomic<int> m_checkResult{0};
    std::atomic<bool> m_downloading{false};
    bool m_shownOnce = false;
    bool m_finishing = false;
};
