#include "core/runtime/AnonymousProc.h"

#include "core/runtime/WorkerRegistry.h"

#include <QThread>

void StartAnonymousThread(const TProc &proc, QObject *owner)
{
    WorkerRegistry &registry = WorkerRegistry::instance();
    registry.begin(owner);
    QThread *thread = QThread::create([proc] {
        try {
            proc->Invoke();
        } catch (...) {
            // A worker shows nothing for its own failures; its steps report what matters.
        }
    });
    registry.track(thread);
    QObject::connect(thread, &QThread::finished, &registry, [thread, owner] {
        WorkerRegistry::instance().end(owner, thread);
        thread->deleteLater();
    });
    thread->start();
}
