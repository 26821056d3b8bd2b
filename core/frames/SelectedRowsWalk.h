#pragma once

#include <QList>
#include <QString>

#include <functional>

class DataGrid;
class MemTable;

// The batch commands of the lists over their selected rows (delete, batch update): one
// request per row, from the last selected row to the first; a row that failed gives one
// line of the failure text, "序号" (or "序号：") + its position in the grid from 1 + "：" +
// the reply; an exception ends the walk with a line of its own.
class SelectedRowsWalk
{
public:
    struct Row
    {
        int position = 0; // 1-based, as the grid's indicator numbers it
        int tableRow = -1;
        qint64 id = 0; // the row's key
    };

    // UI thread: the rows a batch command works on, with their keys, last first: the ticked
    // rows, or the highlighted ones when none is ticked.
    static QList<Row> Collect(const DataGrid *grid, const QString &keyField);

    // Any thread: `request` per row gives the reply's message (empty: done). The ids of the
    // rows done go to `done`, in the order they were walked.
    static QString Run(const QList<Row> &rows, const std::function<QString(const Row &)> &request,
                       const QString &linePrefix, const QString &exceptionPrefix, QList<qint64> *done);

    // UI thread: takes the rows of these keys out of the list table, for good.
    static void RemoveRows(MemTable &table, const QString &keyField, const QList<qint64> &ids);
};
