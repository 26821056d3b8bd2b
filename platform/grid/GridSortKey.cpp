#include "platform/grid/GridSortKey.h"

#include "platform/data/MemTable.h"
#include "platform/grid/CollationRanker.h"
#include "platform/grid/GridSortScratch.h"

#include <QCollator>
#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

namespace {
constexpr quint64 kGridSortKeySign = quint64(1) << 63;
constexpr qint64 kGridSortKeyEpochMs = qint64(2440588) * 86400000; // Julian day of 1970-01-01

// Bits whose unsigned order is the order of the numbers; -0 and 0 are one key.
quint64 gridSortKeyBits(double d)
{
    if (d == 0)
        d = 0;
    const quint64 b = std::bit_cast<quint64>(d);
    return (b & kGridSortKeySign) ? ~b : b | kGridSortKeySign;
}

bool gridSortKeyIsNaN(quint64 key)
{
    const quint64 b = (key & kGridSortKeySign) ? key & ~kGridSortKeySign : ~key;
    return std::isnan(std::bit_cast<double>(b));
}

// A stored whole number as the value the grid shows compares: a flag as 0 or 1, a
// date-time by its moment, a plain integer column through int, as its values read.
double gridSortKeyNumber(FieldKind kind, qint64 v)
{
    switch (kind) {
    case FieldKind::Boolean:
        return v != 0 ? 1 : 0;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::LargeInt:
        return double(v);
    case FieldKind::DateTime:
    case FieldKind::TimeStamp:
        return double(v - kGridSortKeyEpochMs);
    default:
        return double(int(v));
    }
}

// The kept buffers of one key width: the keys and their radix scratch.
template <typename Key>
std::pair<std::vector<Key> &, std::vector<Key> &> gridSortKeyBuffers(GridSortScratch &s)
{
    if constexpr (sizeof(Key) == sizeof(quint32))
        return {s.textKeys, s.textKeyScratch};
    else
        return {s.numberKeys, s.numberKeyScratch};
}

// Stable LSD radix sort of rows by keys (keys[i] belongs to rows[i]), eleven bits at a
// time; digits that are the same in every key are skipped. The scratch vectors are used
// as buffers; the result is in rows.
template <typename Key>
void gridSortKeyRadix(std::vector<int> &rows, std::vector<Key> &keys, std::vector<int> &rowScratch,
                      std::vector<Key> &keyScratch, Key varying)
{
    constexpr int kBits = 11;
    constexpr Key kMask = (Key(1) << kBits) - 1;
    const size_t n = rows.size();
    if (varying == 0 || n < 2)
        return;
    reserveSortBuffer(keyScratch, n);
    reserveSortBuffer(rowScratch, n);
    keyScratch.resize(n);
    rowScratch.resize(n);
    std::array<size_t, size_t(1) << kBits> count;
    for (int shift = 0; shift < int(sizeof(Key) * 8); shift += kBits) {
        if (((varying >> shift) & kMask) == 0)
            continue;
        count.fill(0);
        for (size_t i = 0; i < n; ++i)
            ++count[size_t((keys[i] >> shift) & kMask)];
        size_t sum = 0;
        for (size_t &c : count) {
            const size_t here = c;
            c = sum;
            sum += here;
        }
        for (size_t i = 0; i < n; ++i) {
            const size_t at = count[size_t((keys[i] >> shift) & kMask)]++;
            keyScratch[at] = keys[i];
            rowScratch[at] = rows[i];
        }
        keys.swap(keyScratch);
        rows.swap(rowScratch);
    }
}

// Sorts order by keyOf(row), stable, with the null rows first (last when descending).
template <typename Key, typename IsNull, typename KeyOf>
void gridSortKeyOrder(std::vector<int> &order, bool descending, GridSortScratch &scratch, IsNull isNull,
                      KeyOf keyOf)
{
    std::vector<int> &nulls = scratch.nulls;
    std::vector<int> &rows = scratch.rows;
    auto [keys, keyScratch] = gridSortKeyBuffers<Key>(scratch);
    nulls.clear();
    rows.clear();
    keys.clear();
    reserveSortBuffer(rows, order.size());
    reserveSortBuffer(keys, order.size());
    Key any = 0, all = Key(~Key(0));
    for (int r : order) {
        if (isNull(r)) {
            nulls.push_back(r);
            continue;
        }
        const Key k = descending ? Key(~keyOf(r)) : keyOf(r);
        rows.push_back(r);
        keys.push_back(k);
        any |= k;
        all &= k;
    }
    // order serves as the radix's second row buffer, then takes the result.
    gridSortKeyRadix<Key>(rows, keys, order, keyScratch, Key(any ^ all));
    order.clear();
    if (!descending)
        order.insert(order.end(), nulls.begin(), nulls.end());
    order.insert(order.end(), rows.begin(), rows.end());
    if (descending)
        order.insert(order.end(), nulls.begin(), nulls.end());
}
} // namespace

