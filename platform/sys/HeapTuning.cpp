#include "platform/sys/HeapTuning.h"

#include <cstdint>
#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

void TuneHeapForLargeData()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MB come from the heap, up to 256 MB freed at its top stay there, and
    // the heap grows by 16 MB at a time.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#if defined(MADV_HUGEPAGE)
    // The heap's first 16 MB on 2 MB pages: the start alone touches some 1,300 fresh pages
    // (two windows' backing stores of 1.4 MB among them), each a fault. The block, taken and
    // given back at once, stays the heap's; only its whole huge pages are advised.
    constexpr std::uintptr_t kHuge = 2 * 1024 * 1024;
    constexpr std::size_t kAdvised = 16 * 1024 * 1024;
    if (void *block = std::malloc(kAdvised)) {
        const std::uintptr_t begin = (std::uintptr_t(block) + kHuge - 1) & ~(kHuge - 1);
        const std::uintptr_t end = (std::uintptr_t(block) + kAdvised) & ~(kHuge - 1);
        if (end > begin)
            madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
        std::free(block);
    }
#endif
#endif
}
