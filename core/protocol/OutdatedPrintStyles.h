#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QVariant>

#include <optional>

class MemTable;

// When a print style of the server's list (PR_Warn/) needs the sync: no local style has its
// PrintFile, or the local one's postdatetime is empty or earlier than the server's. The
// navigation page counts by it and the sync follows it.

// A style's postdatetime as stored locally or sent by the server ("yyyy-mm-dd hh:mm:ss",
// also with milliseconds, a "T", or a date alone); invalid when empty or unreadable.
QDateTime PrintStyleDateTime(const QVariant &value);

// `local` is the local style's postdatetime, nullopt when no local style has the file.
bool PrintStyleOutdated(const std::optional<QDateTime> &local, const QDateTime &serverPost);

// How many rows of the server's list need the sync against printcfg on `db`; -1 when the
// local table cannot be read.
int CountOutdatedPrintStyles(const MemTable &serverList, QSqlDatabase db);
