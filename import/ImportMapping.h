#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct SheetRows;

// The field mapping of an import as the run takes it: every key of the import type in its
// order with the sheet column mapped to it. The window hands the run a copy, so the run
// never reads the editor.
class ImportMapping
{
public:
    struct Row
    {
        QString key;     // "*产品编号"
        int column = -1; // into the sheet's columns; -1 when the key is not imported
    };

    // The first column whose name equals the key, or whose name with "*" put before it
    // does; exact and case-sensitive. -1 when none does.
    static int autoMatch(const QString &key, const QStringList &columns);
    // The first required key ("*...") without a column; empty when every one has one.
    static QString firstMissingRequired(const QList<Row> &rows);
    // A cell as the import sends it: without leading and trailing spaces and control
    // characters.
    static QString cellText(const SheetRows &sheet, int row, int column);
};
