/*
 * Pins one stored line by its storage row, the table's storage generation and a copy of its
 * values, so it can be found again after its row number shifts and deleted only while every value
 * still equals the copy.
 */
#include "documents/FreshBillLine.h"

#include "platform/data/MemTable.h"

void FreshBillLine::remember(const MemTable &lines)
{
    m_storageRow = -1;
    const int r = lines.currentRow();
    if (!lines.isActive() || r < 0)
        return;
    m_storageRow = lines.storageRow(r);
    m_generation = lines.storageGeneration();
    m_values.clear();
    for (int c = 0; c < lines.columnCount(); ++c)
        m_values.append(lines.value(r, c));
}

int FreshBillLine::row(const MemTable &lines) const
{
    if (m_storageRow < 0 || !lines.isActive() || lines.storageGeneration() != m_generation)
        return -1;
    for (int r = 0; r < lines.rowCount(); ++r)
        if (lines.storageRow(r) == m_storageRow)
            return r;
    return -1;
}

bool FreshBillLine::isUntouched(const MemTable &lines) const
{
    const int r = row(lines);
    if (r < 0 || lines.columnCount() != m_values.size())
        return false;
    for (int c = 0; c < lines.columnCount(); ++c)
        if (lines.value(r, c) != m_values.at(c))
            return false;
    return true;
}

bool FreshBillLine::dropIfUntouched(MemTable &lines)
{
    const bool untouched = isUntouched(lines);
    // Looked up before forget(), which resets the storage row the search needs. Record numbers
    // count from 1, so row 4 is record 5.
    const int r = row(lines);
    forget();
    if (!untouched)
        return false;
    lines.setRecNo(r + 1);
    return lines.deleteRow();
}
