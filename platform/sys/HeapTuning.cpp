#include "platform/sys/HeapTuning.h"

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
#endif
}