void GridSortKey::load(const MemTable &table, int column, int rows, const QCollator &collator,
                       GridSortScratch &scratch)
{
    m_table = &table;
    m_column = column;
    m_readable = std::clamp(table.rowCount(), 0, std::max(rows, 0));
    m_class = table.storageClass(column);
    m_kind = table.column(column).kind;
    m_text = m_class == StorageClass::Text || m_class == StorageClass::Bytes;
    m_ids.clear();
    m_rank.clear();
    if (!m_text)
        return;

    // Each distinct text is found once through an open-addressed table of row numbers
    // (no allocation per row), then ranked by the collator; the rows get its number.
    reserveSortBuffer(m_ids, size_t(m_readable));
    m_ids.assign(size_t(m_readable), 0);
    // Bytes compare as the texts they decode to (bytes that are no UTF-8 decode alike).
    const bool bytes = m_class == StorageClass::Bytes;
    std::vector<QString> decoded;
    if (bytes) {
        decoded.resize(size_t(m_readable));
        for (int r = 0; r < m_readable; ++r) {
            const int s = table.storageRow(r);
            if (!table.storedIsNull(s, column))
                decoded[size_t(r)] = QString::fromUtf8(table.storedBytes(s, column));
        }
    }
    const auto textOf = [&](int r) -> const QString & {
        return bytes ? decoded[size_t(r)] : table.storedText(table.storageRow(r), column);
    };
    size_t capacity = 16;
    while (capacity < size_t(m_readable) * 2)
        capacity <<= 1;
    // A slot holds the distinct number + 1 (0 for free) and, above it, the text's hash, so
    // that a probe compares texts only when their hashes agree.
    std::vector<quint64> &seen = scratch.textSlots;
    reserveSortBuffer(seen, capacity);
    seen.assign(capacity, 0);
    std::vector<int> &firstRow = scratch.firstRows; // the visible row of each distinct text
    firstRow.clear();
    reserveSortBuffer(firstRow, size_t(m_readable));
    // The table is far larger than the caches: each row's slot is fetched a few rows ahead.
    constexpr int kAhead = 8;
    std::array<size_t, kAhead> hashes{};
    const auto hashOf = [&](int r) -> size_t {
        if (r >= m_readable || table.storedIsNull(table.storageRow(r), column))
            return 0;
        const size_t h = qHash(textOf(r));
        __builtin_prefetch(&seen[h & (capacity - 1)]);
        return h;
    };
    for (int r = 0; r < std::min(kAhead, m_readable); ++r)
        hashes[size_t(r)] = hashOf(r);
    for (int r = 0; r < m_readable; ++r) {
        const size_t h = hashes[size_t(r % kAhead)];
        hashes[size_t(r % kAhead)] = hashOf(r + kAhead);
        if (table.storedIsNull(table.storageRow(r), column))
            continue;
        const QString &text = textOf(r);
        const quint64 tag = quint64(quint32(h ^ (quint64(h) >> 32))) << 32;
        size_t at = h & (capacity - 1);
        for (;;) {
            const quint64 slot = seen[at];
            if (slot == 0) {
                firstRow.push_back(r);
                seen[at] = tag | quint64(firstRow.size());
                m_ids[size_t(r)] = quint32(firstRow.size() - 1);
                break;
            }
            const quint32 id = quint32(slot) - 1;
            if ((slot & ~quint64(0xffffffff)) == tag && textOf(firstRow[id]) == text) {
                m_ids[size_t(r)] = id;
                break;
            }
            at = (at + 1) & (capacity - 1);
        }
    }
    std::vector<QStringView> &texts = scratch.texts;
    texts.clear();
    reserveSortBuffer(texts, firstRow.size());
    for (int r : firstRow)
        texts.push_back(QStringView(textOf(r)));
    // Texts the collator holds equal share a rank, so they keep their table order.
    CollationRanker(collator).rank(texts, scratch, m_rank);
}

bool GridSortKey::isNull(int row) const
{
    return row >= m_readable || m_table->storedIsNull(m_table->storageRow(row), m_column);
}

quint64 GridSortKey::numberKey(int row) const
{
    const int s = m_table->storageRow(row);
    const double v = m_class == StorageClass::Float
                         ? m_table->storedFloat(s, m_column)
                         : gridSortKeyNumber(m_kind, m_table->storedInt(s, m_column));
    return gridSortKeyBits(v);
}

void GridSortKey::sort(std::vector<int> &order, bool descending, GridSortScratch &scratch) const
{
    const auto isNullRow = [this](int r) { return isNull(r); };
    if (m_text)
        gridSortKeyOrder<quint32>(order, descending, scratch, isNullRow,
                                  [this](int r) { return m_rank[m_ids[size_t(r)]]; });
    else
        gridSortKeyOrder<quint64>(order, descending, scratch, isNullRow,
                                  [this](int r) { return numberKey(r); });
}

bool GridSortKey::same(int a, int b) const
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb;
    if (m_text)
        return m_ids[size_t(a)] == m_ids[size_t(b)];
    const quint64 ka = numberKey(a);
    return ka == numberKey(b) && !gridSortKeyIsNaN(ka);
}
