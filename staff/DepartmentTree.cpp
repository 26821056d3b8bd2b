/*
 * Reads the departments into a memory table and shows them as a two-level tree. Read and Fill are
 * separate so that the request can run on a worker while the widget is filled on the UI thread;
 * IdOf turns a chosen node back into an id for the caller.
 */
#include "staff/DepartmentTree.h"

#include "core/lookup/NODEDATA.h"
#include "core/protocol/RecordRequests.h"
#include "platform/data/MemTable.h"

#include <QTreeWidget>

void DepartmentTree::Read(MemTable &departments, HttpClient &client)
{
    SrvGetPackData(departments, client, 0, QStringLiteral("aa_department"),
                   QStringLiteral("departmentid,name"), QStringLiteral("name asc"), 1,
                   QStringLiteral("useflag=0"));
}

void DepartmentTree::Fill(QTreeWidget *tree, const MemTable &departments)
{
    tree->clear();
    const NODEDATA rootData = NODEDATA::root();
    auto *root = new QTreeWidgetItem(tree, {rootData.name});
    SetNodeData(root, rootData);
    const int idColumn = departments.fieldIndex(QStringLiteral("departmentid"));
    const int nameColumn = departments.fieldIndex(QStringLiteral("name"));
    // A table that was not read, or lacks one of the columns, leaves the root standing alone.
    for (int r = 0; departments.isActive() && idColumn >= 0 && nameColumn >= 0 && r < departments.rowCount();
         ++r) {
        NODEDATA data;
        data.id = departments.value(r, idColumn).toInt();
        data.name = departments.value(r, nameColumn).toString();
        auto *node = new QTreeWidgetItem(root, {data.name});
        SetNodeData(node, data);
    }
    tree->expandAll();
}

qint64 DepartmentTree::IdOf(const QTreeWidgetItem *node)
{
    // Only the root has no parent, so it gives 0; a negative id is raised to 0 as well, while 12
    // stays 12.
    return node && node->parent() ? qMax(0, NodeDataOf(node).id) : 0;
}
