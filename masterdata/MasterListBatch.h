#pragma once

#include <QString>

class MasterListWindow;

// The pickers behind the batch updates of the goods and customer lists: each asks for the
// value, sets the list's Batch members and starts its batch worker; a cancelled pick, an
// empty list or a refused right does nothing.
class MasterListBatch
{
public:
    // The value picker of the kind (a PatchMode); the id column of the kind names what
    // the rows get locally.
    static void PickValue(MasterListWindow *list, const QString &right, int kind, const QString &idField);
    // The category tree in pick mode; the root "全部" gives no category (0, "").
    static void PickCategory(MasterListWindow *list, const QString &right, const QString &treeTable,
                             const QString &caption, const QString &idField, const QString &nameField);
};
