/*
 * Shows chosen fields of a memory table as grid columns and writes edits straight back. The row
 * count and the field indexes are cached by refreshShape(), so the grid's shape stays steady while
 * a freeze is on and the table changes underneath. flags() decides what may be edited, and
 * setData() relies on it before it posts. The last thaw() reads the shape again inside a model
 * reset.
 */
#include "shell/PostingTableModel.h"

#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

PostingTableModel::PostingTableModel(MemTable *table, QVector<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns))
{
    refreshShape();
}

// Once views are attached this belongs inside a model reset, as in thaw(), because the shape may
// change. An inactive table counts as having no rows, and a field the table lacks leaves its
// column blank and read-only.
void PostingTableModel::refreshShape()
{
    m_rows = m_table->isActive() ? m_table->rowCount() : 0;
    m_fieldIndex.clear();
    for (const Column &c : m_columns)
        m_fieldIndex.append(m_table->fieldIndex(c.field));
}

void PostingTableModel::freeze()
{
    ++m_freezes;
}

void PostingTableModel::thaw()
{
    if (m_freezes == 0)
        return;
    // After two freezes the first thaw only counts down to 1; the second resets the model. A thaw
    // too many is ignored above.
    if (--m_freezes > 0)
        return;
    beginResetModel();
    refreshShape();
    endResetModel();
}

int PostingTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int PostingTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int PostingTableModel::fieldOf(int column) const
{
    return column >= 0 && column < m_fieldIndex.size() ? m_fieldIndex[column] : -1;
}

QVariant PostingTableModel::data(const QModelIndex &index, int role) const
{
    if (isFrozen() || !index.isValid() || index.row() >= m_rows)
        return {};
    const int field = fieldOf(index.column());
    if (field < 0)
        return {};
    const QVariant v = m_table->value(index.row(), field);
    if (m_columns[index.column()].checkBox) {
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return MemTableModel::displayText(v);
    if (role == Qt::EditRole)
        return v.isNull() ? QString() : v.toString();
    return {};
}

QVariant PostingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size())
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PostingTableModel::flags(const QModelIndex &index) const
{
    if (isFrozen() || !index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column &c = m_columns[index.column()];
    // A check box column gets the checkable flag instead of the editable one, so no text editor
    // opens on it.
    if (c.editable && fieldOf(index.column()) >= 0)
        f |= c.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool PostingTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) || index.row() >= m_rows)
        return false;
    const Column &c = m_columns[index.column()];
    const int field = fieldOf(index.column());
    QVariant stored;
    if (c.checkBox) {
        if (role != Qt::CheckStateRole)
            return false;
        const bool on = value.toInt() == Qt::Checked;
        // Check boxes over number columns keep the server's 1 and 0.
        stored = m_table->column(field).kind == FieldKind::Boolean ? QVariant(on) : QVariant(on ? 1 : 0);
    } else {
        if (role != Qt::EditRole)
            return false;
        stored = value.toString();
    }
    // An editor closed without a change posts nothing, so the row stays unchanged.
    const QVariant current = m_table->value(index.row(), field);
    // Null and empty text count as equal, so leaving an empty cell empty does not turn null into
    // "". Check boxes compare as booleans, so a stored 1 equals checked.
    if (c.checkBox ? current.toBool() == stored.toBool()
                   : (current.isNull() ? QString() : current.toString()) == stored.toString())
        return true;
    // Records count from 1, grid rows from 0. The order matters: the record is chosen before
    // edit() opens it, and the new value is set before the hook runs, so that the hook sees it and
    // post() stores both.
    m_table->setRecNo(index.row() + 1);
    if (!m_table->edit())
        return false;
    m_table->setFieldValue(field, stored);
    if (m_beforePost)
        m_beforePost(*m_table);
    m_table->post();
    // The hook may have changed other cells of the row (the example number).
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}
