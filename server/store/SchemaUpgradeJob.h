#pragma once

#include <QString>

// The rows' part of an upgrade (SchemaUpgrade::finish), on a thread and a connection of its
// own, at most one per database file in the process, while the server serves from the
// schema's part on. Every connection's open finds the interim schema and serves from it.
class SchemaUpgradeJob
{
public:
    // Starts the job of `file` unless one runs, or one ended unfinished, in this process.
    static void start(const QString &file);
    // Waits up to ms (-1: as long as it takes) for the job of `file`; true when none runs.
    static bool wait(const QString &file, int ms = -1);
    // Stops the job of `file` at its next step and waits for it: the next start does what it
    // left.
    static void stop(const QString &file);
};
