// The streamer over tones made by the ffmpeg tool and over scripted streams:
// what initialisation builds and reports, the audio a device thread pulls
// in step with a playing transport, the rule that decides when the audio
// jumps to the transport, the video side's buffer and textures, and a device
// that keeps calling back while the streamer is set up again and again.

#include "Plugins/AVStreaming/Streamer/MediaTestSupport.h"
#include "Plugins/AVStreaming/Streamer/StreamerPluginTestSupport.h"
#include "Plugins/AVStreaming/Streamer/StreamingTestStream.h"

#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/AudioVideoStreamFactory.h>
#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/MixTexture.h>
#include <Plugins/AVStreaming/Streamer/Streamer.h>
#include <Plugins/AVStreaming/Streamer/VideoStreamBuffer.h>

#include <KavelSDK/Animation/AnimationTransport.h>
#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using streamerplugintest::StreamerTestElement;

// A scripted stream whose open, rewind and reads the test shapes.
class StreamerScriptedStream : public streamingtest::ScriptedStream
{
public:
    StreamerScriptedStream() { info.numSamples.setValue(10 * 44100); }
    bool open(kavel::FileReaderSource&, juce::String& error) override
    {
        error << "opened\n";
        return opens;
    }
    bool rewind() override { return rewinds; }
    const kavel::VideoStreamInformations* getVideoStreamInformations() const override
    {
        return withVideo ? &video : nullptr;
    }
    bool readPacket(kavel::AudioVideoStreamCallback& callback, kavel::PacketKind& kind, bool skipAudio, bool skipVideo,
                    juce::String& error) override
    {
        // Stuck in a read that ignores the request to stop, for a while.
        for (int i = 0; i < blockingMilliseconds; i += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ScriptedStream::readPacket(callback, kind, skipAudio, skipVideo, error);
    }

    bool opens = true;
    bool rewinds = true;
    bool withVideo = false;
    int blockingMilliseconds = 0;
    kavel::VideoStreamInformations video;
};

// Content that hands out the stream the test shapes.
class StreamerTestFactory : public kavel::AudioVideoStreamFactory
{
public:
    std::unique_ptr<kavel::AudioVideoStream> createStream(const kavel::AudioVideoStreamParameters&) const override
    {
        auto stream = std::make_unique<StreamerScriptedStream>();
        if (shape)
            shape(*stream);
        return stream;
    }
    std::function<void(StreamerScriptedStream&)> shape;

    QIX_CLASS(StreamerTestFactory, AudioVideoStreamFactory)
};

// Keeps the errors the program's context is told.
class StreamerErrorView : public qix::ExecutionContextView
{
public:
    explicit StreamerErrorView(std::shared_ptr<juce::StringArray> target) : errors(std::move(target)) {}
    void error(const juce::String& text) override
    {
        const std::lock_guard<std::mutex> guard(*lock);
        errors->add(text);
    }
    std::shared_ptr<juce::StringArray> errors;
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
};

bool streamerWaitFor(const std::function<bool()>& condition, int milliseconds = 20000)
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

class StreamerTest : public streamerplugintest::StreamerPluginTest
{
protected:
    void SetUp() override
    {
        StreamerPluginTest::SetUp();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.findSubLibrary("StreamerTest")->declare<StreamerTestFactory>();
        element = make<StreamerTestElement>();
        streamer = std::make_unique<kavel::Streamer>(element->settings, &element->profilerTool);
        streamer->audio.setCounter(clock.counter());
        transport = make<kavel::CueTransport>();
        lookAhead = make<kavel::SimpleCueTransportLookAhead>();
        transport->installLookAhead(lookAhead.get());
        engine = std::make_unique<kavel::Engine>();
        frame = make<kavel::FrameInformation>();
        setFrameRate(50.0);
    }

    void TearDown() override
    {
        streamer.reset();
        frame = nullptr;
        engine.reset();
        transport = nullptr;
        lookAhead = nullptr;
        element = nullptr;
        StreamerPluginTest::TearDown();
    }

    void setFrameRate(double rate) { frame->rate.setValue(rate); }

