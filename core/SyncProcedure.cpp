/*
 * Runs a step on the application's thread and returns once it is done; an exception thrown there
 * is carried back and rethrown in the calling thread.
 */
#include "core/SyncProcedure.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

void Synchronize(const std::function<void()> &step)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock.
    if (!app || QThread::currentThread() == app->thread()) {
        step();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                step();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void Synchronize(const TThreadProcedureRef &proc)
{
    if (proc)
        Synchronize([&proc] { proc->Invoke(); });
}
