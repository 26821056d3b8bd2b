#pragma once

#include "platform/data/MemColumn.h"
#include "platform/data/StoreAllocator.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <bit>
#include <functional>
#include <unordered_map>
#include <vector>

// The client's copy of server rows: columns, rows with current and original values and a
// row state, a cursor, and the pending inserts, edits and deletes since the last load.
// Values are kept column by column in typed vectors so that a large list costs little more
// than its data. Not thread-safe: one thread at a time, as the window's worker rules say.
class MemTable
{
public:
    enum class RowState : quint8 { Unchanged, Inserted, Modified, Deleted, Discarded };
    enum class EditState : quint8 { Inactive, Browse, Edit, Insert };

    MemTable() = default;

    // Structure
    void setColumns(const QVector<MemColumn> &columns); // closes, drops rows
    const QVector<MemColumn> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    const MemColumn &column(int c) const { return m_columns[c]; }
    void setColumnReadOnly(int c, bool readOnly) { m_columns[c].readOnly = readOnly; }
    int fieldIndex(const QString &name) const; // -1 when absent; names compare case-insensitively

    void open();
    void close(); // drops rows and structure, as a closed table has none to show
    bool isActive() const { return m_active; }
    bool isEmpty() const { return m_view.empty(); }
    int rowCount() const { return int(m_view.size()); } // rows not deleted

    // Filter: while it is on, only the rows the predicate accepts are visible (and counted,
    // and reached by the cursor). The text names the filter for its reader; it stays when
    // the filter is switched off. Rows added or edited later are not tested again until the
    // filter is switched on anew. Switching keeps the cursor on its row where that row stays
    // visible, else on the first row.
    using RowFilter = std::function<bool(const MemTable &table, int storageRow)>;
    void setFilter(const QString &text, RowFilter accepts);
    const QString &filterText() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Cursor (rows not deleted, in table order)
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recNo() const { return m_view.empty() ? 0 : m_cur + 1; } // 1-based, 0 when empty
    void setRecNo(int recNo);
    int currentRow() const { return m_view.empty() ? -1 : m_cur; }

    // Values of visible row r (0-based), or of the current row / edit buffer by name.
    QVariant value(int row, int col) const;
    bool isNull(int row, int col) const;
    QVariant fieldValue(const QString &name) const;
    QVariant fieldValue(int col) const;
    // Writes into the edit buffer; false when not editing or the field is unknown.
    bool setFieldValue(const QString &name, const QVariant &v);
    bool setFieldValue(int col, const QVariant &v);
    // Edits one visible row directly (edit + post).
    bool setValue(int row, int col, const QVariant &v);

    // Editing at the cursor
    EditState state() const { return m_state; }
    void append();
    // As append, but the row, once stored, stands before the current row (first in an
    // empty table).
    void insert();
    bool edit();
    void post();
    void cancel();
    bool deleteRow();

    // Handlers of the table's owner, kept across loads, commits and takeRows. The
    // before-post handler runs when an edited or inserted row is about to be stored, with
    // the row still in its edit state, so it can set fields; the after-post handler runs once
    // the row is stored, the after-delete handler once a row is deleted.
    using RowHandler = std::function<void(MemTable &table)>;
    void setBeforePost(RowHandler handler) { m_hooks.beforePost = std::move(handler); }
    void setAfterPost(RowHandler handler) { m_hooks.afterPost = std::move(handler); }
    void setAfterDelete(RowHandler handler) { m_hooks.afterDelete = std::move(handler); }

    // Takes over structure, rows, changes and cursor of a table filled elsewhere (a
    // worker's detached read), leaving that one closed. Readers see fresh storage rows.
    void takeRows(MemTable &&other);

    // Change log
    int changeCount() const;
    struct Change
    {
        int storageRow;
        RowState state;
    };
    std::vector<Change> pendingChanges() const; // inserts, edits and deletes in row order
    QVariant storedValue(int storageRow, int col) const;
    // Direct reads of a stored cell for readers of many rows (sorts, exports), without a
    // variant: the storage class tells which one holds the column's values. Int holds
    // whole numbers, flags, dates (Julian day), times and date-times as stored (see
    // dateTimeToStored).
    StorageClass storageClass(int col) const { return m_store[size_t(col)].cls; }
    bool storedIsNull(int storageRow, int col) const
    {
        return m_store[size_t(col)].nulls[size_t(storageRow)];
    }
    qint64 storedInt(int storageRow, int col) const { return m_store[size_t(col)].nums[size_t(storageRow)]; }
    double storedFloat(int storageRow, int col) const
    {
        return std::bit_cast<double>(m_store[size_t(col)].nums[size_t(storageRow)]);
    }
    const QString &storedText(int storageRow, int col) const
    {
        return m_store[size_t(col)].texts[size_t(storageRow)];
    }
    const QByteArray &storedBytes(int storageRow, int col) const
    {
        return m_store[size_t(col)].bytes[size_t(storageRow)];
    }
    QVariant originalValue(int storageRow, int col) const;
    RowState rowState(int visibleRow) const;
    int storageRow(int visibleRow) const { return m_view[size_t(visibleRow)]; }
    // Changes whenever storage rows are numbered afresh (close, commitChanges): what a
    // reader keeps by storage row is stale from then on.
    quint64 storageGeneration() const { return m_generation; }
    void commitChanges(); // pending changes become the loaded state

