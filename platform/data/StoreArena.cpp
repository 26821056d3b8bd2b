#include "platform/data/StoreArena.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <utility>

namespace {
constexpr size_t kStoreArenaHugePage = size_t(2) << 20;
// Below this a table's stores stay on the ordinary heap: a block would round them up to
// a huge page and gain little.
constexpr qsizetype kStoreArenaMinBytes = qsizetype(4) << 20;
// The block of the last large table gone, kept for the next one: a client loads the same
// lists again and again, and pages once touched cost nothing the next time. One block, and
// none larger than this, stays mapped while no table holds it.
constexpr size_t kStoreArenaSpareMost = size_t(256) << 20;

struct SpareBlock
{
    std::mutex mutex;
    char *base = nullptr;
    size_t size = 0;
};

SpareBlock &spareBlock()
{
    static SpareBlock spare;
    return spare;
}
} // namespace

std::shared_ptr<StoreArena> StoreArena::create(qsizetype bytes)
{
    if (bytes < kStoreArenaMinBytes)
        return nullptr;
    const size_t size = (size_t(bytes) + kStoreArenaHugePage - 1) & ~(kStoreArenaHugePage - 1);
    {
        SpareBlock &spare = spareBlock();
        const std::lock_guard<std::mutex> lock(spare.mutex);
        // Not for a table far smaller: the block waits for one of its own size.
        if (spare.base && spare.size >= size && spare.size / 4 <= size) {
            char *const base = std::exchange(spare.base, nullptr);
            return std::shared_ptr<StoreArena>(new StoreArena(base, std::exchange(spare.size, 0)));
        }
    }
    // Mapped with room to spare, then cut to a block that starts on a huge-page boundary,
    // so that every 2 MB of it can be one page.
    const size_t mapped = size + kStoreArenaHugePage;
    void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    char *const start = static_cast<char *>(p);
    char *const base =
        reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(start) + kStoreArenaHugePage - 1) &
                                 ~std::uintptr_t(kStoreArenaHugePage - 1));
    if (base > start)
        munmap(start, size_t(base - start));
    if (char *const tail = base + size; tail < start + mapped)
        munmap(tail, size_t(start + mapped - tail));
#ifdef MADV_HUGEPAGE
    madvise(base, size, MADV_HUGEPAGE); // a hint: without huge pages the block still serves
#endif
    return std::shared_ptr<StoreArena>(new StoreArena(base, size));
}

StoreArena::~StoreArena()
{
    char *base = m_base;
    size_t size = m_size;
    if (size <= kStoreArenaSpareMost) {
        SpareBlock &spare = spareBlock();
        const std::lock_guard<std::mutex> lock(spare.mutex);
        if (!spare.base || spare.size < size) {
            std::swap(base, spare.base);
            std::swap(size, spare.size);
        }
    }
    if (base)
        munmap(base, size);
}

void StoreArena::releaseSpare()
{
    SpareBlock &spare = spareBlock();
    const std::lock_guard<std::mutex> lock(spare.mutex);
    if (spare.base)
        munmap(spare.base, spare.size);
    spare.base = nullptr;
    spare.size = 0;
}

void *StoreArena::allocate(size_t bytes, size_t alignment)
{
    const size_t at = (m_used + alignment - 1) & ~(alignment - 1);
    if (at > m_size || bytes > m_size - at)
        return nullptr;
    m_used = at + bytes;
    return m_base + at;
}
