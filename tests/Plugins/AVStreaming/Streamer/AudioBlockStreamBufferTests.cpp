#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::AudioBlockStreamBuffer;

struct SampleCase
{
    std::vector<int64_t> blockStarts; // empty with samplesPerBlock set
    uint64_t samplesPerBlock;
    bool looping;
    int32_t sample;
    int64_t expectedBlock;
    int32_t expectedOffset;
};

TEST(AudioBlockStreamBufferSamples, EachSampleFindsItsBlockAndOffset)
{
    const SampleCase cases[] = {
        {{}, 1024, false, 5000, 4, 904},
        {{}, 1024, false, 0, 0, 0},
        {{}, 1024, false, -1, 0, 1023},
        {{}, 1024, true, -1, 99, 1023},
        {{0, 1000, 2500}, 0, false, 1200, 1, 200},
        {{0, 1000, 2500}, 0, false, 0, 0, 0},
        {{0, 1000, 2500}, 0, false, 3000, 2, 500},
        {{0, 1000, 2500}, 0, false, -5, 2, -2505},
        {{100}, 0, false, 150, 0, 50},
    };
    for (const SampleCase& c : cases)
    {
        const auto buffer = c.samplesPerBlock != 0
                                ? std::make_unique<AudioBlockStreamBuffer>(2, c.samplesPerBlock, 100, 10, 5, c.looping)
                                : std::make_unique<AudioBlockStreamBuffer>(2, c.blockStarts, 1, 0, c.looping);
        int32_t offset = 12345;
        EXPECT_EQ(buffer->getBlockAtSample(c.sample, offset), c.expectedBlock) << c.sample;
        EXPECT_EQ(offset, c.expectedOffset) << c.sample;
    }
}

TEST(AudioBlockStreamBufferSamples, WithoutBlockStartsNoBlockIsFoundAndTheOffsetIsLeft)
{
    const AudioBlockStreamBuffer buffer(2, std::vector<int64_t>{}, 10, 5, false);
    int32_t offset = 7;
    EXPECT_EQ(buffer.getBlockAtSample(300, offset), 4294967295LL);
    EXPECT_EQ(offset, 7);
}

AudioBlockStreamBuffer::Block makeBlock(float value)
{
    auto block = std::make_shared<juce::AudioBuffer<float>>(2, 16);
    block->clear();
    block->setSample(0, 0, value);
    return block;
}

std::vector<int64_t> heldBlocks(const AudioBlockStreamBuffer& buffer)
{
    std::vector<int64_t> held;
    for (int64_t i = 0; i < static_cast<int64_t>(buffer.getLength()); ++i)
        if (buffer.getBlock(i) != nullptr)
            held.push_back(i);
    return held;
}

TEST(AudioBlockStreamBufferBlocks, ANewBlockInAFullWindowEvictsOneByDirectionAndAHeldOneIsReplaced)
{
    struct Case
    {
        int32_t direction;
        int64_t evicted;
    };
    for (const Case& c : {Case{1, 20}, Case{0, 50}})
    {
        // 10 ahead, 20 behind and the current block: 31 blocks.
        AudioBlockStreamBuffer buffer(2, 1024, 100, 10, 20, false);
        buffer.setLoopingAndDirection(false, c.direction);
        for (int64_t i = 20; i <= 50; ++i)
            buffer.addBlock(i, makeBlock(static_cast<float>(i)));
        ASSERT_EQ(heldBlocks(buffer).size(), 31u);

        buffer.addBlock(7, makeBlock(7.0f));
        std::vector<int64_t> held = heldBlocks(buffer);
        EXPECT_EQ(held.size(), 31u) << c.direction;
        EXPECT_EQ(buffer.getBlock(c.evicted), nullptr) << c.direction;
        ASSERT_NE(buffer.getBlock(7), nullptr);

        buffer.addBlock(7, makeBlock(70.0f));
        EXPECT_EQ(heldBlocks(buffer), held) << c.direction;
        EXPECT_EQ(buffer.getBlock(7)->getSample(0, 0), 70.0f);
    }
}

TEST(AudioBlockStreamBufferBlocks, AMissingBlockIsEmptyAndAHandedOutBlockOutlivesItsEviction)
{
    AudioBlockStreamBuffer buffer(2, 1024, 100, 1, 0, false);
    EXPECT_EQ(buffer.getBlock(3), nullptr);
    EXPECT_EQ(buffer.getBlock(-1), nullptr);
    EXPECT_EQ(buffer.getBlock(100), nullptr);
    buffer.addBlock(3, makeBlock(3.0f));
    const AudioBlockStreamBuffer::Block kept = buffer.getBlock(3);
    buffer.addBlock(4, makeBlock(4.0f));
    buffer.addBlock(5, makeBlock(5.0f));
    EXPECT_EQ(buffer.getBlock(3), nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getSample(0, 0), 3.0f);
}

TEST(AudioBlockStreamBufferBlocks, ALoopingWindowOfTheWholeStreamCountsPastItsEnd)
{
    struct Case
    {
        bool looping;
        int32_t start;
        int32_t count;
        uint64_t expected;
    };
    const Case cases[] = {{true, 5, 20, 20}, {true, 5, 25, 20}, {true, 0, 20, 20}, {false, 5, 20, 15}};
    for (const Case& c : cases)
    {
        AudioBlockStreamBuffer buffer(2, 1024, 20, 12, 7, c.looping);
        for (int64_t i = 0; i < 20; ++i)
            buffer.addBlock(i, makeBlock(0.0f));
        EXPECT_EQ(buffer.countBufferedItems(c.start, c.count), c.expected) << c.looping << " " << c.start;
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
