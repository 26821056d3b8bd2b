#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// The value cell of the field mapping: a drop-down of the sheet's columns (an empty entry
// first) that takes no typed text. The cell keeps the column's name as its text and the
// column's index as its data (-1 for the empty entry), so two columns of one name stay
// apart.
class MappingValueDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit MappingValueDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

    void setChoices(const QStringList &columns) { m_columns = columns; }
    const QStringList &choices() const { return m_columns; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    static constexpr int ColumnRole = Qt::UserRole + 1;

private:
    QStringList m_columns;
};
