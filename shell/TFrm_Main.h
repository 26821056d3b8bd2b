#pragma once

#include "core/runtime/MainCommandHost.h"
#include "core/runtime/MainTabHost.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QTimer;
class RibbonBar;
struct MainCommand;

// The client's one main window: an MDI frame with the ribbon at the top, the tab strip of
// the tabbed child windows and the status bar at the bottom. Made by the start-up after a
// successful login; it loads the session when it first shows and after every re-login,
// locks itself after the operator's idle minutes, and ends the program through the logout
// worker (a close request never closes it directly).
class TFrm_Main : public QMainWindow, public MainTabHost, public MainCommandHost
{
    Q_OBJECT
public:
    explicit TFrm_Main(QWidget *parent = nullptr);
    ~TFrm_Main() override;

    // --- Tab strip ------------------------------------------------------------------
    // Brings the tab and the MDI child of that caption forward; true when either exists.
    bool ActivateChildTab(const QString &caption);
    // A new tab captioned like the active MDI child, made the current one.
    void AddChildTab();
    // MainTabHost: activate true makes the first tab of that caption current, false removes it.
    void syncMainTab(bool activate, const QString &caption) override;
    QWidget *mainWindowWidget() override { return this; }
    // Puts a child window made by a factory into the MDI area and shows it; its subwindow.
    QMdiSubWindow *ShowChild(QWidget *child, bool maximized = false);
    // Status panel width: the window's outer width times the share, truncated.
    static int PanelWidth(int windowWidth, double share);

    // --- Commands ---------------------------------------------------------------------
    // MainCommandHost: runs a `B_*` command as a click on its button would (with its check).
    bool runMainCommand(const QString &command) override;
    // The ribbon action of a command; nullptr for an unknown name.
    QAction *commandAction(const QString &command) const;
    // Called by the delivery-note query after it has set the copy ids.
    void NewSaleBillFromCopy();

    // The commands whose work lives with the maintenance routines (backup, refreshes): a
    // routine registered here enables the command; its right check stays with the command.
    using CommandRoutine = std::function<void(TFrm_Main *main)>;
    static void SetCommandRoutine(const QString &command, CommandRoutine routine);
    // Enables the commands whose window (or routine) is registered, disables the others.
    void RefreshCommandStates();

    // Re-login paths and the commands with their own flow.
    void B_S_ConCfgClick();
    void B_S_ChangeOPClick();
    void B_S_ChangeActClick();
    void B_S_LockClick();
    // The server said the login has lapsed: the login dialog as the lock brings it up; true
    // when the operator logged in again.
    bool LoginLapsed();
    void B_S_SysSetClick();
    void B_B_BaseListClick();
    void B_S_NewShdClick();
    void B_C_QbgbClick();
    void B_C_QbzxhClick();
    void B_M_ZswjClick();

    // --- Session load -----------------------------------------------------------------
    void StartMainLoad();
    // Reads the account-set settings and the company data (worker thread of the load).
    // False when a malformed setting stopped the reading.
    bool LoadAccountSettings();
    // Reads the new-bill defaults; failures end it silently.
    void LoadBillDefaults();
    // Caption, status panels 1 to 4 and the idle lock, after the settings are in place.
    void ShowSessionStatus();

    // --- Idle lock and stop -----------------------------------------------------------
    // One tick of LockTM: locks when the operator has been idle for IdleLockMin minutes.
    void LockTMTimer();
    QTimer *LockTM() const { return m_lockTimer; }
    // Runs the logout worker without a question (the stop, the login dialog's quit).
    void StartLogoutExit();
    bool exiting() const { return m_exiting; }
    // How the stop ends the application; tests put a recorder here. Empty: the default,
    // QCoreApplication::exit.
    using Terminator = std::function<void(int exitCode)>;
    static void SetTerminator(Terminator terminator);

    // The dialogs of the re-login paths; tests put a stand-in here. Empty: the connection
    // dialog and the login dialog. The answer is session().Connected for the connection
    // dialog and session().LoggedIn for the login dialog.
    enum class ReloginDialog
    {
        Connection,
        Login,
    };
    using ReloginDialogRunner = std::function<bool(TFrm_Main *main, ReloginDialog dialog, int mode)>;
    static void SetReloginDialogRunner(ReloginDialogRunner runner);

    // --- Parts for tests and the navigation page ----------------------------------------
    RibbonBar *dxRibbon1() const { return m_ribbon; }
    QMdiArea *mdiArea() const { return m_mdi; }
    QTabBar *cxPageControl1() const { return m_tabs; }
    QLabel *statusPanel(int index) const;
    // The MDI child windows' widgets of that caption (at most one by design).
    QWidget *findChildWindow(const QString &caption) const;

    // Members of the window as the other windows know them.
    int LoadedOnce = 0;          // 1 after the first re-login: no defaults, no navigation page
    bool BillTabExisted = false; // set by 送货开单 when its tab was already open
    int RefreshFlag = 0;         // kind of the last maintenance refresh, 0 to 3
    QString BackFileName;        // file name of the last server backup
    QString BackupSavePath;      // local path chosen for downloading that backup
    int NewTab = -1;             // index of the tab AddChildTab made last

    // Components the session load and the stop use.
    HttpClient NHP_User;
    HttpClient NHP_SysSet;
    MemTable FDM_SysSet;
    HttpClient NHP_DefaultData;
    MemTable FDM_DefaultData;

signals:
    // After each session load has ended (busy step off), on the UI thread.
    void mainLoadFinished();
    // After the logout worker's final step has asked the application to end.
    void exitFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void buildRibbon();
    void buildStatusBar();
    bool passesCheck(const MainCommand &command);
    void runCommand(const MainCommand &command);
    void runOwnCommand(const QString &name);
    void openTabbed(const MainCommand &command);
    void openModal(const MainCommand &command);
    void arrangeIcons();
    void startCalculator();
    void openSite();

    void FormShow();
    void FormClose();
    void FormResize();
    void cxPageControl1Change(int index);
    void cxPageControl1CanClose(int index);
    void dxRibbonStatusBar1Panels1Click();
    void subWindowActivated(QMdiSubWindow *window);
    void dropOrphanTab(const QString &caption);
    void updateCloseButtons();
    QMdiSubWindow *subWindowOf(const QString &caption) const;
    int tabIndexOf(const QString &caption) const;
    void bringForward(QMdiSubWindow *sub);

    // Re-login helpers
    bool onlyNavigatorOpen();
    bool runReloginDialog(ReloginDialog which, int mode);
    void afterRelogin(bool loggedIn);

    // Workers and their steps
    void MainLoadWorker();
    void MainBusyStep(bool on, const QString &text);
    void OpenNavigatorTab();
    void LogoutWorker();
    void FinishExit();

    RibbonBar *m_ribbon = nullptr;
    QMdiArea *m_mdi = nullptr;
    QTabBar *m_tabs = nullptr;
    QLabel *m_panels[5] = {};
    QTimer *m_lockTimer = nullptr;
    QHash<QString, QAction *> m_actions;
    bool m_shownOnce = false;
    bool m_exiting = false;
    bool m_reloginOpen = false; // a login or connection dialog is up
    bool m_syncingTabs = false;
};

// The one main window; null before the start-up made it and after it is gone.
extern TFrm_Main *Frm_Main;
