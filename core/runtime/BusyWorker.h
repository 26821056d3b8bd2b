#pragma once

#include <QObject>

#include <functional>

// The worker pattern of every window that talks to the server: a busy step on the UI
// thread, the guarded work on a new thread, a busy-off step on the UI thread that runs
// whatever happened, and the steps that must come after the wait window is gone.
struct WorkerPlan
{
    std::function<void()> busyOn;  // UI thread
    std::function<void()> work;    // worker thread; exceptions end it silently
    std::function<void()> busyOff; // UI thread; always runs
    std::function<void()> after;   // worker thread, after busyOff; exceptions end it silently
};

void RunWorker(QObject *owner, WorkerPlan plan);
