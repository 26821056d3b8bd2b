/*
 * Runs the main window: ribbon and menu commands, child windows with their tab strip, status bar,
 * idle lock, re-login and program stop. A command passes from its action through runMainCommand,
 * which checks that it is available, to runCommand, which checks the right and opens a tab, a
 * dialog or a routine. Children and tabs are matched by window title, and m_syncingTabs keeps a
 * change on one side from echoing back from the other. Loading and logout run in workers that
 * return to the UI through SyncStep. Once m_exiting is set, locking, re-login and a second stop
 * are refused.
 */
#include "shell/TFrm_Main.h"

#include "core/session/AccountSettings.h"
#include "core/protocol/BillRequests.h"
#include "core/protocol/LoginLapse.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/runtime/MessageSink.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/UnsavedWork.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/session/WindowUtils.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonGroup.h"
#include "platform/ribbon/RibbonPage.h"
#include "platform/sys/IdleInputFilter.h"
#include "shell/HelpFile.h"
#include "shell/IdleLock.h"
#include "shell/LoadAccountSettings.h"
#include "shell/LoadBillDefaults.h"
#include "shell/LunarDate.h"
#include "shell/MainCommand.h"
#include "shell/PendingUpdate.h"
#include "shell/TClt_DM1.h"
#include "shell/TFrm_Clt_ConCfg.h"
#include "shell/TFrm_Clt_LoginUser.h"
#include "shell/TFrm_WaitLoading1.h"
#include "shell/TFrm_XT_Welcome.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Set at the end of the constructor and cleared by the destructor, so it is null while no main
// window stands.
TFrm_Main *Frm_Main = nullptr;

namespace {
const QString kNavigatorCaption = QStringLiteral("导航窗口");
const QString kNavigatorWindow = QStringLiteral("TFrm_XT_Welcome");
const QString kCloseOthersFirst = QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！");
const QString kWaitTextLoad = QStringLiteral("正在加载数据，请稍候......");
const QString kWaitTextExit = QStringLiteral("正在退出系统，请稍候......");

// Built on first use, as are the two holders below, so a setter may be called during static
// initialisation of another file. An empty terminator makes FinishExit end the application itself.
TFrm_Main::Terminator &terminator()
{
    static TFrm_Main::Terminator t;
    return t;
}

// Shared by the whole program, not kept per window. A routine command without an entry here is
// disabled by RefreshCommandStates.
QHash<QString, TFrm_Main::CommandRoutine> &routines()
{
    static QHash<QString, TFrm_Main::CommandRoutine> r;
    return r;
}

// When set, it takes the place of the real dialogs in runReloginDialog and supplies their result.
TFrm_Main::ReloginDialogRunner &dialogRunner()
{
    static TFrm_Main::ReloginDialogRunner r;
    return r;
}

// Ribbon layout: the tabs with their groups, each group a list of command names.
struct GroupLayout
{
    const char16_t *caption;
    QStringList commands;
};
struct PageLayout
{
    const char16_t *caption;
    QList<GroupLayout> groups;
};

// Each name has to exist in MainCommand::table(): buildRibbon looks the action up by it, and an
// unknown name yields a null action.
QList<PageLayout> ribbonLayout()
{
    auto names = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *n : list)
            out.append(QLatin1String(n));
        return out;
    };
    return {
        {u"基础数据",
         {{u"", names({"B_B_BaseList"})},
          {u"", names({"B_B_DepartmentList", "B_B_StaffList"})},
          {u"", names({"B_B_CustomerType", "B_B_CustomerList", "B_B_CustomerInput"})},
          {u"", names({"B_B_GoodsType", "B_B_GoodsList", "B_B_Input_Goods"})},
          {u"", names({"B_B_Close1"})}}},
        {u"业务",
         {{u"送货业务", names({"B_S_NewShd", "B_S_Input_Bill", "B_S_BillCx"})},
          {u"收款业务", names({"B_S_Dskshd", "B_S_Skcx"})}}},
        {u"统计",
         {{u"送货统计", names({"B_J_Shmxtj", "B_J_Shhztj"})},
          {u"收款统计", names({"B_J_Skmxtj", "B_J_Skhztj"})}}},
        {u"办公", {{u"", names({"B_A_Jsb", "B_A_Nbgg"})}, {u"", names({"B_A_Dypz"})}}},
        {u"工具",
         {{u"", names({"B_T_Wdsz"})},
          {u"", names({"B_T_Bfsj"})},
          {u"", names({"B_T_Sxst", "B_T_Sxzjz", "B_T_Sxspm", "B_T_Sxdnsj"})},
          {u"", names({"B_T_Azml", "B_T_Jsq"})}}},
        {u"窗口", {{u"", names({"B_C_Cd", "B_C_Pp", "B_C_Pltb", "B_C_Qbgb", "B_C_Qbzxh"})}}},
        {u"帮助",
         {{u"", names({"B_M_Update", "B_M_Updatelog", "B_M_Zswj"})},
          {u"", names({"B_M_URL"})},
          {u"", names({"B_M_About"})}}},
    };
}

// The application menu "系统"; an empty name is a separator.
QStringList applicationMenuLayout()
{
    return {QStringLiteral("B_S_SysSet"),
            QStringLiteral("B_S_SysLog"),
            QString(),
            QStringLiteral("B_S_ConCfg"),
            QString(),
            QStringLiteral("B_S_EditMyPWD"),
            QStringLiteral("B_S_ChangeOP"),
            QStringLiteral("B_S_Lock"),
            QStringLiteral("B_S_ChangeAct"),
            QString(),
            QStringLiteral("B_S_Close2")};
}

