#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Bounds on memory and processor time for a piece of a test, set through setrlimit, never
// read off a clock.
class ResourceCap
{
public:
    // Runs `work` in a forked child allowed `extraBytes` of address space beyond what this
    // process holds now and `cpuSeconds` of processor time. Empty when the child ended
    // normally and `work` returned true; otherwise what happened ("killed by signal 24",
    // "exit 1"). A child that passes a cap dies: an allocation beyond it fails (and
    // aborts), time beyond it sends SIGXCPU. Under a sanitizer, which maps its shadow
    // memory and runs slower, the child runs without caps.
    static QString runCapped(const std::function<bool()> &work, qint64 extraBytes, int cpuSeconds);

    // The largest resident memory this process has held so far, in bytes.
    static qint64 peakResidentBytes();

    static bool sanitized();
};
