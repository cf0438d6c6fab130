#pragma once

#include <KavelSDK/Engine/RenderToFiles.h>

#include <graphics/PixelFormat.h>

#include <juce_core/juce_core.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixfmt.h>
}

#include <vector>

namespace graphics
{
class Color2dBuffer;
}

namespace kavel
{
// Writes the frames of a run into one movie file through FFmpeg's muxers:
// the container half (the output context, its single video stream, header
// and trailer) is here; the codec half, which turns one picture's planes
// into one packet of the stream, is the subclass's.
class FFMPEGRenderToFilesEncoder : public CPURenderToFilesEncoder
{
public:
    FFMPEGRenderToFilesEncoder();
    ~FFMPEGRenderToFilesEncoder() override;

    // Opens the movie, then the read-back of the base.
    bool begin(int width, int height, double frameRate, juce::String& errorText) override;
    // Writes the pending picture, drains the codec, writes the trailer when
    // the header was written, and closes.
    void end() override;
    // Encodes one picture and writes its packets. The output folder is made
    // again when it has gone; when that fails the picture is dropped with
    // "Invalid output directory : " and the folder. An empty list writes
    // nothing and answers false.
    bool writeFrame(const std::vector<graphics::Color2dBuffer*>& planes, juce::String& errorText) override;

    // The container, its stream, the codec and the header; on failure the
    // error text says which, and nothing is left open.
    bool createOutput(int width, int height, double frameRate, juce::String& errorText);
    // Closes the codec and the container; safe in any state.
    void closeOutput();

    // FFmpeg's short name of the container ("mov", "mp4", "asf").
    virtual juce::String getContainerFormatName() const = 0;
    // Describes the stream for the muxer and prepares the codec half.
    virtual bool openCodec(AVFormatContext* formatContext, AVStream* stream, int width, int height, double frameRate,
                           juce::String& errorText) = 0;
    virtual void closeCodec(AVStream* stream) = 0;
    // One picture into the packet; gotPacket tells whether it holds one.
    virtual bool encodePlanes(const std::vector<graphics::Color2dBuffer*>& planes, AVStream* stream, AVPacket* packet,
                              int& gotPacket) = 0;
    // A further packet of the pictures given so far, for a codec that can
    // give more than one per picture; none by default.
    virtual bool receivePacket(AVStream* stream, AVPacket* packet, int& gotPacket);
    // Tells the codec that no picture follows, so that receivePacket gives
    // what it still holds; false when there is nothing to drain.
    virtual bool flushCodec(AVStream* stream);

    AVFormatContext* getFormatContext() const noexcept { return formatContext; }
    AVStream* getStream() const noexcept { return stream; }
    bool isHeaderWritten() const noexcept { return headerWritten; }

    // The frame rate as a fraction: 29.97 is 30000/1001, 25 is 25/1, 0.5 is
    // 1/2; 0/1 for a rate that is not positive and finite.
    static AVRational frameRateToFraction(double frameRate);

private:
    // The container alone, for the destructor, which cannot reach the codec
    // half.
    void closeContainer();
    // Writes the packet and every further one the codec gives.
    bool writePackets(int gotPacket);

    AVFormatContext* formatContext = nullptr;
    AVStream* stream = nullptr;
    // One packet structure for the whole file.
    AVPacket* packet = nullptr;
    bool headerWritten = false;

    QIX_CLASS(FFMPEGRenderToFilesEncoder, RenderToFilesEncoder, .abstract = true)
};

// The codec half through one of FFmpeg's encoders: an encoder context of its
// own, whose parameters go to the stream before the header; pictures are
// sent and packets received, their times turned from the codec's time base
// into the stream's.
class FFMPEGCodecRenderToFilesEncoder : public FFMPEGRenderToFilesEncoder
{
public:
    FFMPEGCodecRenderToFilesEncoder();
    ~FFMPEGCodecRenderToFilesEncoder() override;

    bool openCodec(AVFormatContext* formatContext, AVStream* stream, int width, int height, double frameRate,
                   juce::String& errorText) override;
    void closeCodec(AVStream* stream) override;
    // The planes are handed to FFmpeg by pointer; rows stored bottom to top
    // go with the last row's address and a negative line size, so FFmpeg
    // reads them top first. Planes that do not fill the picture's layout
    // are refused.
    bool encodePlanes(const std::vector<graphics::Color2dBuffer*>& planes, AVStream* stream, AVPacket* packet,
                      int& gotPacket) override;
    bool receivePacket(AVStream* stream, AVPacket* packet, int& gotPacket) override;
    bool flushCodec(AVStream* stream) override;

    // FFmpeg's name of the encoder.
    virtual juce::String getCodecName() const = 0;
    virtual AVPixelFormat getAVPixelFormat() const = 0;
    // A new dictionary of the encoder's options, or none.
    virtual AVDictionary* getCodecOptions() const { return nullptr; }
    virtual AVColorSpace getColorSpace() const { return AVCOL_SPC_UNSPECIFIED; }
    virtual AVColorRange getColorRange() const { return AVCOL_RANGE_UNSPECIFIED; }
    virtual int getThreadCount() const { return 1; }
    virtual int getThreadType() const { return FF_THREAD_SLICE; }

    const AVCodecContext* getCodecContext() const noexcept { return codecContext; }

private:
    const AVCodec* codec = nullptr;
    AVCodecContext* codecContext = nullptr;
    // One frame structure for the whole file.
    AVFrame* frame = nullptr;
    bool codecOpened = false;

    QIX_CLASS(FFMPEGCodecRenderToFilesEncoder, FFMPEGRenderToFilesEncoder, .abstract = true)
};
} // namespace kavel
