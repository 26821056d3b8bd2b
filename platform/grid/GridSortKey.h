#pragma once

#include "platform/data/FieldType.h"

#include <QtGlobal>

#include <vector>

class MemTable;
class QCollator;
struct GridSortScratch;

// The sort key of one table column over the visible rows, made once per sort so that
// ordering touches no variants and compares nothing twice: a text is ranked among the
// column's distinct texts by the collator, a number becomes bits that order as the number
// does. Nulls stand before every value. The table must not change while the key is used.
class GridSortKey
{
public:
    // The work buffers come from scratch, which the caller keeps between sorts.
    void load(const MemTable &table, int column, int rows, const QCollator &collator,
              GridSortScratch &scratch);

    // Sorts the visible rows in order by this key, stable; descending puts the nulls last.
    // Sorting by the inner keys first and the outer ones last orders by all of them.
    void sort(std::vector<int> &order, bool descending, GridSortScratch &scratch) const;

    // Rows a and b belong to one group: both null, or the same text, or equal numbers.
    bool same(int a, int b) const;

private:
    bool isNull(int row) const;
    quint64 numberKey(int row) const;

    const MemTable *m_table = nullptr;
    int m_column = 0;
    int m_readable = 0; // visible rows the table has
    StorageClass m_class = StorageClass::Int;
    FieldKind m_kind = FieldKind::Unknown;
    bool m_text = false;
    std::vector<quint32> m_ids;  // texts: which distinct text
    std::vector<quint32> m_rank; // texts: the collation rank of each distinct text
};
