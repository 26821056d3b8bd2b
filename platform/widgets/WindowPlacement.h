#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window opens: at the size it asks for, centred on the window it belongs to (the
// screen when there is none), and inside the available area of that screen, its frame and
// title bar included. A size larger than the screen shrinks to it, or, for a window that
// can be maximised, opens maximised, so that the window manager fits frame and all; a
// window that would reach past an edge moves in, its top-left corner (title bar, first
// controls) kept in view. UI thread.
class WindowPlacement
{
public:
    // The outer rectangle of a window of that size centred on `anchor` inside `screen`.
    static QRect placed(const QSize &size, const QRect &anchor, const QRect &screen);

    // The frame a window gets around its client area. On X11 the window manager adds it
    // only after the window is mapped, so until the frame is known a title bar of the
    // style's height and thin borders are reckoned with; a frameless window has none.
    static QMargins expectedFrame(const QWidget *window);

    // Resizes and moves the window so; `anchor` null or hidden centres it on its screen.
    static void place(QWidget *window, const QSize &size, const QWidget *anchor);
};
