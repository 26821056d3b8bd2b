#include "platform/widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
    const QSize frame = window->isVisible() ? window->frameGeometry().size() - window->size() : QSize(0, 0);
    const QSize wanted = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    const QRect outer = placed(wanted + frame, around, available);
    window->resize(outer.size() - frame);
    window->move(outer.topLeft());
}
