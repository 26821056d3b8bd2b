#include "platform/sys/IdleInputFilter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>

IdleInputFilter::IdleInputFilter() : QObject(QCoreApplication::instance())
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
    if (auto *existing =
            app->findChild<IdleInputFilter *>(QStringLiteral("IdleInputFilter"), Qt::FindDirectChildrenOnly))
        return existing;
    return new IdleInputFilter;
}

void IdleInputFilter::setTimeSource(TimeSource source)
{
    m_source = std::move(source);
    m_lastInput = now();
}

qint64 IdleInputFilter::now() const
{
    return m_source ? m_source() : QDateTime::currentMSecsSinceEpoch();
}

void IdleInputFilter::markInput()
{
    m_lastInput = now();
}

qint64 IdleInputFilter::idleSeconds() const
{
    const qint64 diff = now() - m_lastInput;
    return diff > 0 ? diff / 1000 : 0;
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
    return QObject::eventFilter(watched, event);
}
