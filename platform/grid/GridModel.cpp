/*
 * Presents a MemTable as grid rows, optionally sorted and grouped, with summaries and row ticks on
 * top. rebuild() runs the whole chain: columns are matched to table fields, buildOrder() sorts
 * table rows into m_order and cuts them into m_groups, and buildDisplayRows() lays those out as
 * m_display with the reverse map m_inverse. A display row goes through tableRow() to reach its
 * record; group and footer rows have none. Summaries are computed on demand over the ordered rows
 * and cached until resetSummaryCache(). Between freeze() and thaw() data() returns nothing, and
 * thaw() rebuilds under a model reset.
 */
#include "platform/grid/GridModel.h"

#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"
#include "platform/grid/GridNumberText.h"
#include "platform/grid/GridSortKey.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Bool and text are left out, so a yes/no value or the string "12" does not get a number format in
// valueText().
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Reads a check state from whatever type the field holds. A number is true unless it is 0, so -1
// is true. Text is trimmed and lower-cased first, so " Yes " is true, while the text "2" is false.
bool truthy(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0;
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("-1") ||
           t == QLatin1String("yes");
}

QString displayValue(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return GridNumberText::format(v.toDouble(), QString());
    return MemTableModel::displayText(v);
}

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::setTable(MemTable *table)
{
    beginResetModel();
    m_table = table;
    m_frozen = false;
    m_checked.clear();
    m_checkedCount = 0;
    rebuild();
    endResetModel();
}

// Columns set by the caller are left alone; otherwise the list is made again from the table's
// fields, or left empty without a table. mapColumns() has to follow, since m_tableCols still
// describes the old list.
void GridModel::resetAutoColumns()
{
    if (!m_autoColumns)
        return;
    m_columns.clear();
    if (!m_table)
        return;
    for (const MemColumn &mc : m_table->columns())
        m_columns.push_back(GridColumn::make(mc.name, mc.caption.isEmpty() ? mc.name : mc.caption));
}

// m_tableCols runs parallel to m_columns, and a negative entry marks a column with no field in the
// table. Such a column stays in the grid but reads empty and cannot be edited.
void GridModel::mapColumns()
{
    m_tableCols.assign(size_t(m_columns.size()), -1);
    if (!m_table)
        return;
    for (int c = 0; c < m_columns.size(); ++c)
        m_tableCols[size_t(c)] = m_table->fieldIndex(m_columns[c].fieldName);
}

void GridModel::setColumns(const QVector<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // This must be off before rebuild(), which would otherwise replace the new list with the
    // table's own fields.
    m_autoColumns = false;
    if (m_sortColumn >= m_columns.size())
        m_sortColumn = -1;
    rebuild();
    endResetModel();
}

int GridModel::addColumn(const GridColumn &column)
{
    // The first column added by hand replaces the automatic ones instead of joining them, so it
    // becomes column 0.
    if (m_autoColumns) {
        QVector<GridColumn> cols{column};
        setColumns(cols);
        return 0;
    }
    const int c = int(m_columns.size());
    beginInsertColumns({}, c, c);
    m_columns.push_back(column);
    // While frozen the table is not asked and the column is mapped to -1; the rebuild in thaw()
    // maps it again.
    m_tableCols.push_back(m_table && !m_frozen ? m_table->fieldIndex(column.fieldName) : -1);
    endInsertColumns();
    resetSummaryCache();
    return c;
}

void GridModel::clearColumns()
{
    beginResetModel();
    m_columns.clear();
    m_tableCols.clear();
    // With automatic columns off, rebuild() leaves the list empty instead of refilling it from the
    // table.
    m_autoColumns = false;
    m_sortColumn = -1;
    m_footerItems.clear();
    m_groupItems.clear();
    rebuild();
    endResetModel();
}

int GridModel::columnIndex(const QString &fieldName) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].fieldName == fieldName)
            return c;
    return -1;
}

void GridModel::setColumnReadOnly(int c, bool readOnly)
{
    if (c >= 0 && c < m_columns.size())
        m_columns[c].readOnly = readOnly;
}

int GridModel::tableColumn(int c) const
{
    return c >= 0 && size_t(c) < m_tableCols.size() ? m_tableCols[size_t(c)] : -1;
}

// Row and column counts stay as they were, so views keep their shape while data() and setData()
// stay away from the table.
void GridModel::freeze()
{
    m_frozen = true;
}

