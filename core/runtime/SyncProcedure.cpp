/*
 * Runs a step on the application's thread while the calling thread blocks, carrying the step's
 * exception back to the caller.
 */
#include "core/runtime/SyncProcedure.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

void Synchronize(const std::function<void()> &step)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Queuing to the own thread and then waiting would deadlock, so the step runs directly here.
    if (!app || QThread::currentThread() == app->thread()) {
        step();
        return;
    }
    // The hand-over is ours (mutex and condition), so the step's effects are ordered
    // before the worker goes on, visibly to the thread checkers as well.
    struct Handover
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr error;
    };
    // Shared, because the worker may wake and return while the UI thread is still releasing the
    // mutex.
    auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        app,
        [handover, &step] {
            std::exception_ptr error;
            try {
                step();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(handover->mutex);
            handover->error = error;
            handover->finished = true;
            handover->done.notify_one();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(handover->mutex);
    // The flag covers a step that finished before the wait began. There is no timeout, so the UI
    // thread must keep processing events.
    handover->done.wait(lock, [&] { return handover->finished; });
    if (handover->error)
        std::rethrow_exception(handover->error);
}

void Synchronize(const TThreadProcedureRef &proc)
{
    if (proc)
        Synchronize([&proc] { proc->Invoke(); });
}
