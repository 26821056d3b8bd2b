#pragma once

#include <QString>

class QWidget;

// The main window's tab strip as the tabbed child windows see it. The main window
// implements it and registers itself; SyncMainTab goes through it.
class MainTabHost
{
public:
    virtual ~MainTabHost();

    // The first tab with that caption: activate true makes it current, false frees it.
    // A caption no tab has is ignored.
    virtual void syncMainTab(bool activate, const QString &caption) = 0;

    // The main window itself, on which the other windows open centred; none by default.
    virtual QWidget *mainWindowWidget() { return nullptr; }

    // The registered main window, nullptr before it exists and after it is gone.
    static MainTabHost *current();
    static void setCurrent(MainTabHost *host);
};
