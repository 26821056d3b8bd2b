#pragma once

#include <QIcon>
#include <QString>

class ActivityIndicator;
class MemTable;
class QTreeWidget;
class QWidget;

// Replaces the tree's nodes by the tree of the category rows (columns idField, parentid,
// name, levelcode, tablecode), each node carrying its NODEDATA. With the root, the node
// "全部" (id -1) comes first and holds the top categories. A row whose parent is missing,
// is itself or lies below it (a cycle) stays at the top level. Siblings keep the rows'
// order. Afterwards everything is collapsed but the root. Each node shows the icon, by
// default CategoryNodeIcon(); its Selected mode is the picture of a selected node. UI thread.
void BuildCategoryTree(const MemTable &rows, bool withRoot, QTreeWidget *tree, const QString &idField,
                       const QIcon &nodeIcon = QIcon());

// The two pictures of a category node: a closed folder, and an open one while the node is
// selected (the icon's Selected mode).
QIcon CategoryNodeIcon();

// The indicator turning in the middle of the tree's upper third while its categories are
// read (on), and gone (off).
void ShowTreeBusy(ActivityIndicator *indicator, const QWidget *tree, bool on);
