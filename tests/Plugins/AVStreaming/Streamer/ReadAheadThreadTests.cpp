#include "Plugins/AVStreaming/Streamer/StreamerTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FileReader.h>
#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::FileBlockStreamBuffer;
using kavel::StorageDeviceManagers;
using kavel::UnbufferedFileReader;
using streamertest::byteAt;
using streamertest::mebibyte;
using streamertest::PatternFile;

// Counts how often each block is read from the file while the buffer holds
// it: a second read of a block still held would be wasted disk time.
class CountingReader : public UnbufferedFileReader
{
public:
    using UnbufferedFileReader::UnbufferedFileReader;

    bool grabBlock(kavel::FileBlock& block, int64_t index) override
    {
        // The buffer calls under its lock: reads of the map are serialised.
        if (heldWhenRead(index))
            ++rereads;
        ++reads;
        return UnbufferedFileReader::grabBlock(block, index);
    }

    std::shared_ptr<FileBlockStreamBuffer> watched;
    std::atomic<int> reads{0};
    std::atomic<int> rereads{0};

private:
    bool heldWhenRead(int64_t index) const { return watched->isIndexBuffered(static_cast<int32_t>(index)); }
};

class ReadAhead : public ::testing::Test
{
protected:
    void TearDown() override { StorageDeviceManagers::deleteInstance(); }
};

TEST_F(ReadAhead, TheVolumeThreadReadsTheWindowAheadOfARegisteredBuffer)
{
    const juce::File folder(juce::String(std::getenv("XDG_DATA_HOME")));
    PatternFile pattern(folder, "ahead.bin", 6 * mebibyte);
    auto buffer = std::make_shared<FileBlockStreamBuffer>(pattern.file, mebibyte, 6, 3, 1, false);
    CountingReader reader(buffer);
    reader.watched = buffer;
    ASSERT_TRUE(reader.open(pattern.file.getFullPathName()));
    StorageDeviceManagers::getInstance().registerBuffer(buffer);
    std::vector<uint8_t> bytes(10);
    ASSERT_EQ(reader.read(bytes.data(), 10), 10);
    EXPECT_TRUE(servicetest::eventually([&] { return buffer->countBufferedItems(0, 6) == 3; }));
    EXPECT_EQ(buffer->findNextMissingIndex(0), -1);
    reader.close();
    EXPECT_EQ(reader.rereads, 0);
}

// A reading thread asks for blocks through the reader while the volume's
// thread reads ahead in the same buffer and the settings thread changes the
// window: every byte read is the file's, and no block held is read twice.
TEST_F(ReadAhead, AReaderTheVolumeThreadAndWindowChangesShareTheBuffer)
{
    const juce::File folder(juce::String(std::getenv("XDG_DATA_HOME")));
    constexpr uint64_t numBlocks = 12;
    PatternFile pattern(folder, "shared.bin", numBlocks * mebibyte - 1000);
    auto buffer = std::make_shared<FileBlockStreamBuffer>(pattern.file, mebibyte, numBlocks, 4, 2, false);
    CountingReader reader(buffer);
    reader.watched = buffer;
    ASSERT_TRUE(reader.open(pattern.file.getFullPathName()));
    StorageDeviceManagers::getInstance().registerBuffer(buffer);

    std::atomic<bool> done{false};
    std::thread settings([&] {
        for (uint64_t i = 0; !done; ++i)
        {
            buffer->setBufferSize(2 + i % 5);
            buffer->setBackBufferSize(i % 3);
            std::this_thread::yield();
        }
    });
    const auto size = static_cast<uint64_t>(pattern.file.getSize());
    std::vector<uint8_t> bytes(300000);
    juce::Random random(42);
    bool allEqual = true;
    for (int pass = 0; pass < 3; ++pass)
    {
        ASSERT_EQ(reader.seek(0, 0), 0);
        uint64_t position = 0;
        for (int32_t got; (got = reader.read(bytes.data(), 1 + random.nextInt(299999))) > 0;)
        {
            for (int32_t i = 0; i < got; ++i)
                allEqual = allEqual && bytes[static_cast<size_t>(i)] == byteAt(position + static_cast<uint64_t>(i));
            position += static_cast<uint64_t>(got);
        }
        EXPECT_EQ(position, size);
    }
    done = true;
    settings.join();
    reader.close();
    EXPECT_TRUE(allEqual);
    EXPECT_EQ(reader.rereads, 0);
    EXPECT_GE(reader.reads, static_cast<int>(numBlocks));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
