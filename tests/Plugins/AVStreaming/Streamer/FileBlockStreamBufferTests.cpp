#include "Plugins/AVStreaming/Streamer/StreamerTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::FileBlockStreamBuffer;
using streamertest::byteAt;
using streamertest::PinnedCounter;
using streamertest::RecordingGrabber;

constexpr uint64_t blockSize = 4096;

struct CountingListener : FileBlockStreamBuffer::Listener
{
    void requestedBlockChanged(FileBlockStreamBuffer& /*buffer*/) override { ++calls; }
    int calls = 0;
};

// A buffer over a 100-block file whose blocks come from a recording grabber,
// on a counter the test moves.
struct GrabbedBuffer
{
    explicit GrabbedBuffer(uint64_t bufferSize = 10, uint64_t backBufferSize = 20, uint64_t length = 100)
        : grabber(blockSize, length * blockSize),
          buffer(juce::File("/nowhere/clip.mov"), blockSize, length, bufferSize, backBufferSize, false)
    {
        buffer.setCounter(counter.function());
        buffer.setGrabber(&grabber);
    }
    ~GrabbedBuffer() { buffer.setGrabber(nullptr); }

    RecordingGrabber grabber;
    PinnedCounter counter;
    FileBlockStreamBuffer buffer;
};

TEST(FileBlockCount, SizesSplitIntoWholeBlocks)
{
    struct Case
    {
        uint64_t blockSize;
        int64_t size;
        bool ok;
        uint64_t count;
    };
    const Case cases[] = {{1048576, 0, true, 0},       {1048576, 1048577, true, 2},
                          {1048576, 1048576, true, 1}, {1048576, -1, false, 0},
                          {0, 100, false, 0},          {1048576, INT64_MAX, true, 8796093022208}};
    for (const Case& c : cases)
    {
        uint64_t count = 0;
        EXPECT_EQ(kavel::getNumBlocks(c.blockSize, c.size, count), c.ok) << c.size;
        if (c.ok)
        {
            EXPECT_EQ(count, c.count) << c.size;
        }
    }
}

TEST(FileBlockStreamBuffer, AMissingBlockIsReadOnceAndThenServedFromMemory)
{
    GrabbedBuffer fixture;
    kavel::FileBlock* block = fixture.buffer.getBlock(3, true);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getSize(), static_cast<int64_t>(blockSize));
    EXPECT_EQ(block->getData()[5], byteAt(3 * blockSize + 5));
    EXPECT_EQ(fixture.buffer.getBlock(3, true), block);
    EXPECT_EQ(fixture.buffer.getBlock(3, false), block);
    EXPECT_EQ(fixture.grabber.takeReads(), std::vector<int64_t>{3});
    EXPECT_EQ(block->accessCount, 3);
    EXPECT_EQ(fixture.buffer.getLastRequestedIndex(), 3);

    // Out of the stream, or with no grabber: none.
    EXPECT_EQ(fixture.buffer.getBlock(100, true), nullptr);
    EXPECT_EQ(fixture.buffer.getBlock(-1, true), nullptr);
    fixture.buffer.setGrabber(nullptr);
    EXPECT_EQ(fixture.buffer.getBlock(4, true), nullptr);
    EXPECT_NE(fixture.buffer.getBlock(3, true), nullptr);
}

TEST(FileBlockStreamBuffer, OnlyANewBlockingRequestWakesTheListenerAndCountsAnInterval)
{
    GrabbedBuffer fixture;
    CountingListener listener;
    fixture.buffer.listener = &listener;
    const double max = std::numeric_limits<double>::max();
    EXPECT_EQ(fixture.buffer.getTimeUntilNextRequest(0.0), max);

    fixture.buffer.getBlock(0, true);
    EXPECT_EQ(listener.calls, 1);
    fixture.counter.advanceSeconds(0.5);
    fixture.buffer.getBlock(0, true);
    EXPECT_EQ(listener.calls, 1);
    // Reads ahead never count as requests.
    fixture.buffer.getBlock(5, false);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(fixture.buffer.getLastRequestedIndex(), 0);

    // One request at 1.0 s, the next 0.25 s later: next expected at 1.5 s.
    fixture.counter.advanceSeconds(-0.25);
    fixture.buffer.getBlock(1, true);
    EXPECT_EQ(listener.calls, 2);
    EXPECT_DOUBLE_EQ(fixture.buffer.getTimeUntilNextRequest(1.25), 0.25);
    EXPECT_DOUBLE_EQ(fixture.buffer.getTimeUntilNextRequest(2.0), -0.5);
    fixture.buffer.listener = nullptr;
}

TEST(FileBlockStreamBuffer, AFullWindowEvictsTheBlockTouchedLongestAgo)
{
    GrabbedBuffer fixture(10, 20);
    for (int64_t i = 0; i < 31; ++i)
    {
        fixture.counter.advanceSeconds(1.0);
        ASSERT_NE(fixture.buffer.getBlock(i, false), nullptr);
    }
    // Block 0 is touched again: block 1 is now the oldest.
    fixture.counter.advanceSeconds(1.0);
    fixture.buffer.getBlock(0, false);
    fixture.counter.advanceSeconds(1.0);
    fixture.buffer.getBlock(31, false);
    EXPECT_TRUE(fixture.buffer.isIndexBuffered(0));
    EXPECT_FALSE(fixture.buffer.isIndexBuffered(1));
    EXPECT_TRUE(fixture.buffer.isIndexBuffered(2));
    EXPECT_TRUE(fixture.buffer.isIndexBuffered(31));
    EXPECT_EQ(fixture.buffer.countBufferedItems(0, 100), 31u);
}

TEST(FileBlockStreamBuffer, ANonBlockingRequestGivesNoneAtOnceWhileAnotherThreadHoldsTheBuffer)
{
    GrabbedBuffer fixture;
    fixture.buffer.getBlock(2, true);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        const juce::ScopedLock guard(fixture.buffer.getLock());
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(fixture.buffer.getBlock(2, false), nullptr);
    EXPECT_EQ(fixture.buffer.getBlock(7, false), nullptr);
    release = true;
    holder.join();
    EXPECT_NE(fixture.buffer.getBlock(2, false), nullptr);
    EXPECT_EQ(fixture.grabber.takeReads(), std::vector<int64_t>{2});
}

TEST(FileBlockStreamBuffer, DirectReadsCountBlockingReadsFromTheFileModulo100)
{
    GrabbedBuffer fixture(150, 0, 200);
    fixture.buffer.getBlock(0, true);
    fixture.buffer.getBlock(0, true);
    fixture.buffer.getBlock(1, false);
    fixture.buffer.getBlock(1, true);
    EXPECT_EQ(fixture.buffer.directReadCount, 1u);
    for (int64_t i = 2; i < 103; ++i)
        fixture.buffer.getBlock(i, true);
    EXPECT_EQ(fixture.buffer.directReadCount, 2u);
    // A failed read counts nothing.
    fixture.grabber.setFailing({150});
    EXPECT_EQ(fixture.buffer.getBlock(150, true), nullptr);
    EXPECT_EQ(fixture.buffer.directReadCount, 2u);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
