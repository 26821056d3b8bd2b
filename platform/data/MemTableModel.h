#pragma once

#include "platform/data/MemTable.h"

#include <QAbstractTableModel>

// Shows a memory table in a view without copying its rows. While frozen (a worker fills
// the table) the model keeps its last shape and reads nothing from the table.
class MemTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit MemTableModel(MemTable *table, QObject *parent = nullptr);

    MemTable *table() const { return m_table; }
    void freeze();
    void thaw(); // shows the table's new content
    bool isFrozen() const { return m_frozen; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString displayText(const QVariant &v);

private:
    MemTable *m_table;
    bool m_frozen = false;
    int m_rows = 0;
    int m_cols = 0;
};
