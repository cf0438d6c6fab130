#include "common/AllocationCounting.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<int64_t> allocations{0};

// Out of line: inlined into a delete that GCC pairs with the new below, a
// free reads to it as a mismatched pair.
[[gnu::noinline]] void releaseBlock(void* block) noexcept
{
    std::free(block);
}
} // namespace

int64_t benchalloc::allocationsSoFar()
{
    return allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    releaseBlock(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    releaseBlock(block);
}