// The first match wins, so the order counts. How a command opens and whether it pauses the lock
// are asked before its name: a B_T_ command that opens in a tab gets the tab icon, not the tool
// one.
QStyle::StandardPixmap iconOf(const MainCommand &c)
{
    if (c.opens == MainCommand::Opens::Tabbed)
        return QStyle::SP_FileDialogDetailedView;
    if (c.pausesIdleLock)
        return QStyle::SP_ArrowDown;
    if (c.name.startsWith(QLatin1String("B_C_")))
        return QStyle::SP_TitleBarNormalButton;
    if (c.name.startsWith(QLatin1String("B_M_")))
        return QStyle::SP_MessageBoxInformation;
    if (c.name.startsWith(QLatin1String("B_T_")))
        return c.opens == MainCommand::Opens::Routine ? QStyle::SP_BrowserReload : QStyle::SP_DirIcon;
    if (c.name.contains(QLatin1String("Close")))
        return QStyle::SP_DialogCloseButton;
    return QStyle::SP_FileIcon;
}
} // namespace

TFrm_Main::TFrm_Main(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Frm_Main"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    setFont(font);
    buildUi();

    m_lockTimer = new QTimer(this);
    m_lockTimer->setObjectName(QStringLiteral("LockTM"));
    // The idle time is looked at every ten seconds, so a lock can come up to about ten seconds
    // late. The timer is not started here but by ShowSessionStatus, once the settings are loaded.
    m_lockTimer->setInterval(10000);
    connect(m_lockTimer, &QTimer::timeout, this, &TFrm_Main::LockTMTimer);

    // The idle lock measures the session's idle time on the client's tick clock, which a
    // change of the date and time does not move.
    if (IdleInputFilter *filter = IdleInputFilter::instance())
        filter->setTimeSource([] { return Clock::tickMs(); });

    // A first title; ShowSessionStatus replaces it when the account-set settings name another one.
    setWindowTitle(session().ProductTitle + FormatVersion(session().ClientVersion));
    // Without a window manager the maximised state alone leaves the minimum size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);

    // Registered last, when the ribbon, the tabs and the status bar exist, because calls may come
    // in through these hosts from here on.
    Frm_Main = this;
    MainTabHost::setCurrent(this);
    MainCommandHost::setCurrent(this);
    LoginLapse::setRecovery([this] { return LoginLapsed(); });
}

TFrm_Main::~TFrm_Main()
{
    // The child windows go first, while the tab strip they report to still stands.
    LoginLapse::setRecovery({});
    // Stays set for good: activation changes while the children are deleted must not drive the tab
    // strip. subWindowList() returns a copy, so deleting inside the loop is sound.
    m_syncingTabs = true;
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        delete sub;
    // This and the two tests below clear a registration only while it still points here, so a
    // newer main window keeps its own.
    if (Frm_Main == this)
        Frm_Main = nullptr;
    if (MainTabHost::current() == this)
        MainTabHost::setCurrent(nullptr);
    if (MainCommandHost::current() == this)
        MainCommandHost::setCurrent(nullptr);
}

// --- Building ---------------------------------------------------------------------------

void TFrm_Main::buildUi()
{
    // The status bar is built last, because it ends with FormResize, which reads the client area
    // created here in between.
    buildRibbon();

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_mdi = new QMdiArea(central);
    m_mdi->installEventFilter(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setBackground(QColor(171, 171, 171));
    column->addWidget(m_mdi, 1);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TFrm_Main::subWindowActivated);

    m_tabs = new QTabBar(central);
    m_tabs->setObjectName(QStringLiteral("cxPageControl1"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setTabsClosable(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_tabs->setFixedHeight(22);
    column->addWidget(m_tabs);
    // currentChanged comes for clicks and for changes made by code. The close buttons follow in
    // both cases, but a window is brought forward only when m_syncingTabs is clear.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        updateCloseButtons();
        if (!m_syncingTabs)
            cxPageControl1Change(index);
    });
    connect(m_tabs, &QTabBar::tabCloseRequested, this, &TFrm_Main::cxPageControl1CanClose);
    setCentralWidget(central);

    buildStatusBar();
}

void TFrm_Main::buildRibbon()
{
    m_ribbon = new RibbonBar(this);
    m_ribbon->setObjectName(QStringLiteral("dxRibbon1"));
    m_ribbon->setApplicationButtonText(QStringLiteral("系统"));
    setMenuWidget(m_ribbon);

    // One action per command is shared by the ribbon, the menus and the short-cut, so enabling or
    // disabling it once shows everywhere.
    for (const MainCommand &c : MainCommand::table()) {
        auto *action = new QAction(style()->standardIcon(iconOf(c)), c.caption, this);
        action->setObjectName(c.name);
        const QString name = c.name;
        connect(action, &QAction::triggered, this, [this, name] { runMainCommand(name); });
        m_actions.insert(c.name, action);
    }
    // The drop-down button only opens its menu.
    QAction *importGoods = m_actions.value(QStringLiteral("B_B_Input_Goods"));
    // Takes off the connection to runMainCommand made in the loop above. The two import commands
    // in the menu keep theirs.
    importGoods->disconnect(this);
    auto *importMenu = new QMenu(this);
    importMenu->setObjectName(QStringLiteral("B_B_Input_GoodsMenu"));
    importMenu->addAction(m_actions.value(QStringLiteral("B_B_Input_GoodsInfo")));
    importMenu->addAction(m_actions.value(QStringLiteral("B_B_Input_GoodsPic1")));

    for (const PageLayout &p : ribbonLayout()) {
        RibbonPage *page = m_ribbon->addPage(QString::fromUtf16(p.caption));
        for (const GroupLayout &g : p.groups) {
            RibbonGroup *group = page->addGroup(QString::fromUtf16(g.caption));
            for (const QString &name : g.commands) {
                if (name == QLatin1String("B_B_Input_Goods"))
                    group->addMenuButton(importGoods, importMenu);
                else
                    group->addButton(m_actions.value(name));
            }
        }
    }

    QMenu *menu = m_ribbon->applicationMenu();
    for (const QString &name : applicationMenuLayout()) {
        if (name.isEmpty())
            menu->addSeparator();
        else
            menu->addAction(m_actions.value(name));
    }
    QAction *lock = m_actions.value(QStringLiteral("B_S_Lock"));
    lock->setShortcut(QKeySequence(Qt::Key_F12));
    addAction(lock); // the short-cut works with the menu closed

    // The registry may gain windows after the window is built.
    connect(menu, &QMenu::aboutToShow, this, &TFrm_Main::RefreshCommandStates);
    // The states are also refreshed on a page change, so a window registered later becomes usable
    // without a restart.
    connect(m_ribbon->tabs(), &QTabWidget::currentChanged, this, &TFrm_Main::RefreshCommandStates);
    RefreshCommandStates();
}

void TFrm_Main::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("dxRibbonStatusBar1"));
    bar->setSizeGripEnabled(false);
    bar->setCursor(Qt::PointingHandCursor);
    // Panel 0 keeps its text; ShowSessionStatus fills 1 to 4 with the program folder, the date,
    // the account set and the operator.
    for (int i = 0; i < 5; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("dxRibbonStatusBar1Panel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel);
        m_panels[i] = panel;
    }
    m_panels[0]->setText(QStringLiteral("就绪"));
    // A QLabel has no click signal, so the click that opens the program folder is caught in
    // eventFilter.
    m_panels[1]->installEventFilter(this);
    FormResize();
}

