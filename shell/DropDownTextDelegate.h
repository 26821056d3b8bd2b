#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// A text cell with a drop-down list of suggested values that also takes typed text.
class DropDownTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    DropDownTextDelegate(QStringList items, QObject *parent = nullptr);

    const QStringList &items() const { return m_items; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_items;
};
