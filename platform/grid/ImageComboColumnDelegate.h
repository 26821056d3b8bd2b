#pragma once

#include "platform/grid/GridColumnDelegate.h"

// An image combo column: each stored value shows its description and picture; the editor
// offers the column's items.
class ImageComboColumnDelegate : public GridColumnDelegate
{
    Q_OBJECT
public:
    using GridColumnDelegate::GridColumnDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                      const GridCellStyle &style) const override;
};
