#include "Plugins/AVStreaming/Streamer/StreamerTestSupport.h"
#include "Plugins/AVStreaming/Streamer/StreamingTestStream.h"
#include "qix/ProgramTestSupport.h"
#include <Plugins/AVStreaming/Streamer/AVStreamingStrategy.h>
#include <Plugins/AVStreaming/Streamer/VideoStreamBuffer.h>

#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::AudioBlockStreamBuffer;
using kavel::StreamTransportState;
using streamingtest::ScriptedStream;

constexpr double samplesPerSecond = 44100.0;

// A strategy that keeps what it logs.
class LoggingStrategy : public kavel::ModernStrategy
{
public:
    using ModernStrategy::ModernStrategy;
    std::vector<juce::String> messages;

    int countOf(const juce::String& message) const
    {
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }

protected:
    void messageLogged(const juce::String& message) override { messages.push_back(message); }
};

// Runs the work on a JUCE thread, as the streaming thread would.
void onStreamingThread(std::function<void()> work)
{
    struct Runner : juce::Thread
    {
        explicit Runner(std::function<void()> w) : juce::Thread("strategy test"), job(std::move(w)) {}
        void run() override { job(); }
        std::function<void()> job;
    };
    Runner runner(std::move(work));
    ASSERT_TRUE(runner.startThread());
    ASSERT_TRUE(runner.waitForThreadToExit(10000));
}

// The middle of a block, in seconds.
double secondsOfBlock(int64_t block)
{
    return (static_cast<double>(block) + 0.5) * ScriptedStream::samplesPerBlock / samplesPerSecond;
}

StreamTransportState pausedAtBlock(int64_t block)
{
    StreamTransportState state;
    state.position = secondsOfBlock(block);
    state.length = 1000.0;
    return state;
}

struct AudioFixture
{
    explicit AudioFixture(uint64_t bufferSize = 40, uint64_t backBufferSize = 10)
        : buffer(std::make_shared<AudioBlockStreamBuffer>(2, ScriptedStream::samplesPerBlock, 1000, bufferSize,
                                                          backBufferSize, true)),
          strategy("clip", buffer, nullptr)
    {
        strategy.logEnabled = true;
    }

    int32_t stepAt(int64_t block)
    {
        strategy.setAudioTransport(pausedAtBlock(block));
        int32_t result = -1;
        onStreamingThread([&] { result = strategy.process(stream); });
        return result;
    }

    ScriptedStream stream;
    std::shared_ptr<AudioBlockStreamBuffer> buffer;
    LoggingStrategy strategy;
};

TEST(StreamingStrategyAudio, TheFirstStepSeeksAndReadsUntilOneBlockArrives)
{
    AudioFixture fixture;
    fixture.stream.readsPerBlock = 3;
    EXPECT_EQ(fixture.stepAt(0), kavel::StepResult::audioBlockDelivered);
    EXPECT_EQ(fixture.strategy.countOf("seek audio"), 1);
    EXPECT_EQ(fixture.stream.audioSeeks, std::vector<int64_t>{0});
    EXPECT_EQ(fixture.stream.reads, 3);
    EXPECT_NE(fixture.buffer->getBlock(0), nullptr);
    EXPECT_EQ(fixture.buffer->getBlock(1), nullptr);
}

TEST(StreamingStrategyAudio, ABlockNearWhereTheDecoderStandsIsDecodedOnAndAFarOneIsSought)
{
    struct Case
    {
        int64_t wanted;
        bool seeks;
    };
    // The decoder delivered 90, so it stands at 91.
    for (const Case& c : {Case{105, false}, Case{111, false}, Case{112, true}, Case{130, true}, Case{70, true}})
    {
        AudioFixture fixture;
        fixture.stepAt(90);
        ASSERT_EQ(fixture.stream.audioSeeks.size(), 1u);
        EXPECT_EQ(fixture.stepAt(c.wanted), kavel::StepResult::audioBlockDelivered);
        EXPECT_EQ(fixture.stream.audioSeeks.size(), c.seeks ? 2u : 1u) << c.wanted;
        // Without a seek the decoder goes on with the block after 90.
        EXPECT_NE(fixture.buffer->getBlock(c.seeks ? c.wanted : 91), nullptr) << c.wanted;
    }
}

