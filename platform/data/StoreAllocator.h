#pragma once

#include "platform/data/StoreArena.h"

#include <memory>
#include <type_traits>

// The allocator of a table's column stores: from the table's block while it has room (see
// StoreArena), else from the heap. A copied store takes the heap, so that no copy keeps a
// block alive.
template <typename T> class StoreAllocator
{
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    StoreAllocator() noexcept = default;
    explicit StoreAllocator(std::shared_ptr<StoreArena> arena) noexcept : m_arena(std::move(arena)) {}
    template <typename U> StoreAllocator(const StoreAllocator<U> &other) noexcept : m_arena(other.arena()) {}

    T *allocate(size_t n)
    {
        if (m_arena)
            if (void *p = m_arena->allocate(n * sizeof(T), alignof(T)))
                return static_cast<T *>(p);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, size_t n) noexcept
    {
        if (m_arena && m_arena->holds(p))
            return; // given back with the block
        std::allocator<T>().deallocate(p, n);
    }
    StoreAllocator select_on_container_copy_construction() const { return StoreAllocator(); }

    const std::shared_ptr<StoreArena> &arena() const noexcept { return m_arena; }
    template <typename U> bool operator==(const StoreAllocator<U> &other) const noexcept
    {
        return m_arena == other.arena();
    }

private:
    std::shared_ptr<StoreArena> m_arena;
};