void TFrm_Main::RefreshCommandStates()
{
    const WindowFactoryRegistry &registry = WindowFactoryRegistry::instance();
    for (const MainCommand &c : MainCommand::table()) {
        QAction *action = m_actions.value(c.name);
        bool available = true;
        // A command is available when what it opens is registered; the window's own commands need
        // nothing. Rights play no part here: passesCheck asks for them when the command runs, so a
        // command may be enabled and still be refused.
        switch (c.opens) {
        case MainCommand::Opens::Tabbed:
            available = registry.containsChild(c.window);
            break;
        case MainCommand::Opens::Modal:
            available = registry.contains(c.window);
            break;
        case MainCommand::Opens::Routine:
            available = routines().contains(c.name);
            break;
        case MainCommand::Opens::Own:
            break;
        }
        action->setEnabled(available);
    }
    // The import drop-down stands while one of its items can run.
    m_actions.value(QStringLiteral("B_B_Input_Goods"))
        ->setEnabled(m_actions.value(QStringLiteral("B_B_Input_GoodsInfo"))->isEnabled() ||
                     m_actions.value(QStringLiteral("B_B_Input_GoodsPic1"))->isEnabled());
}

QLabel *TFrm_Main::statusPanel(int index) const
{
    // An index outside 0 to 4 gives null.
    return index >= 0 && index < 5 ? m_panels[index] : nullptr;
}

QAction *TFrm_Main::commandAction(const QString &command) const
{
    return m_actions.value(command);
}

void TFrm_Main::SetCommandRoutine(const QString &command, CommandRoutine routine)
{
    // An empty routine removes the entry. The action itself changes at the next
    // RefreshCommandStates, not here.
    if (routine)
        routines().insert(command, std::move(routine));
    else
        routines().remove(command);
}

void TFrm_Main::SetTerminator(Terminator t)
{
    terminator() = std::move(t);
}

void TFrm_Main::SetReloginDialogRunner(ReloginDialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

// --- Events -----------------------------------------------------------------------------

void TFrm_Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events can come again, for instance after minimising, but the session load belongs to
    // the first one.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TFrm_Main::FormShow()
{
    RefreshCommandStates();
    StartMainLoad();
}

void TFrm_Main::closeEvent(QCloseEvent *event)
{
    // The stop ends the application itself; the window never closes on its own.
    event->ignore();
    FormClose();
}

void TFrm_Main::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TFrm_Main::FormResize()
{
    EnsureMinSize(this);
    const int w = frameGeometry().width();
    // The shares add up to 1 and each width is rounded down, so the panels together do not exceed
    // the window. At 1366 pixels they get 136, 409, 409, 204 and 204, in sum 1362.
    const double shares[5] = {0.1, 0.3, 0.3, 0.15, 0.15};
    for (int i = 0; i < 5; ++i)
        m_panels[i]->setFixedWidth(PanelWidth(w, shares[i]));
    // Child windows can take their opening size from these two session values, as the update notes
    // window does.
    if (centralWidget()) {
        session().MainClientWidth = m_mdi->width();
        session().MainClientHeight = m_mdi->height();
    }
}

int TFrm_Main::PanelWidth(int windowWidth, double share)
{
    return int(windowWidth * share);
}

bool TFrm_Main::eventFilter(QObject *watched, QEvent *event)
{
    // The client area settles after the window's own resize, once the layout has run:
    // its size is what the other windows open at.
    if (watched == m_mdi && event->type() == QEvent::Resize) {
        session().MainClientWidth = m_mdi->width();
        session().MainClientHeight = m_mdi->height();
    }
    // Only the left button counts. The event is not swallowed: it goes on to the base class like
    // the others.
    if (watched == m_panels[1] && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        dxRibbonStatusBar1Panels1Click();
    return QMainWindow::eventFilter(watched, event);
}

void TFrm_Main::dxRibbonStatusBar1Panels1Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(session().AppDir));
}

