#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <string>

class QWidget;

// A desktop as an installation has one: an X server of a given size with a window manager
// that frames windows with title bars and keeps a task bar at the bottom. The suite runs
// offscreen, where no window gets a title bar; a check of where windows land on a screen
// runs this test program once more on such a desktop, as the cases named by `filter`
// (cases named DISABLED_ that only that run starts). Needs Xvfb and jwm.
class DesktopSession
{
public:
    struct Run
    {
        bool started = false;
        int exitCode = -1;
        QString output;
    };

    // Why the desktop cannot be had here, or "" when it can.
    static QString missingTools();
    // Runs this program's cases of `filter` on a desktop of that size; blocks until done.
    static Run runCases(const QString &filter, int width = 1024, int height = 768);
    // The check of a test that runs them at 1024×768: they pass, or the test is skipped when
    // the desktop's programs are missing.
    static void expectCasesPass(const QString &filter);

    // Inside such a run: true on the desktop, after its window manager has taken the screen
    // (the task bar narrows the available area).
    static bool waitForWindowManager(int timeoutMs = 30000);
    // Inside such a run: waits until the window manager has framed the window (its title
    // bar is known) and the frame stands still; false when it never does.
    static bool waitUntilFramed(QWidget *window, int timeoutMs = 30000);

    // Inside such a run: where the window has landed once framed, against the screen's room
    // for windows. The screen's picture `shot` is taken and checked as ScreenshotFolder does,
    // and kept in DELIVERY_SCREENSHOT_DIR when that is set.
    struct Landing
    {
        bool framed = false;
        QRect frame;
        QRect available;
    };
    static Landing landingOf(QWidget *window, const QString &shot);
    // The landing is inside the room and fills most of its height.
    static void expectInsideAndTall(const Landing &landing);

    // On stderr: the desktop's view of a window the wait never saw framed.
    static void reportUnframed(QWidget *window);

    // "x,y w×h", for failure messages.
    static std::string text(const QRect &r)
    {
        return QStringLiteral("%1,%2 %3×%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    }
};
