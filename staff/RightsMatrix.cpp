/*
 * Holds the rights as a table model with modules as rows and operations as columns, each cell
 * keeping its present mark, its saved mark and whether they differ. BuildRightsGrid empties it,
 * MarkLoadedRights takes the marks from the rights table, and FillRightsGrid then lets views see
 * the operation columns. After that selectCell sets the position that the toggle, row and column
 * edits work on. ApplyRightChanges carries the changed cells back into the table and makes them
 * the new saved state.
 */
#include "staff/RightsMatrix.h"

#include "core/session/Rights.h"
#include "platform/data/MemTable.h"

namespace {
const QString kRightsCodeColumn = QStringLiteral("tablecode");

// Group, module and operation of a code as whole numbers; false when a part is no number.
bool splitRightCode(const QString &code, int *group, int *module, int *operation)
{
    // The parts are two, three and two characters wide: "0100304" gives group 1, module 3 and
    // operation 4. A code that is too short leaves a part empty, which fails to convert.
    bool okGroup = false;
    bool okModule = false;
    bool okOperation = false;
    *group = QStringView(code).mid(0, 2).toInt(&okGroup);
    *module = QStringView(code).mid(2, 3).toInt(&okModule);
    *operation = QStringView(code).mid(5, 2).toInt(&okOperation);
    return okGroup && okModule && okOperation;
}

// The visible row of the rights table holding the code, -1 when none.
int rightsRowOf(const MemTable &rights, int codeColumn, const QString &code)
{
    for (int r = 0; r < rights.rowCount(); ++r)
        if (rights.value(r, codeColumn).toString() == code)
            return r;
    return -1;
}
} // namespace

RightsMatrix::RightsMatrix(QObject *parent) : QAbstractTableModel(parent) {}

int RightsMatrix::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : kRowCount;
}

int RightsMatrix::columnCount(const QModelIndex &parent) const
{
    // Until FillRightsGrid runs, only the columns before the operations exist. The count therefore
    // depends on m_filled, which may change only inside a model reset.
    return parent.isValid() ? 0 : (m_filled ? kColumnCount : kFirstOperationColumn);
}

QVariant RightsMatrix::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.column(), index.row());
    // Module names are aligned left; their heading and all other cells are centred.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter |
                   (index.column() == 1 && index.row() > 0 ? Qt::AlignLeft : Qt::AlignHCenter));
    return {};
}

Qt::ItemFlags RightsMatrix::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Fixed cells cannot be selected; no cell is edited in place.
    if (index.row() == 0 || index.column() < kFirstOperationColumn)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Row 0 holds the headings, so module row 1 takes entry 0 of the module list, and the first
// operation column takes entry 0 of the operation list.
QString RightsMatrix::text(int column, int row) const
{
    if (row < 0 || row >= kRowCount || column < 0 || column >= kColumnCount)
        return {};
    if (row == 0) {
        if (column == 0)
            return QStringLiteral("序");
        if (column == 1)
            return QStringLiteral("模块名称");
        return m_filled ? RightOperations().value(column - kFirstOperationColumn) : QString();
    }
    if (column == 0)
        return QString::number(row);
    if (column == 1)
        return RightModules().value(row - 1);
    return m_filled ? m_cells[size_t(column)][size_t(row)].mark : QString();
}

bool RightsMatrix::hasModuleName(int row) const
{
    return row >= 1 && row <= kModuleRows && !text(1, row).isEmpty();
}

// A cell can be toggled only when both its module and its operation have a name. The position (0,
// 0) left by BuildRightsGrid fails this test.
bool RightsMatrix::isOperationCell(int column, int row) const
{
    return m_filled && column >= kFirstOperationColumn && column <= kLastOperationColumn &&
           hasModuleName(row) && !text(column, 0).isEmpty();
}

QString RightsMatrix::mark(int column, int row) const
{
    if (column < kFirstOperationColumn || column > kLastOperationColumn || row < 1 || row > kModuleRows)
        return {};
    return m_cells[size_t(column)][size_t(row)].mark;
}

