#pragma once

#include <QMetaType>
#include <QString>

class QTreeWidgetItem;

// The payload of a category-tree node. It lives in the node's item data (role
// Qt::UserRole), so it goes with the node.
struct NODEDATA
{
    int id = -1;       // goodstypeid or companytypeid; -1 for the root
    int parentid = -1; // -1 for a top category
    QString name;      // also the node's text
    QString levelcode; // the descendants' level codes begin with it
    QString tablecode;

    static NODEDATA root(); // -1, -1, "全部", "-1", "-1"
    bool operator==(const NODEDATA &o) const = default;
};
Q_DECLARE_METATYPE(NODEDATA)

// The payload of a node; a default payload (the root's ids) for an item without one.
NODEDATA NodeDataOf(const QTreeWidgetItem *item);
void SetNodeData(QTreeWidgetItem *item, const NODEDATA &data);
