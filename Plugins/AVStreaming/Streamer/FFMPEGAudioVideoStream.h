#pragma once

#include <Plugins/AVStreaming/Streamer/AudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/FileReader.h>

#include <graphics/ColorBuffer.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kavel
{
// The demultiplexer's I/O on a file reader (the opaque pointer). The read
// answers FFmpeg's end of file for the reader's 0 and an I/O error for its
// -1; the seek passes on origins 0, 1 and 2 and answers -1 to every other
// request, the size query included.
int readFileReaderPacket(void* opaque, uint8_t* buffer, int size);
int writeFileReaderPacket(void* opaque, uint8_t* buffer, int size);
int64_t seekFileReader(void* opaque, int64_t offset, int whence);

// The four-character tags of the Hap family ("Hap1", "Hap5", "HapY").
bool isHapCodecTag(uint32_t codecTag);
// The video decoder for a track of that tag.
std::unique_ptr<VideoCodec> createVideoCodec(uint32_t codecTag);

// The text of an FFmpeg error code.
juce::String getFFmpegErrorText(int code);

// A whole packed frame of a decoder, not owned.
class FFMPEGMultiplexedColor2dBuffer : public graphics::Color2dBuffer
{
public:
    FFMPEGMultiplexedColor2dBuffer(const juce::String& bufferName, const graphics::PixelFormat& format,
                                   int32_t bytesPerRow, uint8_t* pixels, int32_t pixelWidth, int32_t pixelHeight);

    const graphics::PixelFormat& getPixelFormat() const override { return pixelFormat; }
    const uint8_t* beginRead() const override { return data; }
    uint8_t* beginReadWrite() override { return data; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int64_t getRowSize() const override { return rowSize; }

    graphics::PixelFormat pixelFormat;
    int32_t rowSize = 0;
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    QIX_CLASS(FFMPEGMultiplexedColor2dBuffer, Color2dBuffer, .abstract = true)
};

// One plane of a planar decoded frame, not owned.
class FFMPEGPlanarColor2dBuffer : public graphics::Color2dBuffer
{
public:
    FFMPEGPlanarColor2dBuffer(const juce::String& bufferName, const graphics::PixelFormat& format, int32_t pixelWidth,
                              int32_t pixelHeight, int32_t bytesPerRow, uint8_t* pixels);

    const graphics::PixelFormat& getPixelFormat() const override { return pixelFormat; }
    const uint8_t* beginRead() const override { return data; }
    uint8_t* beginReadWrite() override { return data; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int64_t getRowSize() const override { return rowSize; }

    graphics::PixelFormat pixelFormat;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowSize = 0;
    uint8_t* data = nullptr;

    QIX_CLASS(FFMPEGPlanarColor2dBuffer, Color2dBuffer, .abstract = true)
};

// Our pixel format for a decoder's, false for the ones we cannot show.
bool getPixelFormatOfDecoder(AVPixelFormat decoderFormat, graphics::PixelFormat& format);

// The buffers that show a decoded frame: one for a packed frame, one per
// plane for a planar one; none for a sub-sampling planes cannot have. Rows
// stored bottom to top (negative line size) are shown from their first
// stored row, with the format's bottom-to-top flag turned over.
std::vector<std::unique_ptr<graphics::Color2dBuffer>> createFrameBuffers(const AVFrame& frame,
                                                                         const graphics::PixelFormat& format, int width,
                                                                         int height, const juce::String& name);

void copyStreamInformations(const AudioStreamInformations& from, AudioStreamInformations& to);
void copyStreamInformations(const VideoStreamInformations& from, VideoStreamInformations& to);

// The file's name without folder and extension.
juce::String getMediaBaseName(const juce::String& path);

// The audio decoder: each packet's frames, converted to float, fill one block.
class FFMPEGAudioCodec : public AudioCodec
{
public:
    FFMPEGAudioCodec() = default;
    ~FFMPEGAudioCodec() override;
    FFMPEGAudioCodec(const FFMPEGAudioCodec&) = delete;
    FFMPEGAudioCodec& operator=(const FFMPEGAudioCodec&) = delete;

    bool open(AVFormatContext* formatContext, int streamIndex, const AudioVideoStreamParameters& streamParameters,
              juce::String& error) override;
    int32_t decode(AudioVideoStreamCallback& callback, AVPacket* packet, int32_t subFrameIndex,
                   bool& blockDone) override;
    void close() override;
    int64_t getBlockTimestamp(int64_t blockIndex) const override { return blockIndex * packetDuration; }
    bool needsStreamInformation() const override { return true; }

    // Samples that did not fit the block of their packet (a packet that
    // decodes to more samples than the first one), since the stream opened.
    int64_t getDroppedSampleCount() const noexcept { return droppedSamples.load(std::memory_order_relaxed); }
    int64_t getPacketDuration() const noexcept { return packetDuration; }
    int32_t getFramesPerPacket() const noexcept { return framesPerPacket; }

    // Writes count samples of a decoded frame of numChannels channels in the
    // given sample format into the block from sample position `at`.
    static void convertSamples(const AVFrame& frame, AVSampleFormat sampleFormat, int numChannels, int count,
                               juce::AudioBuffer<float>& block, int at);
    static int getBytesPerSample(AVSampleFormat sampleFormat);
    static bool isSupportedSampleFormat(AVSampleFormat sampleFormat);

    AudioStreamInformations info;
    const AudioVideoStreamParameters* parameters = nullptr;

private:
    bool openContext(const AVCodec* decoder);
    bool probeFirstPacket(AVFormatContext* formatContext, juce::String& error);
    // Sends the packet (null: drains) and takes every frame it gives into the
    // open block; the samples taken, or a negative error.
    int receiveFrames(AVPacket* packet, int64_t& samplesTaken);
    void deliverBlock(AudioVideoStreamCallback& callback, int64_t blockIndex);

    AVStream* stream = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    int64_t packetDuration = 0;
    bool opened = false;
    int32_t framesPerPacket = 1;
    std::shared_ptr<juce::AudioBuffer<float>> block;
    int32_t samplesInBlock = 0;
    int64_t lastBlockIndex = -1;
    std::atomic<int64_t> droppedSamples{0};

    friend class FFMPEGAudioVideoStream;
};

// The video decoder of FFmpeg: frames go to the callback as buffers over the
// decoder's own planes.
class FFMPEGVideoCodec : public VideoCodec
{
public:
    FFMPEGVideoCodec() = default;
    ~FFMPEGVideoCodec() override;
    FFMPEGVideoCodec(const FFMPEGVideoCodec&) = delete;
    FFMPEGVideoCodec& operator=(const FFMPEGVideoCodec&) = delete;

    bool open(AVFormatContext* formatContext, int streamIndex, const AudioVideoStreamParameters& streamParameters,
              juce::String& error) override;
    int32_t decode(AudioVideoStreamCallback& callback, AVPacket* packet, bool& gotFrame) override;
    int64_t getFrameTimestamp(int64_t frameIndex, bool isMp4) const override;
    void close() override;
    void prepareSeek(int64_t offset) override;
    int64_t getSeekStep() const override;
    bool needsStreamInformation() const override { return true; }

private:
    // Receives one picture and hands it to the callback; 1 with a picture, 0
    // when the decoder needs more input, or a negative error (end of stream
    // included).
    int receivePicture(AudioVideoStreamCallback& callback);

    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    bool opened = false;
    AVFrame* frame = nullptr;
    juce::String name;
};

// A media file read through a file reader and decoded by FFmpeg.
class FFMPEGAudioVideoStream : public AudioVideoStream
{
public:
    explicit FFMPEGAudioVideoStream(const AudioVideoStreamParameters& streamParameters);
    ~FFMPEGAudioVideoStream() override;

    void getStreamFileInformations(StreamFile& content) override;
    const AudioStreamInformations& getAudioStreamInformations() const override { return audioCodec.info; }
    bool listAudioBlocks(std::vector<int64_t>& blocks) override;
    bool seekAudioBlock(int64_t blockIndex) override;
    const VideoStreamInformations* getVideoStreamInformations() const override;
    bool seekVideoFrame(int64_t frameIndex) override;
    bool readPacket(AudioVideoStreamCallback& callback, PacketKind& kind, bool skipAudio, bool skipVideo,
                    juce::String& error) override;
    bool rewind() override;
    void setSeekEnabled(bool enabled) override { seekEnabled = enabled; }
    bool open(FileReaderSource& source, juce::String& error) override;
    void close() override;

    int getAudioStreamIndex() const noexcept { return audioStreamIndex; }
    int getVideoStreamIndex() const noexcept { return videoStreamIndex; }
    int64_t getVideoPosition() const noexcept { return videoPosition; }
    bool isMp4File() const noexcept { return isMp4; }
    bool isStreamInformationFound() const noexcept { return streamInformationFound; }
    // How many times the container's tracks were probed since construction.
    int getStreamInformationProbeCount() const noexcept { return streamInformationProbes; }
    int64_t getDroppedAudioSampleCount() const noexcept { return audioCodec.getDroppedSampleCount(); }
    VideoCodec* getVideoCodec() const noexcept { return videoCodec.get(); }
    const FFMPEGAudioCodec& getAudioCodec() const noexcept { return audioCodec; }

private:
    bool findStreamInformation(int streamIndex, juce::String& error);
    void forgetProbedTracks();
    void dropPacket();
    bool seekVideoFrameDirectly(int64_t frameIndex);
    // Drains the decoders once the file has no packet left; true while they
    // still deliver.
    bool drainDecoders(AudioVideoStreamCallback& callback, PacketKind& kind, bool skipAudio, bool skipVideo,
                       juce::String& error);
    void resetDraining();

    int audioStreamIndex = -1;
    int videoStreamIndex = -1;
    std::unique_ptr<FileReader> fileReader;
    AVFormatContext* formatContext = nullptr;
    AVIOContext* ioContext = nullptr;
    AVPacket* packet = nullptr;
    int64_t lastSeekTimestamp = 0;
    int32_t consumedBytes = 0;
    int32_t subFrameIndex = 0;
    bool packetPending = false;
    bool seekEnabled = true;
    int64_t videoPosition = 0;
    bool isMp4 = false;
    FFMPEGAudioCodec audioCodec;
    std::unique_ptr<VideoCodec> videoCodec;
    bool streamInformationFound = false;
    int streamInformationProbes = 0;
    // What the probe found of each track, for the later openings.
    struct ProbedTrack
    {
        int index = -1;
        AVCodecParameters* parameters = nullptr;
        AVRational averageFrameRate{0, 0};
        int64_t numFrames = 0;
    };
    std::vector<ProbedTrack> probedTracks;
    // The end of the file was read: the decoders give their last output
    // before the read error is reported.
    int endOfFileCode = 0;
    bool videoDrained = false;
    bool audioDrained = false;
};
} // namespace kavel
