#pragma once

#include <QString>
#include <QStringList>

class NavigatorBrowser;

// Finds and loads the navigation page's browser module (Qt WebEngine) on its first use.
class NavigatorModule
{
public:
    // The module's file name.
    static QString fileName();
    // Where it is looked for, in order: the installation's module folder beside the program's
    // bin/ (lib/delivery-client), the program's own folder, the build tree's module folder.
    static QStringList folders();
    // Tests look in folders of their own; an empty list restores the default.
    static void setFolders(const QStringList &folders);

    // The browser, the module loaded on the first call that finds it. Null when it cannot
    // be loaded, with the reason, in the user's words, in *error.
    static NavigatorBrowser *browser(QString *error = nullptr);
};
