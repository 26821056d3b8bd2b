/*
 * Keeps cells column by column in m_store under storage row numbers, while m_view lists the
 * storage rows that show and m_cur is an index into m_view. An edit gathers in m_buffer until
 * post() runs the handlers and has storeBuffer() write it through putCell(), with the earlier
 * values kept in m_original. Deleting takes a row out of m_view and marks its state but leaves its
 * cells, so the change log can still read them. setColumns() closes the table, so open() has to
 * follow before rows can be edited.
 */
#include "platform/data/MemTable.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <unordered_set>
#include <bit>

namespace {
constexpr qint64 kMsPerDay = 86400000;
}

// --- Store -------------------------------------------------------------------------------

void MemTable::Store::resize(int n)
{
    // Only the vector of the column's class is sized; cells added start as NULL, and those already
    // there keep their flag.
    switch (cls) {
    case StorageClass::Int:
    case StorageClass::Float: nums.resize(size_t(n)); break;
    case StorageClass::Text: texts.resize(size_t(n)); break;
    case StorageClass::Bytes: bytes.resize(size_t(n)); break;
    }
    nulls.resize(size_t(n), true);
}

void MemTable::Store::reserve(int n)
{
    switch (cls) {
    case StorageClass::Int:
    case StorageClass::Float: nums.reserve(size_t(n)); break;
    case StorageClass::Text: texts.reserve(size_t(n)); break;
    case StorageClass::Bytes: bytes.reserve(size_t(n)); break;
    }
    nulls.reserve(size_t(n));
}

qint64 MemTable::Store::bytesFor(int n) const
{
    constexpr qint64 kAlign = 64; // room for each vector's alignment
    qint64 values = 0;
    switch (cls) {
    case StorageClass::Int:
    case StorageClass::Float: values = qint64(n) * qint64(sizeof(qint64)); break;
    case StorageClass::Text: values = qint64(n) * qint64(sizeof(QString)); break;
    case StorageClass::Bytes: values = qint64(n) * qint64(sizeof(QByteArray)); break;
    }
    // The null flags take one bit a row, rounded up to 8-byte words: 100 rows need (100 + 63) / 64
    // = 2 words, 16 bytes.
    return values + (qint64(n) + 63) / 64 * 8 + 2 * kAlign;
}

void MemTable::Store::takeFrom(const std::shared_ptr<StoreArena> &arena)
{
    // The vectors are replaced, so cells they held would be lost.
    nums = Vector<qint64>(StoreAllocator<qint64>(arena));
    texts = Vector<QString>(StoreAllocator<QString>(arena));
    bytes = Vector<QByteArray>(StoreAllocator<QByteArray>(arena));
    nulls = Vector<bool>(StoreAllocator<bool>(arena));
}

// --- Structure ---------------------------------------------------------------------------

void MemTable::setColumns(const QVector<MemColumn> &columns)
{
    // Has to come first, because close() also clears m_columns.
    close();
    m_columns = columns;
    rebuildNameIndex();
    m_store.assign(size_t(m_columns.size()), Store());
    for (int c = 0; c < m_columns.size(); ++c)
        m_store[size_t(c)].cls = storageClassOf(m_columns[c].kind);
}

void MemTable::rebuildNameIndex()
{
    m_nameIndex.clear();
    m_nameIndex.reserve(m_columns.size());
    // Of names that are equal without regard to case, the last column wins, since insert()
    // replaces the earlier entry.
    for (int c = 0; c < m_columns.size(); ++c)
        m_nameIndex.insert(m_columns[c].name.toLower(), c);
}

int MemTable::fieldIndex(const QString &name) const
{
    auto it = m_nameIndex.constFind(name.toLower());
    return it == m_nameIndex.constEnd() ? -1 : it.value();
}

void MemTable::open()
{
    m_active = true;
    m_state = EditState::Browse;
    // Takes m_eof from the view as it stands now; addLoadedRow() does not update the flag, so rows
    // loaded before open() are the ones it reflects.
    resetCursor();
}

void MemTable::close()
{
    // The filter's text, predicate and switch are left as they are; rows loaded afterwards enter
    // the view untested until rebuildView() runs.
    ++m_generation;
    m_active = false;
    m_state = EditState::Inactive;
    m_columns.clear();
    m_nameIndex.clear();
    m_store.clear();
    m_rowState.clear();
    m_original.clear();
    m_view.clear();
    m_buffer.clear();
    m_rows = 0;
    resetCursor();
}

