#pragma once

#include <QStringList>
#include <QStringView>

// Columns no fragment may read or set, as "table.column": the password hash. The
// translator leaves them out of what a fragment names; SQLite's authorizer reads them as
// NULL and refuses to set them.
class DeniedColumns
{
public:
    static const QStringList &all();
    // By column name alone, whatever the table or view: a view may pass the column on.
    static bool isDenied(QStringView column);
};
