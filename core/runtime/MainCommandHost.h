#pragma once

#include <QString>

// The main window's ribbon commands as other windows see them (the navigation page's
// links run them). The main window implements it and registers itself.
class MainCommandHost
{
public:
    virtual ~MainCommandHost();

    // Runs the command of that name (a `B_*` name) with its right check, as a click on its
    // button would. False when no such command exists or it is disabled.
    virtual bool runMainCommand(const QString &command) = 0;

    // The registered main window, nullptr before it exists and after it is gone.
    static MainCommandHost *current();
    static void setCurrent(MainCommandHost *host);
};
