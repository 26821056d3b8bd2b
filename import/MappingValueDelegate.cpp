#include "import/MappingValueDelegate.h"

#include <QComboBox>
#include <QTimer>

QWidget *MappingValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("MappingValueBox"));
    box->setEditable(false);
    box->addItem(QString(), -1);
    for (int i = 0; i < m_columns.size(); ++i)
        box->addItem(m_columns.at(i), i);
    // A pick is taken at once and ends the editing, as a click on a list entry does.
    connect(box, &QComboBox::activated, this, [this, box] {
        auto *self = const_cast<MappingValueDelegate *>(this);
        Q_EMIT self->commitData(box);
        Q_EMIT self->closeEditor(box);
    });
    // The list drops down at once: arrows move in it, Enter or a click picks, Esc leaves.
    QTimer::singleShot(0, box, &QComboBox::showPopup);
    return box;
}

void MappingValueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    const QVariant column = index.data(ColumnRole);
    box->setCurrentIndex(column.isValid() ? column.toInt() + 1 : 0);
}

void MappingValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    const int column = box->currentData().toInt();
    model->setData(index, column >= 0 ? m_columns.value(column) : QString(), Qt::EditRole);
    model->setData(index, column, ColumnRole);
}