// --- Tab strip --------------------------------------------------------------------------

QMdiSubWindow *TFrm_Main::subWindowOf(const QString &caption) const
{
    // Matches by the page's title, or the frame's when it holds no page. With equal titles the
    // first window is taken; null means none is open.
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        QWidget *w = sub->widget();
        if ((w ? w->windowTitle() : sub->windowTitle()) == caption)
            return sub;
    }
    return nullptr;
}

QWidget *TFrm_Main::findChildWindow(const QString &caption) const
{
    QMdiSubWindow *sub = subWindowOf(caption);
    return sub ? sub->widget() : nullptr;
}

int TFrm_Main::tabIndexOf(const QString &caption) const
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == caption)
            return i;
    return -1;
}

void TFrm_Main::bringForward(QMdiSubWindow *sub)
{
    // A minimised child comes back maximised. The others are shown and raised with repainting of
    // the area held, so the steps in between are not drawn.
    if (sub->isMinimized()) {
        sub->showMaximized();
    } else {
        m_mdi->setUpdatesEnabled(false);
        sub->show();
        sub->raise();
        m_mdi->setUpdatesEnabled(true);
    }
    m_mdi->setActiveSubWindow(sub);
}

// Looks for the tab and the window separately and reports true when either exists. Callers take
// true to mean that no new window is to be created.
bool TFrm_Main::ActivateChildTab(const QString &caption)
{
    bool found = false;
    const int index = tabIndexOf(caption);
    if (index >= 0) {
        // Without the flag the index change would run cxPageControl1Change and bring the same
        // window forward twice.
        m_syncingTabs = true;
        m_tabs->setCurrentIndex(index);
        m_syncingTabs = false;
        found = true;
    }
    if (QMdiSubWindow *sub = subWindowOf(caption)) {
        bringForward(sub);
        found = true;
    }
    return found;
}

void TFrm_Main::AddChildTab()
{
    QMdiSubWindow *active = m_mdi->activeSubWindow();
    // activeSubWindow() can be null although children are open, for instance while another window
    // has the focus. The history order puts the window activated last at the end.
    if (!active && !m_mdi->subWindowList().isEmpty())
        active = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder).constLast();
    if (!active)
        return;
    const QString caption = active->widget() ? active->widget()->windowTitle() : active->windowTitle();
    // Adding the first tab already changes the current index, so the flag has to cover addTab as
    // well as setCurrentIndex.
    m_syncingTabs = true;
    NewTab = m_tabs->addTab(caption);
    m_tabs->setCurrentIndex(NewTab);
    m_syncingTabs = false;
    updateCloseButtons();
}

void TFrm_Main::syncMainTab(bool activate, const QString &caption)
{
    const int index = tabIndexOf(caption);
    // A caption without a tab is ignored, so it does no harm when a window reports its closing and
    // dropOrphanTab comes afterwards.
    if (index < 0)
        return;
    // Removing the current tab makes the strip choose another. The flag keeps that choice from
    // bringing a window forward.
    m_syncingTabs = true;
    if (activate)
        m_tabs->setCurrentIndex(index);
    else
        m_tabs->removeTab(index);
    m_syncingTabs = false;
    updateCloseButtons();
}

QMdiSubWindow *TFrm_Main::ShowChild(QWidget *child, bool maximized)
{
    if (!child)
        return nullptr;
    QMdiSubWindow *sub = m_mdi->addSubWindow(child);
    // Closing the frame frees it, and the child inside it, which addSubWindow has put under the
    // frame's ownership.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A child that frees itself takes its frame along. The frame is the connection's context,
    // so it is there when this runs, but it may be part way through its own destruction
    // (which deletes the child): it is only reached as the QObject it still is.
    QObject *frame = sub;
    connect(child, &QObject::destroyed, sub, [frame] { frame->deleteLater(); });
    if (maximized)
        sub->showMaximized();
    else
        sub->show();
    m_mdi->setActiveSubWindow(sub);
    // Copied now, because the title can no longer be read from a child that is being destroyed.
    const QString caption = child->windowTitle();
    // The zero timer puts the check off until the frame has finished its destruction and left the
    // window list. With this window as the context, the check is dropped if the main window goes
    // first.
    connect(sub, &QObject::destroyed, this,
            [this, caption] { QTimer::singleShot(0, this, [this, caption] { dropOrphanTab(caption); }); });
    return sub;
}

// The tab of a window that has gone without saying so goes as well, so that the strip
// never offers a window that is not there.
void TFrm_Main::dropOrphanTab(const QString &caption)
{
    // A new window with the same title may have opened in the meantime; the tab then belongs to it
    // and stays.
    if (!subWindowOf(caption))
        syncMainTab(false, caption);
}

void TFrm_Main::cxPageControl1Change(int index)
{
    // The strip reports -1 when its last tab has been removed.
    if (index < 0)
        return;
    if (QMdiSubWindow *sub = subWindowOf(m_tabs->tabText(index)))
        bringForward(sub);
}

