#pragma once

#include <QTableView>
#include <QVector>

// The grid of the settings dialog: a row-number indicator 35 px wide, columns that share
// the width in proportion to their design widths, rows as high as their text, no sorting
// or column moving, and Tab and Enter moving on to the next cell.
class FittedGridView : public QTableView
{
    Q_OBJECT
public:
    explicit FittedGridView(QWidget *parent = nullptr);

    // The design widths of the columns, in column order.
    void setDesignWidths(QVector<int> widths);
    void setModel(QAbstractItemModel *model) override;
    // Commits and closes an open cell editor, so that its value is posted.
    void postEditor();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitColumns();
    void moveToNextCell();

    QVector<int> m_widths;
};
