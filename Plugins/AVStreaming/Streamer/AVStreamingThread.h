#pragma once

#include <Plugins/AVStreaming/Streamer/AVStreamingStrategy.h>
#include <Plugins/AVStreaming/Streamer/FileReader.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace kavel
{
class BoundedSampledRealFunction;
class FileBlockStreamBuffer;

// Runs one media stream: every cycle its strategy decides what to decode
// next around the transport, and the thread waits when nothing is wanted
// until a transport update wakes it (at most a second).
class AVStreamingThread : public juce::Thread, private FileReaderSource
{
public:
    static constexpr int retryMilliseconds = 1000;

    AVStreamingThread();
    ~AVStreamingThread() override;

    // Takes the stream and the strategy, deleting those it had, and shares
    // the file-block buffer the stream reads through. Before the thread runs.
    void setup(std::shared_ptr<FileBlockStreamBuffer> fileBuffer, std::unique_ptr<AudioVideoStream> stream,
               std::unique_ptr<AVStreamingStrategy> strategy, uint64_t audioHistorySize, uint64_t imageHistorySize);
    // Deletes the stream, then the strategy, and drops the file buffer; after
    // the thread stopped.
    void releaseMembers();

    // True when the strategy took the transport as a change; wakes the thread.
    bool setAudioTransport(const StreamTransportState& state);
    bool setVideoTransport(const StreamTransportState& state);
    // False without a stream.
    bool getStreamFileInformations(StreamFile& content);
    // The strategy's audio and image reading times into the functions,
    // oldest first; both emptied without a strategy.
    void copyReadingTimes(BoundedSampledRealFunction& audioFunction, BoundedSampledRealFunction& imageFunction) const;

    AVStreamingStrategy* getStrategy() const noexcept { return strategy.get(); }
    AudioVideoStream* getStream() const noexcept { return stream.get(); }
    const std::shared_ptr<FileBlockStreamBuffer>& getFileBuffer() const noexcept { return fileBuffer; }

    void run() override;

private:
    std::unique_ptr<FileReader> createFileReader() override;
    void tryOpen();
    void updateFileBuffer(const StreamTransportState& state);
    void registerFileBuffer();
    void closeStream();

    std::shared_ptr<FileBlockStreamBuffer> fileBuffer;
    std::unique_ptr<AVStreamingStrategy> strategy;
    std::unique_ptr<AudioVideoStream> stream;
    // Frames per second of the opened stream's video, 0 without video.
    std::atomic<float> framesPerSecond{0.0f};
};
} // namespace kavel
