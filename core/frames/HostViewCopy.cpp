/*
 * Copies one record into a grid's table inside a beginUpdate/endUpdate pair, then makes the row it
 * went to current.
 */
#include "core/frames/HostViewCopy.h"

#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"

void CopyRowToHostView(DataGrid *hostView, const MemTable &record, bool editCurrent)
{
    MemTable *host = hostView ? hostView->table() : nullptr;
    if (!host || !host->isActive() || !record.isActive() || record.isEmpty())
        return;
    hostView->beginUpdate();
    if (editCurrent) {
        // Record numbers count from 1 and table rows from 0, so table row 4 is record 5.
        if (hostView->currentTableRow() >= 0)
            host->setRecNo(hostView->currentTableRow() + 1);
        host->edit();
    } else {
        host->append();
    }
    for (int c = 0; c < host->columnCount(); ++c) {
        const int from = record.fieldIndex(host->column(c).name);
        if (from < 0)
            break;
        host->setFieldValue(c, record.fieldValue(from));
    }
    host->post();
    // Taken right after the post, so the written row can still be selected once the grid has been
    // refreshed.
    const int row = host->currentRow();
    hostView->endUpdate();
    hostView->refresh();
    if (row >= 0)
        hostView->setCurrentTableRow(row);
}
