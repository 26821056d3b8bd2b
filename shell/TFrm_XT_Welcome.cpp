/*
 * Fills the navigation page and acts on its links. A load runs on a worker: it reads the notices,
 * the outdated print styles and the warning figures into this window's tables, then a synchronized
 * step fills the HTML template from them, writes the page and shows it in the browser view. A link
 * on the page comes back as a navigation attempt, which is refused and queued as a command, a
 * notice viewer or a print style sync. Load and sync share FDM_Print and NHP_Print, so the
 * window's busy state decides when a refresh may start and when the window may close or be
 * destroyed.
 */
#include "shell/TFrm_XT_Welcome.h"

#include "core/protocol/Endpoints.h"
#include "core/protocol/OutdatedPrintStyles.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/BillChangeNotice.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/MainCommandHost.h"
#include "core/runtime/MessageSink.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/ErrorLog.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "platform/data/LocalDatabase.h"
#include "platform/widgets/ActivityIndicator.h"
#include "shell/MainCommand.h"
#include "shell/NavigatorBrowser.h"
#include "shell/NavigatorModule.h"
#include "shell/NoticeMarquee.h"
#include "shell/TFrm_WaitLoading1.h"
#include "shell/TFrm_XT_WelcomeHtml.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {
// Guards g_styleSync; SetStyleSync and styleSync() are its two users and both take the lock.
QMutex g_syncMutex;
TFrm_XT_Welcome::StyleSync g_styleSync;

TFrm_XT_Welcome::StyleSync styleSync()
{
    // The copy lets the caller run the function after the lock is released, so a long sync does
    // not block SetStyleSync. It is empty until one has been set.
    QMutexLocker lock(&g_syncMutex);
    return g_styleSync;
}

// A date-time as the local style table or the server list holds it; invalid when empty.
struct LinkCommand
{
    const char *code;
    const char *command;
};
// Codes match whole and case-sensitively: ShowForm_KHML runs B_B_CustomerList. A code missing here
// must have its own branch in RunLinkCode, or its link does nothing.
const LinkCommand kLinkCommands[] = {
    {"ShowForm_KHML", "B_B_CustomerList"},   {"ShowForm_CPML", "B_B_GoodsList"},
    {"ShowForm_PLDRKSHD", "B_S_Input_Bill"}, {"ShowForm_SHCX", "B_S_BillCx"},
    {"ShowForm_SHKD", "B_S_NewShd"},         {"ShowForm_SHMXTJ", "B_J_Shmxtj"},
    {"ShowForm_DSKSHD", "B_S_Dskshd"},       {"ShowForm_SKCX", "B_S_Skcx"},
    {"ShowForm_XTSZ", "B_S_SysSet"},         {"ShowForm_WDSZ", "B_T_Wdsz"},
    {"ShowForm_DYPZ", "B_A_Dypz"},
};

// The notice's id follows this code directly: ShowForm_NBGG57 opens notice 57.
const QString kNoticeLink = QStringLiteral("ShowForm_NBGG");
const QString kNoticeViewer = QStringLiteral("TFrm_Clt_CallboardQuery1");
} // namespace

void TFrm_XT_Welcome::SetStyleSync(StyleSync sync)
{
    QMutexLocker lock(&g_syncMutex);
    g_styleSync = std::move(sync);
}

