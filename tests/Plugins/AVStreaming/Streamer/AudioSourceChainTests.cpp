// The pull chain from the decoded audio blocks to the device, over a block
// buffer the tests fill themselves: what is read, where the read position
// goes, and what the device gets.

#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/AudioSources.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::AudioBlockStreamBuffer;
using kavel::StreamTransportState;

constexpr int chainBlockSamples = 1024;

// Sample s of channel c: exact in single precision, different on every
// channel and nowhere 0.
float chainSample(int channel, int64_t sample)
{
    return static_cast<float>(1 + sample % 4093) / 4096.0f + static_cast<float>(channel);
}

// A block buffer of `blocks` blocks with the given blocks decoded.
std::shared_ptr<AudioBlockStreamBuffer> makeChainBuffer(int channels, int blocks, const std::vector<int>& decoded)
{
    auto buffer = std::make_shared<AudioBlockStreamBuffer>(channels, chainBlockSamples, blocks, blocks, 0, false);
    for (const int index : decoded)
    {
        auto block = std::make_shared<juce::AudioBuffer<float>>(channels, chainBlockSamples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < chainBlockSamples; ++i)
                block->setSample(c, i, chainSample(c, int64_t{index} * chainBlockSamples + i));
        buffer->addBlock(index, block);
    }
    return buffer;
}

// The chain as the streamer's audio side builds it.
struct ChainRig
{
    ChainRig(std::shared_ptr<AudioBlockStreamBuffer> buffer, double fileRate, int64_t history = 16)
    {
        blocks = std::move(buffer);
        positioned = std::make_shared<kavel::PositionedAudioSource>(blocks, fileRate, history);
        transported = std::make_shared<kavel::TransportedAudioSource>(positioned);
        transported->setCounter(clock);
        adapter = new kavel::AudioSourceAdapterToJuceAudioSource(transported);
        resampler = new juce::ResamplingAudioSource(adapter, true, 2);
        head = std::make_unique<kavel::JuceAudioSourceAdapterToAudioSource>(
            resampler, true, static_cast<int64_t>(blocks->getNumChannels()));
    }

    void play(double speed, double position = 0.0, int32_t seekSample = 0)
    {
        StreamTransportState state;
        state.playing = true;
        state.speed = speed;
        state.position = position;
        transported->requestSeek(state, seekSample);
    }

    // One device block through the whole chain at the device rate.
    juce::AudioBuffer<float> pull(double deviceRate, int samples = chainBlockSamples)
    {
        juce::AudioBuffer<float> out(2, samples);
        out.clear();
        head->getNextAudioBlock(deviceRate, 1.0, out);
        return out;
    }

    static bool silent(const juce::AudioBuffer<float>& buffer, int channel)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample(channel, i) != 0.0f)
                return false;
        return true;
    }

    double milliseconds = 1000.0;
    std::function<double()> clock = [this] { return milliseconds; };
    std::shared_ptr<AudioBlockStreamBuffer> blocks;
    std::shared_ptr<kavel::PositionedAudioSource> positioned;
    std::shared_ptr<kavel::TransportedAudioSource> transported;
    kavel::AudioSourceAdapterToJuceAudioSource* adapter = nullptr;
    juce::ResamplingAudioSource* resampler = nullptr;
    std::unique_ptr<kavel::JuceAudioSourceAdapterToAudioSource> head;
};

// Playing at speed 1 from sample 0 through the whole chain at the file's
// rate, the device gets the samples as they are, block after block.
TEST(AudioSourceChain, AtTheFilesRateTheDeviceGetsTheSamplesAsTheyAre)
{
    ChainRig rig(makeChainBuffer(2, 8, {0, 1, 2, 3, 4, 5, 6, 7}), 44100.0);
    rig.play(1.0);
    for (int round = 0; round < 3; ++round)
    {
        const auto out = rig.pull(44100.0);
        int mismatches = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < chainBlockSamples; ++i)
                if (out.getSample(c, i) != chainSample(c, int64_t{round} * chainBlockSamples + i) && ++mismatches < 4)
                    ADD_FAILURE() << "round " << round << " channel " << c << " sample " << i;
        EXPECT_EQ(mismatches, 0);
    }
    EXPECT_EQ(rig.positioned->getObtainedCapacity(), 16);
}

