#pragma once

#include "platform/grid/GridColumnDelegate.h"

// A combo box column: the editor lists the column's texts and takes a typed one as well.
class ComboColumnDelegate : public GridColumnDelegate
{
    Q_OBJECT
public:
    using GridColumnDelegate::GridColumnDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
