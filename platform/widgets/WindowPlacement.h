#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Where a window opens: at the size it asks for, centred on the window it belongs to (the
// screen when there is none), and inside the available area of that screen. A size larger
// than the screen shrinks to it; a window that would reach past an edge moves in, its
// top-left corner (title bar, first controls) kept in view. UI thread.
class WindowPlacement
{
public:
    // The outer rectangle of a window of that size centred on `anchor` inside `screen`.
    static QRect placed(const QSize &size, const QRect &anchor, const QRect &screen);

    // Resizes and moves the window so; `anchor` null or hidden centres it on its screen.
    // A frame the window manager adds counts against the screen once the window shows.
    static void place(QWidget *window, const QSize &size, const QWidget *anchor);
};
