#include <Plugins/AVStreaming/Streamer/FileBlock.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::FileBlockPool;

TEST(FileBlockPool, LendsGivenBackMemoryAgainInTheOrderItCameBack)
{
    FileBlockPool pool(65536);
    auto first = pool.acquire();
    auto second = pool.acquire();
    auto third = pool.acquire();
    uint8_t* const firstData = first->getData();
    uint8_t* const secondData = second->getData();
    second.reset();
    first.reset();

    auto again = pool.acquire();
    auto againToo = pool.acquire();
    EXPECT_EQ(again->getData(), secondData);
    EXPECT_EQ(againToo->getData(), firstData);
    EXPECT_NE(third->getData(), firstData);
}

TEST(FileBlockPool, ABlockSizeOfZeroFailsTheFirstAcquisition)
{
    FileBlockPool pool(0);
    EXPECT_THROW(pool.acquire(), std::bad_alloc);
}

TEST(FileBlockPool, BlocksArePageAlignedAndKeepTheirOwnSizeAndAccessStamps)
{
    // The smallest page of the system, and the alignment reads past the file cache need.
    constexpr uintptr_t page = 4096;
    FileBlockPool pool(1000);
    auto block = pool.acquire();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->getData()) % page, 0u);
    EXPECT_EQ(block->getCapacity(), 1000);
    EXPECT_EQ(block->getSize(), 0);
    EXPECT_EQ(block->lastAccessTime, -1.0);
    EXPECT_EQ(block->accessCount, 0);
    // The whole capacity is writable.
    block->getData()[999] = 7;
    block->setSize(999);
    block->lastAccessTime = 5.0;
    block.reset();

    // The size stays with the memory; the stamps belong to the lending.
    auto reused = pool.acquire();
    EXPECT_EQ(reused->getSize(), 999);
    EXPECT_EQ(reused->lastAccessTime, -1.0);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
