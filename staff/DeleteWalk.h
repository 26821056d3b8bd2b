#pragma once

#include "core/FailedRecords.h"

#include <QString>

#include <vector>

class DataGrid;
class HttpClient;
class MemTable;

// The delete of the rows selected in a list: each row by its key, from the bottom of the grid
// up; a row the server deletes leaves the table, any other answer becomes a line "序号" +
// the row's number in the grid + "：" + the answer in the failure text; an exception ends the
// walk with "操作失败：" + its message + "！". Lists of records that belong to their writer
// pass the writer's rows only and list the others with their own text.
class DeleteWalk
{
public:
    struct Target
    {
        int number = 0; // in the grid, from 1
        qint64 id = 0;
    };

    // On the UI thread, before the grid stops following its table: the rows selected (the
    // ticked ones, or the highlighted ones when none is ticked), the last first.
    static std::vector<Target> Targets(const DataGrid *grid, const MemTable &rows, const QString &keyField);
    // The rows a batch command works on, in the grid's order.
    static std::vector<int> SelectedRows(const DataGrid *grid);

    // On the worker, while the grid does not follow the table. notOwn not empty: a row whose
    // opid is not ownerId is listed with it and not sent.
    void Run(MemTable &rows, HttpClient &client, const QString &table, const QString &keyField,
             const std::vector<Target> &targets, qint64 ownerId = 0, const QString &notOwn = {});

    const FailedRecords &failures() const { return m_failures; }
    // The keys of the rows that stayed (refused or not the writer's).
    const std::vector<qint64> &kept() const { return m_kept; }

    // On the UI thread, after the grid follows the table again: the rows that stayed are
    // selected (ticked).
    void ReselectKept(DataGrid *grid, const MemTable &rows, const QString &keyField) const;

private:
    FailedRecords m_failures;
    std::vector<qint64> m_kept;
};
