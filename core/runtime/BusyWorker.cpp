/*
 * Runs a plan's four steps in order on one worker thread, passing the busy steps to the UI thread
 * through Synchronize.
 */
#include "core/runtime/BusyWorker.h"

#include "core/runtime/AnonymousProc.h"
#include "core/runtime/SyncProcedure.h"

void RunWorker(QObject *owner, WorkerPlan plan)
{
    auto body = [plan = std::move(plan)] {
        try {
            if (plan.busyOn)
                Synchronize(plan.busyOn);
            if (plan.work)
                plan.work();
        } catch (...) {
        }
        // A try of its own, so that a throw from busyOn, which skips work, or from work cannot
        // skip busyOff.
        try {
            if (plan.busyOff)
                Synchronize(plan.busyOff);
        } catch (...) {
        }
        try {
            if (plan.after)
                plan.after();
        } catch (...) {
        }
    };
    StartAnonymousThread(std::make_shared<TMyAnonymousProcedure>(std::move(body)), owner);
}
