/*
 * Presents a memory table to Qt views as a flat, read-only grid. Row and column counts are copies
 * taken at construction and in thaw(), while cell values and captions are fetched from the table
 * on request. Changes to the table's shape therefore stay unseen until thaw() runs.
 */
#include "platform/data/MemTableModel.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

MemTableModel::MemTableModel(MemTable *table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
    m_rows = table->rowCount();
    m_cols = table->columnCount();
}

void MemTableModel::freeze()
{
    m_frozen = true;
}

void MemTableModel::thaw()
{
    // The new counts must change inside the reset, so that views drop indexes built on the old
    // shape.
    beginResetModel();
    m_frozen = false;
    m_rows = m_table->rowCount();
    m_cols = m_table->columnCount();
    endResetModel();
}

int MemTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int MemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QString MemTableModel::displayText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

QVariant MemTableModel::data(const QModelIndex &index, int role) const
{
    // Testing m_frozen first keeps a repaint during filling away from the table; cells read as
    // empty meanwhile.
    if (m_frozen || !index.isValid() || index.row() >= m_rows || index.column() >= m_cols)
        return {};
    if (role == Qt::DisplayRole)
        return displayText(m_table->value(index.row(), index.column()));
    if (role == Qt::EditRole)
        return m_table->value(index.row(), index.column());
    return {};
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class numbers sections from 1, so row headers, and column headers while frozen,
    // show section + 1.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || m_frozen || section >= m_cols)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_table->column(section).caption.isEmpty() ? m_table->column(section).name
                                                       : m_table->column(section).caption;
}
