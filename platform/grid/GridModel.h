#pragma once

#include "platform/grid/GridColumn.h"
#include "platform/grid/GridSortKey.h"
#include "platform/grid/GridSortScratch.h"
#include "platform/grid/GridSummary.h"

#include <QAbstractTableModel>

#include <vector>

class MemTable;

// Shows a memory table through the grid's columns without copying its rows: a display
// row is a table row (through a sort order when sorted) or, when grouped, a group row or a
// group footer. While frozen (a worker fills the table) the model keeps its last shape and
// reads nothing from the table.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class RowType : quint8
    {
        Data,
        Group,
        GroupFooter
    };
    // Extra roles for the delegates and the view.
    enum Role
    {
        RowTypeRole = Qt::UserRole + 1, // RowType of the display row
        RawValueRole,                   // the table value, untouched
        FieldNameRole,                  // the column's field name
    };

    explicit GridModel(QObject *parent = nullptr);

    void setTable(MemTable *table); // nullptr: shows nothing
    MemTable *table() const { return m_table; }

    // Columns; without any, the model shows every table column under its name.
    void setColumns(const QVector<GridColumn> &columns);
    const QVector<GridColumn> &columns() const { return m_columns; }
    int addColumn(const GridColumn &column);
    void clearColumns();
    int columnIndex(const QString &fieldName) const; // -1 when absent; exact name
    const GridColumn &column(int c) const { return m_columns[c]; }
    void setColumnReadOnly(int c, bool readOnly);
    int tableColumn(int c) const; // the table column bound to grid column c, -1 when none

    void freeze();
    void thaw(); // reads the table's new content; sort and groups are applied again
    bool isFrozen() const { return m_frozen; }
    // The table's rows changed in place (same count): repaint and recount summaries.
    void tableValuesChanged();

    // Rows
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    int recordCount() const { return m_records; } // data rows, group rows not counted
    RowType rowType(int displayRow) const;
    // The number a data row shows in the indicator, from 1 counting data rows only (group
    // rows and their subtotal rows are not numbered); 0 for those rows.
    int rowNumber(int displayRow) const;
    int tableRow(int displayRow) const;           // -1 for a group row or footer
    int displayRowOfTableRow(int tableRow) const; // -1 when hidden in a collapsed group
    // Table rows in display order, the rows of collapsed groups included.
    std::vector<int> tableRowsInOrder() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a cell shows: combo descriptions, display formats and dates applied.
    QString cellText(int displayRow, int column) const;
    QString valueText(int column, const QVariant &value) const;

    // Sorting by one column; none restores the table order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void clearSort();
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Grouping by fields, outermost first; an empty list ends grouping.
    void setGroupFields(const QStringList &fields);
    QStringList groupFields() const { return m_groupFields; }
    bool isGrouped() const { return !m_groupFields.isEmpty(); }
    int groupCount() const { return int(m_groups.size()); }
    bool isGroupExpanded(int displayRow) const;
    void setGroupExpanded(int displayRow, bool expanded);
    void expandAllGroups();
    void collapseAllGroups();
    int groupLevel(int displayRow) const;                                   // 0 outermost; -1 for data rows
    int groupOfRow(int displayRow) const { return groupIndex(displayRow); } // -1 for data rows
    int displayRowOfGroup(int group) const;  // its group row; -1 when inside a collapsed group
    QString groupText(int displayRow) const; // "客户名称 : 甲公司" with its group-row summaries

    // Summaries
    void setFooterSummaries(const QVector<GridSummaryItem> &items);
    void addFooterSummary(const GridSummaryItem &item);
    const QVector<GridSummaryItem> &footerSummaries() const { return m_footerItems; }
    void setGroupSummaries(const QVector<GridSummaryItem> &items);
    void addGroupSummary(const GridSummaryItem &item);
    const QVector<GridSummaryItem> &groupSummaries() const { return m_groupItems; }
    void clearSummaries();
    // The value of a summary over all rows, and its text under the item's format.
    QVariant footerValue(int itemIndex) const;
    QString footerText(int column) const; // texts of the column's footer items, joined
    QString groupFooterText(int displayRow, int column) const;
    QVariant groupSummaryValue(int displayRow, int itemIndex) const;
    QString summaryText(const GridSummaryItem &item, const QVariant &value) const;

    // Row check boxes, kept by table row across sorts.
    void setRowChecked(int tableRow, bool checked);
    bool isRowChecked(int tableRow) const;
    void setAllRowsChecked(bool checked);
    int checkedCount() const;

private:
    struct Group
    {
        int level = 0;
        int subtreeEnd = 0; // index of the next group that is not inside this one
        int begin = 0;      // range in the order
        int end = 0;
        QVariant key;
        bool expanded = true;
    };
    struct DisplayRow
    {
        qint32 ref; // table row, or group index
        RowType type;
        qint32 number = 0; // data rows: their number in the view from 1
    };

    void rebuild(); // order, groups and display rows from the table
    void buildOrder();
    void buildDisplayRows();
    int orderedTableRow(int i) const { return m_order.empty() ? i : m_order[size_t(i)]; }
    int groupIndex(int displayRow) const;
    QVariant summarize(const GridSummaryItem &item, int begin, int end) const; // range of the order
    const std::vector<QVariant> &groupCache(int group) const;
    void resetSummaryCache() const;
    void mapColumns();
    void resetAutoColumns();

    MemTable *m_table = nullptr;
    QVector<GridColumn> m_columns;
    std::vector<int> m_tableCols; // grid column -> table column
    bool m_autoColumns = true;
    bool m_frozen = false;
    quint64 m_generation = 0; // the table's storage generation the ticks belong to
    void dropStaleTicks();
    int m_records = 0;
    int m_tableColumnCount = 0;

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<int> m_order; // display order of table rows; empty: table order
    GridSortScratch m_sortScratch;
    // The keys of the last sort, kept with their buffers (a number for every row) for the next.
    std::vector<GridSortKey> m_sortKeys;

    QStringList m_groupFields;
    std::vector<Group> m_groups;
    std::vector<DisplayRow> m_display; // used while grouped
    std::vector<int> m_inverse;        // table row -> display row, when sorted or grouped
    mutable std::vector<std::vector<QVariant>> m_groupCache;

    QVector<GridSummaryItem> m_footerItems;
    QVector<GridSummaryItem> m_groupItems;
    mutable std::vector<QVariant> m_footerCache;
    mutable bool m_footerCacheValid = false;

    std::vector<bool> m_checked; // by storage row
    int m_checkedCount = 0;
};
