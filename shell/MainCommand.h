#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One command of the main window's ribbon and application menu: its button, its check and
// how it opens its window. The table below is the menu of the whole client.
struct MainCommand
{
    enum class Check
    {
        None,
        Right, // HasRight of `right`; the refusal names the staff record's rights
        Admin, // the role text names the administrator
    };
    enum class Opens
    {
        Tabbed,  // an MDI child with a tab, made by the child factory of `window`
        Modal,   // a dialog made by the factory of `window`, shown modally and freed
        Routine, // a maintenance routine registered with the main window
        Own,     // the main window's own handler (re-login, window arrangement, shell)
    };

    QString name;    // "B_B_GoodsList", also the button's object name
    QString caption; // button text; for tabbed windows also the window's caption
    Check check = Check::None;
    QString right; // right code for Check::Right
    Opens opens = Opens::Own;
    QString window;              // class name of the window, for Tabbed and Modal
    QVariantMap members;         // set on the new window before it shows
    QString windowCaption;       // Modal: the caption set after construction, when not empty
    bool pausesIdleLock = false; // LockTM is stopped while the window is open

    // The commands in ribbon order, the application menu's last.
    static const QList<MainCommand> &table();
    // The command of that name; nullptr when there is none.
    static const MainCommand *find(const QString &name);
};
