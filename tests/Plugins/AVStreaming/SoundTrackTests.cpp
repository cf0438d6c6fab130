// The sound track end to end on a test audio device whose blocks of 1024
// samples at 44100 Hz a thread of the test pulls: what it shows of its
// file, the audio it adds from its transport's position, mute, seek, the
// silence after a synchronous frame, a replaced and a rewritten file; its
// checks and the live buffer settings; and the same document on the audio
// plug-in's "Juce Audio" over ALSA's null device.

#include "Plugins/AVStreaming/SoundTrackTestSupport.h"

#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/AudioSources.h>
#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/StreamProfilerTool.h>
#include <Plugins/Audio/AudioLibrary.h>

#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/state/TransactionBuilder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using avstreamingtest::StreamingTestAudioDevice;
using kavel::ReferencedFileSoundTrack;

constexpr int blockSize = 1024;
constexpr double sampleRate = 44100.0;
// Samples JUCE's resampler may hold from before a jump (about 0.1 ms).
constexpr size_t carriedAtMost = 4;
const juce::String playingTrack =
    "{file = \"a.wav\", transport = {player = => 'StandalonePlayer {parameters = {launchMode = "
    "\"restartWithActivation\"}}}}";

class SoundTrack : public soundtracktest::SoundTrackTest
{
protected:
    StreamingTestAudioDevice* device()
    {
        kavel::Engine* e = engine();
        return e != nullptr ? dynamic_cast<StreamingTestAudioDevice*>(e->configuration.audioOutput.getDevice())
                            : nullptr;
    }

    // Starts the services on the test device, opens the document of a.wav
    // (and b.wav) and shows its copy; the track once its streamer plays.
    ReferencedFileSoundTrack* startPlaying(const juce::String& trackState = playingTrack)
    {
        makeTone("a.wav", 440);
        makeTone("b.wav", 880);
        useTestAudioDevice();
        startFullServices();
        if (HasFatalFailure())
            return nullptr;
        openDocument(trackState, {"a.wav", "b.wav"});
        if (HasFatalFailure())
            return nullptr;
        ReferencedFileSoundTrack* track = showCopiedTrack();
        if (track == nullptr)
            return nullptr;
        EXPECT_TRUE(stepUntil([&] { return track->streamer.isStarted(); }));
        // Seeks start where they were asked: no time passes for the audio.
        track->streamer.audio.setCounter([] { return 1000.0; });
        playAgain(*track);
        return track;
    }

    // The player started the transport at the activation, before the file's
    // length was known, and it ended there: played again from the start.
    static void playAgain(ReferencedFileSoundTrack& track)
    {
        const qix::ScopedVolatileTransaction edit(&track.transport);
        track.transport.setState(kavel::AnimationState::ready, true);
        track.transport.setState(kavel::AnimationState::playing, true);
    }

    // One frame of the test's own at 50 frames per second, after the
    // service's: the player moves the transport, then the track updates.
    void frame(ReferencedFileSoundTrack& track, bool synchronous = false)
    {
        frameInformation.number.setValue(++frameNumber, false);
        frameInformation.rate.setValue(50.0, false);
        frameInformation.deltaTime.setValue(0.02, false);
        frameInformation.time.setValue(frameInformation.time.getValue() + 0.02, false);
        frameInformation.synchronous.setValue(synchronous, false);
        track.callUpdate(frameInformation);
    }

    // Where the next pulled block starts in the file, in samples.
    static int64_t nextSample(const ReferencedFileSoundTrack& track)
    {
        const auto transported = track.streamer.audio.getTransportedSource();
        const auto positioned = track.streamer.audio.getPositionedSource();
        if (transported == nullptr || positioned == nullptr)
            return -1;
        const int32_t pending = transported->getPendingSeekSample();
        return pending >= 0 ? pending : positioned->position;
    }

    // Whether the block buffer holds the samples [first, last].
    static bool holdsSamples(const ReferencedFileSoundTrack& track, int64_t first, int64_t last)
    {
        const auto buffer = track.streamer.audio.getBlockBuffer();
        if (buffer == nullptr)
            return false;
        for (int64_t s = std::max<int64_t>(0, first); s <= last; s += 256)
        {
            int32_t offset = 0;
            if (buffer->getBlock(buffer->getBlockAtSample(static_cast<int32_t>(s), offset)) == nullptr)
                return false;
        }
        return true;
    }

    // `blocks` blocks pulled on a device thread of the test's own.
    std::vector<std::vector<float>> pull(int blocks)
    {
        std::vector<std::vector<float>> captured;
        std::thread deviceThread([&] { captured = device()->pull(blocks, blockSize, sampleRate); });
        deviceThread.join();
        return captured;
    }

