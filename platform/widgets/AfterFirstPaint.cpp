/*
 * Watches a window through an event filter until its first paint event, then queues the step on a
 * zero timer and deletes itself.
 */
#include "platform/widgets/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

AfterFirstPaint::AfterFirstPaint(QWidget *window, std::function<void()> step)
    : QObject(window), m_step(std::move(step))
{
    window->installEventFilter(this);
}

void AfterFirstPaint::run(QWidget *window, std::function<void()> step)
{
    // The window becomes the QObject parent and so the owner; nobody else has to keep the pointer.
    new AfterFirstPaint(window, std::move(step));
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Paint && m_step) {
        watched->removeEventFilter(this);
        // After the paint itself and its flush.
        QTimer::singleShot(0, this, [this] {
            // The local copy keeps the callable alive even if the step deletes the window and,
            // with it, this object.
            const std::function<void()> step = std::move(m_step);
            deleteLater();
            step();
        });
    }
    return false;
}
