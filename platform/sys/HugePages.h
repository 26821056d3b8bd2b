#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Asks the kernel to back the whole 2 MB pages inside a block with huge pages before the
// block is first touched. Every fresh page costs a fault, and on a virtual machine the fault
// costs more than writing the page; 2 MB pages take 512 times fewer. A kernel that does not
// take the advice changes nothing. Header only, for every library that fills large blocks.
inline void AdviseHugePages(void *data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = 2 * 1024 * 1024;
    const std::uintptr_t begin = (std::uintptr_t(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + size) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}
