#pragma once

#include <QWidget>

class DataGrid;

// The footer row under a grid's rows: the summaries of each column, aligned with the
// column headers, and the indicator's footer cell.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(DataGrid *grid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
};