    // A tone of 2 s at 440 Hz, 16-bit, of the rate and channels.
    juce::File makeTone(const juce::String& name, int rate, int channels)
    {
        const juce::File file = folder.folder.getChildFile(name);
        const juce::String failure =
            mediatest::runFFmpeg({"-f", "lavfi", "-i", "sine=f=440:d=2:sample_rate=" + juce::String(rate), "-ac",
                                  juce::String(channels), "-c:a", "pcm_s16le", file.getFullPathName()});
        EXPECT_TRUE(failure.isEmpty()) << failure;
        return file;
    }

    // The file's samples as ffmpeg decodes them, interleaved floats.
    std::vector<float> referenceSamples(const juce::File& file, int channels)
    {
        const juce::File raw = folder.folder.getChildFile(file.getFileNameWithoutExtension() + ".f32");
        const juce::String failure = mediatest::runFFmpeg(
            {"-i", file.getFullPathName(), "-f", "f32le", "-ac", juce::String(channels), raw.getFullPathName()});
        EXPECT_TRUE(failure.isEmpty()) << failure;
        juce::MemoryBlock bytes;
        raw.loadFileAsData(bytes);
        std::vector<float> samples(bytes.getSize() / sizeof(float));
        std::memcpy(samples.data(), bytes.getData(), samples.size() * sizeof(float));
        return samples;
    }

    bool initializeOn(const juce::File& file, juce::String& error)
    {
        auto factory = make<kavel::AudioVideoStreamFactory>();
        factory->file.setValue(file, false);
        kavel::AudioVideoStreamParameters parameters;
        parameters.audioStream = 0;
        return streamer->initialize("Tone", *factory, parameters, error);
    }

    bool initializeScripted(const std::function<void(StreamerScriptedStream&)>& shape, juce::String& error,
                            const juce::File& file = {})
    {
        auto factory = make<StreamerTestFactory>();
        factory->file.setValue(file, false);
        factory->shape = shape;
        kavel::AudioVideoStreamParameters parameters;
        return streamer->initialize("Scripted", *factory, parameters, error);
    }

    // Plays the transport from the position at the speed and hands it to
    // the audio side once.
    void playFrom(double position, double speed, bool playing = true)
    {
        streamer->audio.setupTransport(*transport);
        lookAhead->speed.setValue(speed);
        transport->setState(playing ? kavel::AnimationState::playing : kavel::AnimationState::paused, false);
        transport->position.setValue(position);
        streamer->audio.updateTransport(engine.get(), *transport, *frame, false);
    }

