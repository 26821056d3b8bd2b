/*
 * Asks the X server how long the whole session has gone without input and gives up with an empty
 * optional at the first missing prerequisite: application, X11 interface, display or extension.
 * Built without the extension or xcb support, it reduces to that empty result.
 */
#include "platform/sys/X11SessionIdle.h"

#include <QGuiApplication>

#if defined(DELIVERY_HAVE_XSS) && QT_CONFIG(xcb)
#define DELIVERY_X11_IDLE
// Last: Xlib's macros (None, Bool, Status) must not meet any Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

std::optional<qint64> X11SessionIdle::idleMs()
{
#if defined(DELIVERY_X11_IDLE)
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return std::nullopt;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<qint64> idle;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        idle = qint64(info->idle);
    // Xlib allocated the block, so both outcomes of the query have to pass here before returning.
    XFree(info);
    return idle;
#else
    return std::nullopt;
#endif
}
