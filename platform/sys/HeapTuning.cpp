#include "platform/sys/HeapTuning.h"

#include "platform/sys/HugePages.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void TuneHeapForLargeData()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MB come from the heap, up to 256 MB freed at its top stay there, and
    // the heap grows by 16 MB at a time.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    // The heap's first 16 MB on 2 MB pages: the start alone touches some 1,300 fresh pages
    // (two windows' backing stores of 1.4 MB among them). The block, taken and given back at
    // once, stays the heap's.
    constexpr std::size_t kAdvised = 16 * 1024 * 1024;
    if (void *block = std::malloc(kAdvised)) {
        AdviseHugePages(block, kAdvised);
        std::free(block);
    }
#endif
}
