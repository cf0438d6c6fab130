#pragma once

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace graphics
{
class Color2dBuffer;
}

namespace kavel
{
class FileReaderSource;

// What a media element asks of its stream: the file, which of its tracks to
// decode and with how many decoder threads.
struct AudioVideoStreamParameters
{
    AudioVideoStreamParameters() = default;
    AudioVideoStreamParameters(const AudioVideoStreamParameters& other) { *this = other; }
    AudioVideoStreamParameters& operator=(const AudioVideoStreamParameters& other)
    {
        if (this != &other)
        {
            path = other.path;
            audioStream = other.audioStream;
            videoStream = other.videoStream;
            audioThreadCount = other.audioThreadCount;
            videoThreadCount = other.videoThreadCount;
            other.alphaInterpreter.copyTo(alphaInterpreter);
        }
        return *this;
    }

    juce::String path;
    // Counted among the file's audio (video) tracks from 0; -1 for none.
    int audioStream = -1;
    int videoStream = -1;
    int audioThreadCount = 1;
    int videoThreadCount = 1;
    // Carried for the element that shows the frames; the stream does not read it.
    qix::OwnedPointer<AlphaInterpreter> alphaInterpreter;
};

// Receives what a read step decoded, on the reading thread. Frame buffers
// alias the decoder's memory and are valid only during the call.
class AudioVideoStreamCallback
{
public:
    virtual ~AudioVideoStreamCallback() = default;
    virtual void videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& /*buffers*/, int64_t /*frameIndex*/) {}
    virtual void audioBlockDecoded(const std::shared_ptr<juce::AudioBuffer<float>>& /*block*/, int64_t /*blockIndex*/)
    {
    }
};

// What one read step did.
enum class PacketKind : int
{
    ignored = 0,
    audioDecoded = 1,
    audioBlockDelivered = 2,
    videoDecoded = 3,
    videoFrameDelivered = 4
};

// One opened media file: its demultiplexer and the decoders of the chosen
// audio and video tracks.
class AudioVideoStream
{
public:
    explicit AudioVideoStream(const AudioVideoStreamParameters& streamParameters) : parameters(streamParameters) {}
    virtual ~AudioVideoStream() = default;
    AudioVideoStream(const AudioVideoStream&) = delete;
    AudioVideoStream& operator=(const AudioVideoStream&) = delete;

    virtual void getStreamFileInformations(StreamFile& content) = 0;
    virtual const AudioStreamInformations& getAudioStreamInformations() const = 0;
    // False, leaving the list alone, when the stream knows no list of blocks.
    virtual bool listAudioBlocks(std::vector<int64_t>& blocks) = 0;
    virtual bool seekAudioBlock(int64_t blockIndex) = 0;
    virtual const VideoStreamInformations* getVideoStreamInformations() const = 0;
    virtual bool seekVideoFrame(int64_t frameIndex) = 0;
    virtual bool readPacket(AudioVideoStreamCallback& callback, PacketKind& kind, bool skipAudio, bool skipVideo,
                            juce::String& error) = 0;
    virtual bool rewind() = 0;
    virtual void setSeekEnabled(bool enabled) = 0;
    virtual bool open(FileReaderSource& source, juce::String& error) = 0;
    virtual void close() = 0;

    const AudioVideoStreamParameters& getParameters() const noexcept { return parameters; }

    AudioVideoStreamParameters parameters;
    // Set by the owner to what open answered, cleared when it closes the stream.
    bool isOpen = false;
};

// The decoder of an audio track.
class AudioCodec
{
public:
    virtual ~AudioCodec() = default;
    virtual bool open(AVFormatContext* formatContext, int streamIndex, const AudioVideoStreamParameters& parameters,
                      juce::String& error) = 0;
    // Bytes of the packet consumed, or a negative FFmpeg error.
    virtual int32_t decode(AudioVideoStreamCallback& callback, AVPacket* packet, int32_t subFrameIndex,
                           bool& blockDone) = 0;
    virtual void close() = 0;
    virtual int64_t getBlockTimestamp(int64_t blockIndex) const = 0;
    virtual bool needsStreamInformation() const = 0;
};

// The decoder of a video track.
class VideoCodec
{
public:
    virtual ~VideoCodec() = default;
    virtual bool open(AVFormatContext* formatContext, int streamIndex, const AudioVideoStreamParameters& parameters,
                      juce::String& error) = 0;
    // Bytes of the packet consumed, or a negative FFmpeg error; a null packet
    // drains the decoder's last pictures.
    virtual int32_t decode(AudioVideoStreamCallback& callback, AVPacket* packet, bool& gotFrame) = 0;
    virtual int64_t getFrameTimestamp(int64_t frameIndex, bool isMp4) const = 0;
    virtual void close() = 0;
    virtual void prepareSeek(int64_t offset) = 0;
    virtual int64_t getSeekStep() const = 0;
    virtual bool needsStreamInformation() const = 0;

    VideoStreamInformations info;
    const AudioVideoStreamParameters* parameters = nullptr;
};
} // namespace kavel