    // How many samples of the captured blocks differ from the reference's
    // from its sample `start` on, after the first `carried` samples (the
    // right channel silent: the tones are mono); a few of them told.
    static int countMismatches(const std::vector<std::vector<float>>& captured, const std::vector<float>& reference,
                               int64_t start, size_t carried, juce::String& told)
    {
        int mismatches = 0;
        for (size_t k = carried; k < captured[0].size(); ++k)
        {
            const size_t at = static_cast<size_t>(start) + k - carried;
            const float expected = at < reference.size() ? reference[at] : 0.0f;
            for (int channel = 0; channel < 2; ++channel)
                if (std::abs(captured[channel][k] - (channel == 0 ? expected : 0.0f)) > 1e-4f && ++mismatches < 4)
                    told << " sample " << static_cast<int>(k) << " channel " << channel << ": " << captured[channel][k]
                         << " instead of " << expected << ";";
        }
        return mismatches;
    }

    // The next blocks are the reference's from its sample `start` on. The
    // first blocks after a jump or a mute may begin with the few samples
    // JUCE's resampler held back from before (its interpolation's look-ahead):
    // no more than `maxCarried` of them.
    ::testing::AssertionResult playsFrom(ReferencedFileSoundTrack& track, const std::vector<float>& reference,
                                         int64_t start, int blocks, size_t maxCarried = 0)
    {
        const int64_t last = std::min<int64_t>(start + blocks * blockSize, static_cast<int64_t>(reference.size()) - 1);
        if (!servicetest::eventually([&] { return holdsSamples(track, start, last); }))
            return ::testing::AssertionFailure() << "the samples from " << start << " were never decoded";
        const auto captured = pull(blocks);
        juce::String told;
        for (size_t carried = 0; carried <= maxCarried; ++carried)
        {
            juce::String ignored;
            if (countMismatches(captured, reference, start, carried, ignored) == 0)
                return ::testing::AssertionSuccess();
        }
        const int mismatches = countMismatches(captured, reference, start, 0, told);
        return ::testing::AssertionFailure() << told << " " << mismatches << " mismatches from " << start;
    }

    static bool isSilent(const std::vector<std::vector<float>>& captured)
    {
        for (const auto& channel : captured)
            for (const float s : channel)
                if (s != 0.0f)
                    return false;
        return true;
    }

    kavel::FrameInformation frameInformation;
    int64_t frameNumber = 1000000;
};