    // Whether the block buffer holds every block of the samples [first, last].
    bool holdsSamples(int64_t first, int64_t last)
    {
        const auto buffer = streamer->audio.getBlockBuffer();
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

    // `blocks` device blocks of 1024 from a thread of the test's own, while
    // this thread steps frames of the transport at 50 fps; the captured
    // channels.
    std::vector<std::vector<float>> captureWhileStepping(int blocks, double deviceRate, double speed)
    {
        std::vector<std::vector<float>> captured(2);
        std::atomic<bool> done{false};
        std::thread device([&] {
            std::vector<float> left(1024), right(1024);
            for (int b = 0; b < blocks; ++b)
            {
                std::fill(left.begin(), left.end(), 0.0f);
                std::fill(right.begin(), right.end(), 0.0f);
                float* outputs[] = {left.data(), right.data()};
                streamer->audio.audioDeviceIOCallback(outputs, 2, 1024, deviceRate, 0, 1.0);
                captured[0].insert(captured[0].end(), left.begin(), left.end());
                captured[1].insert(captured[1].end(), right.begin(), right.end());
            }
            done = true;
        });
        while (!done)
        {
            const double next = transport->position.getValue() + speed * 0.02;
            if (next >= 0.0 && next <= transport->length.getValue())
            {
                transport->position.setValue(next);
                streamer->audio.updateTransport(engine.get(), *transport, *frame, false);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        device.join();
        return captured;
    }

    mediatest::MediaFolder folder;
    streamerplugintest::PinnedMilliseconds clock;
    qix::Ref<StreamerTestElement> element;
    std::unique_ptr<kavel::Streamer> streamer;
    qix::Ref<kavel::CueTransport> transport;
    qix::Ref<kavel::SimpleCueTransportLookAhead> lookAhead;
    std::unique_ptr<kavel::Engine> engine;
    qix::Ref<kavel::FrameInformation> frame;
};

// Initialisation builds the file's block buffer of 1 MiB blocks, opens and
// rewinds the stream, makes the audio block buffer with the sizes the
// settings allow written back, and starts the thread; deinitialisation
// undoes all of it.
TEST_F(StreamerTest, InitialisationBuildsTheBuffersAndStartsTheThread)
{
    // 1.5 MiB of an 8-channel tone: two file blocks.
    const juce::File file = folder.folder.getChildFile("wide.wav");
    ASSERT_TRUE(mediatest::runFFmpeg(
                    {"-f", "lavfi", "-i", "sine=f=440:d=2.3", "-ac", "8", "-c:a", "pcm_s16le", file.getFullPathName()})
                    .isEmpty());
    ASSERT_GT(file.getSize(), 1048576);
    ASSERT_LE(file.getSize(), 2 * 1048576);
    juce::String error;
    ASSERT_TRUE(initializeOn(file, error)) << error;
    EXPECT_TRUE(streamer->isStarted());
    EXPECT_TRUE(streamer->wasEverInitialized());
    EXPECT_EQ(streamer->getName(), "Tone");
    ASSERT_NE(streamer->getFileBuffer(), nullptr);
    EXPECT_EQ(streamer->getFileBuffer()->getLength(), 2u);
    // Two blocks leave room for one ahead: the settings say so now.
    EXPECT_EQ(element->settings.fileBuffer.getValue(), 1);
    EXPECT_EQ(element->settings.fileBackBuffer.getValue(), 0);
    EXPECT_TRUE(streamer->getThread().isThreadRunning());
    const auto blocks = streamer->audio.getBlockBuffer();
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->getNumChannels(), 8u);
    EXPECT_EQ(static_cast<uint64_t>(element->settings.audio.audioBuffer.getValue()), blocks->getBufferSize());
    EXPECT_EQ(streamer->video.getFrameBuffer(), nullptr);
    EXPECT_EQ(error, "");

    // The transport takes the audio's length and time base.
    streamer->audio.setupTransport(*transport);
    EXPECT_DOUBLE_EQ(transport->length.getValue(), streamer->audio.getDuration());
    EXPECT_NEAR(transport->length.getValue(), 2.3, 0.05);
    EXPECT_EQ(transport->timeBase.p.getValue(), 44100);

    streamer->deinitialize();
    EXPECT_FALSE(streamer->isStarted());
    EXPECT_FALSE(streamer->getThread().isThreadRunning());
    EXPECT_EQ(streamer->getFileBuffer(), nullptr);
    EXPECT_EQ(streamer->audio.getBlockBuffer(), nullptr);
    EXPECT_EQ(streamer->getThread().getStream(), nullptr);
    EXPECT_EQ(streamer->getThread().getStrategy(), nullptr);
}

// What initialisation reports: a 0-byte file gets a buffer of 0 blocks;
// no file buffer warns and succeeds; a rewind that fails reports only
// that; a stream with neither audio nor video fails and leaves the
// streamer idle.
TEST_F(StreamerTest, InitialisationReportsWhatItFinds)
{
    const juce::File empty = folder.folder.getChildFile("empty.wav");
    ASSERT_TRUE(empty.create());
    juce::String error;
    ASSERT_TRUE(initializeScripted({}, error, empty)) << error;
    ASSERT_NE(streamer->getFileBuffer(), nullptr);
    EXPECT_EQ(streamer->getFileBuffer()->getLength(), 0u);
    EXPECT_TRUE(error.contains("File buffer is empty.\n"));
    streamer->deinitialize();

    const juce::File big = folder.folder.getChildFile("big.bin");
    {
        juce::MemoryBlock bytes(33 * 1048576, true);
        ASSERT_TRUE(big.replaceWithData(bytes.getData(), bytes.getSize()));
    }
    error.clear();
    element->settings.fileBuffer.setValue(0);
    element->settings.fileBackBuffer.setValue(0);
    ASSERT_TRUE(initializeScripted({}, error, big)) << error;
    EXPECT_EQ(error, "opened\nFile buffer is empty.\n");
    EXPECT_EQ(streamer->getFileBuffer()->getLength(), 33u);
    streamer->deinitialize();

    element->settings.fileBuffer.setValue(10);
    element->settings.fileBackBuffer.setValue(20);
    error.clear();
    EXPECT_FALSE(initializeScripted([](StreamerScriptedStream& s) { s.rewinds = false; }, error, big));
    EXPECT_EQ(error, "Cannot seek in stream");
    EXPECT_FALSE(streamer->isStarted());
    EXPECT_EQ(streamer->getFileBuffer(), nullptr);

    error.clear();
    EXPECT_FALSE(initializeScripted([](StreamerScriptedStream& s) { s.opens = false; }, error, big));
    EXPECT_EQ(error, "opened\n");

    error.clear();
    EXPECT_FALSE(initializeScripted([](StreamerScriptedStream& s) { s.info.numSamples.setValue(0); }, error, big));
    EXPECT_FALSE(streamer->isStarted());
    EXPECT_FALSE(streamer->getThread().isThreadRunning());
    EXPECT_EQ(streamer->getFileBuffer(), nullptr);
    EXPECT_FALSE(streamer->audio.hasBlockBuffer());
    EXPECT_EQ(streamer->getThread().getStream(), nullptr);

    // No audio buffer at all warns too.
    element->settings.audio.audioBuffer.setValue(0);
    error.clear();
    ASSERT_TRUE(initializeScripted({}, error, big)) << error;
    EXPECT_TRUE(error.contains("Audio buffer is empty.\n"));
}

// A thread that does not stop within the time-out is reported, and the
// streamer still ends in order once it has stopped.
TEST_F(StreamerTest, AThreadThatDoesNotStopInTimeIsReported)
{
    auto errors = std::make_shared<juce::StringArray>();
    auto* view = new StreamerErrorView(errors);
    auto lock = view->lock;
    qix::getCurrentExecutionContext().addView(view);
    juce::String error;
    ASSERT_TRUE(initializeScripted([](StreamerScriptedStream& s) { s.blockingMilliseconds = 400; }, error)) << error;
    playFrom(1.0, 1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    streamer->setStopTimeout(20);
    streamer->deinitialize();
    qix::getCurrentExecutionContext().removeView(view);
    const std::lock_guard<std::mutex> guard(*lock);
    EXPECT_TRUE(errors->contains("Streamer thread killed by force")) << errors->joinIntoString("|");
    EXPECT_FALSE(streamer->getThread().isThreadRunning());
    EXPECT_EQ(streamer->getThread().getStream(), nullptr);
}

struct ToneCase
{
    const char* name;
    int fileRate;
    int channels;
};

// A profiler in the element: the streamer's update shows the held file
// blocks with 2.0 at the one last requested, the reading times and a bounded
// history of direct disk reads; the audio side's, the held audio blocks with
// 2.0 at the playing one.
TEST_F(StreamerTest, TheProfilerShowsTheHeldBlocksAndTheReadingTimes)
{
    auto* profiler =
        dynamic_cast<kavel::StreamProfilerTool*>(kavel::StreamProfilerTool::getStaticClass()->createObject());
    element->tools.append(profiler, true);
    profiler->onActivate();
    ASSERT_EQ(element->profilerTool.get(), profiler);
    profiler->directDiskAccesses.maxSize.setValue(2);
    const juce::File file = folder.folder.getChildFile("long.wav");
    ASSERT_TRUE(mediatest::runFFmpeg(
                    {"-f", "lavfi", "-i", "sine=f=440:d=5", "-ac", "8", "-c:a", "pcm_s16le", file.getFullPathName()})
                    .isEmpty());
    juce::String error;
    ASSERT_TRUE(initializeOn(file, error)) << error;
    ASSERT_EQ(streamer->getFileBuffer()->getLength(), 4u);
    EXPECT_TRUE(streamer->getFileBuffer()->logEnabled.load());
    playFrom(0.5, 1.0);
    ASSERT_TRUE(streamerWaitFor([&] { return holdsSamples(22050, 22050 + 8192); }));
    for (int update = 0; update < 3; ++update)
    {
        streamer->updateProfiler(*profiler);
        streamer->audio.updateProfiler(0.0, *profiler);
    }
    const auto count = [](const kavel::BoundedSampledRealFunction& f, float value) {
        int n = 0;
        for (uint64_t i = 0; i < f.values.getNumElements(); ++i)
            n += f.values[i] == value ? 1 : 0;
        return n;
    };
    EXPECT_EQ(profiler->fileBuffer.values.getNumElements(), 400u);
    EXPECT_EQ(count(profiler->fileBuffer, 2.0f), 1);
    EXPECT_GE(count(profiler->fileBuffer, 1.0f) + count(profiler->fileBuffer, 2.0f), 100);
    EXPECT_EQ(profiler->directDiskAccesses.values.getNumElements(), 2u);
    EXPECT_FALSE(profiler->audioReadingTimes.values.getNumElements() == 0);
    EXPECT_EQ(count(profiler->audioStreamBuffer, 2.0f), 1);
    EXPECT_GT(count(profiler->audioStreamBuffer, 1.0f), 0);
    EXPECT_EQ(profiler->audioTransportDelta.values.getNumElements(), 3u);
    streamer->deinitialize();
    EXPECT_EQ(streamer->getFileBuffer(), nullptr);
    profiler->onDeactivate();
    EXPECT_EQ(profiler->fileBuffer.values.getNumElements(), 0u);
}

// A device thread pulling blocks of 1024 at 44100 Hz while the frames step
// gets the file's samples from the transport's position on; a mono file
// fills only the first channel.
TEST_F(StreamerTest, TheDeviceGetsTheFilesSamplesFromTheTransportsPosition)
{
    for (const ToneCase& c : {ToneCase{"stereo", 44100, 2}, ToneCase{"mono", 44100, 1}})
    {
        SCOPED_TRACE(c.name);
        const juce::File file = makeTone(juce::String(c.name) + ".wav", c.fileRate, c.channels);
        const std::vector<float> reference = referenceSamples(file, c.channels);
        juce::String error;
        ASSERT_TRUE(initializeOn(file, error)) << error;
        playFrom(0.5, 1.0);
        const int64_t seek = 22050;
        constexpr int blocks = 24;
        ASSERT_TRUE(streamerWaitFor([&] { return holdsSamples(seek, seek + blocks * 1024 + 4); }));
        const auto captured = captureWhileStepping(blocks, 44100.0, 1.0);
        int mismatches = 0;
        for (size_t k = 0; k < captured[0].size(); ++k)
            for (int channel = 0; channel < 2; ++channel)
            {
                const size_t at = static_cast<size_t>(seek + static_cast<int64_t>(k)) * c.channels + channel;
                const float expected = channel < c.channels ? reference[at] : 0.0f;
                if (std::abs(captured[channel][k] - expected) > 1e-4f && ++mismatches < 4)
                    ADD_FAILURE() << "sample " << k << " channel " << channel << ": " << captured[channel][k]
                                  << " instead of " << expected;
            }
        EXPECT_EQ(mismatches, 0);
        streamer->deinitialize();
    }
}

// The audio offset reads that far ahead of the transport; backward play
// reads the file backward from the position.
TEST_F(StreamerTest, TheOffsetReadsAheadAndBackwardPlayReadsBackward)
{
    const juce::File file = makeTone("tone.wav", 44100, 2);
    const std::vector<float> reference = referenceSamples(file, 2);
    struct Case
    {
        const char* name;
        double offset;
        double speed;
        double position;
        int64_t firstSample;
        int step;
    };
    for (const Case& c : {Case{"offset", 0.1, 1.0, 0.5, 22050 + 4410, 1}, Case{"backward", 0.0, -1.0, 1.5, 66150, -1}})
    {
        SCOPED_TRACE(c.name);
        element->settings.audio.audioOffset.setValue(c.offset);
        juce::String error;
        ASSERT_TRUE(initializeOn(file, error)) << error;
        playFrom(c.position, c.speed);
        constexpr int blocks = 12;
        const int64_t last = c.firstSample + c.step * blocks * 1024;
        ASSERT_TRUE(streamerWaitFor(
            [&] { return holdsSamples(std::min(c.firstSample, last) - 4, std::max(c.firstSample, last) + 4); }));
        const auto captured = captureWhileStepping(blocks, 44100.0, c.speed);
        int mismatches = 0;
        for (size_t k = 0; k < captured[0].size(); ++k)
        {
            const auto at = static_cast<size_t>(c.firstSample + c.step * static_cast<int64_t>(k)) * 2;
            if (std::abs(captured[0][k] - reference[at]) > 1e-4f && ++mismatches < 4)
                ADD_FAILURE() << "sample " << k << ": " << captured[0][k] << " instead of " << reference[at];
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(streamer->audio.getPositionedSource()->delaySamples, c.offset > 0.0 ? 4410 : 0);
        streamer->deinitialize();
    }
}

// A device at another rate than the file's hears the same 440 Hz tone: the
// chain resamples by the ratio of the rates, both ways.
TEST_F(StreamerTest, ADeviceAtAnotherRateHearsTheSameTone)
{
    struct Case
    {
        int fileRate;
        double deviceRate;
    };
    for (const Case c : {Case{44100, 48000.0}, Case{48000, 44100.0}})
    {
        SCOPED_TRACE(c.fileRate);
        const juce::File file = makeTone("tone" + juce::String(c.fileRate) + ".wav", c.fileRate, 2);
        juce::String error;
        ASSERT_TRUE(initializeOn(file, error)) << error;
        playFrom(0.1, 1.0);
        constexpr int blocks = 64;
        const auto first = static_cast<int64_t>(0.1 * c.fileRate);
        const auto read = static_cast<int64_t>(blocks * 1024.0 * c.fileRate / c.deviceRate);
        ASSERT_TRUE(streamerWaitFor([&] { return holdsSamples(first, first + read + 64); }));
        const auto captured = captureWhileStepping(blocks, c.deviceRate, 1.0);
        // Rising zero crossings, placed between their two samples.
        std::vector<double> crossings;
        const std::vector<float>& left = captured[0];
        for (size_t k = 1; k < left.size(); ++k)
            if (left[k - 1] < 0.0f && left[k] >= 0.0f)
                crossings.push_back(static_cast<double>(k - 1) + left[k - 1] / (left[k - 1] - left[k]));
        ASSERT_GT(crossings.size(), 100u);
        const double seconds = (crossings.back() - crossings.front()) / c.deviceRate;
        EXPECT_NEAR(static_cast<double>(crossings.size() - 1) / seconds, 440.0, 1.0);
        streamer->deinitialize();
    }
}

// Paused, the device gets silence and the read-ahead is 0.
TEST_F(StreamerTest, PausedTheDeviceGetsSilence)
{
    const juce::File file = makeTone("tone.wav", 44100, 2);
    juce::String error;
    ASSERT_TRUE(initializeOn(file, error)) << error;
    element->settings.audio.audioOffset.setValue(0.1);
    playFrom(0.5, 1.0, false);
    ASSERT_TRUE(streamerWaitFor([&] { return holdsSamples(22050, 22050 + 4096); }));
    std::vector<float> left(1024, 0.0f), right(1024, 0.0f);
    float* outputs[] = {left.data(), right.data()};
    for (int b = 0; b < 4; ++b)
        streamer->audio.audioDeviceIOCallback(outputs, 2, 1024, 44100.0, 256, 1.0);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(streamer->audio.getPositionedSource()->delaySamples, 0);
    EXPECT_EQ(streamer->audio.getPositionedSource()->position, 0);
}

// When the audio jumps to the transport. Frames at about the requested
// period (50 fps) jump when the transport is more than a frame from where
// it was predicted; faster frames only beyond 20 periods; with clock sync
// on a window without vertical synchronisation, beyond a frame; a change of
// playing or a forced update always jumps; after initialisation the first
// update cannot jump by prediction.
TEST_F(StreamerTest, TheAudioJumpsToTheTransportByOneRule)
{
    struct Case
    {
        const char* name;
        double rate;
        double secondPosition;
        bool clockSync;
        int32_t verticalSynchronization;
        bool secondPlaying;
        bool force;
        bool seeks;
    };
    // The first update: at 2.0 s, playing at speed 1.
    const Case cases[] = {
        {"at the rate, smooth", 50.0, 2.02, false, 0, true, false, false},
        {"at the rate, a frame and a half off", 50.0, 2.05, false, 0, true, false, true},
        {"slower frames, smooth", 40.0, 2.025, false, 0, true, false, false},
        {"faster frames, 15 periods off", 100.0, 2.31, false, 0, true, false, false},
        {"faster frames, 25 periods off", 100.0, 2.51, false, 0, true, false, true},
        {"faster frames, clock sync, 2 frames off", 100.0, 2.03, true, 0, true, false, true},
        {"faster frames, clock sync with a synchronised window", 100.0, 2.03, true, 2, true, false, false},
        {"stopped playing", 50.0, 2.02, false, 0, false, false, true},
        {"forced", 50.0, 2.02, false, 0, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::String error;
        ASSERT_TRUE(initializeScripted({}, error)) << error;
        setFrameRate(c.rate);
        frame->clockSync.setValue(c.clockSync);
        engine->configuration.graphicsWindows[0]->verticalSynchronization.setValue(c.verticalSynchronization);
        // The first update after initialisation: playing started, so it seeks.
        playFrom(2.0, 1.0);
        const auto transported = streamer->audio.getTransportedSource();
        ASSERT_NE(transported, nullptr);
        EXPECT_EQ(transported->getPendingSeekSample(), 88200);
        // The test's device took the seek.
        transported->requestSeek(transported->getState(), -1);
        transport->setState(c.secondPlaying ? kavel::AnimationState::playing : kavel::AnimationState::paused, false);
        transport->position.setValue(c.secondPosition);
        streamer->audio.updateTransport(engine.get(), *transport, *frame, c.force);
        EXPECT_EQ(transported->getPendingSeekSample() >= 0, c.seeks);
        if (c.seeks)
            EXPECT_EQ(transported->getPendingSeekSample(), static_cast<int32_t>(44100.0f * c.secondPosition));
        streamer->deinitialize();
    }

    // Paused after initialisation, the first update is no change of playing
    // and has nothing to predict from, however far the position.
    for (int round = 0; round < 2; ++round)
    {
        juce::String error;
        ASSERT_TRUE(initializeScripted({}, error)) << error;
        EXPECT_LT(streamer->audio.getLastState().position, 0.0);
        playFrom(round == 0 ? 7.0 : 1.0, 1.0, false);
        EXPECT_EQ(streamer->audio.getTransportedSource()->getPendingSeekSample(), -1) << round;
    }
}

// The update answers the transport's lead over the audio and gives up on a
// transport of another length.
TEST_F(StreamerTest, TheUpdateAnswersTheTransportsLeadAndIgnoresOtherLengths)
{
    juce::String error;
    ASSERT_TRUE(initializeScripted({}, error)) << error;
    playFrom(3.0, 1.0);
    transport->position.setValue(3.02);
    EXPECT_NEAR(streamer->audio.updateTransport(engine.get(), *transport, *frame, false), 0.02, 1e-12);
    transport->length.setValue(20.0);
    transport->position.setValue(8.0);
    EXPECT_EQ(streamer->audio.updateTransport(engine.get(), *transport, *frame, true), 0.0);
    EXPECT_DOUBLE_EQ(streamer->audio.getLastState().position, 3.02);
}

// The video side over a short yuv420p file: the frame buffer with its
// sizes written back, two decoder textures of the format and size and the
// mix; without video nothing is made; deinitialisation lets them all go.
TEST_F(StreamerTest, TheVideoSideHoldsItsBufferAndTexturesAndLetsThemGo)
{
    const juce::File file = mediatest::makeClip(folder.folder, "clip.mp4", true,
                                                {"-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "5"});
    auto factory = make<kavel::AudioVideoStreamFactory>();
    factory->file.setValue(file, false);
    kavel::AudioVideoStreamParameters parameters;
    parameters.videoStream = 0;
    element->settings.video.videoBuffer.setValue(500);
    juce::String error;
    ASSERT_TRUE(streamer->initialize("Clip", *factory, parameters, error)) << error;
    const auto& frames = streamer->video.getFrameBuffer();
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->getLength(), 25u);
    // 25 frames hold no window of 500 + 2: all but the current one ahead.
    EXPECT_EQ(element->settings.video.videoBuffer.getValue(), 24);
    EXPECT_EQ(element->settings.video.videoBackBuffer.getValue(), 0);
    EXPECT_EQ(streamer->audio.getBlockBuffer(), nullptr);
    EXPECT_EQ(streamer->video.getCurrentFrame(), -1);
    const kavel::VideoStreamer::FrameTextures* textures = streamer->video.getFrameTextures();
    ASSERT_NE(textures, nullptr);
    qix::Ref<kavel::DecoderTexture> a = textures->decoderA.texture;
    qix::Ref<kavel::DecoderTexture> b = textures->decoderB.texture;
    qix::Ref<kavel::MixTexture> mix = textures->mix;
    ASSERT_TRUE(a && b && mix);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->getClass(), b->getClass());
    const kavel::PixelDecoderBinding expected =
        kavel::createPixelDecoder(streamer->video.getInformation().pixelFormat, 320, 240);
    EXPECT_EQ(a->getClass(), expected.texture->getClass());
    EXPECT_EQ(streamer->video.getInformation().resolution.width.getValue(), 320);
    const int held = a->getReferenceCount();

    streamer->deinitialize();
    EXPECT_EQ(streamer->video.getFrameTextures(), nullptr);
    EXPECT_EQ(streamer->video.getFrameBuffer(), nullptr);
    EXPECT_EQ(streamer->video.output.get(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), held - 1);
    EXPECT_EQ(b->getReferenceCount(), held - 1);
    EXPECT_EQ(mix->getReferenceCount(), 1);

    // An audio file makes no video side.
    const juce::File tone = makeTone("tone.wav", 44100, 2);
    ASSERT_TRUE(initializeOn(tone, error)) << error;
    EXPECT_EQ(streamer->video.getFrameBuffer(), nullptr);
    EXPECT_EQ(streamer->video.getFrameTextures(), nullptr);
}

// A device that calls back without pause while the streamer is set up
// again 50 times and released: no crash, no race, and silence whenever
// nothing is open.
TEST_F(StreamerTest, TheDeviceCanCallBackWhileTheStreamerIsSetUpAgain)
{
    const juce::File file = makeTone("tone.wav", 44100, 2);
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread device([&] {
        std::vector<float> left(512), right(512);
        float* outputs[] = {left.data(), right.data()};
        while (!stop)
        {
            streamer->audio.audioDeviceIOCallback(outputs, 2, 512, 44100.0, 64, 1.0);
            ++calls;
        }
    });
    for (int round = 0; round < 50; ++round)
    {
        juce::String error;
        ASSERT_TRUE(initializeOn(file, error)) << error;
        playFrom(0.1 + 0.01 * round, round % 3 == 0 ? -1.0 : 1.0);
        const int before = calls.load();
        streamerWaitFor([&] { return calls.load() > before + 2; }, 2000);
    }
    streamer->deinitialize();
    const int before = calls.load();
    streamerWaitFor([&] { return calls.load() > before + 2; }, 2000);
    stop = true;
    device.join();
    EXPECT_GT(calls.load(), 100);

    std::vector<float> left(512, 0.0f), right(512, 0.0f);
    float* outputs[] = {left.data(), right.data()};
    streamer->audio.audioDeviceIOCallback(outputs, 2, 512, 44100.0, 0, 1.0);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; }));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
