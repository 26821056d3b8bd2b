#include "tests/support/DesktopSession.h"

#include "tests/support/ScreenshotFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// A task bar 30 pixels high at the bottom and title bars, as on a shop's desktop.
const char kWindowManagerConfig[] = R"(<?xml version="1.0"?>
<JWM>
    <Tray x="0" y="-1" height="30" autohide="off"><TaskList/></Tray>
    <WindowStyle>
        <Font>Sans-10:bold</Font>
        <Width>4</Width>
        <Height>22</Height>
    </WindowStyle>
    <FocusModel>click</FocusModel>
</JWM>
)";

// The frame as the window system knows it now. QWidget::frameGeometry() keeps the margins it
// read at the window's last move or resize. jwm frames a placed window where it stands, so
// neither comes then: a window whose move was handled before jwm took it showed no frame for
// good, and mapped anew it landed on the same spot again.
QRect frameOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameGeometry() : window->frameGeometry();
}

bool isFramed(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle && handle->isExposed() && frameOf(window).top() < handle->geometry().top() - 4;
}

} // namespace

QString DesktopSession::missingTools()
{
    for (const char *tool : {"xvfb-run", "Xvfb", "jwm"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is not installed (tools/install-deps installs it)")
                .arg(QLatin1String(tool));
    return QString();
}

DesktopSession::Run DesktopSession::runCases(const QString &filter, int width, int height)
{
    Run run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    const QString config = dir.filePath(QStringLiteral("jwmrc"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(kWindowManagerConfig) < 0)
        return run;
    file.close();
    // The window manager first, then this program as the desktop's client.
    const QString script =
        QStringLiteral("jwm -f \"$1\" & wm=$!; shift; \"$@\"; code=$?; kill $wm; exit $code");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xvfb-run"),
            // A free display from a number of this process's own, so that two runs at once
            // do not race for the same one.
            {QStringLiteral("-a"), QStringLiteral("-n"),
             QString::number(100 + QCoreApplication::applicationPid() % 500), QStringLiteral("-s"),
             QStringLiteral("-screen 0 %1x%2x24 -nolisten tcp").arg(width).arg(height), QStringLiteral("sh"),
             QStringLiteral("-c"), script, QStringLiteral("desktop"), config,
             QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=") + filter});
    run.started = p.waitForStarted(10000);
    if (!run.started)
        return run;
    p.waitForFinished(180000);
    run.output = QString::fromLocal8Bit(p.readAll());
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

bool DesktopSession::waitForWindowManager(int timeoutMs)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen &&
           QTest::qWaitFor([screen] { return screen->availableGeometry() != screen->geometry(); }, timeoutMs);
}

bool DesktopSession::waitUntilFramed(QWidget *window, int timeoutMs)
{
    if (!window)
        return false;
    if (!QTest::qWaitFor([window] { return isFramed(window); }, timeoutMs)) {
        reportUnframed(window);
        return false;
    }
    // A maximise or a move in may follow the framing.
    QRect last;
    for (int i = 0; i < 50 && frameOf(window) != last; ++i) {
        last = frameOf(window);
        QTest::qWait(100);
    }
    return frameOf(window) == last;
}

// What the desktop holds for a window never seen framed, so that the next such failure says
// whether the window manager never took the window or Qt never learnt its frame.
void DesktopSession::reportUnframed(QWidget *window)
{
    const QString id = QString::number(window->winId());
    const QWindow *handle = window->windowHandle();
    QString said =
        QStringLiteral(
            "never framed: window %1, geometry %2, frame %3 (the widget's %4), visible %5, exposed %6\n")
            .arg(id, QString::fromStdString(text(window->geometry())),
                 QString::fromStdString(text(frameOf(window))),
                 QString::fromStdString(text(window->frameGeometry())))
            .arg(window->isVisible())
            .arg(handle && handle->isExposed());
    const QList<QStringList> probes = {
        // This desktop's window manager: the shell that started this program started it.
        {QStringLiteral("pgrep"), QStringLiteral("-a"), QStringLiteral("-P"), QString::number(getppid()),
         QStringLiteral("jwm")},
        {QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"),
         QStringLiteral("_NET_WORKAREA"), QStringLiteral("_NET_CLIENT_LIST")},
        {QStringLiteral("xprop"), QStringLiteral("-id"), id, QStringLiteral("WM_STATE"),
         QStringLiteral("_NET_FRAME_EXTENTS"), QStringLiteral("WM_NAME")},
        {QStringLiteral("xwininfo"), QStringLiteral("-root"), QStringLiteral("-tree")}};
    for (const QStringList &probe : probes) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(probe.first(), probe.mid(1));
        const bool ran = p.waitForFinished(5000);
        said += QStringLiteral("$ %1\n%2\n")
                    .arg(probe.join(u' '),
                         ran ? QString::fromLocal8Bit(p.readAll()) : QStringLiteral("(did not run)"));
    }
    std::fputs(said.toLocal8Bit().constData(), stderr);
}

void DesktopSession::expectCasesPass(const QString &filter)
{
    const QString missing = missingTools();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const Run run = runCases(filter);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

DesktopSession::Landing DesktopSession::landingOf(QWidget *window, const QString &shot)
{
    Landing landing;
    landing.framed = waitUntilFramed(window);
    landing.frame = frameOf(window);
    landing.available = window->screen()->availableGeometry();
    ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR").takeScreen(shot);
    return landing;
}

void DesktopSession::expectInsideAndTall(const Landing &landing)
{
    ASSERT_TRUE(landing.framed);
    EXPECT_TRUE(landing.available.contains(landing.frame))
        << text(landing.frame) << " on " << text(landing.available);
    // It takes the room there is, not a corner of it.
    EXPECT_GE(landing.frame.height(), landing.available.height() * 9 / 10) << text(landing.frame);
}