TEST(StreamingStrategyAudio, TheFirstAudioStepAfterAVideoStepSeeksEvenToTheNextBlock)
{
    auto audio = std::make_shared<AudioBlockStreamBuffer>(2, ScriptedStream::samplesPerBlock, 1000, 40, 10, true);
    auto video =
        std::make_shared<kavel::VideoStreamBuffer>(nullptr, graphics::PixelFormat(), 64, 48, false, 250, 10, 0, 2);
    LoggingStrategy strategy("clip", audio, video);
    ScriptedStream stream;
    const auto step = [&] {
        int32_t result = -1;
        onStreamingThread([&] { result = strategy.process(stream); });
        return result;
    };
    strategy.setAudioTransport(pausedAtBlock(50));
    EXPECT_EQ(step(), kavel::StepResult::audioBlockDelivered);

    StreamTransportState wanted;
    wanted.position = 1.0;
    wanted.length = 10.0;
    wanted.timeStep = 0.04;
    wanted.includeCurrent = true;
    ASSERT_TRUE(strategy.setVideoTransport(wanted, 25.0f));
    EXPECT_EQ(step(), kavel::StepResult::videoFrameDelivered);
    EXPECT_EQ(stream.videoSeeks, std::vector<int64_t>{25});

    // Nothing more wanted in video: the audio goes on at 51, yet seeks once.
    StreamTransportState none;
    ASSERT_TRUE(strategy.setVideoTransport(none, 25.0f));
    strategy.setAudioTransport(pausedAtBlock(51));
    EXPECT_EQ(step(), kavel::StepResult::audioBlockDelivered);
    EXPECT_EQ(stream.audioSeeks, (std::vector<int64_t>{50, 51}));
    strategy.setAudioTransport(pausedAtBlock(52));
    EXPECT_EQ(step(), kavel::StepResult::audioBlockDelivered);
    EXPECT_EQ(stream.audioSeeks.size(), 2u);
}

TEST(StreamingStrategyAudio, AStarvedPlayheadRestartsHalfAWindowAhead)
{
    struct Case
    {
        std::vector<int64_t> held;
        int32_t direction;
        bool playing;
        double speed;
        int64_t expectedStart;
        int64_t expectedNext;
    };
    const Case cases[] = {
        {{100, 101, 103}, 1, true, 1.0, 105, 105},           {{100, 101, 102, 103}, 1, true, 1.0, 105, 105},
        {{100, 101, 103, 104, 105}, 1, true, 1.0, 100, 102}, {{100, 101, 103}, 1, false, 1.0, 100, 102},
        {{100, 101, 103}, 1, true, 0.0, 100, 102},           {{99, 97}, 0, true, -1.0, 95, 95},
        {{99, 98, 97, 95, 94}, 0, true, -1.0, 100, 100},
    };
    for (const Case& c : cases)
    {
        AudioFixture fixture(12, 4);
        fixture.buffer->setLoopingAndDirection(true, c.direction);
        for (int64_t i : c.held)
            fixture.buffer->addBlock(i, std::make_shared<juce::AudioBuffer<float>>(2, 16));
        StreamTransportState state = pausedAtBlock(100);
        state.playing = c.playing;
        state.speed = c.speed;
        EXPECT_EQ(fixture.strategy.jumpAheadWhenStarved(state, 100), c.expectedStart) << c.held.size();
        EXPECT_EQ(fixture.strategy.nextAudioBlock(fixture.stream, state), c.expectedNext) << c.held.size();
    }
}

TEST(StreamingStrategyAudio, TheAudioOffsetShiftsTheWantedBlock)
{
    struct Case
    {
        int32_t offset;
        int64_t expected;
    };
    for (const Case& c : {Case{0, 10}, Case{3 * ScriptedStream::samplesPerBlock, 13}, Case{-1024 * 4, 6}})
    {
        AudioFixture fixture;
        fixture.strategy.setAudioOffset(c.offset);
        EXPECT_EQ(fixture.strategy.nextAudioBlock(fixture.stream, pausedAtBlock(10)), c.expected) << c.offset;
    }
}

TEST(StreamingStrategyAudio, AFailedReadAfterASeekEndsTheStep)
{
    AudioFixture fixture;
    fixture.stream.endBlock = 5;
    EXPECT_EQ(fixture.stepAt(7), kavel::StepResult::nothingDone);
    EXPECT_EQ(fixture.stream.reads, 1);
    EXPECT_EQ(fixture.stream.audioSeeks, std::vector<int64_t>{7});
}

