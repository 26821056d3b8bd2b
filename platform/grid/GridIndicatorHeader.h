#pragma once

#include <QHeaderView>

class DataGrid;

// The indicator column of a grid: one cell per row, drawn by the grid's indicator handler
// (row numbers), with the row check boxes at its right edge when they show.
class GridIndicatorHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridIndicatorHeader(DataGrid *grid);

    static constexpr int kCheckWidth = 20;
    // The part of a row cell left of the check box.
    QRect numberRect(const QRect &section) const;
    QRect checkRect(const QRect &section) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    DataGrid *m_grid;
};
