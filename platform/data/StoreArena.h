#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>

// One block of memory for the column stores of a large table, taken from the system at once
// and in huge pages where the system grants them: a fresh 4 KB page costs the first write
// into it far more than its bytes, and a list of 100,000 rows would touch thousands of them.
// Stores carve their vectors from the block in turn; when the last store holding it is gone,
// the largest block let go (up to 256 MB) is kept for the next large table, any other goes
// back to the system. Memory given back by a store stays in the block until then.
class StoreArena
{
public:
    // Null when the bytes are too few to be worth a block of their own, or none is had.
    static std::shared_ptr<StoreArena> create(qsizetype bytes);
    // Gives the kept block back to the system.
    static void releaseSpare();
    ~StoreArena();
    StoreArena(const StoreArena &) = delete;
    StoreArena &operator=(const StoreArena &) = delete;

    // Null when the bytes do not fit in what is left.
    void *allocate(size_t bytes, size_t alignment);
    bool holds(const void *p) const { return p >= m_base && p < m_base + m_size; }
    size_t size() const { return m_size; }

private:
    StoreArena(char *base, size_t size) : m_base(base), m_size(size) {}

    char *m_base;
    size_t m_size;
    size_t m_used = 0;
};