// The decoder at the end of the file and a missing block just behind it
// (as backward play wants): reading on fails, and the next step seeks the
// block instead of failing again for ever.
TEST(StreamingStrategyAudio, AFailedReadOnFromTheEndMakesTheNextStepSeek)
{
    AudioFixture fixture;
    fixture.stream.endBlock = 6;
    EXPECT_EQ(fixture.stepAt(5), kavel::StepResult::audioBlockDelivered);
    EXPECT_EQ(fixture.stepAt(4), kavel::StepResult::nothingDone);
    EXPECT_EQ(fixture.stream.audioSeeks, std::vector<int64_t>{5});
    EXPECT_EQ(fixture.stepAt(4), kavel::StepResult::audioBlockDelivered);
    EXPECT_EQ(fixture.stream.audioSeeks, (std::vector<int64_t>{5, 4}));
    EXPECT_NE(fixture.buffer->getBlock(4), nullptr);
}

TEST(StreamingStrategyAudio, WithoutAReaderThreadASeekReadsNothing)
{
    AudioFixture fixture;
    fixture.strategy.setAudioTransport(pausedAtBlock(3));
    EXPECT_EQ(fixture.strategy.process(fixture.stream), kavel::StepResult::nothingDone);
    EXPECT_EQ(fixture.stream.reads, 0);
    EXPECT_EQ(fixture.stream.audioSeeks, std::vector<int64_t>{3});
}

TEST(StreamingStrategyTiming, ADeliveredItemTakesItsStepAndThePendingOnes)
{
    AudioFixture fixture;
    fixture.stream.readsPerBlock = 3;
    fixture.stream.millisecondsPerRead = 5.0;
    fixture.strategy.setCounter([clock = fixture.stream.clock] { return clock->load(); });
    fixture.stepAt(10);
    EXPECT_EQ(fixture.strategy.getAudioReadingTimes(), std::vector<double>{15.0});
    // Decoding on: two partial steps, then the block.
    std::vector<int32_t> results;
    onStreamingThread([&] {
        for (int i = 0; i < 3; ++i)
            results.push_back(fixture.strategy.process(fixture.stream));
    });
    EXPECT_EQ(results, (std::vector<int32_t>{kavel::StepResult::audioDecoded, kavel::StepResult::audioDecoded,
                                             kavel::StepResult::audioBlockDelivered}));
    EXPECT_EQ(fixture.strategy.getAudioReadingTimes(), (std::vector<double>{15.0, 15.0}));
    EXPECT_EQ(fixture.strategy.getAudioReadingTime(), 15.0);

    fixture.strategy.setHistorySizes(1, 1);
    fixture.stream.millisecondsPerRead = 2.0;
    onStreamingThread([&] {
        for (int i = 0; i < 3; ++i)
            fixture.strategy.process(fixture.stream);
    });
    EXPECT_EQ(fixture.strategy.getAudioReadingTimes(), std::vector<double>{6.0});

    fixture.strategy.finish();
    EXPECT_TRUE(fixture.strategy.getAudioReadingTimes().empty());
    EXPECT_EQ(fixture.buffer->getBlock(10), nullptr);
}

TEST(StreamingStrategyTransport, OnlyPositionLengthAndEffectiveSpeedCount)
{
    struct Case
    {
        const char* what;
        std::function<void(StreamTransportState&)> change;
        bool changed;
    };
    const Case cases[] = {
        {"time step", [](StreamTransportState& s) { s.timeStep = 0.5; }, false},
        {"frame list",
         [](StreamTransportState& s) {
             s.indexes = {1, 2, 3};
         },
         false},
        {"include current", [](StreamTransportState& s) { s.includeCurrent = true; }, false},
        {"paused to speed 0", [](StreamTransportState& s) { s.playing = true, s.speed = 0.0; }, false},
        {"speed while paused", [](StreamTransportState& s) { s.speed = 2.0; }, false},
        {"position", [](StreamTransportState& s) { s.position = 1.5; }, true},
        {"length", [](StreamTransportState& s) { s.length = 20.0; }, true},
        {"playing", [](StreamTransportState& s) { s.playing = true, s.speed = 1.0; }, true},
    };
    for (const Case& c : cases)
    {
        AudioFixture fixture;
        StreamTransportState first;
        first.position = 1.0;
        first.length = 10.0;
        first.speed = 1.0;
        first.timeStep = 0.04;
        ASSERT_TRUE(fixture.strategy.setAudioTransport(first));
        StreamTransportState next = first;
        c.change(next);
        EXPECT_EQ(fixture.strategy.setAudioTransport(next), c.changed) << c.what;
        EXPECT_EQ(fixture.strategy.setVideoTransport(next, 25.0f), true) << c.what;
        EXPECT_EQ(fixture.strategy.setVideoTransport(next, 25.0f), false) << c.what;
        const StreamTransportState stored = fixture.strategy.getAudioTransport();
        EXPECT_EQ(stored.timeStep, c.changed ? next.timeStep : first.timeStep) << c.what;
        EXPECT_EQ(stored.indexes, c.changed ? next.indexes : first.indexes) << c.what;
    }
}

