/*
 * Turns flat category rows into a tree widget in three passes: rows become plain nodes indexed by
 * id, each node is linked to its parent by index, and the finished links are turned into widget
 * items that replace the old ones. The linking pass refuses any link that would close a loop, and
 * the recursive item building relies on that to end. The same code supplies the folder icon and
 * positions the busy indicator over the tree.
 */
#include "core/lookup/CategoryTree.h"

#include "core/lookup/NODEDATA.h"
#include "platform/data/MemTable.h"
#include "platform/widgets/ActivityIndicator.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QTreeWidget>

#include <vector>

namespace {
// Links are vector indices, not pointers, because the vector may move its nodes while rows are
// still being added.
struct Node
{
    NODEDATA data;
    int parent = -1; // index of the node it was moved under, -1 at the top level
    std::vector<int> children;
};

QString textAt(const MemTable &rows, int row, int col)
{
    return col < 0 ? QString() : rows.value(row, col).toString();
}

// A missing column, a null and text that is no number all give the fallback, so a parentid of
// "abc" reads as -1.
int intAt(const MemTable &rows, int row, int col, int fallback)
{
    if (col < 0 || rows.isNull(row, col))
        return fallback;
    bool ok = false;
    const int v = rows.value(row, col).toInt(&ok);
    return ok ? v : fallback;
}

// Builds the item with its whole subtree; addChild hands each child to its parent item, which then
// owns it.
QTreeWidgetItem *makeItem(const std::vector<Node> &nodes, int i, const QIcon &icon)
{
    auto *item = new QTreeWidgetItem(QStringList{nodes[size_t(i)].data.name});
    SetNodeData(item, nodes[size_t(i)].data);
    item->setIcon(0, icon);
    for (int child : nodes[size_t(i)].children)
        item->addChild(makeItem(nodes, child, icon));
    return item;
}
} // namespace

QIcon CategoryNodeIcon()
{
    QStyle *style = QApplication::style();
    QIcon icon;
    for (const QSize size : {QSize(16, 16), QSize(24, 24), QSize(32, 32)}) {
        icon.addPixmap(style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(size), QIcon::Normal);
        icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(size), QIcon::Selected);
    }
    return icon;
}

void BuildCategoryTree(const MemTable &rows, bool withRoot, QTreeWidget *tree, const QString &idField,
                       const QIcon &givenIcon)
{
    if (!tree)
        return;
    const QIcon nodeIcon = givenIcon.isNull() ? CategoryNodeIcon() : givenIcon;
    // The tree is worked out on plain nodes first and handed to the view in one go.
    std::vector<Node> nodes;
    QHash<QString, int> byId; // id text -> the first node with it
    if (withRoot) {
        nodes.push_back(Node{NODEDATA::root()});
        // Rows without a usable parentid read as -1, so this entry is what gathers them under the
        // root. Without the root they find no parent, unless a row has that id itself, and stay at
        // the top.
        byId.insert(QStringLiteral("-1"), 0);
    }
    const int idCol = rows.fieldIndex(idField);
    const int parentCol = rows.fieldIndex(QStringLiteral("parentid"));
    const int nameCol = rows.fieldIndex(QStringLiteral("name"));
    const int levelCol = rows.fieldIndex(QStringLiteral("levelcode"));
    const int codeCol = rows.fieldIndex(QStringLiteral("tablecode"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        Node n;
        n.data.id = intAt(rows, r, idCol, 0);
        n.data.parentid = intAt(rows, r, parentCol, -1);
        n.data.name = textAt(rows, r, nameCol);
        n.data.levelcode = textAt(rows, r, levelCol);
        n.data.tablecode = textAt(rows, r, codeCol);
        const QString key = QString::number(n.data.id);
        // With duplicate ids the first node keeps the entry and receives the children; later ones
        // still appear as nodes of their own.
        if (!byId.contains(key))
            byId.insert(key, int(nodes.size()));
        nodes.push_back(std::move(n));
    }

    // Each node in turn goes under the first node with its parent's id, unless that is the
    // node itself or one of its descendants: a cycle or a self-reference stays at the top.
    auto isSelfOrBelow = [&nodes](int candidate, int node) {
        // Climbs from the proposed parent to the top. With row 5 under 7 and row 7 under 5, the
        // first, 5, moves under 7; then 7 meets itself above 5 and stays at the top.
        for (int at = candidate; at >= 0; at = nodes[size_t(at)].parent)
            if (at == node)
                return true;
        return false;
    };
    for (int i = 0; i < int(nodes.size()); ++i) {
        const auto found = byId.constFind(QString::number(nodes[size_t(i)].data.parentid));
        if (found == byId.cend() || isSelfOrBelow(*found, i))
            continue;
        nodes[size_t(i)].parent = *found;
        nodes[size_t(*found)].children.push_back(i);
    }

    QList<QTreeWidgetItem *> top;
    for (int i = 0; i < int(nodes.size()); ++i)
        if (nodes[size_t(i)].parent < 0)
            top << makeItem(nodes, i, nodeIcon);

    // The earlier setting is put back at the end, so a caller who had switched updates off keeps
    // them off.
    const bool updates = tree->updatesEnabled();
    tree->setUpdatesEnabled(false);
    tree->clear();
    tree->addTopLevelItems(top);
    tree->collapseAll();
    if (withRoot && tree->topLevelItemCount() > 0)
        tree->topLevelItem(0)->setExpanded(true);
    tree->setUpdatesEnabled(updates);
}

void ShowTreeBusy(ActivityIndicator *indicator, const QWidget *tree, bool on)
{
    // Placed only when switched on. With a tree 300 high and an indicator 30 high, its top edge
    // lies at (300 - 30) / 3 = 90.
    if (on)
        indicator->move((tree->width() - indicator->width()) / 2, (tree->height() - indicator->height()) / 3);
    indicator->setVisible(on);
    indicator->setAnimate(on);
}
