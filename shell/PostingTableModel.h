#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <functional>

class MemTable;

// An editable grid over a memory table with cached updates: the grid shows the chosen
// fields, and a changed cell is posted at once into the table, where it stays pending for
// the change set. A before-post hook sees the row in the table's edit buffer and may change
// it before it is stored.
//
// While frozen (a worker refills the table) the model keeps its last shape, reads nothing
// from the table and refuses edits. Freezing nests: the grid shows the table again when the
// last freeze is lifted.
class PostingTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString caption;
        bool editable = false;
        bool checkBox = false;
        int width = 100;
    };
    using BeforePost = std::function<void(MemTable &table)>;

    PostingTableModel(MemTable *table, QVector<Column> columns, QObject *parent = nullptr);

    MemTable *table() const { return m_table; }
    const QVector<Column> &gridColumns() const { return m_columns; }
    void setBeforePost(BeforePost hook) { m_beforePost = std::move(hook); }

    void freeze();
    void thaw();
    bool isFrozen() const { return m_freezes > 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    int fieldOf(int column) const; // the table's column of a grid column, -1 when absent
    void refreshShape();

    MemTable *m_table;
    QVector<Column> m_columns;
    QVector<int> m_fieldIndex;
    BeforePost m_beforePost;
    int m_freezes = 0;
    int m_rows = 0;
};
