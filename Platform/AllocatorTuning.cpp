/*
 * Sets glibc's malloc tunables once, so that large freed buffers stay in the heap for reuse.
 */
#include "Platform/AllocatorTuning.h"

#include <malloc.h>

namespace platform {

void tuneAllocatorForLargeBuffers()
{
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

} // namespace platform
