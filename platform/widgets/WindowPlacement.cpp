/*
 * Works out a window's outer rectangle, frame included, and applies it. place picks the screen and
 * the rectangle to centre on, adds the frame from expectedFrame to the wanted size, lets placed
 * fit the sum into the screen, and takes the frame off again for resize.
 */
#include "platform/widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {
// Borders of a window manager's frame, until the real ones are known.
constexpr int kFrameBorder = 4;
} // namespace

// Right and bottom are corrected before left and top, so the top-left corner has the last word. On
// a 1920 by 1080 screen, an 800 wide window centred at x 1900 would end at 2300; it moves left
// until it spans 1120 to 1919.
QRect WindowPlacement::placed(const QSize &size, const QRect &anchor, const QRect &screen)
{
    QRect r(QPoint(0, 0), size.boundedTo(screen.size()));
    r.moveCenter(anchor.center());
    if (r.right() > screen.right())
        r.moveRight(screen.right());
    if (r.bottom() > screen.bottom())
        r.moveBottom(screen.bottom());
    if (r.left() < screen.left())
        r.moveLeft(screen.left());
    if (r.top() < screen.top())
        r.moveTop(screen.top());
    return r;
}

QMargins WindowPlacement::expectedFrame(const QWidget *window)
{
    if (!window || (window->windowFlags() & Qt::FramelessWindowHint))
        return {};
    if (window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        // A title bar shows the frame is the window manager's; thin margins alone are a
        // platform's stand-in, which a real desktop's frame exceeds.
        if (known.top() > kFrameBorder)
            return known;
    }
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(kFrameBorder, title + kFrameBorder, kFrameBorder, kFrameBorder);
}

void WindowPlacement::place(QWidget *window, const QSize &size, const QWidget *anchor)
{
    if (!window)
        return;
    if (anchor == window)
        anchor = nullptr;
    const QScreen *screen = anchor ? anchor->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    const QRect around = anchor && anchor->isVisible() ? anchor->frameGeometry() : available;
    const QMargins frame = expectedFrame(window);
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize wanted = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    const QRect outer = placed(wanted + frameSize, around, available);
    // A window's position is its frame's: the title bar lands inside the screen.
    window->resize(outer.size() - frameSize);
    window->move(outer.topLeft());
    // Tests the wanted size, since the outer one is already cut to the screen. With 1920 by 1040
    // available and a frame taking 8 by 32, the room is 1912 by 1008: a height of 1010 maximises
    // the window, after the resize above has given it 1008.
    const QSize room = available.size() - frameSize;
    if ((wanted.width() > room.width() || wanted.height() > room.height()) &&
        (window->windowFlags() & Qt::WindowMaximizeButtonHint))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}