void TFrm_Main::cxPageControl1CanClose(int index)
{
    // Only the tab's window closes; its close removes the tab through SyncMainTab.
    const QString caption = m_tabs->tabText(index);
    if (caption == kNavigatorCaption)
        return;
    // The window may refuse to close; its tab then stays, since nothing is removed here.
    if (QMdiSubWindow *sub = subWindowOf(caption))
        sub->close();
}

void TFrm_Main::subWindowActivated(QMdiSubWindow *window)
{
    // The area reports null when no child is active any more. During a change already under way
    // the tab is set by the method that holds the flag.
    if (!window || m_syncingTabs)
        return;
    const QString caption = window->widget() ? window->widget()->windowTitle() : window->windowTitle();
    const int index = tabIndexOf(caption);
    // The tab follows the window. The flag is needed because the window is already in front and
    // must not be brought forward again.
    if (index >= 0 && index != m_tabs->currentIndex()) {
        m_syncingTabs = true;
        m_tabs->setCurrentIndex(index);
        m_syncingTabs = false;
    }
}

void TFrm_Main::updateCloseButtons()
{
    const int current = m_tabs->currentIndex();
    for (int i = 0; i < m_tabs->count(); ++i) {
        // The style decides on which side the close button sits, so both are asked. Only the
        // current tab shows its button.
        for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget *button = m_tabs->tabButton(i, side))
                button->setVisible(i == current);
    }
}

// --- Commands ---------------------------------------------------------------------------

bool TFrm_Main::runMainCommand(const QString &command)
{
    const MainCommand *c = MainCommand::find(command);
    if (!c)
        return false;
    // Refreshed first, so the test below sees windows and routines registered since the last
    // refresh.
    RefreshCommandStates();
    QAction *action = m_actions.value(command);
    if (!action || !action->isEnabled())
        return false;
    if (command == QLatin1String("B_B_Input_Goods"))
        return false; // a drop-down, no command of its own
    runCommand(*c);
    return true;
}

bool TFrm_Main::passesCheck(const MainCommand &c)
{
    switch (c.check) {
    case MainCommand::Check::None:
        return true;
    case MainCommand::Check::Right:
        return CheckRight(c.right, RefusalPath::StaffRecord);
    case MainCommand::Check::Admin:
        return CheckAdministrator();
    }
    // Reached only by a value outside the enumeration, which is refused.
    return false;
}

void TFrm_Main::runCommand(const MainCommand &c)
{
    // The window's own commands leave before the check of rights, so a right set for one of them
    // in the table would have no effect here.
    if (c.opens == MainCommand::Opens::Own) {
        runOwnCommand(c.name);
        return;
    }
    if (!passesCheck(c))
        return;
    switch (c.opens) {
    case MainCommand::Opens::Tabbed:
        openTabbed(c);
        break;
    case MainCommand::Opens::Modal:
        openModal(c);
        break;
    case MainCommand::Opens::Routine: {
        // The position in this list becomes RefreshFlag: B_T_Sxst gives 0 and B_T_Sxspm gives 2.
        // Reordering the names changes what the routine reads. Other routine commands leave the
        // flag as it was.
        static const QStringList refreshes = {QStringLiteral("B_T_Sxst"), QStringLiteral("B_T_Sxzjz"),
                                              QStringLiteral("B_T_Sxspm"), QStringLiteral("B_T_Sxdnsj")};
        if (refreshes.contains(c.name))
            RefreshFlag = int(refreshes.indexOf(c.name));
        // A copy, so a routine that replaces or removes its own entry while running does not
        // destroy itself.
        const CommandRoutine routine = routines().value(c.name);
        if (routine)
            routine(this);
        break;
    }
    case MainCommand::Opens::Own:
        break;
    }
}

void TFrm_Main::openTabbed(const MainCommand &c)
{
    const bool newBill = c.name == QLatin1String("B_S_NewShd");
    // The caption from the command table is the key here, so it has to equal the title the window
    // gives itself, or a second window would open.
    if (ActivateChildTab(c.caption)) {
        // Tells NewSaleBillFromCopy that the bill window was already open and did not start
        // afresh.
        if (newBill)
            BillTabExisted = true;
        return;
    }
    // Set before the window is created, so it is in place for the constructor. A window merely
    // brought forward does not reset it.
    if (newBill)
        session().NewBillKind = 0;
    QWidget *child = WindowFactoryRegistry::instance().createChild(c.window, this, c.members);
    if (!child)
        return;
    // The order matters: AddChildTab takes its caption from the active child, which ShowChild has
    // just made this one.
    ShowChild(child);
    AddChildTab();
}

void TFrm_Main::openModal(const MainCommand &c)
{
    // Has to be set before the dialog is created, so that it is there from the constructor on.
    if (c.name == QLatin1String("B_M_Update"))
        session().UpdateDlgMode = 1;
    if (c.pausesIdleLock)
        m_lockTimer->stop();
    // The dialog may be destroyed while exec() runs its own event loop. The pointer then turns
    // null, the property is not read and the delete below does nothing.
    QPointer<QDialog> dialog = WindowFactoryRegistry::instance().create(c.window, this, c.members);
    int settingsSaved = 0;
    if (dialog) {
        if (!c.windowCaption.isEmpty())
            dialog->setWindowTitle(c.windowCaption);
        dialog->exec();
        // Read by name before the dialog is freed; a dialog without this property gives 0.
        if (dialog)
            settingsSaved = dialog->property("SettingsSaved").toInt();
        delete dialog.data();
    }
    // If the program began to stop while the dialog was open, the timer stays off.
    if (c.pausesIdleLock && !m_exiting)
        m_lockTimer->start();
    if (c.name == QLatin1String("B_B_BaseList")) {
        // The defaults are loaded again however the dialog was closed, because it reports no
        // result here.
        LoadBillDefaults();
    } else if (c.name == QLatin1String("B_S_SysSet") && settingsSaved == 1) {
        // Set before the load starts: with 1 the worker reads the settings and renews the status
        // bar but leaves the bill defaults and the navigation page alone.
        LoadedOnce = 1;
        StartMainLoad();
    }
}

