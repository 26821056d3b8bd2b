/*
 * Edits a number cell in a CurrencyEdit set up from the column's decimals and display format; the
 * raw value goes in as a double and the edited one goes back through the model.
 */
#include "platform/grid/CurrencyColumnDelegate.h"

#include "platform/grid/DataGrid.h"
#include "platform/widgets/CurrencyEdit.h"

QWidget *CurrencyColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                              const QModelIndex &index) const
{
    auto *edit = new CurrencyEdit(parent);
    edit->setFrame(false);
    const GridColumn &c = grid()->gridColumn(index.column());
    // A negative count means the column sets none, and the editor keeps its own default.
    if (c.decimalPlaces >= 0)
        edit->setDecimalPlaces(c.decimalPlaces);
    edit->setDisplayFormat(c.displayFormat);
    return edit;
}

void CurrencyColumnDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<CurrencyEdit *>(editor)->setValue(index.data(GridModel::RawValueRole).toDouble());
}

void CurrencyColumnDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                          const QModelIndex &index) const
{
    auto *edit = static_cast<CurrencyEdit *>(editor);
    // The box takes what was typed when it loses the focus; take it now as well.
    Q_EMIT edit->editingFinished();
    model->setData(index, edit->value(), Qt::EditRole);
}
