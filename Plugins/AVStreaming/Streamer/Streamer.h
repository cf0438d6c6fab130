#pragma once

#include <Plugins/AVStreaming/Streamer/AVStreamingThread.h>
#include <Plugins/AVStreaming/Streamer/AudioSources.h>
#include <Plugins/AVStreaming/Streamer/AudioVideoStream.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/Graphics/PixelDecoder/PixelDecoderBinding.h>

#include <qix/containers/ObjectWeakPointer.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <deque>
#include <functional>
#include <memory>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
class AudioBlockStreamBuffer;
class AudioStreamerSettings;
class AudioVideoStreamFactory;
class CueTransport;
class Engine;
class FileBlockStreamBuffer;
class FrameInformation;
class MixTexture;
class StreamerSettings;
class StreamProfilerTool;
class Texture;
class VideoStreamBuffer;
class VideoStreamerSettings;

// Closes the stream in the scope "AudioVideoStream::close" and clears its
// open flag.
void closeAudioVideoStream(AudioVideoStream& stream);

// The audio side of a streamer: the decoded audio blocks and the chain of
// sources the audio device pulls them through, kept in step with the
// element's transport. Lock order: this side's lock, then the transported
// source's. The device callback runs under this side's lock on the audio
// thread; everything else on the rendering thread.
class AudioStreamer
{
public:
    // Milliseconds of a steady counter.
    using Counter = std::function<double()>;

    AudioStreamer(AVStreamingThread& streamingThread, AudioStreamerSettings& audioSettings,
                  const qix::WeakPointer<StreamProfilerTool>* profiler);

    // Makes the block buffer and the chain for the stream's audio (none when
    // it has no samples); always true.
    bool initialize(AudioVideoStream& stream, std::shared_ptr<AudioBlockStreamBuffer>& blockBufferOut,
                    juce::String& error);
    void deinitialize();
    // Gives the transport the audio's time base and length.
    void setupTransport(CueTransport& transport);
    // Hands the transport to the audio and the streaming thread, and seeks the
    // audio when the transport jumped, started or stopped; the transport's
    // lead over the audio, in seconds.
    double updateTransport(const Engine* engine, CueTransport& transport, const FrameInformation& frame, bool force);
    // Adds the next block of the stream's audio into the device's channels;
    // silence while nothing is open.
    void audioDeviceIOCallback(float* const* outputChannels, int numOutputChannels, int numSamples,
                               double deviceSampleRate, int outputLatency, double level);
    void updateProfiler(double delta, StreamProfilerTool& profiler);

    // The seek times' counter: the high-resolution millisecond counter
    // unless a test pins it.
    void setCounter(Counter newCounter);

    // The file's sample rate, in single precision as the stream gives it.
    float getSampleRate() const;
    // The stream's length in seconds at that rate, 0 without a rate.
    double getDuration() const;
    bool hasBlockBuffer() const;
    const AudioStreamInformations& getInformation() const noexcept { return info; }
    std::shared_ptr<AudioBlockStreamBuffer> getBlockBuffer() const;
    std::shared_ptr<PositionedAudioSource> getPositionedSource() const;
    std::shared_ptr<TransportedAudioSource> getTransportedSource() const;
    StreamTransportState getLastState() const { return lastState; }
    bool isInitialized() const noexcept { return initialized; }

    juce::CriticalSection lock;

private:
    AVStreamingThread& thread;
    AudioStreamerSettings& settings;
    const qix::WeakPointer<StreamProfilerTool>* profilerTool;
    std::shared_ptr<AudioBlockStreamBuffer> blockBuffer;
    std::shared_ptr<PositionedAudioSource> positionedSource;
    std::shared_ptr<TransportedAudioSource> transportedSource;
    juce::ResamplingAudioSource* resampler = nullptr;
    std::shared_ptr<JuceAudioSourceAdapterToAudioSource> juceSource;
    AudioSourceAdapterToJuceAudioSource* adapterToJuce = nullptr;
    AudioStreamInformations info;
    std::deque<double> transportDeltaHistory;
    bool initialized = false;
    StreamTransportState lastState;
    // Kept between device blocks, grown only for a larger block.
    juce::AudioBuffer<float> scratch;
    Counter counter;
};

// The video side of a streamer: the decoded frames' buffer and the textures
// that would show them. Nothing in this program shows video frames: the
// side is set up, holds its buffer and textures, and releases them.
class VideoStreamer
{
public:
    // The decoder textures of the stream's format and frame size, and the mix
    // that blends two frames.
    struct FrameTextures
    {
        FrameTextures() = default;
        ~FrameTextures();
        FrameTextures(const FrameTextures&) = delete;
        FrameTextures& operator=(const FrameTextures&) = delete;

