#pragma once

#include "platform/sys/HugePages.h"

#include <QStringView>
#include <QtGlobal>

#include <vector>

// The work buffers of a grid's sorts, kept from one sort to the next: sorting millions of
// rows takes blocks past the heap's mmap threshold, which would otherwise be mapped afresh
// for every sort, a page fault every 4 KB. Each sort overwrites what the last one left.
struct GridSortScratch
{
    struct RankEntry
    {
        quint64 prefix; // the first eight key bytes, big-endian, zero-padded
        quint64 next;   // the next eight, read with the first: a run of equal prefixes needs them
        quint32 id;
        quint32 length; // of the whole key
    };

    std::vector<quint64> textSlots; // the open-addressed table of a column's distinct texts
    std::vector<int> firstRows;     // the first row of each distinct text
    std::vector<QStringView> texts; // the distinct texts
    std::vector<quint8> keyBytes;   // the collator's keys of the distinct texts, end to end
    std::vector<size_t> keyStarts;
    std::vector<RankEntry> entries, entryScratch;
    std::vector<int> rows, rowScratch, nulls;
    std::vector<quint32> textKeys, textKeyScratch;
    std::vector<quint64> numberKeys, numberKeyScratch;
};

// Room for n items in a sort buffer, which the caller then fills whole: a block new to the
// buffer is asked onto 2 MB pages before it is touched. The buffers of millions of rows are
// written and probed all over (a radix pass, the table of distinct texts): on 4 KB pages
// nearly every access missed the address cache.
template <typename T> void reserveSortBuffer(std::vector<T> &v, size_t n)
{
    if (v.capacity() >= n)
        return;
    std::vector<T>().swap(v);
    v.reserve(n);
    AdviseHugePages(v.data(), v.capacity() * sizeof(T));
}