void TFrm_Main::runOwnCommand(const QString &name)
{
    // A command marked as the window's own needs a branch here; a name without one does nothing,
    // and no message appears. Both close commands end in close(), so they take the same path
    // through closeEvent and FormClose as the title bar button.
    if (name == QLatin1String("B_S_ConCfg"))
        B_S_ConCfgClick();
    else if (name == QLatin1String("B_S_ChangeOP"))
        B_S_ChangeOPClick();
    else if (name == QLatin1String("B_S_ChangeAct"))
        B_S_ChangeActClick();
    else if (name == QLatin1String("B_S_Lock"))
        B_S_LockClick();
    else if (name == QLatin1String("B_C_Qbgb"))
        B_C_QbgbClick();
    else if (name == QLatin1String("B_C_Qbzxh"))
        B_C_QbzxhClick();
    else if (name == QLatin1String("B_C_Cd"))
        m_mdi->cascadeSubWindows();
    else if (name == QLatin1String("B_C_Pp"))
        m_mdi->tileSubWindows();
    else if (name == QLatin1String("B_C_Pltb"))
        arrangeIcons();
    else if (name == QLatin1String("B_M_Zswj"))
        B_M_ZswjClick();
    else if (name == QLatin1String("B_T_Azml"))
        QDesktopServices::openUrl(QUrl::fromLocalFile(session().AppDir));
    else if (name == QLatin1String("B_T_Jsq"))
        startCalculator();
    else if (name == QLatin1String("B_M_URL"))
        openSite();
    else if (name == QLatin1String("B_B_Close1") || name == QLatin1String("B_S_Close2"))
        close();
}

void TFrm_Main::arrangeIcons()
{
    // Minimised children in a row along the bottom edge of the client area.
    int x = 0;
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // Three minimised children, each 160 wide, come to stand at x = 0, 160 and 320. The row
        // does not wrap at the right edge.
        sub->move(x, m_mdi->viewport()->height() - size.height());
        x += size.width();
    }
}

void TFrm_Main::startCalculator()
{
    // The first program found is started, detached so that it outlives the client. If none is
    // installed nothing happens.
    for (const char *program : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(program));
        if (!path.isEmpty()) {
            QProcess::startDetached(path, {});
            return;
        }
    }
}

