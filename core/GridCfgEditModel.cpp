/*
 * Shows a memory table as a fixed five-column grid and writes edits straight back to it. Each
 * model column is mapped to a table field by name, so the order of fields in the table does not
 * matter. The model holds no copy of the rows, so code that changes the table directly has to
 * bracket the change with beginChange() and endChange().
 */
#include "core/GridCfgEditModel.h"

#include "platform/data/MemTable.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QPalette>

namespace {
// Same order as fields(); the column constants below are positions in both lists, so the three
// change together.
const QStringList kHeaders{QStringLiteral("系统列名"), QStringLiteral("自定义列名"),
                           QStringLiteral("自定义列宽"), QStringLiteral("自定义顺序"),
                           QStringLiteral("显示列")};
constexpr int kCaptionColumn = 0;
constexpr int kShowColumn = 4;
} // namespace

GridCfgEditModel::GridCfgEditModel(MemTable *table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
}

const QStringList &GridCfgEditModel::fields()
{
    static const QStringList names{QStringLiteral("d_colcaption"), QStringLiteral("m_colcaption"),
                                   QStringLiteral("m_colwidth"), QStringLiteral("m_colno"),
                                   QStringLiteral("m_showflag")};
    return names;
}

// Until the change ends, rowCount() gives 0 and data() gives nothing, so no view reads a table
// that is being rebuilt. Calls are not counted: a second one before endChange() opens no second
// reset.
void GridCfgEditModel::beginChange()
{
    if (!m_changing)
        beginResetModel();
    m_changing = true;
}

void GridCfgEditModel::endChange()
{
    if (m_changing)
        endResetModel();
    m_changing = false;
}

// Looked up at each call, because the table's structure may change between calls. Callers take a
// negative result as a column with no field behind it.
int GridCfgEditModel::tableColumn(int column) const
{
    if (column < 0 || column >= fields().size())
        return -1;
    return m_table->fieldIndex(fields()[column]);
}

int GridCfgEditModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_changing ? 0 : m_table->rowCount();
}

int GridCfgEditModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fields().size());
}

QVariant GridCfgEditModel::data(const QModelIndex &index, int role) const
{
    if (m_changing || !index.isValid() || index.row() >= m_table->rowCount())
        return {};
    const int c = tableColumn(index.column());
    const QVariant v = c >= 0 ? m_table->value(index.row(), c) : QVariant();
    if (index.column() == kShowColumn) {
        // A missing field gives an invalid value, which reads as unchecked.
        if (role == Qt::CheckStateRole)
            return v.toBool() || v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        // No text beside the check box.
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (index.column() == kCaptionColumn)
            return QBrush(Qt::red);
        return {};
    case Qt::BackgroundRole:
        if (index.column() == kCaptionColumn)
            return QApplication::palette().brush(QPalette::Button);
        return {};
    case Qt::FontRole:
        if (index.column() == kCaptionColumn) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

bool GridCfgEditModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int c = tableColumn(index.column());
    // An invalid index has column -1, for which tableColumn() gives -1, so it is refused here too.
    if (c < 0 || index.column() == kCaptionColumn || index.row() >= m_table->rowCount())
        return false;
    QVariant stored = value;
    if (index.column() == kShowColumn) {
        if (role != Qt::CheckStateRole)
            return false;
        // A view sends the check state as a number: 2 is Qt::Checked and turns the flag on, 0
        // turns it off.
        const bool on = value.toInt() == Qt::Checked;
        // The flag keeps the form its column has: a yes/no column or a number.
        stored = m_table->column(c).kind == FieldKind::Boolean ? QVariant(on) : QVariant(on ? 1 : 0);
    } else if (role != Qt::EditRole) {
        return false;
    } else if (index.column() != 1) {
        // Width and order take whole numbers only: "120" is stored as the number 120, while "abc"
        // or an empty text is refused and the old value stays.
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok)
            return false;
        stored = n;
    }
    // Views are told only after the table has taken the value.
    if (!m_table->setValue(index.row(), c, stored))
        return false;
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags GridCfgEditModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The system caption, and a column whose field the table lacks, can be selected but not
    // edited.
    if (index.column() == kCaptionColumn || tableColumn(index.column()) < 0)
        return f;
    if (index.column() == kShowColumn)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant GridCfgEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < kHeaders.size())
            return kHeaders[section];
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    // Rows are numbered from 1.
    if (role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}
