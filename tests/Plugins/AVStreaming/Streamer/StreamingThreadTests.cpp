#include "Plugins/AVStreaming/Streamer/MediaTestSupport.h"
#include <Plugins/AVStreaming/Streamer/AVStreamingThread.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::AudioBlockStreamBuffer;
using kavel::AVStreamingThread;
using kavel::StreamTransportState;

// A strategy that counts its audio seeks, read from the test's thread.
class SeekCountingStrategy : public kavel::ModernStrategy
{
public:
    using ModernStrategy::ModernStrategy;
    std::atomic<int> audioSeeks{0};

protected:
    void messageLogged(const juce::String& message) override
    {
        if (message == "seek audio")
            ++audioSeeks;
    }
};

bool waitFor(const std::function<bool()>& condition, int milliseconds = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

juce::File makeTone(const juce::File& folder, const juce::String& name)
{
    const juce::File file = folder.getChildFile(name);
    const juce::String failure = mediatest::runFFmpeg(
        {"-f", "lavfi", "-i", "sine=f=440:d=10", "-ac", "2", "-c:a", "pcm_s16le", file.getFullPathName()});
    EXPECT_TRUE(failure.isEmpty()) << failure;
    return file;
}

// The streaming thread over a tone, with the buffers the streamer would make.
struct ToneStreaming
{
    // With a file buffer, the stream is opened and rewound before the thread
    // starts; without one, the thread opens it.
    ToneStreaming(const juce::File& file, bool withFileBuffer, int64_t samplesPerBlock = 0, int64_t numSamples = 0)
    {
        auto stream = std::make_unique<kavel::FFMPEGAudioVideoStream>(mediatest::makeParameters(file, 0, -1));
        if (withFileBuffer)
        {
            uint64_t count = 0;
            kavel::getNumBlocks(65536, file.getSize(), count);
            fileBuffer = std::make_shared<kavel::FileBlockStreamBuffer>(file, 65536, count, 8, 2, true);
            kavel::FileBlockReaderSource source(fileBuffer);
            juce::String error;
            stream->isOpen = stream->open(source, error);
            EXPECT_TRUE(stream->isOpen) << error;
            EXPECT_TRUE(stream->rewind());
            samplesPerBlock = stream->getAudioStreamInformations().numSamplesPerFrame.getValue();
            numSamples = stream->getAudioStreamInformations().numSamples.getValue();
        }
        blockSamples = samplesPerBlock;
        const auto length = static_cast<uint64_t>((numSamples + samplesPerBlock - 1) / samplesPerBlock);
        audio =
            std::make_shared<AudioBlockStreamBuffer>(2, static_cast<uint64_t>(samplesPerBlock), length, 40, 10, true);
        auto owned = std::make_unique<SeekCountingStrategy>("tone", audio, nullptr);
        strategy = owned.get();
        strategy->logEnabled = true;
        thread.setup(fileBuffer, std::move(stream), std::move(owned), 100, 100);
    }

    double secondsOfBlock(int64_t block) const
    {
        return (static_cast<double>(block) + 0.5) * static_cast<double>(blockSamples) / 44100.0;
    }
    bool holds(int64_t first, int64_t count) const
    {
        for (int64_t i = first; i < first + count; ++i)
            if (audio->getBlock(i) == nullptr)
                return false;
        return true;
    }

    std::shared_ptr<kavel::FileBlockStreamBuffer> fileBuffer;
    std::shared_ptr<AudioBlockStreamBuffer> audio;
    SeekCountingStrategy* strategy = nullptr;
    int64_t blockSamples = 0;
    AVStreamingThread thread;
};

TEST(StreamingThreadTransport, TheFileBufferReadsForwardFromSpeed0On)
{
    struct Case
    {
        double speed;
        int32_t direction;
    };
    for (const Case& c : {Case{0.0, 1}, Case{0.5, 1}, Case{-0.5, 0}, Case{2.0, 1}})
    {
        auto fileBuffer =
            std::make_shared<kavel::FileBlockStreamBuffer>(juce::File("/nonexistent/clip.mov"), 65536, 10, 2, 1, false);
        fileBuffer->setLoopingAndDirection(false, c.direction == 1 ? 0 : 1);
        AVStreamingThread thread;
        thread.setup(fileBuffer, nullptr, nullptr, 100, 100);
        StreamTransportState state;
        state.speed = c.speed;
        state.playing = true;
        EXPECT_FALSE(thread.setAudioTransport(state)) << c.speed;
        EXPECT_EQ(fileBuffer->getDirection(), c.direction) << c.speed;
        EXPECT_TRUE(fileBuffer->isLooping()) << c.speed;
        fileBuffer->setLoopingAndDirection(false, c.direction == 1 ? 0 : 1);
        thread.setVideoTransport(state);
        EXPECT_EQ(fileBuffer->getDirection(), c.direction) << c.speed;
        kavel::StreamFile content;
        EXPECT_FALSE(thread.getStreamFileInformations(content));
    }
}

TEST(StreamingThreadTone, TheBufferFollowsAMovingTransportAndAJumpSeeksOnce)
{
    mediatest::MediaFolder media;
    ToneStreaming streaming(makeTone(media.folder, "tone.wav"), true);
    ASSERT_GT(streaming.blockSamples, 0);
    ASSERT_TRUE(streaming.thread.startThread());

    // Playing at speed 1 for half a second, moved by this thread.
    StreamTransportState state;
    state.length = 10.0;
    state.playing = true;
    state.speed = 1.0;
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > 0.5)
            break;
        state.position = elapsed;
        streaming.thread.setAudioTransport(state);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int64_t playhead = static_cast<int64_t>(state.position * 44100.0) / streaming.blockSamples;
    EXPECT_TRUE(waitFor([&] { return streaming.holds(playhead, 10); })) << playhead;

    // Paused 200 blocks further on: one seek, then the window fills forward.
    state.playing = false;
    state.position = streaming.secondsOfBlock(playhead + 200);
    const int seeksBefore = streaming.strategy->audioSeeks.load();
    streaming.thread.setAudioTransport(state);
    EXPECT_TRUE(waitFor([&] { return streaming.holds(playhead + 200, 40); }));
    EXPECT_EQ(streaming.strategy->audioSeeks.load(), seeksBefore + 1);

    EXPECT_TRUE(streaming.thread.stopThread(10000));
    EXPECT_EQ(streaming.audio->countBufferedItems(0, static_cast<int32_t>(streaming.audio->getLength())), 0u);
    EXPECT_TRUE(streaming.strategy->getAudioReadingTimes().empty());
    EXPECT_FALSE(streaming.thread.getStream()->isOpen);
    streaming.thread.releaseMembers();
    EXPECT_EQ(streaming.thread.getStream(), nullptr);
}

TEST(StreamingThreadTone, AStreamThatDoesNotOpenIsRetriedUntilItsFileAppears)
{
    mediatest::MediaFolder media;
    const juce::File made = makeTone(media.folder, "made.wav");
    int64_t samplesPerBlock = 0;
    int64_t numSamples = 0;
    {
        ToneStreaming probe(made, true);
        samplesPerBlock = probe.blockSamples;
        numSamples = static_cast<int64_t>(probe.audio->getLength()) * samplesPerBlock;
    }
    ASSERT_GT(samplesPerBlock, 0);
    const juce::File later = media.folder.getChildFile("later.wav");
    ToneStreaming streaming(later, false, samplesPerBlock, numSamples);
    StreamTransportState state;
    state.length = 10.0;
    streaming.thread.setAudioTransport(state);
    ASSERT_TRUE(streaming.thread.startThread());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(streaming.holds(0, 1));
    ASSERT_TRUE(made.copyFileTo(later));
    const auto appeared = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] { return streaming.holds(0, 10); }));
    // Retried about once a second.
    EXPECT_LT(std::chrono::steady_clock::now() - appeared, std::chrono::milliseconds(5000));
    EXPECT_TRUE(streaming.thread.stopThread(10000));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