void TFrm_Main::openSite()
{
    const QUrl url(session().SiteBaseUrl);
    // The address comes from the session, so anything but a web address is ignored.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}

void TFrm_Main::B_M_ZswjClick()
{
    OpenHelpFile();
}

void TFrm_Main::B_B_BaseListClick()
{
    runMainCommand(QStringLiteral("B_B_BaseList"));
}

void TFrm_Main::B_S_SysSetClick()
{
    runMainCommand(QStringLiteral("B_S_SysSet"));
}

void TFrm_Main::B_S_NewShdClick()
{
    runMainCommand(QStringLiteral("B_S_NewShd"));
}

void TFrm_Main::NewSaleBillFromCopy()
{
    // Cleared first, because openTabbed only ever sets it. The command below runs to its end
    // before returning, so the flag then tells whether the window was already open.
    BillTabExisted = false;
    B_S_NewShdClick();
    if (!BillTabExisted)
        return; // a new window reads the copy ids itself
    // The window just brought forward: the one of the new-bill caption.
    QWidget *bill = findChildWindow(QStringLiteral("送货开单"));
    if (!bill)
        return;
    auto *menu = bill->findChild<QMenu *>(QStringLiteral("Pop_CopyData"));
    if (!menu)
        return;
    // The copy entry is found by its text in the window's menu; a changed wording would leave the
    // copy undone without a message.
    for (QAction *item : menu->actions()) {
        if (item->text() == QStringLiteral("复制单据")) {
            item->trigger();
            return;
        }
    }
}

void TFrm_Main::B_C_QbgbClick()
{
    if (!MessageSink::instance().question(QStringLiteral("是否确定全部关闭当前子窗口？"), this))
        return;
    // Works on a copy of the list, from the end, since closing takes windows away. A child may
    // refuse to close, and the loop then goes on with the next.
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
    for (qsizetype i = subs.size() - 1; i >= 0; --i) {
        QMdiSubWindow *sub = subs.at(i);
        const QString caption = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        if (caption != kNavigatorCaption)
            sub->close();
    }
}

void TFrm_Main::B_C_QbzxhClick()
{
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
    for (qsizetype i = subs.size() - 1; i >= 0; --i) {
        QMdiSubWindow *sub = subs.at(i);
        const QString caption = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        if (!sub->isMinimized() && caption != kNavigatorCaption)
            sub->showMinimized();
    }
    // m_syncingTabs is left clear on purpose of effect: when the current tab changes,
    // cxPageControl1Change also brings the navigation page forward.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == kNavigatorCaption)
            m_tabs->setCurrentIndex(i);
}

// --- Re-login ---------------------------------------------------------------------------

bool TFrm_Main::onlyNavigatorOpen()
{
    // Goes by the number of children: with none or one open the re-login may go on, otherwise the
    // message is shown and the caller stops.
    if (m_mdi->subWindowList().size() <= 1)
        return true;
    ShowInfo(kCloseOthersFirst);
    return false;
}

bool TFrm_Main::runReloginDialog(ReloginDialog which, int mode)
{
    // Marks the dialog as open until the method is left, by whichever return or by an exception.
    // LoginLapsed reads the flag, so a lapse reported meanwhile does not put a second login dialog
    // on top.
    const QScopedValueRollback<bool> open(m_reloginOpen, true);
    if (const ReloginDialogRunner &runner = dialogRunner())
        return runner(this, which, mode);
    if (which == ReloginDialog::Connection) {
        auto *dialog = new TFrm_Clt_ConCfg(this);
        dialog->setMode(mode);
        dialog->exec();
        delete dialog;
        // The result of both dialogs is read from the session, not from what exec() returns.
        return session().Connected;
    }
    auto *dialog = new TFrm_Clt_LoginUser(nullptr);
    dialog->setMode(mode);
    dialog->exec();
    delete dialog;
    return session().LoggedIn;
}

void TFrm_Main::afterRelogin(bool loggedIn)
{
    // After a login the idle timer is not started here: the load does that in ShowSessionStatus,
    // when the new settings are in place.
    if (loggedIn) {
        LoadedOnce = 1;
        StartMainLoad();
    } else if (!m_exiting) {
        // No new login, the old one stands: the idle lock watches it again.
        m_lockTimer->start();
    }
}

void TFrm_Main::B_S_ConCfgClick()
{
    if (!onlyNavigatorOpen())
        return;
    if (!MessageSink::instance().question(
            QStringLiteral("是否确定更改服务器配置？更换前将自动关闭当前账套！"), this))
        return;
    // From here on each way out leads through afterRelogin, which sees to the timer again. The
    // returns above leave it running.
    m_lockTimer->stop();
    // Sent before the dialog opens, because the operator may change the server there.
    SrvLoginUser(NHP_User);
    bool loggedIn = false;
    // The login is offered only when the new connection stands. Otherwise loggedIn stays false.
    if (runReloginDialog(ReloginDialog::Connection, 1))
        loggedIn = runReloginDialog(ReloginDialog::Login, 4);
    afterRelogin(loggedIn);
}

void TFrm_Main::B_S_ChangeOPClick()
{
    if (!onlyNavigatorOpen())
        return;
    // Unlike the two commands that change the server or the account set, this one asks no question
    // and sends no request before the login dialog.
    m_lockTimer->stop();
    afterRelogin(runReloginDialog(ReloginDialog::Login, 2));
}

void TFrm_Main::B_S_ChangeActClick()
{
    if (!onlyNavigatorOpen())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定更换账套？更换前将自动关闭当前账套！"),
                                          this))
        return;
    m_lockTimer->stop();
    SrvLoginUser(NHP_User);
    afterRelogin(runReloginDialog(ReloginDialog::Login, 4));
}

// Used by the F12 command and by the idle timer. Open children do not hinder it and stay as they
// are.
void TFrm_Main::B_S_LockClick()
{
    if (m_exiting)
        return;
    // Stopped while the dialog is open, so that a tick cannot ask for a second lock.
    m_lockTimer->stop();
    afterRelogin(runReloginDialog(ReloginDialog::Login, 3));
}

bool TFrm_Main::LoginLapsed()
{
    // Not while the program stops, nor on top of a login dialog already open.
    if (m_exiting || m_reloginOpen)
        return false;
    m_lockTimer->stop();
    const bool loggedIn = runReloginDialog(ReloginDialog::Login, 3);
    // Called before returning, so by the time the caller learns of the new login the reload has
    // been started.
    afterRelogin(loggedIn);
    return loggedIn;
}

// --- Idle lock --------------------------------------------------------------------------

void TFrm_Main::LockTMTimer()
{
    if (m_exiting)
        return;
    // Without the input filter there is no idle time to measure, and so no automatic lock.
    const IdleInputFilter *filter = IdleInputFilter::instance();
    if (!filter)
        return;
    if (IdleLockDue(session().IdleLockMin, filter->idleSeconds()))
        B_S_LockClick();
}

// --- Session load -----------------------------------------------------------------------

void TFrm_Main::StartMainLoad()
{
    // The wait window is hidden before mainLoadFinished is emitted, so a receiver does not find it
    // still standing.
    RunWorker(this, WorkerPlan{[this] { MainBusyStep(true, kWaitTextLoad); },
                               [this] { MainLoadWorker(); },
                               [this] {
                                   MainBusyStep(false, QString());
                                   emit mainLoadFinished();
                               },
                               {}});
}

void TFrm_Main::MainLoadWorker()
{
    if (!LoadAccountSettings())
        return; // a malformed setting: the rest of the load is skipped, silently
    // The worker does not touch widgets itself: the title, the status bar and the navigation page
    // are changed through SyncStep.
    SyncStep(this, &TFrm_Main::ShowSessionStatus);
    // True for the first load only, as long as neither a re-login nor saved settings have set the
    // value to 1. The bill defaults are loaded before the navigation page opens.
    if (LoadedOnce == 0) {
        LoadBillDefaults();
        SyncStep(this, &TFrm_Main::OpenNavigatorTab);
    }
}

