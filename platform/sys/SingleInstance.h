#pragma once

#include <QString>

// One running client per user session: a lock on a file named by the application title in
// the user's runtime folder. The lock is held until the process ends and goes with it, however
// it ends; the file a process that died left is locked again.
class SingleInstance
{
public:
    // True when this process now holds the lock of that title (or already did).
    static bool acquire(const QString &title);
    // The lock file of a title.
    static QString lockFile(const QString &title);
    // Tests point the lock at a folder of their own; the empty text restores the default.
    static void setFolder(const QString &folder);
    // Lets the lock go (tests; the program keeps it until it ends).
    static void release();
};
