/*
 * Deletes chosen records on the server one at a time and keeps the local table in step. Run sends
 * the requests through SelectedRowsWalk and remembers the failure text and the ids that stayed;
 * ShowFailures and ReselectKept then use these results, so they belong after Run. Rows are found
 * by key each time, because each deletion shifts the row numbers.
 */
#include "staff/DeleteWalk.h"

#include "core/protocol/RecordRequests.h"
#include "core/frames/TFrm_Clt_ShowBillInfo.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"

namespace {
int deleteWalkRowOf(const MemTable &rows, int keyColumn, qint64 id)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, keyColumn).toLongLong() == id)
            return r;
    return -1;
}
} // namespace

void DeleteWalk::Run(MemTable &rows, HttpClient &client, const QString &table, const QString &keyField,
                     const QList<Target> &targets, qint64 ownerId, const QString &notOwn)
{
    const int key = rows.fieldIndex(keyField);
    const int owner = rows.fieldIndex(QStringLiteral("opid"));
    // Without the key column there is nothing to address a row by, so the walk does not start and
    // no request is sent.
    if (key < 0)
        return;
    QList<qint64> done;
    m_failures = SelectedRowsWalk::Run(
        targets,
        [&](const Target &t) {
            const int row = deleteWalkRowOf(rows, key, t.id);
            // With ownerId 7, a row whose opid is 9 gets the notOwn text as its answer and no
            // request goes out. A table without an opid column counts as not owned.
            if (row >= 0 && !notOwn.isEmpty() &&
                (owner < 0 || rows.value(row, owner).toLongLong() != ownerId))
                return notOwn;
            QString message;
            SrvDelete1(message, client, table, keyField + QLatin1Char('=') + QString::number(t.id));
            if (message.isEmpty()) {
                if (const int now = deleteWalkRowOf(rows, key, t.id); now >= 0) {
                    // setRecNo counts from 1 and the row index from 0, so row 4 is record 5;
                    // deleteRow then removes that current record.
                    rows.setRecNo(now + 1);
                    rows.deleteRow();
                }
            }
            return message;
        },
        QStringLiteral("序号"), QStringLiteral("操作失败："), &done);
    // Whatever the walk did not enter in done is kept, which includes targets it never reached.
    for (const Target &t : targets)
        if (!done.contains(t.id))
            m_kept.append(t.id);
}

void DeleteWalk::ShowFailures(QWidget *owner) const
{
    if (!m_failures.isEmpty())
        ShowFailedRecords(owner, m_failures);
}

void DeleteWalk::ReselectKept(DataGrid *grid, const MemTable &rows, const QString &keyField) const
{
    const int key = rows.fieldIndex(keyField);
    if (key < 0)
        return;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (m_kept.contains(rows.value(r, key).toLongLong()))
            grid->setRowChecked(r, true);
}
