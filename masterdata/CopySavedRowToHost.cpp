/*
 * Brings a grid's in-memory table in line with a record just read back, matching columns by name,
 * and keeps the grid between beginUpdate() and endUpdate() meanwhile.
 */
#include "masterdata/CopySavedRowToHost.h"

#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"

bool CopySavedRowToHost(DataGrid *host, const MemTable &saved, bool append, const QString &keyField,
                        qint64 id, const QStringList &skipped)
{
    if (!saved.isActive() || saved.rowCount() < 1)
        return false;
    MemTable *rows = host ? host->table() : nullptr;
    // No open host table still counts as success, because false is kept for a saved record that
    // has no row.
    if (!rows || !rows->isActive())
        return true;
    host->beginUpdate();
    if (append) {
        rows->append();
    } else {
        // The record's row, wherever the host's cursor went meanwhile.
        const int key = rows->fieldIndex(keyField);
        // A missing key column gives key -1 and the loop does not run.
        for (int r = 0; key >= 0 && r < rows->rowCount(); ++r)
            if (rows->value(r, key).toLongLong() == id) {
                // Record numbers start at 1, so row index 0 becomes 1.
                rows->setRecNo(r + 1);
                break;
            }
        rows->edit();
    }
    for (int c = 0; c < rows->columnCount(); ++c) {
        const QString name = rows->column(c).name;
        if (skipped.contains(name, Qt::CaseInsensitive))
            continue;
        const int src = saved.fieldIndex(name);
        if (src >= 0)
            rows->setFieldValue(c, saved.isNull(0, src) ? QVariant() : saved.value(0, src));
    }
    if (rows->state() == MemTable::EditState::Edit || rows->state() == MemTable::EditState::Insert)
        rows->post();
    host->endUpdate();
    return true;
}
