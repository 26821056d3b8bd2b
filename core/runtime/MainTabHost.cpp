/*
 * Holds one unowned tab host pointer; a dying host leaves a newer registration in place.
 */
#include "core/runtime/MainTabHost.h"

namespace {
MainTabHost *g_tabHost = nullptr;
}

MainTabHost::~MainTabHost()
{
    if (g_tabHost == this)
        g_tabHost = nullptr;
}

MainTabHost *MainTabHost::current()
{
    return g_tabHost;
}

void MainTabHost::setCurrent(MainTabHost *host)
{
    g_tabHost = host;
}