TEST_F(SoundTrack, PlaysItsFileFromTheTransportsPositionOnTheEnginesDevice)
{
    ReferencedFileSoundTrack* track = startPlaying();
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->isActive());
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(device()->getNumCallbacks(), 1);
    EXPECT_EQ(track->getAudioDevice(), device());
    const std::vector<float> a = referenceSamples(folder.getChildFile("a.wav"));
    const std::vector<float> b = referenceSamples(folder.getChildFile("b.wav"));
    ASSERT_EQ(a.size(), 88200u);
    ASSERT_NE(track->transport.getPlayer(), nullptr);
    EXPECT_TRUE(track->transport.getPlayer()->isActive());

    // The file shows its stream, the transport the stream's length.
    auto* copy = dynamic_cast<kavel::StreamFile*>(copiedFile("a.wav"));
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(copy->length.getValue(), 2.0);
    EXPECT_EQ(copy->audioStreams.size(), 1);
    EXPECT_EQ(copy->videoStreams.size(), 0);
    EXPECT_DOUBLE_EQ(track->transport.length.getValue(), 2.0);
    EXPECT_TRUE(track->transport.isPlaying());

    // From the transport's position, as the update left it: moved there
    // from outside, then on by the player.
    {
        const qix::ScopedVolatileTransaction edit(&track->transport);
        track->transport.position.setValue(0.5);
    }
    frame(*track);
    EXPECT_FLOAT_EQ(track->getLevel(), 1.0f);
    int64_t start = nextSample(*track);
    EXPECT_EQ(start, static_cast<int64_t>(sampleRate * track->transport.position.getValue()));
    EXPECT_TRUE(playsFrom(*track, a, start, 24));

    // Muted: silence, and the audio stays where it was.
    track->audioLevel.setValue(0.0, true);
    frame(*track);
    EXPECT_FLOAT_EQ(track->getLevel(), 0.0f);
    const int64_t before = nextSample(*track);
    auto muted = pull(4);
    for (auto& channel : muted)
        channel.erase(channel.begin(), channel.begin() + carriedAtMost);
    EXPECT_TRUE(isSilent(muted));
    EXPECT_EQ(nextSample(*track), before);
    track->audioLevel.setValue(1.0, true);
    frame(*track);
    EXPECT_TRUE(playsFrom(*track, a, before, 4, carriedAtMost));

    // The transport moved from outside: the next blocks start there.
    {
        const qix::ScopedVolatileTransaction edit(&track->transport);
        track->transport.position.setValue(1.25);
    }
    frame(*track);
    start = nextSample(*track);
    EXPECT_EQ(start, static_cast<int64_t>(sampleRate * track->transport.position.getValue()));
    EXPECT_NEAR(track->transport.position.getValue(), 1.27, 1e-9);
    EXPECT_TRUE(playsFrom(*track, a, start, 8, carriedAtMost));

    // A synchronous frame: silent until a frame that is not.
    frame(*track, true);
    EXPECT_TRUE(track->isSilent());
    EXPECT_TRUE(isSilent(pull(3)));
    frame(*track);
    EXPECT_FALSE(track->isSilent());
    EXPECT_FALSE(isSilent(pull(2)));

    // Another file: the streamer opens it, and the audio goes on from
    // the transport's position in the new file.
    const double replacedAt = track->transport.position.getValue();
    onDataThread([&] {
        auto* original = dynamic_cast<ReferencedFileSoundTrack*>(document->getContent());
        ASSERT_NE(original, nullptr);
        original->file.setPath("b.wav");
    });
    ASSERT_TRUE(stepUntil([&] {
        const kavel::AudioVideoStreamFactory* content = track->loadedContent.get();
        return content != nullptr && content->file.getValue() == folder.getChildFile("b.wav")
               && track->streamer.isStarted();
    }));
    track->streamer.audio.setCounter([] { return 1000.0; });
    frame(*track);
    start = nextSample(*track);
    EXPECT_GE(start, static_cast<int64_t>(sampleRate * replacedAt));
    EXPECT_LE(start, static_cast<int64_t>(sampleRate * track->transport.position.getValue()));
    EXPECT_TRUE(playsFrom(*track, b, start, 4, carriedAtMost));

    // Rewritten on disk: read again.
    const juce::File native = folder.getChildFile("b.wav");
    makeTone("b.wav", 660);
    ASSERT_TRUE(native.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5)));
    const std::vector<float> rewritten = referenceSamples(native);
    const auto previousBuffer = track->streamer.audio.getBlockBuffer();
    onDataThread([&] { dataRoot().mediaDirectories.findChild("b.wav")->reload(false); });
    ASSERT_TRUE(stepUntil(
        [&] { return track->streamer.isStarted() && track->streamer.audio.getBlockBuffer() != previousBuffer; }));
    track->streamer.audio.setCounter([] { return 1000.0; });
    frame(*track);
    start = nextSample(*track);
    EXPECT_TRUE(playsFrom(*track, rewritten, start, 4, carriedAtMost));

    // Unloaded: off the device, the streamer closed, the content dropped.
    copiedDocument->removeGraphicsUser();
    EXPECT_FALSE(track->isLoaded());
    EXPECT_EQ(device()->getNumCallbacks(), 0);
    EXPECT_EQ(track->getAudioDevice(), nullptr);
    EXPECT_FALSE(track->streamer.isStarted());
    EXPECT_EQ(track->loadedContent.get(), nullptr);
}

// A profiler pointed at by the track fills its curves every frame: the held
// file and audio blocks, the reading times and the lag behind the transport.
TEST_F(SoundTrack, AProfilerShowsTheStreaming)
{
    ReferencedFileSoundTrack* track = startPlaying();
    ASSERT_NE(track, nullptr);
    const qix::Ref<kavel::StreamProfilerTool> profiler(new kavel::StreamProfilerTool());
    track->profilerTool.set(profiler.get(), false);
    frame(*track);
    frame(*track);
    EXPECT_GT(profiler->fileBuffer.values.getNumElements(), 0u);
    EXPECT_GT(profiler->audioStreamBuffer.values.getNumElements(), 0u);
    EXPECT_EQ(profiler->directDiskAccesses.values.getNumElements(), 2u) << "one value per frame";
    EXPECT_EQ(profiler->audioTransportDelta.values.getNumElements(), 2u);
    // Logging follows the profiler's switch.
    profiler->outputToLog.setValue(true, false);
    frame(*track);
    EXPECT_TRUE(track->streamer.getFileBuffer()->logEnabled.load());
    profiler->outputToLog.setValue(false, false);
    frame(*track);
    EXPECT_FALSE(track->streamer.getFileBuffer()->logEnabled.load());
    track->profilerTool.set(nullptr, false);
}