bool TFrm_Main::LoadAccountSettings()
{
    // The leading colons select the free function; without them the method would call itself.
    return ::LoadAccountSettings(NHP_SysSet, FDM_SysSet);
}

void TFrm_Main::LoadBillDefaults()
{
    // A failure is dropped here, so the first load still goes on to open the navigation page.
    try {
        ::LoadBillDefaults(NHP_DefaultData, FDM_DefaultData);
    } catch (...) {
    }
}

void TFrm_Main::ShowSessionStatus()
{
    const Session &s = session();
    const QString softname = accountSettings().softname;
    // A name of blanks counts as missing. One with real text is used as it stands, with blanks at
    // its ends.
    setWindowTitle(softname.trimmed().isEmpty() ? s.ProductTitle + FormatVersion(s.ClientVersion) : softname);
    const QDate today = Clock::today();
    const QString todayPart = today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                              WeekdayText(today) + QLatin1Char(' ') + LunarDateText(today);
    m_panels[1]->setText(QStringLiteral("安装目录：") + s.AppDir);
    m_panels[2]->setText(QStringLiteral("今天是：") + todayPart);
    m_panels[3]->setText(s.AccountName);
    m_panels[4]->setText(s.OpName + QLatin1Char('(') + s.RightName + QLatin1Char(')'));
    // Without this, idle time gathered before the login would count and could lock the client at
    // the first tick.
    if (IdleInputFilter *filter = IdleInputFilter::instance())
        filter->markInput(); // the operator has just logged in
    // The place where the idle lock begins to run, after the first load and after each later one
    // that gets this far.
    m_lockTimer->start();
}

void TFrm_Main::OpenNavigatorTab()
{
    // An open navigation page is only brought forward; a second one is not created.
    if (ActivateChildTab(kNavigatorCaption))
        return;
    QWidget *page = WindowFactoryRegistry::instance().createChild(kNavigatorWindow, this, {});
    if (!page)
        return;
    ShowChild(page, true);
    AddChildTab();
}

void TFrm_Main::MainBusyStep(bool on, const QString &text)
{
    if (on)
        TFrm_WaitLoading1::showShared(text, this);
    else
        TFrm_WaitLoading1::hideShared(this);
}

// --- Stop -------------------------------------------------------------------------------

void TFrm_Main::FormClose()
{
    // Closing again while the stop is running has no effect.
    if (m_exiting)
        return;
    // Stopped first, so the lock dialog cannot appear over the question. Answering no starts it
    // again.
    m_lockTimer->stop();
    // Windows holding work not yet saved are named before the question, which is then asked
    // even when an update program waits.
    QStringList unsaved;
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        // A child that does not implement UnsavedWork, or a frame without a page, gives null and
        // counts as having nothing to save.
        const auto *work = dynamic_cast<const UnsavedWork *>(sub->widget());
        if (work && work->hasUnsavedWork())
            unsaved << sub->widget()->windowTitle();
    }
    QString question = QStringLiteral("是否确定退出系统？");
    if (!unsaved.isEmpty())
        question = QStringLiteral("以下窗口的数据尚未保存：\r\n") + unsaved.join(QStringLiteral("\r\n")) +
                   QStringLiteral("\r\n") + question;
    // With an update waiting and nothing unsaved the stop goes ahead unasked. In the other three
    // cases the question decides.
    if ((!PendingUpdate::isWaiting() || !unsaved.isEmpty()) &&
        !MessageSink::instance().question(question, this)) {
        m_lockTimer->start();
        return;
    }
    StartLogoutExit();
}

void TFrm_Main::StartLogoutExit()
{
    if (m_exiting)
        return;
    // Set before the worker starts and not taken back: from here on the lock, the re-login and a
    // further close all return at once.
    m_exiting = true;
    m_lockTimer->stop();
    // FinishExit is the last step, handed to the UI through SyncStep, so the logout has been tried
    // and the wait window hidden before the application is told to end.
    RunWorker(this, WorkerPlan{[this] { MainBusyStep(true, kWaitTextExit); }, [this] { LogoutWorker(); },
                               [this] { MainBusyStep(false, QString()); },
                               [this] { SyncStep(this, &TFrm_Main::FinishExit); }});
}

void TFrm_Main::LogoutWorker()
{
    // Each task has its own try block: a server that cannot be reached must hold up neither the
    // clearing of the temporary folder nor the exit.
    try {
        SrvLoginUser(NHP_User);
    } catch (...) {
    }
    try {
        ClearTmpFolder();
    } catch (...) {
    }
}

void TFrm_Main::FinishExit()
{
    // The stop: the navigation page may close now.
    if (QMdiSubWindow *sub = subWindowOf(kNavigatorCaption))
        if (auto *page = qobject_cast<TFrm_XT_Welcome *>(sub->widget()))
            page->setCloseAllowed(true);
    // The local databases are closed before the application is told to end, and a failure there
    // does not stop the exit.
    try {
        if (Clt_DM1)
            Clt_DM1->CloseLocalDatabases();
    } catch (...) {
    }
    // exit() only tells the event loop to end and then returns, so the steps below still run.
    if (const Terminator &t = terminator())
        t(0);
    else
        QCoreApplication::exit(0);
    try {
        // Comes after the databases are closed, so an update program does not start while the
        // client still has them open.
        PendingUpdate::startIfVerified();
    } catch (...) {
    }
    emit exitFinished();
}