void MemTable::reserveRows(int n)
{
    // The stores of a large table still empty come from one block of their own.
    if (m_rows == 0 && n > 0) {
        qint64 bytes = 0;
        for (const Store &s : m_store)
            bytes += s.bytesFor(n);
        // When no arena comes back, the stores keep the allocators they have and reserve below as
        // usual.
        if (const std::shared_ptr<StoreArena> arena = StoreArena::create(bytes))
            for (Store &s : m_store)
                s.takeFrom(arena);
    }
    // Has to follow takeFrom(), which would throw away room reserved earlier.
    for (Store &s : m_store)
        s.reserve(n);
    m_rowState.reserve(size_t(n));
    m_view.reserve(size_t(n));
}

int MemTable::addLoadedRow()
{
    // Every store grows by one NULL cell, so the columns stay equally long and a cell the loader
    // never sets reads as NULL.
    for (Store &s : m_store) {
        switch (s.cls) {
        case StorageClass::Int:
        case StorageClass::Float: s.nums.push_back(0); break;
        case StorageClass::Text: s.texts.emplace_back(); break;
        case StorageClass::Bytes: s.bytes.emplace_back(); break;
        }
        s.nulls.push_back(true);
    }
    m_rowState.push_back(RowState::Unchanged);
    m_view.push_back(m_rows);
    return m_rows++;
}

void MemTable::keepLoadedOriginal()
{
    // Has to run before the loader overwrites the cells with the edited values, and the row must
    // then be marked Modified, as setLoadedRowState() drops the copy for other states.
    if (m_rows > 0)
        m_original[m_rows - 1] = rowValues(m_rows - 1);
}

void MemTable::setLoadedRowState(RowState state)
{
    if (m_rows == 0)
        return;
    const int r = m_rows - 1;
    m_rowState[size_t(r)] = state;
    if (state != RowState::Modified)
        m_original.erase(r);
    // The row is at the back of the view only while it still shows, so marking it twice removes
    // nothing further.
    if ((state == RowState::Deleted || state == RowState::Discarded) && !m_view.empty() &&
        m_view.back() == r) {
        // The cursor may have stood on this row, and m_eof has to become true if the view is now
        // empty.
        m_view.pop_back();
        resetCursor();
    }
}

// --- Filter ------------------------------------------------------------------------------

void MemTable::setFilter(const QString &text, RowFilter accepts)
{
    m_filterText = text;
    m_filter = std::move(accepts);
    if (m_filtered)
        rebuildView();
}

void MemTable::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    rebuildView();
}

void MemTable::rebuildView()
{
    // The edit buffer belongs to the row at m_cur, an index that may mean another row once the
    // view is rebuilt.
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    // Remembered by storage row, since visible positions shift: with view {0, 2, 5} and m_cur 1
    // this is 2, and if {2, 5} remains, the row is found at position 0 and becomes record 1.
    const int current = m_view.empty() ? -1 : m_view[size_t(m_cur)];
    m_view.clear();
    for (int r = 0; r < m_rows; ++r) {
        const RowState s = m_rowState[size_t(r)];
        if (s == RowState::Deleted || s == RowState::Discarded)
            continue;
        // A filter switched on without a predicate lets all rows through.
        if (m_filtered && m_filter && !m_filter(*this, r))
            continue;
        m_view.push_back(r);
    }
    resetCursor();
    const auto it = std::find(m_view.begin(), m_view.end(), current);
    if (it != m_view.end())
        setRecNo(int(it - m_view.begin()) + 1);
}

// --- Cursor ------------------------------------------------------------------------------

void MemTable::resetCursor()
{
    // In an empty view m_cur is still 0, so it may index m_view only after a check that the view
    // has rows.
    m_cur = 0;
    m_bof = true;
    m_eof = m_view.empty();
}

void MemTable::first()
{
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    resetCursor();
}

void MemTable::next()
{
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    m_bof = false;
    // On the last row the cursor stays put and only m_eof rises: with three rows, m_cur remains 2.
    // A loop that runs until eof() therefore still visits the last row.
    if (m_view.empty() || m_cur + 1 >= int(m_view.size()))
        m_eof = true;
    else
        ++m_cur;
}

void MemTable::prior()
{
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    m_eof = m_view.empty();
    // As next() never moves past the last row, going back from the end of three rows leads from 2
    // to 1.
    if (m_cur <= 0)
        m_bof = true;
    else
        --m_cur;
}

