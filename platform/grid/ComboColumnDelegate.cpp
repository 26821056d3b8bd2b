/*
 * Edits a cell in an editable drop-down filled from the column's texts: the raw value is loaded
 * into it, and whatever text it shows at the end is written to the model.
 */
#include "platform/grid/ComboColumnDelegate.h"

#include "platform/grid/DataGrid.h"

#include <QComboBox>

QWidget *ComboColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    // Without this, Enter in an editable combo would add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(grid()->gridColumn(index.column()).comboItems);
    return box;
}

void ComboColumnDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QComboBox *>(editor)->setCurrentText(index.data(GridModel::RawValueRole).toString());
}

void ComboColumnDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}
