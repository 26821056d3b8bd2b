/*
 * Keeps the installed setter in one atomic pointer for the whole process; while it is null,
 * current() answers with its static system setter.
 */
#include "platform/sys/ClockSetter.h"

#include "platform/sys/ClockSetterSystem.h"

#include <atomic>

namespace {
std::atomic<ClockSetter *> g_installed{nullptr};
} // namespace

ClockSetter::~ClockSetter() = default;

ClockSetter &ClockSetter::current()
{
    static ClockSetterSystem system;
    ClockSetter *installed = g_installed.load();
    return installed ? *installed : system;
}

void ClockSetter::setCurrent(ClockSetter *setter)
{
    g_installed = setter;
}
