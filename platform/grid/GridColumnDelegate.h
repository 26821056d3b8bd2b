#pragma once

#include "platform/grid/GridCell.h"

#include <QStyledItemDelegate>

class DataGrid;

// The delegate of a plain text column and the base of the other editor kinds: draws a cell
// in the grid's styles after the grid's cell-drawing handler has had its say, and the
// group footer cells in the group-summary style. Subclasses draw the content and make the
// editor of their kind.
class GridColumnDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridColumnDelegate(DataGrid *grid);

    // The room a cell's text keeps free on either side; the picture of an image-combo cell
    // is at most kMaxIconSide square with kIconGap beside it.
    static constexpr int kTextMargin = 3;
    static constexpr int kMaxIconSide = 24;
    static constexpr int kIconGap = 4;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    // Draws the content of a data cell; the background is already filled.
    virtual void paintContent(QPainter *painter, const QRect &rect, const QModelIndex &index,
                              const GridCellStyle &style) const;
    void paintText(QPainter *painter, const QRect &rect, const QModelIndex &index, const GridCellStyle &style,
                   const QString &text) const;
    DataGrid *grid() const { return m_grid; }

private:
    DataGrid *m_grid;
};