TFrm_XT_Welcome::TFrm_XT_Welcome(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("TFrm_XT_Welcome"));
    setWindowTitle(QStringLiteral("导航窗口"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    const Session &s = session();
    if (s.MainClientWidth > 0 && s.MainClientHeight > 0)
        resize(s.MainClientWidth, s.MainClientHeight);

    for (HttpClient *c : {&NHP_Callboard, &NHP_Print, &NHP_Warn})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    // Kept unfilled for the window's life; every load fills a copy, so the places to fill are
    // still there next time.
    Memo_Sample = NavigatorHtml::pageTemplate();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QString error;
    // Null when there is no browser; the error text then takes the view's place. Loads still run
    // in that case, and the page is written without being shown.
    m_navigator = NavigatorModule::browser(&error);
    if (m_navigator) {
        m_browser = m_navigator->createView(
            NavigatorHtml::folder(s.AppDir),
            [this](const QUrl &url) { return CppWebBrowser1BeforeNavigate2(url); }, this);
        layout->addWidget(m_browser);
        m_notices = new NoticeMarquee(m_browser);
        connect(m_notices, &NoticeMarquee::linkActivated, this, [this](const QString &code) {
            // Queued so that the command, which may open a modal window, starts after the
            // marquee's signal has returned. Only the last part of the link's path is passed on.
            QMetaObject::invokeMethod(
                this, [this, name = QUrl(code).fileName()] { RunLinkCode(name); }, Qt::QueuedConnection);
        });
        // The page lays itself out anew when the view's size changes; the notices follow
        // once it has.
        m_placeNotices = new QTimer(this);
        // Each start() begins the 100 ms again, so dragging the window's edge gives one placement
        // after the last resize instead of one per event.
        m_placeNotices->setSingleShot(true);
        m_placeNotices->setInterval(100);
        connect(m_placeNotices, &QTimer::timeout, this, &TFrm_XT_Welcome::placeNotices);
        m_browser->installEventFilter(this);
        m_navigator->whenLoaded(m_browser, this, [this](bool ok) {
            if (ok)
                placeNotices();
        });
    } else {
        WriteErrorLog(0, 0, 0, QStringLiteral("S_10000"), error);
        m_missing = new QLabel(error, this);
        m_missing->setObjectName(QStringLiteral("LB_NoNavigator"));
        m_missing->setAlignment(Qt::AlignCenter);
        m_missing->setWordWrap(true);
        layout->addWidget(m_missing);
    }

    m_indicator = new ActivityIndicator(this);
    m_indicator->setObjectName(QStringLiteral("AID_Tree"));
    // Placed by hand outside the layout, so it floats over the page; that is why busyOn raises it.
    m_indicator->setGeometry(8, 8, 40, 40);
    m_indicator->hide();

    // The day's figures follow every save, audit and receipt, and 刷新 (F5) reads them anew.
    connect(&BillChangeNotice::instance(), &BillChangeNotice::billsChanged, this,
            &TFrm_XT_Welcome::RefreshNavigator);
    connect(&WorkerRegistry::instance(), &WorkerRegistry::workerFinished, this, [this](QObject *owner) {
        // The signal comes for every owner's workers. The exchange stands last so that the flag is
        // cleared only when the reload really starts; tested earlier, it would be lost while
        // another worker of this window still runs.
        if (owner == this && !WorkerRegistry::instance().isBusy(this) &&
            std::exchange(m_reloadPending, false))
            StartNavigatorLoad();
    });
    auto *refresh = new QAction(QStringLiteral("刷新"), this);
    refresh->setObjectName(QStringLiteral("actRefresh"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, &TFrm_XT_Welcome::RefreshNavigator);
    addAction(refresh);

    // Comes last: the worker uses the clients, the template and the indicator prepared above.
    StartNavigatorLoad();
}

void TFrm_XT_Welcome::RefreshNavigator()
{
    // One load at a time; changes during a load get one more after it.
    if (WorkerRegistry::instance().isBusy(this)) {
        // A flag, not a count: three saves during one load lead to a single reload.
        m_reloadPending = true;
        return;
    }
    StartNavigatorLoad();
}

TFrm_XT_Welcome::~TFrm_XT_Welcome()
{
    // A load or sync still running fills this window's tables: it ends first.
    while (WorkerRegistry::instance().isBusy(this))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The page must go before its profile, another child of this window.
    delete m_browser;
    // Cleared because placeNotices and eventFilter test these pointers and may still be called
    // while the base class is being destroyed.
    m_browser = nullptr;
    m_notices = nullptr;
}

void TFrm_XT_Welcome::StartNavigatorLoad()
{
    WorkerPlan plan;
    plan.busyOn = [this] {
        m_indicator->show();
        m_indicator->raise();
        m_indicator->setAnimate(true);
    };
    plan.work = [this] { NavigatorLoadWorker(); };
    plan.busyOff = [this] {
        m_indicator->setAnimate(false);
        m_indicator->hide();
    };
    RunWorker(this, std::move(plan));
}

void TFrm_XT_Welcome::NavigatorLoadWorker()
{
    // A failed read does not stop the next one; the page step comes last because it needs all
    // three results, and it is synchronized because it touches the view.
    LoadNotices();
    CountOutdatedStyles();
    LoadWarnFigures();
    Synchronize([this] { BuildNavigatorPage(); });
}

void TFrm_XT_Welcome::LoadNotices()
{
    // Style 23 gives year-month-day text, so comparing strings compares days and drops the time: a
    // notice ending today at 00:00 still shows all day. The highest id comes first.
    SrvGetPackData(
        FDM_Callboard, NHP_Callboard, 0, QStringLiteral("v_oa_callboard"),
        QStringLiteral("title,by_op,opdate,callboardid"), QStringLiteral("callboardid desc"), 1,
        QStringLiteral("convert(nvarchar(20),startdate,23)<=convert(nvarchar(20),getdate(),23) and "
                       "convert(nvarchar(20),enddate,23)>=convert(nvarchar(20),getdate(),23)"));
}

void TFrm_XT_Welcome::CountOutdatedStyles()
{
    // Zeroed first, so that any early return below leaves no count from an earlier load. FDM_Print
    // stays filled afterwards, and StartStyleSync hands it to the sync.
    m_outdated = 0;
    FDM_Print.close();
    ServerReply reply = ServerRequest(QStringLiteral("PR_Warn/")).post(NHP_Print);
    QByteArray stream;
    if (!reply.readBase64(QStringLiteral("datacontent"), stream) || stream.isEmpty())
        return;
    if (!LoadDataContent(FDM_Print, stream))
        return;

    // An unreadable local table counts nothing.
    m_outdated =
        std::max(0, CountOutdatedPrintStyles(FDM_Print, LocalDatabase::connection(session().ConDefPrintCfg)));
}

void TFrm_XT_Welcome::LoadWarnFigures()
{
    // Closed before the request, so that a failed one cannot leave old figures to pass for new
    // ones.
    FDM_Warn.close();
    ServerReply reply = ServerRequest(QStringLiteral("XT_Warn/")).post(NHP_Warn);
    QByteArray stream;
    if (reply.readBase64(QStringLiteral("datacontent"), stream) && !stream.isEmpty() &&
        LoadDataContent(FDM_Warn, stream))
        FDM_Warn.first();
}

void TFrm_XT_Welcome::BuildNavigatorPage()
{
    const QString appDir = session().AppDir;
    QString page = Memo_Sample;
    // Without the figures the page is neither written nor shown; the view keeps what it had.
    if (!NavigatorHtml::fill(page, FDM_Callboard, FDM_Warn, m_outdated.load()))
        return;
    // Set before the write, so it holds the filled page even when the file could not be written.
    m_pageText = page;
    if (!NavigatorHtml::writePage(appDir, page))
        return;
    if (m_browser)
        m_navigator->show(m_browser, QUrl::fromLocalFile(NavigatorHtml::pagePath(appDir)));
    // Also sent when there is no view; it tells that the file is written, not that the page is
    // visible.
    emit pageWritten();
}

bool TFrm_XT_Welcome::CppWebBrowser1BeforeNavigate2(const QUrl &url)
{
    // The name decides: one containing "html" is a page and may load if it lies inside the
    // navigator's folder; ShowForm_SKCX does not contain it, so it is refused and run as a
    // command.
    const QString name = url.fileName();
    if (!name.contains(QLatin1String("html"))) {
        // Handled after the view has been told no, outside its navigation callback.
        QMetaObject::invokeMethod(
            this, [this, name] { RunLinkCode(name); }, Qt::QueuedConnection);
        return false;
    }
    return NavigatorBrowser::isInside(url, NavigatorHtml::folder(session().AppDir));
}

QString TFrm_XT_Welcome::CommandOfLink(const QString &name)
{
    for (const LinkCommand &l : kLinkCommands)
        if (name == QLatin1String(l.code))
            return QLatin1String(l.command);
    // Empty means "not a main command", and RunLinkCode goes on to its other cases.
    return QString();
}

void TFrm_XT_Welcome::RunLinkCode(const QString &name)
{
    const QString command = CommandOfLink(name);
    if (!command.isEmpty()) {
        MainCommandHost *host = MainCommandHost::current();
        // A command whose window this installation lacks stands disabled on the ribbon;
        // its link says so instead of doing nothing.
        if (host && !host->runMainCommand(command)) {
            // An unknown command has no caption, so the message falls back to its code.
            const MainCommand *c = MainCommand::find(command);
            ShowInfo(QStringLiteral("【%1】功能尚未安装，暂不能使用！").arg(c ? c->caption : command));
        }
        return;
    }
    if (name.contains(kNoticeLink)) {
        const QString id = name.mid(kNoticeLink.size());
        // Id 0 opens no viewer.
        if (id != QLatin1String("0"))
            WindowFactoryRegistry::instance().showModal(kNoticeViewer, this,
                                                        {{QStringLiteral("CallboardID"), id}});
        return;
    }
    // Without outdated styles or a registered sync the link does nothing, not even ask.
    if (name == QLatin1String("ShowForm_DYYS") && m_outdated.load() > 0 && styleSync()) {
        if (MessageSink::instance().question(QStringLiteral("是否确定同步打印样式？"), this))
            StartStyleSync();
    }
}

void TFrm_XT_Welcome::StartStyleSync()
{
    // Fetched again, since it may have been replaced while the question was open; the worker keeps
    // this copy.
    const StyleSync sync = styleSync();
    if (!sync)
        return;
    // Shared because this method returns before the worker ends: work writes the text and after
    // reads it. Empty means success, anything else is the message to show.
    auto result = std::make_shared<QString>();
    WorkerPlan plan;
    plan.busyOn = [this] {
        TFrm_WaitLoading1::showShared(QStringLiteral("正在同步打印样式，请稍候......"), this);
    };
    plan.work = [this, sync, result] { *result = sync(0, FDM_Print, NHP_Print); };
    plan.busyOff = [this] { TFrm_WaitLoading1::hideShared(this); };
    plan.after = [this, result] {
        if (result->isEmpty()) {
            *result = QStringLiteral("同步成功！");
            // The reload counts the outdated styles afresh; after a failure the page stays as it
            // is.
            Synchronize([this] { StartNavigatorLoad(); });
        }
        Synchronize([result] { ShowInfo(*result); });
    };
    RunWorker(this, std::move(plan));
}

void TFrm_XT_Welcome::placeNotices()
{
    if (!m_browser || !m_notices)
        return;
    // The script's result goes to takeOver as it comes, so the script and takeOver must agree on
    // its form.
    m_navigator->runScript(m_browser, NoticeMarquee::takeOverScript(), m_notices,
                           [this](const QVariant &marquee) { m_notices->takeOver(marquee); });
}

bool TFrm_XT_Welcome::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden notices need no new place; the first placement comes from the page's load. The event
    // is passed on, so the view still resizes itself.
    if (watched == m_browser && event->type() == QEvent::Resize && m_notices && m_notices->isVisible())
        m_placeNotices->start();
    return QWidget::eventFilter(watched, event);
}

void TFrm_XT_Welcome::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // This event also comes when the window loses activation, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        SyncMainTab(true, windowTitle());
}

void TFrm_XT_Welcome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_XT_Welcome::closeEvent(QCloseEvent *event)
{
    // The first tab stays for the whole run: its title bar, Ctrl+F4 and a close of all
    // child windows are refused alike; only the program's stop lets it go.
    if (!m_closeAllowed) {
        event->ignore();
        return;
    }
    // Even when closing is allowed, a running load or sync can still refuse it.
    if (!WorkerRegistry::refuseCloseWhileBusy(this, event))
        event->accept();
}
