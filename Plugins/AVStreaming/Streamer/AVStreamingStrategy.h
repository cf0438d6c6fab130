#pragma once

#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/AudioVideoStream.h>

#include <KavelSDK/Tool/CountAndRate.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kavel
{
class CueTransportLookAhead;
class VideoStreamBuffer;

// Where a media element's transport stands, copied to the streaming thread
// once per update.
struct StreamTransportState
{
    double position = 0.0; // seconds
    double speed = 0.0;
    double length = 0.0; // seconds
    bool playing = false;
    double timeStep = 0.0; // seconds
    bool includeCurrent = false;
    const CueTransportLookAhead* lookAhead = nullptr;
    // The video frames wanted next, in order.
    std::vector<int64_t> indexes;
};

// What one step of the streaming thread did.
namespace StepResult
{
constexpr int32_t ignored = 0;
constexpr int32_t audioDecoded = 1;
constexpr int32_t audioBlockDelivered = 2;
constexpr int32_t videoDecoded = 3;
constexpr int32_t videoFrameDelivered = 4;
constexpr int32_t nothingDone = 7;
} // namespace StepResult

// Decides what a media stream must decode next to keep its buffers filled
// around the playing position, and keeps how long delivering took.
class AVStreamingStrategy : public AudioVideoStreamCallback
{
public:
    // Milliseconds of a steady counter.
    using Counter = std::function<double()>;

    AVStreamingStrategy(const juce::String& name, std::shared_ptr<AudioBlockStreamBuffer> audioBuffer,
                        std::shared_ptr<VideoStreamBuffer> videoBuffer);

    // One step, timed into the reading-time windows.
    int32_t process(AudioVideoStream& stream);
    virtual int32_t step(AudioVideoStream& stream) = 0;

    void setHistorySizes(uint64_t audio, uint64_t image);
    // True when the position, length or effective speed changed; then the
    // record is stored.
    bool setAudioTransport(const StreamTransportState& state);
    // The same for video; a stored record gets the list of wanted frames
    // rebuilt for the video buffer's window.
    bool setVideoTransport(const StreamTransportState& state, float fps);
    void setAudioOffset(int32_t samples);
    // Empties both buffers and both reading-time windows.
    void finish();
    void log(const juce::String& message);

    // The log file's name in the program's diagnostics folder: the strategy's
    // name reduced to letters, digits, '-' and '_'.
    static juce::String getLogFileName(const juce::String& name);

    void setCounter(Counter newCounter);
    double getAudioReadingTime() const noexcept { return audioReadingTime.load(); }
    double getImageReadingTime() const noexcept { return imageReadingTime.load(); }
    std::vector<double> getAudioReadingTimes() const;
    std::vector<double> getImageReadingTimes() const;
    StreamTransportState getAudioTransport() const;
    StreamTransportState getVideoTransport() const;
    const std::shared_ptr<AudioBlockStreamBuffer>& getAudioBuffer() const noexcept { return audioBuffer; }
    const std::shared_ptr<VideoStreamBuffer>& getVideoBuffer() const noexcept { return videoBuffer; }

    // Written by the element's update thread.
    std::atomic<double> debugDecodeSleepTime{0.0}; // seconds
    std::atomic<bool> logEnabled{false};

protected:
    // Told every message that is logged.
    virtual void messageLogged(const juce::String& /*message*/) {}

    juce::CriticalSection audioLock;
    juce::CriticalSection videoLock;
    SampleWindow audioReadingTimes{{}, 100, 0.0};
    SampleWindow imageReadingTimes{{}, 100, 0.0};
    double pendingAudioTime = 0.0;
    double pendingVideoTime = 0.0;
    std::atomic<double> audioReadingTime{0.0};
    std::atomic<double> imageReadingTime{0.0};
    const juce::String name;
    const std::shared_ptr<AudioBlockStreamBuffer> audioBuffer;
    const std::shared_ptr<VideoStreamBuffer> videoBuffer;
    mutable juce::CriticalSection audioTransportLock;
    StreamTransportState audioTransport;
    mutable juce::CriticalSection videoTransportLock;
    StreamTransportState videoTransport;
    std::atomic<int32_t> audioOffset{0};

private:
    double now() const;

    juce::CriticalSection counterLock;
    Counter counter;
};

// Decodes forward while the wanted item is the next one (video) or near
// (audio), and seeks otherwise.
class ModernStrategy : public AVStreamingStrategy
{
public:
    using AVStreamingStrategy::AVStreamingStrategy;

    int32_t step(AudioVideoStream& stream) override;
    int32_t readPacket(AudioVideoStream& stream, bool skipAudio, bool skipVideo);
    // The next audio block to decode for the transport, or -1 when all the
    // window ahead is held.
    int64_t nextAudioBlock(AudioVideoStream& stream, const StreamTransportState& transport);
    // Half a window ahead when the playhead has nearly emptied its look-ahead.
    int64_t jumpAheadWhenStarved(const StreamTransportState& transport, int64_t index) const;

    void videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& frames, int64_t frameIndex) override;
    void audioBlockDecoded(const std::shared_ptr<juce::AudioBuffer<float>>& block, int64_t blockIndex) override;

private:
    // Reads after a seek until the wanted kind arrives; a failed read or the
    // thread asked to exit ends the step.
    int32_t readUntil(AudioVideoStream& stream, int32_t wanted, bool skipAudio, bool skipVideo);
    // No frame stands where the decoder is: the next video step seeks.
    void forgetVideoPlace();

    int64_t lastVideoFrame = -1;
    bool lastVideoFrameValid = false;
    int64_t lastAudioBlock = -1;
    bool lastAudioBlockValid = false;
    bool videoReady = false;
};
} // namespace kavel
