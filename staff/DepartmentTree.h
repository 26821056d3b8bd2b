#pragma once

#include <QtGlobal>

class HttpClient;
class MemTable;
class QTreeWidget;
class QTreeWidgetItem;

// The department tree of the staff windows: a root "全部" and under it one node per
// department in use, by name, each carrying the department's id and name as its NODEDATA.
namespace DepartmentTree {
// The departments in use ("departmentid,name" of aa_department, useflag 0, by name), all
// rows. Worker thread, or the UI thread of a window that reads there.
void Read(MemTable &departments, HttpClient &client);
// Fills the tree anew from the rows read and expands it. UI thread.
void Fill(QTreeWidget *tree, const MemTable &departments);
// The department a node stands for; 0 for the root or no node.
qint64 IdOf(const QTreeWidgetItem *node);
} // namespace DepartmentTree
