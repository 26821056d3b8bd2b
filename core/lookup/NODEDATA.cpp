/*
 * Builds the payload of a category tree's root and carries payloads in and out of a tree item's
 * first column.
 */
#include "core/lookup/NODEDATA.h"

#include <QTreeWidgetItem>

NODEDATA NODEDATA::root()
{
    return NODEDATA{-1, -1, QStringLiteral("全部"), QStringLiteral("-1"), QStringLiteral("-1")};
}

NODEDATA NodeDataOf(const QTreeWidgetItem *item)
{
    if (!item)
        return NODEDATA();
    return item->data(0, Qt::UserRole).value<NODEDATA>();
}

void SetNodeData(QTreeWidgetItem *item, const NODEDATA &data)
{
    item->setData(0, Qt::UserRole, QVariant::fromValue(data));
}
