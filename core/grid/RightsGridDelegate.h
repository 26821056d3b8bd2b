#pragma once

#include <QStyledItemDelegate>

// Paints the cells of the staff editor's rights matrix by DrawRightsGridCell.
class RightsGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