void MemTable::last()
{
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    m_cur = m_view.empty() ? 0 : int(m_view.size()) - 1;
    // Set although the cursor stands on a valid row, so a loop that tests eof() stops at once
    // after last().
    m_eof = true;
    m_bof = m_view.empty();
}

void MemTable::setRecNo(int recNo)
{
    // A number out of range leaves the cursor and both flags as they were.
    if (recNo < 1 || recNo > int(m_view.size()))
        return;
    m_cur = recNo - 1;
    m_eof = m_bof = false;
}

// --- Values ------------------------------------------------------------------------------

qint64 MemTable::dateTimeToStored(const QDateTime &dt)
{
    // Julian day times milliseconds per day, plus the time of day: 1970-01-01 06:00 is day
    // 2440588, giving 2440588 * 86400000 + 21600000 = 210866824800000. The time zone of dt is not
    // kept.
    return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime MemTable::storedToDateTime(qint64 v)
{
    qint64 day = v / kMsPerDay;
    qint64 ms = v % kMsPerDay;
    // Division truncates toward zero, so a value before day 0 leaves a negative remainder: -1
    // gives day 0 and -1 ms, corrected to day -1 and 86399999 ms.
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    // Wall-clock values: kept as written, never shifted by a time zone.
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)), QTimeZone::utc());
}

QVariant MemTable::cell(int storageRow, int col) const
{
    const Store &s = m_store[size_t(col)];
    // Tested first, because a NULL cell still has a filler value in its vector.
    if (s.nulls[size_t(storageRow)])
        return {};
    switch (s.cls) {
    case StorageClass::Int: {
        const qint64 v = s.nums[size_t(storageRow)];
        switch (m_columns[col].kind) {
        case FieldKind::Boolean: return QVariant(v != 0);
        case FieldKind::Date: return QVariant(QDate::fromJulianDay(v));
        case FieldKind::Time:
            // QTime covers a single day, so a value outside it comes back as the plain number.
            if (v >= 0 && v < kMsPerDay)
                return QVariant(QTime::fromMSecsSinceStartOfDay(int(v)));
            return QVariant(v);
        case FieldKind::DateTime:
        case FieldKind::TimeStamp: return QVariant(storedToDateTime(v));
        case FieldKind::LargeInt: return QVariant(v);
        // Only LargeInt returns the full 64 bits; the remaining kinds are handed out as int.
        default: return QVariant(int(v));
        }
    }
    case StorageClass::Float: return QVariant(std::bit_cast<double>(s.nums[size_t(storageRow)]));
    case StorageClass::Text: return QVariant(s.texts[size_t(storageRow)]);
    case StorageClass::Bytes: return QVariant(s.bytes[size_t(storageRow)]);
    }
    return {};
}

void MemTable::putCell(int storageRow, int col, const QVariant &v)
{
    Store &s = m_store[size_t(col)];
    // An invalid or null variant becomes NULL, while one holding the text "" is stored as a value.
    if (!v.isValid() || v.isNull()) {
        s.setNull(storageRow);
        return;
    }
    switch (s.cls) {
    case StorageClass::Int:
        switch (m_columns[col].kind) {
        case FieldKind::Date: s.setInt(storageRow, v.toDate().toJulianDay()); return;
        case FieldKind::Time:
            // A number is stored unchanged, which lets a time that cell() returned as a plain
            // number be written back.
            if (v.typeId() == QMetaType::QTime)
                s.setInt(storageRow, v.toTime().msecsSinceStartOfDay());
            else
                s.setInt(storageRow, v.toLongLong());
            return;
        case FieldKind::DateTime:
        case FieldKind::TimeStamp: s.setInt(storageRow, dateTimeToStored(v.toDateTime())); return;
        case FieldKind::Boolean: s.setInt(storageRow, v.toBool() ? 1 : 0); return;
        default: s.setInt(storageRow, v.toLongLong()); return;
        }
    case StorageClass::Float: s.setFloat(storageRow, v.toDouble()); return;
    case StorageClass::Text: s.setText(storageRow, v.toString()); return;
    case StorageClass::Bytes: s.setBytes(storageRow, v.toByteArray()); return;
    }
}