        PixelDecoderBinding decoderA;
        PixelDecoderBinding decoderB;
        qix::Ref<MixTexture> mix;
    };

    VideoStreamer(AVStreamingThread& streamingThread, VideoStreamerSettings& videoSettings,
                  const qix::WeakPointer<StreamProfilerTool>* profiler);
    ~VideoStreamer();

    // False when the stream has no video; else the frame buffer (for a
    // stream with frames) and the textures.
    bool initialize(const juce::String& streamName, AudioVideoStream& stream,
                    std::shared_ptr<VideoStreamBuffer>& frameBufferOut, const AlphaInterpreter* alphaInterpreter,
                    juce::String& error);
    // Lets go of the output, deletes the textures and drops the frame buffer.
    void deinitialize();

    // The graphics context the frame buffer's textures belong to: the
    // rendering service's of the calling thread unless one is given.
    void setGraphicsContext(graphics::GraphicsContext* context) noexcept { graphicsContext = context; }

    const std::shared_ptr<VideoStreamBuffer>& getFrameBuffer() const noexcept { return frameBuffer; }
    const FrameTextures* getFrameTextures() const noexcept { return frameTextures.get(); }
    const VideoStreamInformations& getInformation() const noexcept { return info; }
    int32_t getCurrentFrame() const noexcept { return currentFrame; }
    bool isInitialized() const noexcept { return initialized; }

    // What a video element would show; none after deinitialisation.
    qix::WeakPointer<Texture> output;

private:
    AVStreamingThread& thread;
    VideoStreamerSettings& settings;
    const qix::WeakPointer<StreamProfilerTool>* profilerTool;
    graphics::GraphicsContext* graphicsContext = nullptr;
    std::shared_ptr<VideoStreamBuffer> frameBuffer;
    VideoStreamInformations info;
    std::deque<double> obtainedImageDeltas;
    std::deque<double> previousImageDeltas;
    std::unique_ptr<FrameTextures> frameTextures;
    juce::String name;
    int32_t currentFrame = -1;
    bool initialized = false;
};

// Turns one media file into playable material for one element: the file's
// block buffer, the opened stream, the audio and video sides and the
// streaming thread that decodes ahead into their buffers. Embedded in its
// element, which owns the settings and the profiler pointer.
class Streamer : public FileReaderSource
{
public:
    static constexpr uint64_t fileBlockSize = 1048576;
    static constexpr int stopTimeoutMilliseconds = 10000;

    Streamer(StreamerSettings& streamerSettings, const qix::WeakPointer<StreamProfilerTool>* profiler);
    ~Streamer() override;
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    // Opens the factory's file and starts streaming it; false, with the
    // reason in the error, when the file cannot be played. Warnings are
    // appended to the error on success.
    bool initialize(const juce::String& streamName, const AudioVideoStreamFactory& factory,
                    AudioVideoStreamParameters parameters, juce::String& error);
    // Stops the thread and releases both sides, the stream and the buffers.
    void deinitialize();

    // A reader of the file through its block buffer.
    std::unique_ptr<FileReader> createFileReader() override;

    // What the element's update shows in its profiler besides the audio
    // side's curves: the strategy's reading times (its history sizes and
    // decode pause set from the profiler and the settings), the map of the
    // held file blocks with 2.0 at the last requested one, and the history
    // of the buffer's direct disk reads.
    void updateProfiler(StreamProfilerTool& profiler);

    // How long deinitialisation waits for the thread; a test lowers it.
    void setStopTimeout(int milliseconds) noexcept { stopTimeout = milliseconds; }

    const std::shared_ptr<FileBlockStreamBuffer>& getFileBuffer() const noexcept { return fileBuffer; }
    bool isStarted() const noexcept { return started; }
    bool wasEverInitialized() const noexcept { return everInitialized; }
    AVStreamingThread& getThread() noexcept { return thread; }
    const juce::String& getName() const noexcept { return name; }

private:
    // Before the sides, which keep a reference to it.
    AVStreamingThread thread;

public:
    AudioStreamer audio;
    VideoStreamer video;
    std::deque<double> directDiskAccessHistory;

private:
    std::shared_ptr<FileBlockStreamBuffer> fileBuffer;
    bool started = false;
    bool everInitialized = false;
    juce::String name;
    StreamerSettings& settings;
    const qix::WeakPointer<StreamProfilerTool>* profilerTool;
    int stopTimeout = stopTimeoutMilliseconds;
};
} // namespace kavel