TEST(StreamingStrategyTransport, TheWantedFramesFollowTheTransport)
{
    kavel::SimpleCueTransportLookAhead moving;
    moving.position.setValue(2.0);
    moving.speed.setValue(1.0);
    kavel::SimpleCueTransportLookAhead still;
    still.position.setValue(2.0);
    still.speed.setValue(0.0);
    struct Case
    {
        const char* what;
        double position, length, timeStep;
        bool includeCurrent;
        const kavel::CueTransportLookAhead* lookAhead;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {"current and on", 2.0, 10.0, 0.04, true, nullptr, {50, 51, 52, 53, 54, 55, 56, 57, 58, 59}},
        {"forward", 2.0, 10.0, 0.04, false, nullptr, {51, 52, 53, 54, 55, 56, 57, 58, 59, 60}},
        {"forward to the end", 2.0, 2.2, 0.04, false, nullptr, {51, 52, 53, 54}},
        {"backward to 0", 0.2, 10.0, -0.04, false, nullptr, {4, 3, 2, 1, 0}},
        {"look-ahead", 9.0, 10.0, 0.04, false, &moving, {50, 51, 52, 53, 54, 55, 56, 57, 58, 59}},
        {"look-ahead and current", 9.0, 10.0, 0.04, true, &moving, {225, 50, 51, 52, 53, 54, 55, 56, 57, 58}},
        {"still look-ahead", 9.0, 10.0, 0.04, false, &still, {50}},
    };
    for (const Case& c : cases)
    {
        auto video =
            std::make_shared<kavel::VideoStreamBuffer>(nullptr, graphics::PixelFormat(), 64, 48, false, 250, 10, 0, 2);
        LoggingStrategy strategy("clip", nullptr, video);
        StreamTransportState state;
        state.position = c.position;
        state.length = c.length;
        state.timeStep = c.timeStep;
        state.includeCurrent = c.includeCurrent;
        state.lookAhead = c.lookAhead;
        state.indexes = {7};
        ASSERT_TRUE(strategy.setVideoTransport(state, 25.0f)) << c.what;
        EXPECT_EQ(strategy.getVideoTransport().indexes, c.expected) << c.what;
    }
}
TEST(StreamingStrategyLog, TheLogNameKeepsToItsFolderAndTheFileIsOwnerOnly)
{
    struct Case
    {
        juce::String name;
        juce::String expected;
    };
    const Case cases[] = {
        {"../x y", "StreamStrategy____x_y.txt"},
        {"Clip-1_a", "StreamStrategy_Clip-1_a.txt"},
        {"/etc/passwd", "StreamStrategy__etc_passwd.txt"},
        {juce::String::repeatedString("a", 80), "StreamStrategy_" + juce::String::repeatedString("a", 64) + ".txt"}};
    for (const Case& c : cases)
        EXPECT_EQ(kavel::AVStreamingStrategy::getLogFileName(c.name), c.expected) << c.name;

    runtime_test::TemporaryDataHome home;
    const juce::File folder = home.directory.getChildFile("Streamer Test/diagnostics");
    const juce::File logFile = folder.getChildFile("StreamStrategy____x_y.txt");
    const juce::File linked = folder.getChildFile("StreamStrategy_linked.txt");
    const juce::File elsewhere = home.directory.getChildFile("elsewhere.txt");
    {
        streamertest::QuietProgram program;
        ASSERT_TRUE(program.initialise(""));
        ASSERT_TRUE(folder.createDirectory());
        ASSERT_TRUE(elsewhere.replaceWithText("kept"));
        ASSERT_TRUE(elsewhere.createSymbolicLink(linked, true));
        LoggingStrategy strategy("../x y", nullptr, nullptr);
        LoggingStrategy linkedStrategy("linked", nullptr, nullptr);
        strategy.setCounter([] { return 1234.5678; });
        strategy.log("not written");
        strategy.logEnabled = true;
        linkedStrategy.logEnabled = true;
        strategy.log("seek audio");
        linkedStrategy.log("seek audio");
        strategy.logEnabled = false;
        strategy.log("not written either");
        program.shutdown();
    }
    EXPECT_EQ(logFile.loadFileAsString(), "1234.57ms: seek audio\r\n");
    EXPECT_EQ(std::filesystem::status(logFile.getFullPathName().toStdString()).permissions()
                  & std::filesystem::perms::mask,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(elsewhere.loadFileAsString(), "kept");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
