/*
 * Keeps a non-owning pointer to the current host, cleared when that host is destroyed.
 */
#include "core/MainTabHost.h"

namespace {
MainTabHost *g_host = nullptr;
}

MainTabHost::~MainTabHost()
{
    if (g_host == this)
        g_host = nullptr;
}

MainTabHost *MainTabHost::current()
{
    return g_host;
}

void MainTabHost::setCurrent(MainTabHost *host)
{
    g_host = host;
}
