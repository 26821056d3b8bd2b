#include "staff/DeleteWalk.h"

#include "core/RecordRequests.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"

#include <algorithm>
#include <exception>

namespace {
int deleteWalkRowOf(const MemTable &rows, int keyColumn, qint64 id)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, keyColumn).toLongLong() == id)
            return r;
    return -1;
}
} // namespace

std::vector<int> DeleteWalk::SelectedRows(const DataGrid *grid)
{
    if (grid->rowCheckBoxesVisible()) {
        const std::vector<int> ticked = grid->checkedTableRows();
        if (!ticked.empty())
            return ticked;
    }
    return grid->selectedTableRows();
}

std::vector<DeleteWalk::Target> DeleteWalk::Targets(const DataGrid *grid, const MemTable &rows,
                                                    const QString &keyField)
{
    std::vector<Target> targets;
    const int key = rows.fieldIndex(keyField);
    if (key < 0)
        return targets;
    const std::vector<int> order = grid->tableRowsInOrder();
    for (const int row : SelectedRows(grid)) {
        const auto at = std::find(order.begin(), order.end(), row);
        targets.push_back({int(at - order.begin()) + 1, rows.value(row, key).toLongLong()});
    }
    std::sort(targets.begin(), targets.end(),
              [](const Target &a, const Target &b) { return a.number > b.number; });
    return targets;
}

void DeleteWalk::Run(MemTable &rows, HttpClient &client, const QString &table, const QString &keyField,
                     const std::vector<Target> &targets, qint64 ownerId, const QString &notOwn)
{
    const int key = rows.fieldIndex(keyField);
    const int owner = rows.fieldIndex(QStringLiteral("opid"));
    if (key < 0)
        return;
    try {
        for (const Target &t : targets) {
            const int row = deleteWalkRowOf(rows, key, t.id);
            if (row < 0)
                continue;
            if (!notOwn.isEmpty() && (owner < 0 || rows.value(row, owner).toLongLong() != ownerId)) {
                m_failures.addRow(t.number, notOwn);
                m_kept.push_back(t.id);
                continue;
            }
            QString message;
            SrvDelete1(message, client, table, keyField + QLatin1Char('=') + QString::number(t.id));
            if (!message.isEmpty()) {
                m_failures.addRow(t.number, message);
                m_kept.push_back(t.id);
                continue;
            }
            const int now = deleteWalkRowOf(rows, key, t.id);
            if (now >= 0) {
                rows.setRecNo(now + 1);
                rows.deleteRow();
            }
        }
    } catch (const std::exception &e) {
        m_failures.addLine(QStringLiteral("操作失败：") + QString::fromLocal8Bit(e.what()) +
                           QStringLiteral("！"));
    }
}

void DeleteWalk::ReselectKept(DataGrid *grid, const MemTable &rows, const QString &keyField) const
{
    const int key = rows.fieldIndex(keyField);
    if (key < 0)
        return;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (std::find(m_kept.begin(), m_kept.end(), rows.value(r, key).toLongLong()) != m_kept.end())
            grid->setRowChecked(r, true);
}
