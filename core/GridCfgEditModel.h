#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class MemTable;

// The five editable columns of the column-settings dialog over its memory table: system
// caption (read-only, drawn red and bold), caption, width, order and the shown flag as a
// check box. An edit is written into the table at once.
class GridCfgEditModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit GridCfgEditModel(MemTable *table, QObject *parent = nullptr);

    // The field behind a column: d_colcaption, m_colcaption, m_colwidth, m_colno, m_showflag.
    static const QStringList &fields();
    // Call around every change of the table's structure or rows.
    void beginChange();
    void endChange();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int tableColumn(int column) const;

    MemTable *m_table;
    bool m_changing = false;
};
