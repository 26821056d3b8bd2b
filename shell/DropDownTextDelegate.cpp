/*
 * Edits a cell through an editable combo box. The view calls createEditor, then setEditorData to
 * fill it, and setModelData to write the text back, so a value outside the list is kept.
 */
#include "shell/DropDownTextDelegate.h"

#include <QComboBox>
#include <QLineEdit>

DropDownTextDelegate::DropDownTextDelegate(QStringList items, QObject *parent)
    : QStyledItemDelegate(parent), m_items(std::move(items))
{
}

QWidget *DropDownTextDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    // Typed text goes to the cell only and doesn't become a list entry.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(m_items);
    return box;
}

void DropDownTextDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box)
        return;
    const QString text = index.data(Qt::EditRole).toString();
    const int i = box->findText(text, Qt::MatchExactly);
    if (i >= 0)
        box->setCurrentIndex(i);
    // Must follow setCurrentIndex, which overwrites the edit text; a value missing from the list
    // still shows.
    box->setEditText(text);
    if (QLineEdit *line = box->lineEdit())
        line->selectAll();
}

void DropDownTextDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        model->setData(index, box->currentText(), Qt::EditRole);
}
