#pragma once

#include <QTableView>

class QScrollBar;

// The rights matrix's grid (StringGrid1): the first row and the first two columns stay in
// place while the operation cells scroll beneath them, each cell painted by
// DrawRightsGridCell. A press of any mouse button reports the cell selected last: the left
// button first selects the cell under the pointer, the right one leaves the selection as it
// is and then asks for the batch menu. Nothing is edited in place.
class RightsGridView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kFixedRows = 1;
    static constexpr int kFixedColumns = 2;

    explicit RightsGridView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // Widths of columns 0..n-1 (the fixed ones included), kept in every part of the grid.
    void setGridColumnWidth(int column, int width);

Q_SIGNALS:
    // The cell that was selected last, reported at every selection change.
    void cellSelected(int column, int row);
    // After the press of a mouse button in the grid, with the button.
    void cellPressed(Qt::MouseButton button);
    // The batch menu is asked for (right button, menu key), at this global position.
    void batchMenuRequested(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *makeFixedPart(const char *name);
    void applyParts();
    void layoutParts();
    int fixedWidth() const;
    int fixedHeight() const;

    QTableView *m_top;    // row 0 beyond the fixed columns
    QTableView *m_left;   // the fixed columns below row 0
    QTableView *m_corner; // row 0 of the fixed columns
};