void GridModel::thaw()
{
    beginResetModel();
    m_frozen = false;
    rebuild();
    endResetModel();
}

// For changed values in unchanged rows: cached summaries are dropped and views are told to read
// again, but nothing is counted or sorted anew. While frozen it does nothing, as thaw() resets the
// whole model anyway.
void GridModel::tableValuesChanged()
{
    if (m_frozen)
        return;
    resetSummaryCache();
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The order of steps matters: buildOrder() finds the sort column through the mapping and needs the
// record count, and buildDisplayRows() needs the groups. No signal is sent from here, so the call
// belongs between beginResetModel() and endResetModel().
void GridModel::rebuild()
{
    resetAutoColumns();
    mapColumns();
    if (m_sortColumn >= m_columns.size())
        m_sortColumn = -1;
    m_tableColumnCount = m_table ? m_table->columnCount() : 0;
    m_records = m_table ? m_table->rowCount() : 0;
    dropStaleTicks();
    // Ticks count only on rows still shown; a deleted row's tick goes with it.
    m_checkedCount = 0;
    if (m_table && !m_checked.empty()) {
        // Walking the present table rows carries over just the ticks that still have a row. With
        // storage rows 0, 2 and 5 ticked and 2 gone from the table, 0 and 5 survive and the count
        // is 2.
        std::vector<bool> kept(m_checked.size(), false);
        for (int r = 0; r < m_records; ++r) {
            const size_t s = size_t(m_table->storageRow(r));
            if (s < m_checked.size() && m_checked[s]) {
                kept[s] = true;
                ++m_checkedCount;
            }
        }
        m_checked.swap(kept);
    }
    buildOrder();
    buildDisplayRows();
    resetSummaryCache();
}

// An empty m_order stands for plain table order and an empty m_groups for no grouping, and other
// methods test for both. Group fields the table lacks are skipped. Group entries are made afresh,
// so expanded flags set earlier are not carried over.
void GridModel::buildOrder()
{
    m_order.clear();
    m_groups.clear();
    if (!m_table || m_records == 0)
        return;
    std::vector<int> levels; // table columns of the group fields
    for (const QString &f : m_groupFields) {
        const int tc = m_table->fieldIndex(f);
        if (tc >= 0)
            levels.push_back(tc);
    }
    const int sortCol = tableColumn(m_sortColumn);
    if (levels.empty() && sortCol < 0)
        return;

    QCollator collator;
    collator.setNumericMode(false);
    std::vector<GridSortKey> &keys = m_sortKeys;
    // One key for each group level, then one more at the end if there is a sort column, which is
    // why that one is reached through back().
    keys.resize(levels.size() + (sortCol >= 0 ? 1 : 0));
    for (size_t i = 0; i < levels.size(); ++i)
        keys[i].load(*m_table, levels[i], m_records, collator, m_sortScratch);
    if (sortCol >= 0)
        keys.back().load(*m_table, sortCol, m_records, collator, m_sortScratch);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    const size_t nLevels = levels.size();

    // Stable sorts from the innermost key out: the rows end ordered by the group fields,
    // then the sort column, then their table order.
    reserveSortBuffer(m_order, size_t(m_records));
    m_order.resize(size_t(m_records));
    for (int i = 0; i < m_records; ++i)
        m_order[size_t(i)] = i;
    // Take rows 0 to 2 as (B, 1), (A, 5), (B, 9), grouped by letter and sorted by number
    // descending. This sort gives 2, 1, 0, and the group sort after it gives 1, 2, 0. Group levels
    // are sorted ascending whatever m_sortOrder says.
    if (sortCol >= 0)
        keys.back().sort(m_order, descending, m_sortScratch);
    for (size_t i = nLevels; i-- > 0;)
        keys[i].sort(m_order, false, m_sortScratch);

    // Groups in pre-order: each one a run of rows with the same keys down to its level.
    std::function<void(size_t, int, int)> split = [&](size_t level, int begin, int end) {
        int b = begin;
        while (b < end) {
            // Comparing with the first row of the run is enough to find its end, because the rows
            // are already sorted by this key within the parent's range.
            int e = b + 1;
            while (e < end && keys[level].same(m_order[size_t(b)], m_order[size_t(e)]))
                ++e;
            Group g;
            g.level = int(level);
            g.begin = b;
            g.end = e;
            g.key = m_table->value(m_order[size_t(b)], levels[level]);
            const size_t gi = m_groups.size();
            m_groups.push_back(g);
            if (level + 1 < nLevels)
                split(level + 1, b, e);
            // subtreeEnd is the index just past the last descendant, so a walk can jump to the
            // next sibling. For A, A/x, A/y, B, B/x the ends are 3, 2, 3, 5, 5. The entry is
            // reached by index because the recursion may have made m_groups reallocate.
            m_groups[gi].subtreeEnd = int(m_groups.size());
            b = e;
        }
    };
    if (nLevels > 0)
        split(0, 0, m_records);
}

// m_display is filled only when there are groups. The ref of a display row is a group index on
// group and footer rows but a table row on data rows, so its type must be checked first. m_groups
// is only read, which lets expanding and collapsing call this without sorting again.
void GridModel::buildDisplayRows()
{
    m_display.clear();
    m_inverse.clear();
    if (!m_table)
        return;
    if (!m_groups.empty()) {
        const bool footers =
            !m_groupItems.isEmpty() &&
            std::any_of(m_groupItems.begin(), m_groupItems.end(),
                        [](const GridSummaryItem &i) { return i.position == SummaryPosition::Footer; });
        const int last = int(m_groupFields.size()) - 1;
        std::function<void(int)> walk = [&](int gi) {
            const Group &g = m_groups[size_t(gi)];
            // The group row is shown even when collapsed; its contents and footer follow only if
            // it is expanded. With A open on two records, B closed and footers on, the rows are A,
            // record, record, footer of A, B.
            m_display.push_back({gi, RowType::Group});
            if (!g.expanded)
                return;
            // The second test finds the innermost groups when a group field is missing from the
            // table: with two fields and one unknown, the groups stop at level 0 while last is 1.
            if (g.level >= last || gi + 1 == g.subtreeEnd) {
                for (int i = g.begin; i < g.end; ++i)
                    m_display.push_back({m_order[size_t(i)], RowType::Data});
            } else {
                for (int child = gi + 1; child < g.subtreeEnd; child = m_groups[size_t(child)].subtreeEnd)
                    walk(child);
            }
            if (footers)
                m_display.push_back({gi, RowType::GroupFooter});
        };
        for (int gi = 0; gi < int(m_groups.size()); gi = m_groups[size_t(gi)].subtreeEnd)
            walk(gi);
        // Numbers run over the records on display and skip group and footer rows. Records in
        // collapsed groups take no number, so opening a group shifts the numbers below it.
        qint32 number = 0;
        for (DisplayRow &d : m_display)
            if (d.type == RowType::Data)
                d.number = ++number;
    }
    if (!m_order.empty()) {
        reserveSortBuffer(m_inverse, size_t(m_records));
        // The -1 remains for records hidden in collapsed groups. Without groups, an m_order of 2,
        // 0, 1 gives an m_inverse of 1, 2, 0.
        m_inverse.assign(size_t(m_records), -1);
        if (m_display.empty()) {
            for (int i = 0; i < m_records; ++i)
                m_inverse[size_t(m_order[size_t(i)])] = i;
        } else {
            for (int i = 0; i < int(m_display.size()); ++i)
                if (m_display[size_t(i)].type == RowType::Data)
                    m_inverse[size_t(m_display[size_t(i)].ref)] = i;
        }
    }
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_groups.empty() ? m_records : int(m_display.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// A row out of range reports Data too, as does any row when nothing is grouped, so a caller that
// needs a record must still test tableRow() for -1.
GridModel::RowType GridModel::rowType(int displayRow) const
{
    if (m_groups.empty() || displayRow < 0 || size_t(displayRow) >= m_display.size())
        return RowType::Data;
    return m_display[size_t(displayRow)].type;
}

int GridModel::rowNumber(int displayRow) const
{
    if (displayRow < 0 || displayRow >= rowCount())
        return 0;
    if (m_groups.empty() || size_t(displayRow) >= m_display.size())
        return displayRow + 1;
    return m_display[size_t(displayRow)].number;
}

int GridModel::tableRow(int displayRow) const
{
    if (displayRow < 0 || displayRow >= rowCount())
        return -1;
    if (!m_groups.empty()) {
        const DisplayRow &d = m_display[size_t(displayRow)];
        return d.type == RowType::Data ? d.ref : -1;
    }
    return orderedTableRow(displayRow);
}

// The reverse of tableRow(). A result of -1 can also mean a record that exists but lies in a
// collapsed group.
int GridModel::displayRowOfTableRow(int tableRow) const
{
    if (tableRow < 0 || tableRow >= m_records)
        return -1;
    if (m_order.empty())
        return tableRow;
    return m_inverse[size_t(tableRow)];
}

// Includes the records in collapsed groups, because it walks record positions and not display
// rows.
std::vector<int> GridModel::tableRowsInOrder() const
{
    std::vector<int> rows(static_cast<size_t>(m_records));
    for (int i = 0; i < m_records; ++i)
        rows[size_t(i)] = orderedTableRow(i);
    return rows;
}

// A group row and its footer row give the same index, so a caller that means the group row alone
// must check rowType() as well.
int GridModel::groupIndex(int displayRow) const
{
    if (m_groups.empty() || displayRow < 0 || size_t(displayRow) >= m_display.size())
        return -1;
    const DisplayRow &d = m_display[size_t(displayRow)];
    return d.type == RowType::Data ? -1 : d.ref;
}

// Makes the text for cells, group captions and non-numeric summaries. An unknown column, such as
// -1 for a group field without one, gets the plain form. The editor kind decides first, then
// displayFormat, then decimalPlaces for currency.
QString GridModel::valueText(int column, const QVariant &value) const
{
    if (column < 0 || column >= m_columns.size())
        return displayValue(value);
    const GridColumn &c = m_columns[column];
    switch (c.editorKind) {
    case GridEditorKind::ImageCombo:
        // Items are matched by their string form, so a stored 1 meets an item value of "1". A
        // value without an item shows blank and not its raw code.
        for (const GridComboItem &item : c.imageItems)
            if (!value.isNull() && item.value.toString() == value.toString())
                return item.description;
        return QString();
    case GridEditorKind::CheckBox:
    case GridEditorKind::Image:
    case GridEditorKind::ProgressBar:
        return QString();
    default:
        break;
    }
    if (value.isNull() || !value.isValid())
        return QString();
    if (isNumeric(value)) {
        if (!c.displayFormat.isEmpty())
            return GridNumberText::format(value.toDouble(), c.displayFormat);
        if (c.editorKind == GridEditorKind::Currency && c.decimalPlaces >= 0)
            return GridNumberText::fixed(value.toDouble(), c.decimalPlaces);
    }
    // A date column shows a date-time value as the date alone when its time is exactly 00:00; one
    // at 14:30 goes on to displayValue() with its time.
    if (c.editorKind == GridEditorKind::Date && value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    return displayValue(value);
}

QString GridModel::cellText(int displayRow, int column) const
{
    if (m_frozen || column < 0 || column >= m_columns.size())
        return QString();
    switch (rowType(displayRow)) {
    case RowType::Group:
        return column == 0 ? groupText(displayRow) : QString();
    case RowType::GroupFooter:
        return groupFooterText(displayRow, column);
    case RowType::Data:
        break;
    }
    const int tr = tableRow(displayRow);
    const int tc = tableColumn(column);
    if (tr < 0 || tc < 0)
        return QString();
    return valueText(column, m_table->value(tr, tc));
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (m_frozen || !m_table || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int col = index.column();
    const RowType type = rowType(row);
    if (role == RowTypeRole)
        return int(type);
    if (role == FieldNameRole)
        return m_columns[col].fieldName;
    // Group and footer rows have no record to read, so they must leave before the table is asked
    // for row -1.
    if (type != RowType::Data) {
        if (role == Qt::DisplayRole)
            return cellText(row, col);
        return {};
    }
    const int tr = tableRow(row);
    const int tc = tableColumn(col);
    if (tc < 0)
        return {};
    const GridColumn &c = m_columns[col];
    switch (role) {
    case Qt::DisplayRole:
        return valueText(col, m_table->value(tr, tc));
    case Qt::EditRole:
        // A check box column hands out a bool whatever the field holds; RawValueRole still gives
        // the stored value.
        if (c.editorKind == GridEditorKind::CheckBox)
            return truthy(m_table->value(tr, tc));
        return m_table->value(tr, tc);
    case RawValueRole:
        return m_table->value(tr, tc);
    case Qt::CheckStateRole:
        if (c.editorKind == GridEditorKind::CheckBox)
            return truthy(m_table->value(tr, tc)) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (c.editorKind == GridEditorKind::ImageCombo) {
            const QVariant v = m_table->value(tr, tc);
            for (const GridComboItem &item : c.imageItems)
                if (!v.isNull() && item.value.toString() == v.toString())
                    return item.image;
        }
        return {};
    case Qt::TextAlignmentRole: {
        const StorageClass cls = storageClassOf(m_table->column(tc).kind);
        // The storage class alone does not settle it: date, time and boolean kinds are ruled out
        // one by one, so that such a field stays left-aligned even if it is stored as a number.
        const bool number =
            (cls == StorageClass::Int || cls == StorageClass::Float) &&
            !isTextKind(m_table->column(tc).kind) && m_table->column(tc).kind != FieldKind::Date &&
            m_table->column(tc).kind != FieldKind::DateTime &&
            m_table->column(tc).kind != FieldKind::TimeStamp && m_table->column(tc).kind != FieldKind::Time &&
            m_table->column(tc).kind != FieldKind::Boolean;
        if (c.editorKind == GridEditorKind::Currency || c.editorKind == GridEditorKind::Calculator ||
            (number && c.editorKind == GridEditorKind::Text))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

// Converts the value to suit the field, writes it to the table and returns false if it is refused
// on the way. The order is not rebuilt here, so an edited row keeps its place under a sort or
// group even if its key changed.
bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (m_frozen || !m_table || !index.isValid() || rowType(index.row()) != RowType::Data)
        return false;
    if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int tr = tableRow(index.row());
    const int tc = tableColumn(index.column());
    if (tr < 0 || tc < 0)
        return false;
    const GridColumn &c = m_columns[index.column()];
    QVariant stored = value;
    if (c.editorKind == GridEditorKind::CheckBox) {
        // For the check state role a partial check counts as off. Other roles go through truthy(),
        // so the text "yes" turns the box on.
        bool on = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : truthy(value);
        // A yes/no field keeps its type; a number field takes 1 and 0.
        stored = m_table->column(tc).kind == FieldKind::Boolean ? QVariant(on) : QVariant(on ? 1 : 0);
    } else if (role != Qt::EditRole) {
        return false;
    } else if (value.typeId() == QMetaType::QString && isNumberKind(m_table->column(tc).kind)) {
        // Typed text into a number field: a number, or nothing at all; never a silent 0.
        const QString text = value.toString().trimmed();
        // In an integer field "42" is stored as a number and an emptied cell as null, while "4.5"
        // and "abc" fail to convert and the old value stays.
        bool ok = true;
        if (text.isEmpty())
            stored = QVariant();
        else if (storageClassOf(m_table->column(tc).kind) == StorageClass::Int)
            stored = text.toLongLong(&ok);
        else
            stored = text.toDouble(&ok);
        if (!ok)
            return false;
    }
    if (!m_table->setValue(tr, tc, stored))
        return false;
    resetSummaryCache();
    Q_EMIT dataChanged(index, index);
    // The edited value may be part of a summary shown outside its own cell, so the horizontal
    // header signal goes out as it does when footer items change.
    if (isGrouped() || !m_footerItems.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || m_frozen)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (rowType(index.row()) != RowType::Data)
        return f;
    const GridColumn &c = m_columns[index.column()];
    const int tc = tableColumn(index.column());
    if (tc < 0 || c.readOnly || m_table->column(tc).readOnly)
        return f;
    switch (c.editorKind) {
    case GridEditorKind::Image:
    case GridEditorKind::ProgressBar:
        return f;
    // Check boxes are toggled and not opened in an editor, so they carry the checkable flag in
    // place of the editable one; setData() accepts either.
    case GridEditorKind::CheckBox:
        return f | Qt::ItemIsUserCheckable;
    default:
        return f | Qt::ItemIsEditable;
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns[section].caption;
        if (role == Qt::TextAlignmentRole)
            return int(m_columns[section].headerAlignment);
        return {};
    }
    // Counts display rows, group and footer rows included, whereas rowNumber() counts records.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// A negative column brings back table order within the groups, and one past the end is ignored.
// Rows move without a model reset, so persistent indexes are carried across by table row. While
// frozen the choice is only stored, and thaw() applies it.
void GridModel::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal above, since views may create persistent indexes in answer to it.
    // Their display rows must become table rows before buildOrder() replaces the mapping.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> tableRows;
    tableRows.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        tableRows.push_back(tableRow(i.row()));
    m_sortColumn = column < 0 ? -1 : column;
    m_sortOrder = order;
    if (!m_frozen) {
        buildOrder();
        buildDisplayRows();
        resetSummaryCache();
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const int dr = displayRowOfTableRow(tableRows[size_t(i)]);
        // An index on a group or footer row, or on a record that now lies in a collapsed group,
        // becomes invalid.
        after.push_back(dr < 0 ? QModelIndex() : index(dr, before[i].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::clearSort()
{
    sort(-1, Qt::AscendingOrder);
}

void GridModel::setGroupFields(const QStringList &fields)
{
    beginResetModel();
    m_groupFields = fields;
    if (!m_frozen) {
        buildOrder();
        buildDisplayRows();
        resetSummaryCache();
    }
    endResetModel();
}

bool GridModel::isGroupExpanded(int displayRow) const
{
    const int g = groupIndex(displayRow);
    return g >= 0 && m_groups[size_t(g)].expanded;
}

// Only the display rows change; group indexes stay put, so the order and the cached summaries
// remain usable. The rowType() test is there because a footer row yields a group index too.
void GridModel::setGroupExpanded(int displayRow, bool expanded)
{
    const int g = groupIndex(displayRow);
    if (g < 0 || rowType(displayRow) != RowType::Group || m_groups[size_t(g)].expanded == expanded)
        return;
    beginResetModel();
    m_groups[size_t(g)].expanded = expanded;
    buildDisplayRows();
    endResetModel();
}

void GridModel::expandAllGroups()
{
    if (m_groups.empty())
        return;
    beginResetModel();
    for (Group &g : m_groups)
        g.expanded = true;
    buildDisplayRows();
    endResetModel();
}

void GridModel::collapseAllGroups()
{
    if (m_groups.empty())
        return;
    beginResetModel();
    for (Group &g : m_groups)
        g.expanded = false;
    buildDisplayRows();
    endResetModel();
}

// Searches the display rows from the top and gives -1 for a group inside a collapsed parent, which
// has no row.
int GridModel::displayRowOfGroup(int group) const
{
    for (int i = 0; i < int(m_display.size()); ++i)
        if (m_display[size_t(i)].type == RowType::Group && m_display[size_t(i)].ref == group)
            return i;
    return -1;
}

int GridModel::groupLevel(int displayRow) const
{
    const int g = groupIndex(displayRow);
    return g < 0 ? -1 : m_groups[size_t(g)].level;
}

// Joins caption, value and the group row summaries: caption City, key Paris and a summary text of
// 3 give "City : Paris  3". A group field without a column is shown by its field name.
QString GridModel::groupText(int displayRow) const
{
    const int g = groupIndex(displayRow);
    if (g < 0 || m_frozen)
        return QString();
    const Group &grp = m_groups[size_t(g)];
    const QString field = m_groupFields.value(grp.level);
    const int col = columnIndex(field);
    const QString caption = col >= 0 ? m_columns[col].caption : field;
    QString text = caption + QStringLiteral(" : ") + valueText(col, grp.key);
    const std::vector<QVariant> &cache = groupCache(g);
    for (int i = 0; i < m_groupItems.size(); ++i) {
        if (m_groupItems[i].position != SummaryPosition::GroupRow ||
            m_groupItems[i].kind == SummaryKind::None)
            continue;
        const QString s = summaryText(m_groupItems[i], cache[size_t(i)]);
        if (!s.isEmpty())
            text += QStringLiteral("  ") + s;
    }
    return text;
}

// --- Summaries -------------------------------------------------------------------------------

void GridModel::setFooterSummaries(const QVector<GridSummaryItem> &items)
{
    m_footerItems = items;
    resetSummaryCache();
    // The max() keeps the last section from being -1 when there are no columns.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void GridModel::addFooterSummary(const GridSummaryItem &item)
{
    m_footerItems.push_back(item);
    resetSummaryCache();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

// Items placed in the footer decide whether group footer rows exist at all, so the row count may
// change and the display rows are laid out again under a reset.
void GridModel::setGroupSummaries(const QVector<GridSummaryItem> &items)
{
    beginResetModel();
    m_groupItems = items;
    buildDisplayRows();
    resetSummaryCache();
    endResetModel();
}

void GridModel::addGroupSummary(const GridSummaryItem &item)
{
    QVector<GridSummaryItem> items = m_groupItems;
    items.push_back(item);
    setGroupSummaries(items);
}

void GridModel::clearSummaries()
{
    beginResetModel();
    m_footerItems.clear();
    m_groupItems.clear();
    buildDisplayRows();
    resetSummaryCache();
    endResetModel();
}

// Emptying m_groupCache is what makes groupCache() start over, as its size then no longer matches
// m_groups.
void GridModel::resetSummaryCache() const
{
    m_footerCacheValid = false;
    m_footerCache.clear();
    m_groupCache.clear();
}

// begin and end are positions in the ordered rows, end excluded. Count takes the whole range,
// nulls included; the other kinds skip nulls. With no value left, Sum gives 0 while Average, Min
// and Max give an invalid value.
QVariant GridModel::summarize(const GridSummaryItem &item, int begin, int end) const
{
    if (!m_table || m_frozen || item.kind == SummaryKind::None)
        return {};
    if (item.kind == SummaryKind::Count)
        return end - begin;
    const int tc = m_table->fieldIndex(item.fieldName);
    if (tc < 0)
        return {};
    double sum = 0;
    int n = 0;
    QVariant best;
    const int onceCol = item.oncePerField.isEmpty() ? -1 : m_table->fieldIndex(item.oncePerField);
    QSet<QString> seen;
    for (int i = begin; i < end; ++i) {
        const int r = orderedTableRow(i);
        if (m_table->isNull(r, tc))
            continue;
        const QVariant v = m_table->value(r, tc);
        if (item.kind == SummaryKind::Sum || item.kind == SummaryKind::Average) {
            // Rows that repeat a value of the oncePerField column add to the result once. With 100
            // on three rows of key 7 and 50 on one row of key 8, the sum is 150 and the average
            // 75. Rows with a null key are all counted.
            if (onceCol >= 0 && !m_table->isNull(r, onceCol)) {
                const QString key = m_table->value(r, onceCol).toString();
                if (seen.contains(key))
                    continue;
                seen.insert(key);
            }
            sum += v.toDouble();
            ++n;
            continue;
        }
        if (!best.isValid()) {
            best = v;
            continue;
        }
        // Numbers of different types are compared as doubles. If QVariant::compare() finds no
        // order between two values, or they are equal, the earlier one stays.
        const QPartialOrdering o = (isNumeric(v) && isNumeric(best))
                                       ? (v.toDouble() < best.toDouble()   ? QPartialOrdering::Less
                                          : v.toDouble() > best.toDouble() ? QPartialOrdering::Greater
                                                                           : QPartialOrdering::Equivalent)
                                       : QVariant::compare(v, best);
        if ((item.kind == SummaryKind::Min && o == QPartialOrdering::Less) ||
            (item.kind == SummaryKind::Max && o == QPartialOrdering::Greater))
            best = v;
    }
    if (item.kind == SummaryKind::Sum)
        return sum;
    if (item.kind == SummaryKind::Average)
        return n == 0 ? QVariant() : QVariant(sum / n);
    return best;
}

QString GridModel::summaryText(const GridSummaryItem &item, const QVariant &value) const
{
    if (item.kind == SummaryKind::None)
        return QString();
    if (!value.isValid() || value.isNull()) {
        // A fixed caption ("合计") shows even without a value.
        const bool placeholders =
            item.format.contains(QLatin1Char('0')) || item.format.contains(QLatin1Char('#'));
        return placeholders ? QString() : item.format;
    }
    if (isNumeric(value))
        return GridNumberText::format(value.toDouble(), item.format);
    // A minimum or maximum over text or dates is shown the way its column shows a value, and
    // item.format is not applied.
    return valueText(columnIndex(item.fieldName), value);
}

QVariant GridModel::footerValue(int itemIndex) const
{
    if (itemIndex < 0 || itemIndex >= m_footerItems.size())
        return {};
    if (!m_footerCacheValid) {
        m_footerCache.assign(size_t(m_footerItems.size()), QVariant());
        // The footer covers all records, including those hidden in collapsed groups.
        for (int i = 0; i < m_footerItems.size(); ++i)
            m_footerCache[size_t(i)] = summarize(m_footerItems[i], 0, m_records);
        // summarize() gives empty values while frozen, so such a pass is not marked valid and the
        // next call computes again.
        m_footerCacheValid = !m_frozen;
    }
    return m_footerCache[size_t(itemIndex)];
}

QString GridModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    QStringList parts;
    for (int i = 0; i < m_footerItems.size(); ++i) {
        const GridSummaryItem &item = m_footerItems[i];
        if (item.fieldName != m_columns[column].fieldName || item.position != SummaryPosition::Footer)
            continue;
        const QString s = summaryText(item, footerValue(i));
        if (!s.isEmpty())
            parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

// Values are computed group by group on first request, so groups that are not asked for cost
// nothing. Entries line up with m_groupItems. The reference returned must not be held across
// resetSummaryCache(), which clears the storage behind it.
const std::vector<QVariant> &GridModel::groupCache(int group) const
{
    if (m_groupCache.size() != m_groups.size())
        m_groupCache.assign(m_groups.size(), {});
    std::vector<QVariant> &c = m_groupCache[size_t(group)];
    if (c.size() != size_t(m_groupItems.size())) {
        const Group &g = m_groups[size_t(group)];
        c.assign(size_t(m_groupItems.size()), QVariant());
        for (int i = 0; i < m_groupItems.size(); ++i)
            c[size_t(i)] = summarize(m_groupItems[i], g.begin, g.end);
    }
    return c;
}

QVariant GridModel::groupSummaryValue(int displayRow, int itemIndex) const
{
    const int g = groupIndex(displayRow);
    if (g < 0 || itemIndex < 0 || itemIndex >= m_groupItems.size())
        return {};
    return groupCache(g)[size_t(itemIndex)];
}

// The cache also holds the items meant for the group row; those are passed over here and shown by
// groupText(). Several items on one field are joined with a space.
QString GridModel::groupFooterText(int displayRow, int column) const
{
    const int g = groupIndex(displayRow);
    if (g < 0 || column < 0 || column >= m_columns.size())
        return QString();
    const std::vector<QVariant> &cache = groupCache(g);
    QStringList parts;
    for (int i = 0; i < m_groupItems.size(); ++i) {
        const GridSummaryItem &item = m_groupItems[i];
        if (item.fieldName != m_columns[column].fieldName || item.position != SummaryPosition::Footer)
            continue;
        const QString s = summaryText(item, cache[size_t(i)]);
        if (!s.isEmpty())
            parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

// --- Row check boxes -------------------------------------------------------------------------

void GridModel::dropStaleTicks()
{
    // Ticks are kept by storage row: a table numbered afresh (reloaded, committed) drops them.
    if (m_table && m_table->storageGeneration() != m_generation) {
        m_checked.clear();
        m_checkedCount = 0;
        m_generation = m_table->storageGeneration();
    }
}

// Takes a table row but stores the tick by storage row, so sorting and grouping do not disturb it.
// m_checked grows as needed: a first tick on storage row 9 makes it ten long with the other nine
// false. Setting the state a row already has changes no count and sends no signal.
void GridModel::setRowChecked(int tableRow, bool checked)
{
    if (m_frozen || !m_table || tableRow < 0 || tableRow >= m_records)
        return;
    dropStaleTicks();
    const size_t s = size_t(m_table->storageRow(tableRow));
    if (m_checked.size() <= s)
        m_checked.resize(s + 1, false);
    if (m_checked[s] == checked)
        return;
    m_checked[s] = checked;
    m_checkedCount += checked ? 1 : -1;
    // A record in a collapsed group is ticked all the same, but has no header section to repaint.
    const int dr = displayRowOfTableRow(tableRow);
    if (dr >= 0)
        Q_EMIT headerDataChanged(Qt::Vertical, dr, dr);
}

bool GridModel::isRowChecked(int tableRow) const
{
    // While frozen a worker may be refilling the table: its rows are not read.
    if (m_frozen || !m_table || tableRow < 0 || tableRow >= m_records)
        return false;
    const size_t s = size_t(m_table->storageRow(tableRow));
    // m_checked reaches only as far as ticking has needed, so a storage row past its end is
    // unticked.
    return s < m_checked.size() && m_checked[s];
}

void GridModel::setAllRowsChecked(bool checked)
{
    if (m_frozen)
        return;
    m_checked.clear();
    m_checkedCount = 0;
    if (checked && m_table && m_records > 0) {
        // The size comes from the last table row, which relies on storage rows rising along with
        // table rows.
        m_checked.assign(size_t(m_table->storageRow(m_records - 1) + 1), false);
        for (int r = 0; r < m_records; ++r)
            m_checked[size_t(m_table->storageRow(r))] = true;
        m_checkedCount = m_records;
    }
    if (rowCount() > 0)
        Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

int GridModel::checkedCount() const
{
    return m_checkedCount;
}
