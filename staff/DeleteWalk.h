#pragma once

#include "core/frames/SelectedRowsWalk.h"

#include <QList>
#include <QString>

class DataGrid;
class HttpClient;
class MemTable;
class QWidget;

// The delete of the rows selected in a fixed list, on the shared walk of the selected rows:
// each row by its key, from the last selected up; a row the server deletes leaves the table,
// any other answer becomes a line "序号" + the row's number in the grid + "：" + the answer;
// an exception ends the walk with "操作失败：" + its message + "！". Lists of records that
// belong to their writer pass the writer's rows only and list the others with their own text.
class DeleteWalk
{
public:
    using Target = SelectedRowsWalk::Row;

    // On the UI thread, before the grid stops following its table: the rows selected (the
    // ticked ones, or the highlighted ones when none is ticked), the last first.
    static QList<Target> Targets(const DataGrid *grid, const QString &keyField)
    {
        return SelectedRowsWalk::Collect(grid, keyField);
    }

    // On the worker, while the grid does not follow the table. notOwn not empty: a row whose
    // opid is not ownerId is listed with it and not sent.
    void Run(MemTable &rows, HttpClient &client, const QString &table, const QString &keyField,
             const QList<Target> &targets, qint64 ownerId = 0, const QString &notOwn = {});

    const QString &failures() const { return m_failures; }
    // The failed-records dialog when a row failed.
    void ShowFailures(QWidget *owner) const;

    // On the UI thread, after the grid follows the table again: the rows that stayed are
    // selected (ticked).
    void ReselectKept(DataGrid *grid, const MemTable &rows, const QString &keyField) const;

private:
    QString m_failures;
    QList<qint64> m_kept;
};
