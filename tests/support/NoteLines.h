#pragma once

#include <QString>

// A delivery note with many generated lines, written straight into a server's database: for
// replies larger than the demo data gives.
class NoteLines
{
public:
    // Adds the note `billcode` and `lines` lines to it, numbered i = 1.. in the SQL
    // expressions of their name and quantity. Why it failed, or "".
    static QString add(const QString &databaseFile, const QString &billcode, int lines,
                       const QString &nameOfI, const QString &qtyOfI);
};
