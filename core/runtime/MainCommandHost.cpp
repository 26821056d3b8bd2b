/*
 * Holds one unowned host pointer, which a dying host clears only if it is still the registered
 * one.
 */
#include "core/runtime/MainCommandHost.h"

namespace {
MainCommandHost *g_host = nullptr;
}

MainCommandHost::~MainCommandHost()
{
    if (g_host == this)
        g_host = nullptr;
}

MainCommandHost *MainCommandHost::current()
{
    return g_host;
}

void MainCommandHost::setCurrent(MainCommandHost *host)
{
    g_host = host;
}
