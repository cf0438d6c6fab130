#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGRenderToFilesEncoder.h>

#include <graphics/ColorBuffer.h>

extern "C"
{
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdint>

namespace kavel
{
// --- container half ---------------------------------------------------------------------------------------------

FFMPEGRenderToFilesEncoder::FFMPEGRenderToFilesEncoder() = default;

FFMPEGRenderToFilesEncoder::~FFMPEGRenderToFilesEncoder()
{
    // The subclass's destructor has closed its codec half already: an
    // encoder let go without `end` leaves its file unfinished, never open.
    closeContainer();
}

AVRational FFMPEGRenderToFilesEncoder::frameRateToFraction(double frameRate)
{
    if (!std::isfinite(frameRate) || frameRate <= 0.0)
        return AVRational{0, 1};
    // The television rates are shown rounded (29.97, 23.976, 59.94): a rate
    // that close to n × 1000/1001 without being whole is that fraction, so
    // that the movie keeps its pace over hours.
    const double television = std::round(frameRate * 1.001);
    if (television >= 1.0 && television < 1.0e6 && std::abs(frameRate - television / 1.001) < 0.0015
        && std::abs(frameRate - std::round(frameRate)) > 0.0015)
        return AVRational{static_cast<int>(television) * 1000, 1001};
    const AVRational rate = av_d2q(frameRate, 100000);
    return rate.num > 0 && rate.den > 0 ? rate : AVRational{0, 1};
}

bool FFMPEGRenderToFilesEncoder::begin(int width, int height, double frameRate, juce::String& errorText)
{
    if (!createOutput(width, height, frameRate, errorText))
        return false;
    if (!CPURenderToFilesEncoder::begin(width, height, frameRate, errorText))
    {
        closeOutput();
        return false;
    }
    return true;
}

bool FFMPEGRenderToFilesEncoder::createOutput(int width, int height, double frameRate, juce::String& errorText)
{
    // A second run of the same encoder starts from nothing.
    closeOutput();
    const juce::String path = outputFile.getValue().getFullPathName();
    if (avformat_alloc_output_context2(&formatContext, nullptr, getContainerFormatName().toRawUTF8(), path.toRawUTF8())
            < 0
        || formatContext == nullptr)
    {
        formatContext = nullptr;
        errorText = "cannot create format context";
        return false;
    }
    stream = avformat_new_stream(formatContext, nullptr);
    if (stream == nullptr)
    {
        errorText = "cannot create stream";
        closeOutput();
        return false;
    }
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    if (!openCodec(formatContext, stream, width, height, frameRate, errorText))
    {
        closeOutput();
        return false;
    }
    // The folder is made as each picture would make it; when it cannot be,
    // the file cannot be opened either.
    if (const juce::File folder = getOutputDirectory(); !folder.isDirectory())
        folder.createDirectory();
    if ((formatContext->oformat->flags & AVFMT_NOFILE) == 0
        && avio_open(&formatContext->pb, path.toRawUTF8(), AVIO_FLAG_WRITE) < 0)
    {
        closeOutput();
        errorText = "cannot create file " + path;
        return false;
    }
    // Success is 0, or 1 when the streams were set up already.
    if (avformat_write_header(formatContext, nullptr) < 0)
    {
        errorText = "cannot write video header";
        closeOutput();
        return false;
    }
    packet = av_packet_alloc();
    if (packet == nullptr)
    {
        errorText = "cannot write video header";
        closeOutput();
        return false;
    }
    headerWritten = true;
    return true;
}

void FFMPEGRenderToFilesEncoder::closeOutput()
{
    closeCodec(stream);
    closeContainer();
}

void FFMPEGRenderToFilesEncoder::closeContainer()
{
    stream = nullptr;
    if (formatContext != nullptr)
    {
        if ((formatContext->oformat->flags & AVFMT_NOFILE) == 0)
            avio_closep(&formatContext->pb);
        avformat_free_context(formatContext);
        formatContext = nullptr;
    }
    av_packet_free(&packet);
    headerWritten = false;
}

bool FFMPEGRenderToFilesEncoder::writeFrame(const std::vector<graphics::Color2dBuffer*>& planes,
                                            juce::String& errorText)
{
    if (planes.empty() || planes.front() == nullptr)
        return false;
    const juce::File folder = getOutputDirectory();
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
    {
        errorText += "Invalid output directory : " + folder.getFullPathName();
        return false;
    }
    if (!headerWritten || packet == nullptr)
        return false;
    av_packet_unref(packet);
    int gotPacket = 0;
    if (!encodePlanes(planes, stream, packet, gotPacket))
    {
        av_packet_unref(packet);
        return false;
    }
    return writePackets(gotPacket);
}

bool FFMPEGRenderToFilesEncoder::writePackets(int gotPacket)
{
    bool written = true;
    while (gotPacket != 0)
    {
        if (packet->size != 0)
        {
            packet->stream_index = stream->index;
            // The muxer takes the packet's data and leaves it blank.
            if (av_interleaved_write_frame(formatContext, packet) != 0)
                written = false;
        }
        av_packet_unref(packet);
        gotPacket = 0;
        if (!receivePacket(stream, packet, gotPacket))
            written = false;
    }
    return written;
}

bool FFMPEGRenderToFilesEncoder::receivePacket(AVStream* /*stream*/, AVPacket* /*packet*/, int& gotPacket)
{
    gotPacket = 0;
    return true;
}

bool FFMPEGRenderToFilesEncoder::flushCodec(AVStream* /*stream*/)
{
    return false;
}

void FFMPEGRenderToFilesEncoder::end()
{
    CPURenderToFilesEncoder::end();
    if (headerWritten)
    {
        // A codec that holds pictures back gives them now.
        if (packet != nullptr && flushCodec(stream))
        {
            av_packet_unref(packet);
            int gotPacket = 0;
            if (receivePacket(stream, packet, gotPacket))
                writePackets(gotPacket);
        }
        av_write_trailer(formatContext);
    }
    closeOutput();
}

// --- codec half -------------------------------------------------------------------------------------------------

FFMPEGCodecRenderToFilesEncoder::FFMPEGCodecRenderToFilesEncoder() = default;

FFMPEGCodecRenderToFilesEncoder::~FFMPEGCodecRenderToFilesEncoder()
{
    // The base's destructor cannot reach this class's closeCodec any more.
    closeOutput();
}

bool FFMPEGCodecRenderToFilesEncoder::openCodec(AVFormatContext* context, AVStream* videoStream, int width, int height,
                                                double frameRate, juce::String& errorText)
{
    const juce::String name = getCodecName();
    codec = avcodec_find_encoder_by_name(name.toRawUTF8());
    if (codec == nullptr)
        if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(name.toRawUTF8()))
            codec = avcodec_find_encoder(descriptor->id);
    if (codec == nullptr)
    {
        errorText = "cannot find codec";
        return false;
    }
    codecContext = avcodec_alloc_context3(codec);
    if (codecContext == nullptr)
    {
        errorText = "cannot open codec";
        return false;
    }
    codecContext->codec_type = AVMEDIA_TYPE_VIDEO;
    codecContext->width = width;
    codecContext->height = height;
    codecContext->pix_fmt = getAVPixelFormat();
    codecContext->colorspace = getColorSpace();
    codecContext->color_range = getColorRange();
    codecContext->thread_count = getThreadCount();
    codecContext->thread_type = getThreadType();
    videoStream->sample_aspect_ratio = codecContext->sample_aspect_ratio;

    // The rate as a fraction, so that 29.97 stays 30000/1001; a codec that
    // knows only some rates takes the nearest of them.
    AVRational rate = frameRateToFraction(frameRate);
    if (rate.num > 0 && codec->supported_framerates != nullptr)
        rate = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
    // A rate of 0 leaves no valid time base, which FFmpeg refuses below.
    codecContext->time_base = AVRational{rate.den, rate.num};
    videoStream->time_base = codecContext->time_base;
    if ((context->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = getCodecOptions();
    const int opened =
        rate.num > 0 ? avcodec_open2(codecContext, codec, options != nullptr ? &options : nullptr) : AVERROR(EINVAL);
    av_dict_free(&options);
    if (opened < 0)
    {
        errorText = "cannot open codec";
        return false;
    }
    codecOpened = true;
    if (avcodec_parameters_from_context(videoStream->codecpar, codecContext) < 0)
    {
        errorText = "cannot open codec";
        return false;
    }
    frame = av_frame_alloc();
    if (frame == nullptr)
    {
        errorText = "cannot create frame";
        return false;
    }
    frame->pts = 0;
    return true;
}

void FFMPEGCodecRenderToFilesEncoder::closeCodec(AVStream* /*stream*/)
{
    // Freeing the context closes the codec it opened.
    avcodec_free_context(&codecContext);
    codecOpened = false;
    codec = nullptr;
    av_frame_free(&frame);
}

bool FFMPEGCodecRenderToFilesEncoder::encodePlanes(const std::vector<graphics::Color2dBuffer*>& planes,
                                                   AVStream* videoStream, AVPacket* packet, int& gotPacket)
{
    gotPacket = 0;
    if (!codecOpened || frame == nullptr || planes.empty() || planes.front() == nullptr)
        return false;
    const AVPixelFormat format = getAVPixelFormat();
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    const int planeCount = av_pix_fmt_count_planes(format);
    const int width = planes.front()->getWidth();
    const int height = planes.front()->getHeight();
    int rowBytes[4] = {};
    // FFmpeg reads every plane of the layout at the picture's size: a
    // picture of another size, or planes that are missing, short or
    // compressed, would be read beyond their memory.
    if (descriptor == nullptr || planeCount <= 0 || planeCount > 4 || static_cast<int>(planes.size()) < planeCount
        || width != codecContext->width || height != codecContext->height
        || av_image_fill_linesizes(rowBytes, format, width) < 0)
        return false;
    for (int i = 0; i < planeCount; ++i)
    {
        const graphics::Color2dBuffer* plane = planes[static_cast<size_t>(i)];
        const bool chroma = i == 1 || i == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
        if (plane == nullptr || plane->getPixelFormat().isCompressed() || plane->getHeight() < rows
            || plane->getRowSize() < rowBytes[i] || plane->getRowSize() > INT32_MAX)
            return false;
    }

    frame->colorspace = getColorSpace();
    frame->color_range = getColorRange();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    const uint8_t* pointers[4] = {};
    bool readable = true;
    for (int i = 0; i < planeCount; ++i)
    {
        const graphics::Color2dBuffer* plane = planes[static_cast<size_t>(i)];
        pointers[i] = plane->beginRead();
        const int64_t rowSize = plane->getRowSize();
        if (pointers[i] == nullptr)
            readable = false;
        else if (plane->getPixelFormat().isBottomToTop())
        {
            frame->data[i] = const_cast<uint8_t*>(pointers[i]) + (plane->getHeight() - 1) * rowSize;
            frame->linesize[i] = -static_cast<int>(rowSize);
        }
        else
        {
            frame->data[i] = const_cast<uint8_t*>(pointers[i]);
            frame->linesize[i] = static_cast<int>(rowSize);
        }
    }
    // FFmpeg takes what it keeps of a frame it does not own before the send
    // returns.
    const int sent = readable ? avcodec_send_frame(codecContext, frame) : AVERROR(EINVAL);
    for (int i = 0; i < planeCount; ++i)
    {
        if (pointers[i] != nullptr)
            planes[static_cast<size_t>(i)]->endRead(pointers[i]);
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    if (sent < 0)
        return false;
    ++frame->pts;
    return receivePacket(videoStream, packet, gotPacket);
}

bool FFMPEGCodecRenderToFilesEncoder::receivePacket(AVStream* videoStream, AVPacket* packet, int& gotPacket)
{
    gotPacket = 0;
    if (codecContext == nullptr || videoStream == nullptr)
        return true;
    const int received = avcodec_receive_packet(codecContext, packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        return true;
    if (received < 0)
        return false;
    // Each packet lasts one frame; times go from the codec's time base to
    // the one the muxer chose for the stream.
    if (packet->duration == 0)
        packet->duration = 1;
    av_packet_rescale_ts(packet, codecContext->time_base, videoStream->time_base);
    gotPacket = 1;
    return true;
}

bool FFMPEGCodecRenderToFilesEncoder::flushCodec(AVStream* /*stream*/)
{
    return codecOpened && avcodec_send_frame(codecContext, nullptr) >= 0;
}
} // namespace kavel
