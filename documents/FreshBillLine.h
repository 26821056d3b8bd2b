#pragma once

#include <QVariantList>

class MemTable;

// The line an editor has just appended and stored at once (its grid shows stored rows
// only). Left without any value, it is dropped again, as a data grid's append is
// cancelled, so an empty line never blocks the save; a line with a value stays.
class FreshBillLine
{
public:
    // The lines' current row is the line just appended.
    void remember(const MemTable &lines);
    void forget() { m_storageRow = -1; }
    // Its row among the lines while it is still there; -1 otherwise.
    int row(const MemTable &lines) const;
    // It is still there, as it was appended.
    bool isUntouched(const MemTable &lines) const;
    // Deletes it when untouched; true when it was deleted. Forgets it in any case.
    bool dropIfUntouched(MemTable &lines);

private:
    int m_storageRow = -1;
    quint64 m_generation = 0;
    QVariantList m_values;
};