// The device's thread pulls blocks all along while frames go by and the
// track reopens its streamer again and again (a change of its thread count):
// every block is either silent or the tone, and the track plays at the end.
TEST_F(SoundTrack, TheDeviceCanPullWhileTheStreamerIsReopened)
{
    ReferencedFileSoundTrack* track = startPlaying();
    ASSERT_NE(track, nullptr);
    StreamingTestAudioDevice* audio = device();
    ASSERT_NE(audio, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> pulled{0};
    std::thread deviceThread([&] {
        while (!stop)
        {
            const auto block = audio->pull(1, 256, sampleRate);
            for (const float sample : block[0])
                if (!(std::abs(sample) <= 1.0f))
                    ADD_FAILURE() << "sample " << sample;
            ++pulled;
        }
    });
    for (int i = 0; i < 12; ++i)
    {
        frame(*track);
        if (i % 3 == 2)
            track->threadCount.setValue(track->threadCount.getValue() == 1 ? 2 : 1, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const int before = pulled.load();
    EXPECT_TRUE(servicetest::eventually([&] { return pulled.load() > before + 4; }));
    stop = true;
    deviceThread.join();
    EXPECT_TRUE(track->streamer.isStarted());
    EXPECT_EQ(track->streamParameters.audioThreadCount, static_cast<int>(track->threadCount.getValue()));
    frame(*track);
    const std::vector<float> a = referenceSamples(folder.getChildFile("a.wav"));
    EXPECT_TRUE(playsFrom(*track, a, nextSample(*track), 2, carriedAtMost));
}

// The checks, the shown settings and the name; live buffer sizes snap back
// to what the buffers keep.
TEST_F(SoundTrack, ChecksItsFileAndKeepsTheBufferSizesInUse)
{
    {
        const qix::Ref<ReferencedFileSoundTrack> unset(new ReferencedFileSoundTrack());
        qix::SuccessStatus status;
        EXPECT_FALSE(unset->checkValidity(status));
        EXPECT_EQ(status.getMessage(), "No selected file");
        EXPECT_EQ(unset->getIntensityVariable(), &unset->audioLevel);
        EXPECT_DOUBLE_EQ(unset->audioLevel.getValue(), 1.0);
        EXPECT_EQ(unset->threadCount.getValue(), 1);
        EXPECT_EQ(unset->audioLayer.getValue(), 0);
        EXPECT_EQ(unset->streamParameters.videoStream, -1);
        juce::String error;
        EXPECT_FALSE(unset->reinitializeStreamer(error));
        EXPECT_EQ(error, "invalid stream");
    }

    ReferencedFileSoundTrack* track = startPlaying();
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->isActive());
    qix::SuccessStatus status;
    EXPECT_TRUE(track->checkValidity(status)) << status.getMessage();
    EXPECT_EQ(track->getDefaultFriendlyName(), "a.wav");
    EXPECT_TRUE(track->streamerSettings.isVariableVisible(&track->streamerSettings.audio));
    EXPECT_FALSE(track->streamerSettings.isVariableVisible(&track->streamerSettings.video));

    // A file of less than a block: one file block, kept with nothing ahead
    // or behind it.
    const auto fileBuffer = track->streamer.getFileBuffer();
    ASSERT_NE(fileBuffer, nullptr);
    EXPECT_EQ(fileBuffer->getLength(), 1u);
    track->streamerSettings.fileBuffer.setValue(50, true);
    EXPECT_EQ(track->streamerSettings.fileBuffer.getValue(), static_cast<int64_t>(fileBuffer->getBufferSize()));
    EXPECT_EQ(fileBuffer->getBufferSize(), 0u);
    track->streamerSettings.fileBackBuffer.setValue(7, true);
    EXPECT_EQ(track->streamerSettings.fileBackBuffer.getValue(), 0);

    const auto blocks = track->streamer.audio.getBlockBuffer();
    ASSERT_NE(blocks, nullptr);
    track->streamerSettings.audio.audioBuffer.setValue(30, true);
    EXPECT_EQ(blocks->getBufferSize(), 30u) << "a size the buffer takes";
    EXPECT_EQ(track->streamerSettings.audio.audioBuffer.getValue(), 30);
    track->streamerSettings.audio.audioBuffer.setValue(1000000, true);
    EXPECT_EQ(track->streamerSettings.audio.audioBuffer.getValue(), static_cast<int64_t>(blocks->getBufferSize()));
    EXPECT_LT(blocks->getBufferSize(), blocks->getLength());
    track->streamerSettings.audio.audioBackBuffer.setValue(1000000, true);
    EXPECT_EQ(track->streamerSettings.audio.audioBackBuffer.getValue(),
              static_cast<int64_t>(blocks->getBackBufferSize()));

    // A path that names nothing: invalid while active.
    onDataThread([&] {
        auto* original = dynamic_cast<ReferencedFileSoundTrack*>(document->getContent());
        ASSERT_NE(original, nullptr);
        original->file.setPath("nothing.wav");
    });
    ASSERT_TRUE(stepUntil([&] { return track->file.path.getValue() == "nothing.wav"; }));
    EXPECT_FALSE(track->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Could not find file nothing.wav");
    EXPECT_EQ(track->getDefaultFriendlyName(), "nothing.wav");

    // No buffers now: a size set meanwhile waits for the next ones, rather
    // than being overwritten with nothing.
    EXPECT_FALSE(track->streamer.isStarted());
    track->streamerSettings.fileBuffer.setValue(5, true);
    EXPECT_EQ(track->streamerSettings.fileBuffer.getValue(), 5);
    track->streamerSettings.audio.audioBuffer.setValue(50, true);
    EXPECT_EQ(track->streamerSettings.audio.audioBuffer.getValue(), 50);
}

TEST_F(SoundTrack, WithoutAnAudioDeviceTheTrackStaysInactive)
{
    makeTone("a.wav", 440);
    configureAudioOutput({});
    startFullServices();
    ASSERT_FALSE(HasFatalFailure());
    openDocument(playingTrack, {"a.wav"});
    ASSERT_FALSE(HasFatalFailure());
    ReferencedFileSoundTrack* track = showCopiedTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->isLoaded());
    EXPECT_FALSE(track->isActive());
    EXPECT_EQ(track->findEngineAudioDevice(), nullptr);
    EXPECT_EQ(track->getAudioDevice(), nullptr);
}

// The audio plug-in's device over ALSA's null output plays the document for
// its two seconds; the device's thread calls the track back meanwhile.
class SoundTrackOnJuceAudio : public SoundTrack
{
protected:
    void SetUp() override
    {
        SoundTrack::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(plugintest::addPlugin(qix::TopLevelLibrary::getInstance(), &kavel::createAudioLibrary), nullptr);
    }

    void TearDown() override
    {
        endProgram();
        plugintest::removePlugin(qix::TopLevelLibrary::getInstance(), "Audio");
        SoundTrack::TearDown();
    }

    // The errors the rendering service's context is told.
    struct ErrorLog : qix::ExecutionContextView
    {
        explicit ErrorLog(SoundTrackOnJuceAudio& t) : test(t) {}
        void error(const juce::String& text) override
        {
            const juce::ScopedLock guard(test.errorLock);
            test.errors.add(text);
        }
        SoundTrackOnJuceAudio& test;
    };

    juce::CriticalSection errorLock;
    juce::StringArray errors;
};

TEST_F(SoundTrackOnJuceAudio, PlaysTheWholeFile)
{
    makeTone("a.wav", 440);
    configureAudioOutput([](kavel::EngineConfiguration& configuration) {
        const kavel::DeviceFactory* audio = kavel::DeviceFactories::getInstance().findByName("Juce Audio");
        ASSERT_NE(audio, nullptr);
        const qix::Ref<kavel::DeviceIdentifier> id = audio->createDefaultDeviceIdentifier(configuration);
        ASSERT_NE(id.get(), nullptr);
        configuration.audioOutput.deviceIdentifier.set(id.get(), true);
    });
    startFullServices();
    ASSERT_FALSE(HasFatalFailure());
    rendering().getExecutionContext().addView(new ErrorLog(*this));
    openDocument(playingTrack, {"a.wav"});
    ASSERT_FALSE(HasFatalFailure());
    ReferencedFileSoundTrack* track = showCopiedTrack();
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->isActive()) << track->status.getMessage();
    ASSERT_NE(track->getAudioDevice(), nullptr);
    ASSERT_TRUE(stepUntil([&] { return track->streamer.isStarted(); }));
    playAgain(*track);
    EXPECT_TRUE(stepUntil([&] {
        return track->transport.getState() == kavel::AnimationState::finalized
               || track->transport.position.getValue() >= 1.99;
    }));
    const auto positioned = track->streamer.audio.getPositionedSource();
    ASSERT_NE(positioned, nullptr);
    {
        const juce::ScopedLock guard(track->streamer.audio.lock);
        EXPECT_GT(positioned->position, 0) << "the device pulled the file's audio";
    }
    const juce::ScopedLock guard(errorLock);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
