/*
 * Notes the time of each input event that reaches the application, and works out the idle time
 * from it when asked. The event filter and markInput() write the same m_lastInput; idleSeconds()
 * sets it against the session's idle time and takes the shorter. Both times must come from the
 * same source, now().
 */
#include "platform/sys/IdleInputFilter.h"

#include "platform/sys/X11SessionIdle.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>

IdleInputFilter::IdleInputFilter()
    : QObject(QCoreApplication::instance()), m_sessionIdle(&X11SessionIdle::idleMs)
{
    setObjectName(QStringLiteral("IdleInputFilter"));
    m_lastInput = now();
    QCoreApplication::instance()->installEventFilter(this);
}

IdleInputFilter *IdleInputFilter::instance()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // The application object owns the filter as its child, so it is looked up there by name; a
    // static pointer would outlast the application.
    if (auto *existing =
            app->findChild<IdleInputFilter *>(QStringLiteral("IdleInputFilter"), Qt::FindDirectChildrenOnly))
        return existing;
    return new IdleInputFilter;
}

void IdleInputFilter::setTimeSource(TimeSource source)
{
    m_source = std::move(source);
    // Times of two sources cannot be compared, so the idle time starts again from the new source's
    // present.
    m_lastInput = now();
}

qint64 IdleInputFilter::now() const
{
    if (m_source)
        return m_source();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void IdleInputFilter::markInput()
{
    m_lastInput = now();
}

void IdleInputFilter::setSessionIdleSource(SessionIdleSource source)
{
    m_sessionIdle = std::move(source);
}

qint64 IdleInputFilter::idleSeconds() const
{
    qint64 idle = std::max<qint64>(0, now() - m_lastInput);
    if (m_sessionIdle) {
        // With a mark 2000 ms ago and a session idle for 90000 ms, the result is 2 seconds.
        // Without a session value the program's own time stands alone. A negative time counts as
        // 0.
        if (const std::optional<qint64> session = m_sessionIdle())
            idle = std::min(idle, std::max<qint64>(0, *session));
    }
    return idle / 1000;
}

bool IdleInputFilter::isUserInput(int eventType)
{
    switch (eventType) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        return true;
    default:
        return false;
    }
}

bool IdleInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Only input from the window system counts: Qt's own synthetic moves (a widget shown
    // under a resting cursor) are no sign of a user. The same input travels through
    // several objects and is counted each time, which costs nothing.
    if (event->spontaneous() && isUserInput(event->type()))
        m_lastInput = now();
    // The base class answers false, so the event goes on to its receiver.
    return QObject::eventFilter(watched, event);
}