QString RightsMatrix::savedMark(int column, int row) const
{
    if (column < kFirstOperationColumn || column > kLastOperationColumn || row < 1 || row > kModuleRows)
        return {};
    return m_cells[size_t(column)][size_t(row)].saved;
}

bool RightsMatrix::isChanged(int column, int row) const
{
    if (column < kFirstOperationColumn || column > kLastOperationColumn || row < 1 || row > kModuleRows)
        return false;
    return m_cells[size_t(column)][size_t(row)].changed;
}

// The row is the module number and the column the operation number, matching how MarkLoadedRights
// places a code. RightCode takes the row first.
QString RightsMatrix::CellCode(int column, int row)
{
    return RightCode(row, column);
}

// Discards pending changes as well as loaded marks, and hides the operation columns until
// FillRightsGrid.
void RightsMatrix::BuildRightsGrid()
{
    beginResetModel();
    m_filled = false;
    for (auto &column : m_cells)
        for (Cell &cell : column)
            cell = Cell{};
    SelectedRightCol = 0;
    SelectedRightRow = 0;
    endResetModel();
}

// Only adds granted marks and does not clear cells whose code is absent, so BuildRightsGrid has to
// run before another set of rights is loaded.
void RightsMatrix::MarkLoadedRights(const MemTable &rights)
{
    const int codeColumn = rights.isActive() ? rights.fieldIndex(kRightsCodeColumn) : -1;
    if (codeColumn < 0)
        return;
    for (int r = 0; r < rights.rowCount(); ++r) {
        const QString code = rights.value(r, codeColumn).toString();
        int group = 0;
        int module = 0;
        int operation = 0;
        if (!splitRightCode(code, &group, &module, &operation))
            continue;
        // Codes of other groups or outside the grid are passed over. This check also keeps the
        // indexes into m_cells within range.
        if (group != 1 || module < 1 || module > kModuleRows || operation < kFirstOperationColumn ||
            operation > kLastOperationColumn)
            continue;
        Cell &cell = m_cells[size_t(operation)][size_t(module)];
        cell.mark = Granted;
        cell.saved = Granted;
        cell.changed = false;
    }
    if (m_filled)
        cellsChanged(kFirstOperationColumn, 1, kLastOperationColumn, kModuleRows);
}

void RightsMatrix::FillRightsGrid()
{
    beginResetModel();
    m_filled = true;
    // The reset makes attached views read the column count again, now with the operations
    // included.
    endResetModel();
}

void RightsMatrix::selectCell(int column, int row)
{
    SelectedRightCol = column;
    SelectedRightRow = row;
}

// Comparing with the saved mark lets an edit cancel itself: a cell granted and then cleared again
// is no longer changed. The position is not checked here, so callers must pass an operation column
// and a module row.
void RightsMatrix::setMark(int column, int row, const QString &mark)
{
    Cell &cell = m_cells[size_t(column)][size_t(row)];
    cell.mark = mark;
    cell.changed = cell.mark != cell.saved;
}

void RightsMatrix::cellsChanged(int firstColumn, int firstRow, int lastColumn, int lastRow)
{
    // Before the grid is filled the operation columns do not exist for views, so there is nothing
    // to announce.
    if (m_filled)
        Q_EMIT dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn), {Qt::DisplayRole});
}

void RightsMatrix::ToggleRightCell()
{
    const int column = SelectedRightCol;
    const int row = SelectedRightRow;
    if (!isOperationCell(column, row))
        return;
    // Any mark other than Granted, including an empty one, becomes Granted.
    setMark(column, row, mark(column, row) == Granted ? QString() : Granted);
    cellsChanged(column, row, column, row);
}

// An empty mark revokes and any other grants. Rows without a module name are left alone, and views
// get one notification for the whole block.
void RightsMatrix::SetAllRights(const QString &mark)
{
    if (!m_filled)
        return;
    for (int row = 1; row <= kModuleRows; ++row)
        if (hasModuleName(row))
            for (int column = kFirstOperationColumn; column <= kLastOperationColumn; ++column)
                setMark(column, row, mark);
    cellsChanged(kFirstOperationColumn, 1, kLastOperationColumn, kModuleRows);
}

