/*
 * Serves one sheet's rows to a table view, with the cell's text repeated as its tooltip.
 */
#include "attachments/SheetRowsModel.h"

SheetRowsModel::SheetRowsModel(SheetRows rows, QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows))
{
}

int SheetRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table has no children, so a valid parent counts none.
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int SheetRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.columnCount;
}

QVariant SheetRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_rows.cell(index.row(), index.column());
}

QVariant SheetRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? QVariant(columnName(section)) : QVariant(section + 1);
}

QString SheetRowsModel::columnName(int column)
{
    QString name;
    // Letters come out last first, with no zero digit, hence the n - 1: column 27 starts at 28,
    // gives B, then A: "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}
