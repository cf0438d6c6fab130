#include <platform/Allocator.h>

#include <malloc.h>

namespace platform
{
bool keepFreedMemoryForFrames() noexcept
{
    // Blocks up to 64 MiB come from the heap rather than mappings of their
    // own, and up to 512 MiB freed at the heap's top stay mapped. Setting the
    // thresholds also ends the C library's own adjustment of them.
    constexpr int mmapThreshold = 64 << 20;
    constexpr int trimThreshold = 512 << 20;
    return mallopt(M_MMAP_THRESHOLD, mmapThreshold) == 1 && mallopt(M_TRIM_THRESHOLD, trimThreshold) == 1;
}
} // namespace platform