void RightsMatrix::SetRowRights(const QString &mark)
{
    // The row is the one last given to selectCell; row 0, the headings, is refused.
    const int row = SelectedRightRow;
    if (!m_filled || row == 0 || !hasModuleName(row))
        return;
    for (int column = kFirstOperationColumn; column <= kLastOperationColumn; ++column)
        setMark(column, row, mark);
    cellsChanged(kFirstOperationColumn, row, kLastOperationColumn, row);
}

void RightsMatrix::SetColumnRights(const QString &mark)
{
    const int column = SelectedRightCol;
    if (!m_filled || column < kFirstOperationColumn || column > kLastOperationColumn)
        return;
    for (int row = 1; row <= kModuleRows; ++row)
        if (hasModuleName(row))
            setMark(column, row, mark);
    cellsChanged(column, 1, column, kModuleRows);
}

// Counts the changed cells that now carry a mark, which ApplyRightChanges makes sure are in the
// table.
int RightsMatrix::grantsPending() const
{
    int n = 0;
    for (int column = kFirstOperationColumn; column <= kLastOperationColumn; ++column)
        for (int row = 1; row <= kModuleRows; ++row) {
            const Cell &cell = m_cells[size_t(column)][size_t(row)];
            if (cell.changed && !cell.mark.isEmpty())
                ++n;
        }
    return n;
}

// Counts the changed cells whose mark is now empty, whose codes ApplyRightChanges removes.
int RightsMatrix::revocationsPending() const
{
    int n = 0;
    for (int column = kFirstOperationColumn; column <= kLastOperationColumn; ++column)
        for (int row = 1; row <= kModuleRows; ++row) {
            const Cell &cell = m_cells[size_t(column)][size_t(row)];
            if (cell.changed && cell.mark.isEmpty())
                ++n;
        }
    return n;
}

// Answers whether anything is pending, not how many changes there are.
bool RightsMatrix::CountRightChanges() const
{
    return grantsPending() > 0 || revocationsPending() > 0;
}

// Settles one cell at a time and stops at the first failure. Cells done by then are no longer
// marked as changed, so a repeated call goes on with the remaining ones.
bool RightsMatrix::ApplyRightChanges(MemTable &rights)
{
    const int codeColumn = rights.isActive() ? rights.fieldIndex(kRightsCodeColumn) : -1;
    for (int row = 1; row <= kModuleRows; ++row) {
        for (int column = kFirstOperationColumn; column <= kLastOperationColumn; ++column) {
            Cell &cell = m_cells[size_t(column)][size_t(row)];
            if (!cell.changed)
                continue;
            // A missing code column is a failure only once a changed cell is met; with nothing
            // changed the result is true.
            if (codeColumn < 0)
                return false;
            const QString code = CellCode(column, row);
            // Looked up afresh for each cell, because earlier appends and deletions can shift the
            // row numbers.
            const int found = rightsRowOf(rights, codeColumn, code);
            if (!cell.mark.isEmpty()) {
                // A code already in the table is not added twice.
                if (found < 0) {
                    rights.append();
                    if (!rights.setFieldValue(codeColumn, code)) {
                        // Drops the half-made row, so a failed save leaves no record without a
                        // code.
                        rights.cancel();
                        return false;
                    }
                    rights.post();
                }
                cell.mark = Granted;
                cell.saved = Granted;
            } else {
                // A code that is already gone counts as revoked.
                if (found >= 0) {
                    // Record numbers start at 1 and found starts at 0, so row 4 is record 5.
                    rights.setRecNo(found + 1);
                    if (!rights.deleteRow())
                        return false;
                }
                cell.mark.clear();
                cell.saved.clear();
            }
            // Cleared only after the table has taken the change.
            cell.changed = false;
        }
    }
    return true;
}
