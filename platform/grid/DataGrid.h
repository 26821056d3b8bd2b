#pragma once

#include "platform/grid/GridCell.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridStyle.h"
#include "platform/grid/GridSummary.h"

#include <QSet>
#include <QTableView>

#include <functional>
#include <vector>

class GridFooter;
class GridIndicatorHeader;
class MemTable;
class QAbstractButton;

// The grid of the client's windows: shows a memory table through its columns, with an
// indicator column, footer summaries, group rows with group footers, row check boxes and
// an empty-grid text. The current grid row follows the table cursor and moves it. Only
// the visible cells are read and painted, so large tables stay smooth.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    using QTableView::edit;
    // Draws one indicator cell; setting done leaves nothing more for the grid to draw.
    using IndicatorDrawHandler =
        std::function<void(DataGrid *view, QPainter *canvas, const GridIndicatorCell &cell, bool &done)>;
    // Changes the style of one data cell before the grid draws it.
    using CellDrawHandler = std::function<void(GridCellStyle &canvas, const GridDataCell &cell)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // The table shown; the grid does not own it. nullptr shows nothing.
    void setTable(MemTable *table);
    MemTable *table() const;
    GridModel *gridModel() const { return m_model; }

    // Columns. Without any, every table column is shown under its name. Each column gets
    // the delegate of its editor kind.
    void setColumns(const QVector<GridColumn> &columns);
    int addColumn(const GridColumn &column);
    void clearColumns(); // also drops the summaries
    int gridColumnCount() const;
    const GridColumn &gridColumn(int c) const;
    int columnIndex(const QString &fieldName) const; // -1 when absent
    void setColumnReadOnly(int c, bool readOnly);
    // Replaces the delegate of a column (the grid takes ownership).
    void setColumnDelegate(int c, QAbstractItemDelegate *delegate);
    // Visible columns in the order the header shows them.
    std::vector<int> visibleColumnsInOrder() const;

    // Update mode: while a worker fills the table the grid reads nothing from it;
    // endUpdate shows the new rows and puts the current row on the table cursor.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateDepth > 0; }
    // The table's rows changed (rows added, removed or rewritten): show them again.
    void refresh();

    // Writes an open cell editor's value into the table and closes the editor.
    void postEditor();
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    // Rows
    int recordCount() const;     // data rows shown, group rows not counted
    int currentTableRow() const; // -1 when none
    void setCurrentTableRow(int tableRow);
    void syncToTableCursor(); // makes the table cursor's row the current row
    bool isDisplayRowSelected(int displayRow) const;
    // Table rows of the selected data rows, in display order.
    std::vector<int> selectedTableRows() const;
    // Table rows in display order (rows inside collapsed groups included).
    std::vector<int> tableRowsInOrder() const;
    // Focus, top row 0 and row 0 current and selected; nothing without rows.
    void focusFirstRow();

    // Sorting (header clicks sort by one column; a third click clears it).
    void clearSort();

    // Grouping by fields, outermost first; an empty list ends it.
    void setGroupFields(const QStringList &fields);
    QStringList groupFields() const;
    void expandAllGroups();
    void collapseAllGroups();
    void toggleGroup(int displayRow);

    // Summaries. A footer item shows the footer row.
    void addFooterSummary(const GridSummaryItem &item);
    void addGroupSummary(const GridSummaryItem &item);
    void clearSummaries();
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }

    // Row check boxes in the indicator column; ticks stay with their table rows.
    void setRowCheckBoxesVisible(bool visible);
    bool rowCheckBoxesVisible() const { return m_rowChecks; }
    void setRowChecked(int tableRow, bool checked);
    bool isRowChecked(int tableRow) const;
    void setAllRowsChecked(bool checked);
    std::vector<int> checkedTableRows() const; // in display order

    // Indicator column
    void setIndicatorVisible(bool visible);
    bool isIndicatorVisible() const;
    void setIndicatorWidth(int width); // 0: as wide as the row numbers need
    void setIndicatorDrawHandler(IndicatorDrawHandler handler);
    const IndicatorDrawHandler &indicatorDrawHandler() const { return m_indicatorHandler; }

    // The visible columns share the width of the grid in proportion to their design
    // widths, whenever it changes, so that no column lies beyond the right edge.
    void setColumnsFitWidth(bool on);
    bool columnsFitWidth() const { return m_fitColumns; }

    // Widens every shown column marked widenToText to what its widest text needs to be drawn
    // whole: its caption, the cells of the first rows in the fonts they are drawn with
    // (selected or not), its footer and group footers, and for a number column at least a
    // value of six whole digits with its decimals. No column narrows, and a column the
    // operator has sized by hand keeps his width. The grid does this by itself when rows
    // show after its columns are set or after an update (beginUpdate, endUpdate).
    void widenColumnsToText();
    // The width a column needs to draw the text in the font without cutting it.
    int widthForText(int c, const QString &text, const QFont &font) const;

    // Enter moves the current cell to the next editable one (the next column, then the
    // first of the next row), also when it ends an edit, instead of activating the row.
    void setEnterMovesToNextCell(bool on) { m_enterMovesToNextCell = on; }
    bool enterMovesToNextCell() const { return m_enterMovesToNextCell; }

    // Cells
    void setCellDrawHandler(CellDrawHandler handler);
    // The style a cell is drawn with: the styles, then the cell-drawing handler.
    GridCellStyle cellStyle(const QModelIndex &index, bool selected) const;
    GridDataCell dataCell(const QModelIndex &index, bool selected) const;

    // Styles and the text an empty grid shows.
    void setStyles(const GridStyleSet &styles);
    const GridStyleSet &styles() const { return m_styles; }
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }
    // The style of a part resolved against the grid's palette and font.
    GridCellStyle resolvedStyle(const GridStyle &style, QPalette::ColorRole background) const;

Q_SIGNALS:
    void currentTableRowChanged(int tableRow);
    void tableRowActivated(int tableRow); // double click or Enter on a data row
    void rowCheckChanged(int tableRow, bool checked);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class GridFooter;
    friend class GridIndicatorHeader;

    void applyColumn(int c);
    void layoutFooter();
    void updateIndicatorWidth();
    void paintGroupRows(QPainter &p, const QRect &exposed);
    void paintCorner(QAbstractButton *corner);
    int footerHeight() const;
    void moveToNextEditableCell();
    void fitColumns();
    void widenWhenRowsShow();
    int textPadding(int c) const;

    GridModel *m_model;
    GridIndicatorHeader *m_indicator;
    GridFooter *m_footer;
    QAbstractButton *m_corner = nullptr;
    int m_updateDepth = 0;
    bool m_footerVisible = false;
    bool m_rowChecks = false;
    int m_indicatorWidth = 0;
    bool m_layingOut = false;
    bool m_enterMovesToNextCell = false;
    bool m_fitColumns = false;
    bool m_fitting = false;
    int m_fittedWidth = -1;
    bool m_widenPending = false;
    bool m_sizingColumns = false; // the grid itself is setting widths
    QSet<int> m_sizedByHand;      // columns the operator has resized
    IndicatorDrawHandler m_indicatorHandler;
    CellDrawHandler m_cellHandler;
    GridStyleSet m_styles;
    QString m_emptyText;
};