// Nothing is read while the transport stands: paused, at speed 0, or below
// the gain threshold (0.001 and less). The device gets silence and the
// read position stays.
TEST(AudioSourceChain, StandingOrMutedNothingIsReadAndThePositionStays)
{
    struct Case
    {
        const char* name;
        bool playing;
        double speed;
        double gain;
    };
    const Case cases[] = {{"paused", false, 1.0, 1.0},
                          {"speed 0", true, 0.0, 1.0},
                          {"gain at the threshold", true, 1.0, 0.001},
                          {"gain 0", true, 1.0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChainRig rig(makeChainBuffer(2, 8, {0, 1, 2, 3}), 44100.0);
        StreamTransportState state;
        state.playing = c.playing;
        state.speed = c.speed;
        rig.transported->requestSeek(state, 2048);
        rig.adapter->gain = c.gain;
        rig.positioned->position = 100;
        const auto out = rig.pull(44100.0);
        EXPECT_TRUE(ChainRig::silent(out, 0));
        EXPECT_TRUE(ChainRig::silent(out, 1));
        EXPECT_EQ(rig.positioned->position, 100);
        // The seek waits for the transport to move.
        EXPECT_EQ(rig.transported->getPendingSeekSample(), 2048);
        EXPECT_TRUE(rig.positioned->copyObtained().empty());
    }
}

// A block not decoded yet: what the decoded block had is read, the rest of
// the device block stays silent, the position moves by the whole block and
// the miss is recorded; a whole read records 1.0.
TEST(AudioSourceChain, ABlockNotDecodedLeavesTheRestSilentAndStillAdvances)
{
    const auto blocks = makeChainBuffer(2, 8, {0, 2});
    kavel::PositionedAudioSource source(blocks, 44100.0, 3);
    source.position = 512;
    juce::AudioBuffer<float> out(2, chainBlockSamples);
    out.clear();
    source.getNextAudioBlock(44100.0, 1.0, out);
    for (int i = 0; i < chainBlockSamples; ++i)
    {
        const float expected = i < 512 ? chainSample(1, 512 + i) : 0.0f;
        ASSERT_EQ(out.getSample(1, i), expected) << i;
    }
    EXPECT_EQ(source.position, 512 + chainBlockSamples);

    source.position = 2 * chainBlockSamples;
    out.clear();
    source.getNextAudioBlock(44100.0, 1.0, out);
    EXPECT_EQ(out.getSample(0, 0), chainSample(0, 2 * chainBlockSamples));
    // The history keeps its newest entries up to its capacity.
    source.getNextAudioBlock(44100.0, 1.0, out);
    source.getNextAudioBlock(44100.0, 1.0, out);
    EXPECT_EQ(source.copyObtained(), (std::deque<double>{1.0, 0.0, 0.0}));
    source.setObtainedCapacity(1);
    EXPECT_EQ(source.copyObtained(), (std::deque<double>{0.0}));
}

// Playing backward reads the samples in reverse order, across blocks, and
// moves the position back.
TEST(AudioSourceChain, BackwardPlayReadsInReverseAndMovesBack)
{
    const auto blocks = makeChainBuffer(2, 4, {0, 1, 2, 3});
    blocks->setLoopingAndDirection(false, 0);
    kavel::PositionedAudioSource source(blocks, 44100.0, 0);
    source.position = 2000;
    juce::AudioBuffer<float> out(2, chainBlockSamples);
    out.clear();
    source.getNextAudioBlock(44100.0, 0.5, out);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < chainBlockSamples; ++i)
            ASSERT_EQ(out.getSample(c, i), 0.5f * chainSample(c, 2000 - i)) << c << " " << i;
    EXPECT_EQ(source.position, 2000 - chainBlockSamples);
}

// A seek asked for 50 ms before the block at speed 1 and 48000 Hz, with 300
// samples of read-ahead, starts 2400 samples on, less a third of the
// read-ahead; the transport's position follows the read.
TEST(AudioSourceChain, ASeekCountsTheTimeSinceItWasAskedFor)
{
    ChainRig rig(makeChainBuffer(1, 40, {12, 13, 14}), 48000.0);
    rig.milliseconds = 5000.0;
    rig.play(1.0, 0.25, 12000);
    rig.milliseconds = 5050.0;
    rig.positioned->delaySamples = 300;
    juce::AudioBuffer<float> out(1, chainBlockSamples);
    out.clear();
    rig.transported->getNextAudioBlock(48000.0, 1.0, out);
    const int start = 12000 + 2400 - 100;
    EXPECT_EQ(out.getSample(0, 0), chainSample(0, start + 300));
    EXPECT_EQ(rig.positioned->position, start + chainBlockSamples);
    EXPECT_EQ(rig.transported->getPendingSeekSample(), -1);
    EXPECT_DOUBLE_EQ(rig.transported->getState().position, (start + chainBlockSamples) / 48000.0);

    // Backward the time since the seek is not counted back.
    ChainRig back(makeChainBuffer(1, 40, {12, 13, 14}), 48000.0);
    back.play(-1.0, 0.25, 12000);
    back.milliseconds += 50.0;
    out.clear();
    back.transported->getNextAudioBlock(48000.0, 1.0, out);
    EXPECT_EQ(back.positioned->position, 12000 + chainBlockSamples);
}

// A mono file fills the first channel of the resampler's two; a file of
// four channels gives it its first two.
TEST(AudioSourceChain, MonoFillsTheFirstChannelAndWiderFilesTheirFirstTwo)
{
    ChainRig mono(makeChainBuffer(1, 4, {0, 1, 2, 3}), 44100.0);
    mono.play(1.0);
    const auto one = mono.pull(44100.0);
    EXPECT_FALSE(ChainRig::silent(one, 0));
    EXPECT_TRUE(ChainRig::silent(one, 1));
    EXPECT_EQ(one.getSample(0, 7), chainSample(0, 7));

    ChainRig wide(makeChainBuffer(4, 4, {0, 1, 2, 3}), 44100.0);
    wide.play(1.0);
    const auto two = wide.pull(44100.0);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(two.getSample(c, 9), chainSample(c, 9)) << c;
}

// The head prepares its source again for a new device rate and keeps the
// gain it was given.
TEST(AudioSourceChain, TheHeadPreparesItsSourceForEachNewRate)
{
    ChainRig rig(makeChainBuffer(2, 8, {0, 1, 2, 3, 4, 5, 6, 7}), 44100.0);
    rig.play(1.0);
    rig.pull(44100.0);
    EXPECT_EQ(rig.adapter->getPreparedRate(), 44100.0);
    rig.pull(48000.0, 512);
    EXPECT_EQ(rig.adapter->getPreparedRate(), 48000.0);
    juce::AudioBuffer<float> out(2, 256);
    rig.head->getNextAudioBlock(0.0, 0.5, out);
    EXPECT_EQ(rig.head->getLastGain(), 0.5);
    EXPECT_EQ(rig.adapter->getPreparedRate(), 0.0);
    EXPECT_EQ(rig.head->getNumChannels(), 2);
    EXPECT_FALSE(rig.head->isPrepared());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
