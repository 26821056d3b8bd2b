#pragma once

#include "platform/grid/GridColumnDelegate.h"

// A calculator column: the editor takes a number or a sum such as "12*3+4.5"; the result
// goes into the field.
class CalcColumnDelegate : public GridColumnDelegate
{
    Q_OBJECT
public:
    using GridColumnDelegate::GridColumnDelegate;

    // The value of a sum of numbers with + - * / and brackets; false when it does not read.
    static bool evaluate(const QString &text, double &value);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