    // Copies one visible row of another table in as a new unchanged row, matching columns
    // by name; a column the other table lacks stays NULL.
    void appendRowFrom(const MemTable &src, int srcRow);

    // Fast filling by a loader: rows are appended as unchanged, cells set by column.
    int addLoadedRow();
    void setLoadedInt(int col, qint64 v) { m_store[size_t(col)].setInt(m_rows - 1, v); }
    void setLoadedFloat(int col, double v) { m_store[size_t(col)].setFloat(m_rows - 1, v); }
    void setLoadedText(int col, QString &&v) { m_store[size_t(col)].setText(m_rows - 1, std::move(v)); }
    void setLoadedBytes(int col, QByteArray &&v) { m_store[size_t(col)].setBytes(m_rows - 1, std::move(v)); }
    void setLoadedNull(int col) { m_store[size_t(col)].setNull(m_rows - 1); }
    // The row last added stands in the given state: Inserted and Modified are pending
    // changes, Deleted also leaves the visible rows. keepLoadedOriginal() first makes the
    // values set so far the row's original values (a modified row's values before its edit).
    void keepLoadedOriginal();
    void setLoadedRowState(RowState state);
    void reserveRows(int n);

    // Heap bytes held for the rows (estimate), for the benchmarks.
    qint64 memoryBytes() const;

    static qint64 dateTimeToStored(const QDateTime &dt);
    static QDateTime storedToDateTime(qint64 v);

private:
    struct Store
    {
        template <typename T>
        using Vector = std::vector<T, StoreAllocator<T>>;
        StorageClass cls = StorageClass::Text;
        Vector<qint64> nums; // Int values, or Float values bit-cast
        Vector<QString> texts;
        Vector<QByteArray> bytes;
        Vector<bool> nulls; // true: NULL
        void resize(int n);
        void reserve(int n);
        qint64 bytesFor(int n) const;                        // what reserve(n) takes
        void takeFrom(const std::shared_ptr<StoreArena> &arena); // an empty store's vectors
        // Inline: a loader sets every cell of a list through them.
        void setNull(int r)
        {
            nulls[size_t(r)] = true;
            if (cls == StorageClass::Text)
                texts[size_t(r)] = QString();
            else if (cls == StorageClass::Bytes)
                bytes[size_t(r)] = QByteArray();
        }
        void setInt(int r, qint64 v)
        {
            nums[size_t(r)] = v;
            nulls[size_t(r)] = false;
        }
        void setFloat(int r, double v)
        {
            nums[size_t(r)] = std::bit_cast<qint64>(v);
            nulls[size_t(r)] = false;
        }
        void setText(int r, QString &&v)
        {
            texts[size_t(r)] = std::move(v);
            nulls[size_t(r)] = false;
        }
        void setBytes(int r, QByteArray &&v)
        {
            bytes[size_t(r)] = std::move(v);
            nulls[size_t(r)] = false;
        }
    };

    QVariant cell(int storageRow, int col) const;
    void putCell(int storageRow, int col, const QVariant &v);
    QVector<QVariant> rowValues(int storageRow) const;
    void resetCursor();
    void rebuildNameIndex();
    void storeBuffer();

    QVector<MemColumn> m_columns;
    QHash<QString, int> m_nameIndex; // lower-case name -> column
    std::vector<Store> m_store;
    std::vector<RowState> m_rowState;
    std::unordered_map<int, QVector<QVariant>> m_original; // storage row -> values before its first edit
    std::vector<int> m_view;                               // visible rows -> storage rows
    int m_rows = 0;                                        // storage rows
    int m_cur = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_active = false;
    quint64 m_generation = 0;
    EditState m_state = EditState::Inactive;
    QVector<QVariant> m_buffer; // edit or insert buffer
    QString m_filterText;
    RowFilter m_filter;
    bool m_filtered = false;

    void rebuildView();
    int m_insertAt = -1;        // visible position of the row being inserted; -1 at the end
    struct Hooks
    {
        RowHandler beforePost;
        RowHandler afterPost;
        RowHandler afterDelete;
    };
    Hooks m_hooks;
    bool m_posting = false;         // a handler's own post does not run the handlers again
    bool m_storedByHandler = false; // the before-post handler stored the row itself
};
