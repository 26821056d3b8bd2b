/*
 * Turns the grid's selection into plain rows of key and position, sends one request for each while
 * gathering the failure text, and takes finished rows out of a table. Collect copies what it needs
 * from the grid, so Run touches neither grid nor table and only calls the function it is handed.
 * The ids Run reports as done have the form RemoveRows takes.
 */
#include "core/frames/SelectedRowsWalk.h"

#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"

#include <QSet>

#include <exception>

QList<SelectedRowsWalk::Row> SelectedRowsWalk::Collect(const DataGrid *grid, const QString &keyField)
{
    QList<Row> rows;
    const MemTable *table = grid ? grid->table() : nullptr;
    const int key = table ? table->fieldIndex(keyField) : -1;
    // A null grid, a grid without a table and an unknown key field all end here with an empty
    // list.
    if (key < 0)
        return rows;
    // Positions as the indicator shows them: the place among the shown data rows.
    const std::vector<int> order = grid->tableRowsInOrder();
    std::vector<int> selected = grid->checkedTableRows();
    if (selected.empty())
        selected = grid->selectedTableRows();
    // Reversed: rows 2, 5, 7 from the grid are walked as 7, 5, 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        Row r;
        r.tableRow = *it;
        const auto at = std::find(order.begin(), order.end(), *it);
        // Index 4 among the shown rows becomes position 5; 0 means the row is not shown.
        r.position = at == order.end() ? 0 : int(at - order.begin()) + 1;
        r.id = table->value(*it, key).toLongLong();
        rows.append(r);
    }
    return rows;
}

QString SelectedRowsWalk::Run(const QList<Row> &rows, const std::function<QString(const Row &)> &request,
                              const QString &linePrefix, const QString &exceptionPrefix, QList<qint64> *done)
{
    QString failures;
    for (const Row &r : rows) {
        try {
            const QString msg = request(r);
            if (msg.isEmpty()) {
                if (done)
                    done->append(r.id);
            } else {
                failures += linePrefix + QString::number(r.position) + QStringLiteral("：") + msg +
                            QStringLiteral("\r\n");
            }
        } catch (const std::exception &e) {
            // Ids already in done stay there, while the row that threw and those after it are
            // missing from it. A refusal by message, in contrast, lets the walk go on.
            failures += exceptionPrefix + QString::fromLocal8Bit(e.what()) + QStringLiteral("！\r\n");
            break;
        } catch (...) {
            failures += exceptionPrefix + QStringLiteral("未知错误！\r\n");
            break;
        }
    }
    return failures;
}

void SelectedRowsWalk::RemoveRows(MemTable &table, const QString &keyField, const QList<qint64> &ids)
{
    const int key = table.fieldIndex(keyField);
    if (key < 0 || ids.isEmpty())
        return;
    const QSet<qint64> gone(ids.begin(), ids.end());
    // Deleting shifts only the rows behind the deleted one, so going from the end keeps the
    // indexes still to be visited valid.
    for (int r = table.rowCount() - 1; r >= 0; --r)
        if (gone.contains(table.value(r, key).toLongLong())) {
            table.setRecNo(r + 1);
            table.deleteRow();
        }
    table.commitChanges();
    table.first();
}
