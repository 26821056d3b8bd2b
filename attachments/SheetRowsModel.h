#pragma once

#include "platform/sheet/SheetRows.h"

#include <QAbstractTableModel>

// One sheet's cell texts as a read-only table: columns named A, B, … as a spreadsheet
// names them, rows numbered from 1.
class SheetRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SheetRowsModel(SheetRows rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "A" for 0, "Z" for 25, "AA" for 26.
    static QString columnName(int column);

private:
    SheetRows m_rows;
};
