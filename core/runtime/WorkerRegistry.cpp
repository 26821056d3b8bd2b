/*
 * Counts running workers per owner window and keeps the set of their threads. Closing windows ask
 * the count, while the final wait watches the set.
 */
#include "core/runtime/WorkerRegistry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

WorkerRegistry &WorkerRegistry::instance()
{
    // The first call may come from a worker, so the object is moved to the application's thread.
    static WorkerRegistry *registry = [] {
        auto *r = new WorkerRegistry;
        if (QCoreApplication *app = QCoreApplication::instance())
            r->moveToThread(app->thread());
        return r;
    }();
    return *registry;
}

void WorkerRegistry::begin(QObject *owner)
{
    if (owner)
        ++m_busy[owner];
}

void WorkerRegistry::track(QThread *thread)
{
    m_threads.insert(thread);
}

void WorkerRegistry::end(QObject *owner, QThread *thread)
{
    m_threads.remove(thread);
    if (owner) {
        auto it = m_busy.find(owner);
        // With two workers the count goes 2, 1, then the entry is erased; isBusy relies on that.
        if (it != m_busy.end() && --it.value() <= 0)
            m_busy.erase(it);
    }
    Q_EMIT workerFinished(owner);
}

bool WorkerRegistry::isBusy(const QObject *owner) const
{
    return m_busy.contains(owner);
}

bool WorkerRegistry::refuseCloseWhileBusy(const QObject *window, QCloseEvent *event)
{
    if (!instance().isBusy(window))
        return false;
    event->ignore();
    return true;
}

bool WorkerRegistry::waitForAll(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Events must keep running here, or workers blocked in Synchronize would never end.
    while (!m_threads.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_threads.isEmpty();
}