QVector<QVariant> MemTable::rowValues(int storageRow) const
{
    QVector<QVariant> values;
    values.reserve(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        values.append(cell(storageRow, c));
    return values;
}

QVariant MemTable::value(int row, int col) const
{
    if (row < 0 || row >= int(m_view.size()) || col < 0 || col >= m_columns.size())
        return {};
    return cell(m_view[size_t(row)], col);
}

bool MemTable::isNull(int row, int col) const
{
    if (row < 0 || row >= int(m_view.size()) || col < 0 || col >= m_columns.size())
        return true;
    return m_store[size_t(col)].nulls[size_t(m_view[size_t(row)])];
}

QVariant MemTable::fieldValue(int col) const
{
    if (col < 0 || col >= m_columns.size())
        return {};
    // The buffer is read during an edit, so callers see values not yet posted; for an insert there
    // is no stored row to read at all.
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        return m_buffer.value(col);
    return value(m_cur, col);
}

QVariant MemTable::fieldValue(const QString &name) const
{
    // An unknown name becomes index -1, for which the overload returns an invalid variant.
    return fieldValue(fieldIndex(name));
}

bool MemTable::setFieldValue(int col, const QVariant &v)
{
    if ((m_state != EditState::Edit && m_state != EditState::Insert) || col < 0 || col >= m_columns.size())
        return false;
    // The value is kept as given; putCell() converts it to the column's type when the row is
    // stored.
    m_buffer[col] = v;
    return true;
}

bool MemTable::setFieldValue(const QString &name, const QVariant &v)
{
    return setFieldValue(fieldIndex(name), v);
}

bool MemTable::setValue(int row, int col, const QVariant &v)
{
    if (row < 0 || row >= int(m_view.size()) || col < 0 || col >= m_columns.size())
        return false;
    // Has to happen before m_cur moves, since storeBuffer() writes an edit to the row at m_cur.
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    m_cur = row;
    m_eof = m_bof = false;
    if (!edit())
        return false;
    m_buffer[col] = v;
    post();
    return true;
}

// --- Editing -----------------------------------------------------------------------------

void MemTable::append()
{
    if (!m_active)
        return;
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    // Holds one invalid variant per column, so a field not set is stored as NULL. No row exists
    // until post(), which lets cancel() simply drop the buffer.
    m_buffer = QVector<QVariant>(m_columns.size());
    m_state = EditState::Insert;
    m_insertAt = -1;
}

void MemTable::insert()
{
    if (!m_active)
        return;
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    m_buffer = QVector<QVariant>(m_columns.size());
    m_state = EditState::Insert;
    m_insertAt = m_view.empty() ? -1 : m_cur;
}

bool MemTable::edit()
{
    if (!m_active || m_view.empty())
        return false;
    // The inserted row becomes the current one when stored, so the edit then begins on that same
    // row.
    if (m_state == EditState::Insert)
        post();
    // An edit under way keeps its buffer; reading the row again would lose the values set so far.
    if (m_state == EditState::Edit)
        return true;
    m_buffer = rowValues(m_view[size_t(m_cur)]);
    m_state = EditState::Edit;
    return true;
}

void MemTable::post()
{
    if (m_state != EditState::Insert && m_state != EditState::Edit)
        return;
    if (m_posting) {
        // A handler stores the row itself; the handlers around it still run once.
        storeBuffer();
        // Tells the outer post() that the edit state ended by storing and not by cancelling.
        m_storedByHandler = true;
        return;
    }
    if (m_hooks.beforePost) {
        m_posting = true;
        m_storedByHandler = false;
        m_hooks.beforePost(*this);
        m_posting = false;
        // Three outcomes after the handler: still editing, so the row is stored here; ended with
        // m_storedByHandler set, so only the after-post handler remains; ended without it, so
        // nothing was stored and that handler must not run.
        if (m_state == EditState::Insert || m_state == EditState::Edit)
            storeBuffer();
        else if (!m_storedByHandler)
            return; // the handler cancelled the row
    } else {
        storeBuffer();
    }
    if (m_hooks.afterPost) {
        m_posting = true;
        m_hooks.afterPost(*this);
        m_posting = false;
    }
}

void MemTable::storeBuffer()
{
    if (m_state == EditState::Insert) {
        const int r = addLoadedRow();
        m_rowState[size_t(r)] = RowState::Inserted;
        for (int c = 0; c < m_columns.size(); ++c)
            putCell(r, c, m_buffer[c]);
        m_cur = int(m_view.size()) - 1;
        // The new row was added at the end and is moved to its place: with view {0, 1, 2} and
        // m_insertAt 1, row 3 makes {0, 1, 2, 3}, then {0, 3, 1, 2}, and m_cur becomes 1. Storage
        // rows keep their numbers.
        if (m_insertAt >= 0 && m_insertAt < m_cur) {
            m_view.pop_back();
            m_view.insert(m_view.begin() + m_insertAt, r);
            m_cur = m_insertAt;
        }
        m_insertAt = -1;
        m_eof = m_bof = false;
    } else if (m_state == EditState::Edit) {
        const int r = m_view[size_t(m_cur)];
        const QVector<QVariant> before = rowValues(r);
        // Posting an edit that changed nothing leaves the row state alone, so it does not count as
        // a change.
        if (before != m_buffer) {
            // Only the first edit of a loaded row saves its values. A Modified row keeps its older
            // original, and an Inserted row stays Inserted.
            if (m_rowState[size_t(r)] == RowState::Unchanged) {
                m_original.emplace(r, before);
                m_rowState[size_t(r)] = RowState::Modified;
            }
            for (int c = 0; c < m_columns.size(); ++c)
                putCell(r, c, m_buffer[c]);
        }
    } else {
        return;
    }
    m_buffer.clear();
    m_state = EditState::Browse;
}

void MemTable::cancel()
{
    if (m_state == EditState::Edit || m_state == EditState::Insert) {
        m_buffer.clear();
        m_state = EditState::Browse;
    }
}

bool MemTable::deleteRow()
{
    // The row being inserted was never stored, so dropping the buffer is the whole deletion and
    // the after-delete handler does not run.
    if (m_state == EditState::Insert) {
        cancel();
        return true;
    }
    cancel();
    if (!m_active || m_view.empty())
        return false;
    const int r = m_view[size_t(m_cur)];
    // A row inserted since the load becomes Discarded, which the change log skips; a loaded row
    // becomes Deleted and is reported.
    m_rowState[size_t(r)] = m_rowState[size_t(r)] == RowState::Inserted ? RowState::Discarded : RowState::Deleted;
    m_view.erase(m_view.begin() + m_cur);
    // The cursor keeps its position and so lands on the following row; after deleting the last of
    // three, it steps from 2 to 1.
    if (m_cur >= int(m_view.size()))
        m_cur = std::max(0, int(m_view.size()) - 1);
    m_eof = m_view.empty();
    m_bof = m_view.empty();
    // Shares m_posting with post(): a delete made inside a handler does not call this one again,
    // and a post made inside this one stores without handlers.
    if (m_hooks.afterDelete && !m_posting) {
        m_posting = true;
        m_hooks.afterDelete(*this);
        m_posting = false;
    }
    return true;
}

// --- Change log --------------------------------------------------------------------------

int MemTable::changeCount() const
{
    int n = 0;
    // Goes through the storage rows, so deleted rows and rows hidden by the filter count too.
    for (RowState s : m_rowState)
        if (s == RowState::Inserted || s == RowState::Modified || s == RowState::Deleted)
            ++n;
    return n;
}

std::vector<MemTable::Change> MemTable::pendingChanges() const
{
    std::vector<Change> out;
    for (int r = 0; r < m_rows; ++r) {
        const RowState s = m_rowState[size_t(r)];
        // The storage rows reported fit storedValue() and originalValue() until m_generation
        // changes.
        if (s == RowState::Inserted || s == RowState::Modified || s == RowState::Deleted)
            out.push_back({r, s});
    }
    return out;
}

QVariant MemTable::storedValue(int storageRow, int col) const
{
    if (storageRow < 0 || storageRow >= m_rows || col < 0 || col >= m_columns.size())
        return {};
    return cell(storageRow, col);
}

QVariant MemTable::originalValue(int storageRow, int col) const
{
    auto it = m_original.find(storageRow);
    // A row without an entry was never edited, so its stored cells are its original values.
    if (it != m_original.end())
        return it->second.value(col);
    return storedValue(storageRow, col);
}

MemTable::RowState MemTable::rowState(int visibleRow) const
{
    // Not range-checked: visibleRow must lie between 0 and rowCount() - 1.
    return m_rowState[size_t(m_view[size_t(visibleRow)])];
}

void MemTable::takeRows(MemTable &&other)
{
    if (&other == this)
        return;
    // One above the higher of the two is new to both tables: generations 4 and 7 both become 8, so
    // readers of either see their storage rows as stale.
    const quint64 generation = std::max(m_generation, other.m_generation);
    // Set aside because the move replaces every member; the filter, by contrast, comes over from
    // the other table.
    Hooks hooks = std::move(m_hooks);
    *this = std::move(other);
    m_hooks = std::move(hooks);
    m_posting = false;
    m_generation = generation + 1;
    // A moved-from table is not reliably empty, so it is replaced by a fresh, closed one.
    other = MemTable();
    other.m_generation = generation + 1;
}

void MemTable::commitChanges()
{
    // An edit still open belongs to the changes being committed.
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    // Keep the rows not deleted (a filter's hidden ones too), in their order, all unchanged.
    MemTable kept;
    kept.setColumns(m_columns);
    // With a filter on, more rows than this may be kept; the stores then grow as rows are added.
    kept.reserveRows(int(m_view.size()));
    for (int r = 0; r < m_rows; ++r) {
        const RowState s = m_rowState[size_t(r)];
        if (s == RowState::Deleted || s == RowState::Discarded)
            continue;
        // Numbers the rows without gaps: if row 1 of 0 to 3 was deleted, rows 2 and 3 become 1 and
        // 2.
        const int k = kept.addLoadedRow();
        for (int c = 0; c < m_columns.size(); ++c)
            kept.putCell(k, c, cell(r, c));
    }
    // What must outlive the commit is saved here, since the move below overwrites it with the
    // defaults of kept.
    const int cur = m_cur;
    const bool active = m_active;
    const quint64 generation = m_generation;
    QString filterText = std::move(m_filterText);
    RowFilter filter = std::move(m_filter);
    const bool filtered = m_filtered;
    Hooks hooks = std::move(m_hooks);
    *this = std::move(kept);
    m_hooks = std::move(hooks);
    // Continues from this table's own count, as the number that came with kept could repeat an
    // earlier one.
    m_generation = generation + 1;
    m_active = active;
    m_state = active ? EditState::Browse : EditState::Inactive;
    m_filterText = std::move(filterText);
    m_filter = std::move(filter);
    // The view of kept lists all its rows, so the filter has to be applied again to hide those it
    // rejects.
    if (filtered) {
        m_filtered = true;
        rebuildView();
    }
    resetCursor();
    // Returns to the same position, not to a certain row: with cur 4 and three rows left, min(4,
    // 2) + 1 gives record 3.
    if (!m_view.empty())
        setRecNo(std::min(cur, int(m_view.size()) - 1) + 1);
}

void MemTable::appendRowFrom(const MemTable &src, int srcRow)
{
    if (m_state == EditState::Edit || m_state == EditState::Insert)
        post();
    const int r = addLoadedRow();
    for (int c = 0; c < m_columns.size(); ++c) {
        const int sc = src.fieldIndex(m_columns[c].name);
        // A srcRow outside the visible rows of src makes value() return invalid variants, so the
        // new row is all NULL.
        if (sc >= 0)
            putCell(r, c, src.value(srcRow, sc));
    }
    m_cur = int(m_view.size()) - 1;
    m_eof = m_bof = false;
}

qint64 MemTable::memoryBytes() const
{
    qint64 bytes = qint64(m_rowState.capacity()) + qint64(m_view.capacity()) * 4;
    std::unordered_set<const void *> shared;
    for (const Store &s : m_store) {
        bytes += qint64(s.nums.capacity()) * 8 + qint64(s.nulls.capacity()) / 8;
        bytes += qint64(s.texts.capacity()) * qint64(sizeof(QString));
        bytes += qint64(s.bytes.capacity()) * qint64(sizeof(QByteArray));
        // A string that cells share is counted once, and so is a block that holds the texts of
        // many cells (a loader's), whole.
        for (const QString &t : s.texts) {
            if (t.isNull())
                continue;
            // Cells may point at different places within one block, so the block is recognised by
            // its start, found by stepping back over the space before the text.
            const QString::DataPointer &d = t.data_ptr();
            if (t.isDetached() && d.freeSpaceAtBegin() == 0)
                bytes += 32 + qint64(t.capacity()) * 2; // header, terminator and malloc slack
            else if (shared.insert(t.constData() - d.freeSpaceAtBegin()).second)
                bytes += 32 + qint64(d.constAllocatedCapacity()) * 2;
        }
        // A byte array with no other holder is counted directly; shared ones are counted at the
        // first cell that has their data pointer.
        for (const QByteArray &b : s.bytes)
            if (!b.isNull() && (b.isDetached() || shared.insert(b.constData()).second))
                bytes += 32 + b.capacity();
    }
    return bytes;
}
