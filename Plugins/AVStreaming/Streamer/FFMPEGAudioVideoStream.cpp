#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/HapVideoCodec.h>

#include <qix/core/ExecutionContext.h>

extern "C"
{
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kavel
{
namespace
{
constexpr int32_t noBuffersResult = -42;

constexpr uint32_t makeTag(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8)
           | (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16)
           | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

// Drops what it receives.
class DiscardingCallback : public AudioVideoStreamCallback
{
};
} // namespace

void copyStreamInformations(const AudioStreamInformations& from, AudioStreamInformations& to)
{
    to.codec.setValue(from.codec.getValue());
    to.numChannels.setValue(from.numChannels.getValue());
    to.numSamples.setValue(from.numSamples.getValue());
    to.numSamplesPerFrame.setValue(from.numSamplesPerFrame.getValue());
    to.timeBase.setValue(from.timeBase.p.getValue(), from.timeBase.q.getValue());
}

void copyStreamInformations(const VideoStreamInformations& from, VideoStreamInformations& to)
{
    to.codec.setValue(from.codec.getValue());
    to.resolution.width.setValue(from.resolution.width.getValue());
    to.resolution.height.setValue(from.resolution.height.getValue());
    to.numFrames.setValue(from.numFrames.getValue());
    to.timeBase.setValue(from.timeBase.p.getValue(), from.timeBase.q.getValue());
    const graphics::PixelFormat& format = from.pixelFormat;
    to.pixelFormat.colorSpace.setValue(format.getColorSpace());
    to.pixelFormat.flags.setValue(format.getFlags());
    to.pixelFormat.subSampling.setValue(format.getSubSampling());
    to.pixelFormat.componentType.setValue(format.getComponentType());
    to.pixelFormat.compression.setValue(format.getCompression());
    to.chunkCount.setValue(from.chunkCount.getValue());
}

int readFileReaderPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<FileReader*>(opaque);
    if (reader == nullptr)
        return AVERROR(EIO);
    const int32_t n = reader->read(buffer, size);
    if (n == 0)
        return AVERROR_EOF;
    if (n < 0)
        return AVERROR(EIO);
    return n;
}

int writeFileReaderPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<FileReader*>(opaque);
    if (reader == nullptr)
        return AVERROR(EIO);
    return reader->write(buffer, size);
}

int64_t seekFileReader(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<FileReader*>(opaque);
    if (reader == nullptr || whence < 0 || whence > 2)
        return -1;
    return reader->seek(offset, whence);
}

bool isHapCodecTag(uint32_t codecTag)
{
    return codecTag == makeTag('H', 'a', 'p', '1') || codecTag == makeTag('H', 'a', 'p', '5')
           || codecTag == makeTag('H', 'a', 'p', 'Y');
}

std::unique_ptr<VideoCodec> createVideoCodec(uint32_t codecTag)
{
    // Hap textures stay compressed: they are not handed to FFmpeg's decoder.
    if (isHapCodecTag(codecTag))
        return std::make_unique<HapVideoCodec>();
    return std::make_unique<FFMPEGVideoCodec>();
}

juce::String getFFmpegErrorText(int code)
{
    char text[64] = {};
    av_strerror(code, text, sizeof(text));
    text[sizeof(text) - 1] = 0;
    return juce::String::fromUTF8(text);
}

juce::String getMediaBaseName(const juce::String& path)
{
    const int separator = std::max(path.lastIndexOfChar('\\'), path.lastIndexOfChar('/'));
    juce::String name = path.substring(separator + 1);
    const int dot = name.lastIndexOfChar('.');
    if (dot >= 0)
        name = name.substring(0, dot);
    return name;
}

FFMPEGMultiplexedColor2dBuffer::FFMPEGMultiplexedColor2dBuffer(const juce::String& bufferName,
                                                               const graphics::PixelFormat& format, int32_t bytesPerRow,
                                                               uint8_t* pixels, int32_t pixelWidth, int32_t pixelHeight)
    : Color2dBuffer(bufferName),
      pixelFormat(format),
      rowSize(bytesPerRow),
      data(pixels),
      width(pixelWidth),
      height(pixelHeight)
{
}

FFMPEGPlanarColor2dBuffer::FFMPEGPlanarColor2dBuffer(const juce::String& bufferName,
                                                     const graphics::PixelFormat& format, int32_t pixelWidth,
                                                     int32_t pixelHeight, int32_t bytesPerRow, uint8_t* pixels)
    : Color2dBuffer(bufferName),
      pixelFormat(format),
      width(pixelWidth),
      height(pixelHeight),
      rowSize(bytesPerRow),
      data(pixels)
{
}

bool getPixelFormatOfDecoder(AVPixelFormat decoderFormat, graphics::PixelFormat& format)
{
    using graphics::PixelColorSpace;
    using graphics::PixelSubSampling;
    using qix::BufferComponentType;
    struct Row
    {
        AVPixelFormat decoder;
        int64_t colorSpace;
        int32_t flags;
        int64_t subSampling;
        int64_t componentType;
    };
    static const Row rows[] = {
        {AV_PIX_FMT_YUV420P, PixelColorSpace::yuvItu601, 8, PixelSubSampling::yuv420, BufferComponentType::int8},
        {AV_PIX_FMT_RGB24, PixelColorSpace::rgb, 0, PixelSubSampling::none, BufferComponentType::int8},
        {AV_PIX_FMT_BGR24, PixelColorSpace::bgr, 0, PixelSubSampling::none, BufferComponentType::int8},
        {AV_PIX_FMT_YUV422P, PixelColorSpace::yuvItu601, 8, PixelSubSampling::yuyv422, BufferComponentType::int8},
        {AV_PIX_FMT_YUV444P, PixelColorSpace::yuvItu601, 8, PixelSubSampling::none, BufferComponentType::int8},
        {AV_PIX_FMT_YUVJ420P, PixelColorSpace::yuvItu601FullScale, 8, PixelSubSampling::yuv420,
         BufferComponentType::int8},
        {AV_PIX_FMT_YUVJ422P, PixelColorSpace::yuvItu601FullScale, 8, PixelSubSampling::yuyv422,
         BufferComponentType::int8},
        {AV_PIX_FMT_YUVJ444P, PixelColorSpace::yuvItu601FullScale, 8, PixelSubSampling::none,
         BufferComponentType::int8},
        {AV_PIX_FMT_BGRA, PixelColorSpace::bgra, 0, PixelSubSampling::none, BufferComponentType::int8},
        {AV_PIX_FMT_YUV422P10LE, PixelColorSpace::yuvItu601Scale64, 8, PixelSubSampling::yuyv422,
         BufferComponentType::int16},
        {AV_PIX_FMT_YUV444P10LE, PixelColorSpace::yuvItu601Scale64, 8, PixelSubSampling::none,
         BufferComponentType::int16},
        {AV_PIX_FMT_YUVA444P10LE, PixelColorSpace::yuvAItu601Scale64, 8, PixelSubSampling::none,
         BufferComponentType::int16},
    };
    for (const Row& row : rows)
        if (row.decoder == decoderFormat)
        {
            format.colorSpace.setValue(row.colorSpace);
            format.flags.setValue(row.flags);
            format.subSampling.setValue(row.subSampling);
            format.componentType.setValue(row.componentType);
            format.compression.setValue(graphics::PixelCompression::none);
            return true;
        }
    return false;
}

std::vector<std::unique_ptr<graphics::Color2dBuffer>> createFrameBuffers(const AVFrame& frame,
                                                                         const graphics::PixelFormat& format, int width,
                                                                         int height, const juce::String& name)
{
    std::vector<std::unique_ptr<graphics::Color2dBuffer>> buffers;
    if (width <= 0 || height <= 0)
        return buffers;
    // Rows stored bottom to top are shown from the first stored row, the
    // lowest address, with the opposite row order.
    const auto present = [](uint8_t* plane, int lineSize, int rows, int32_t& rowSize, bool& flipped) {
        flipped = lineSize < 0;
        rowSize = std::abs(lineSize);
        return flipped ? plane - static_cast<int64_t>(rowSize) * (rows - 1) : plane;
    };
    if (!format.isPlanar())
    {
        if (frame.data[0] == nullptr)
            return buffers;
        int32_t rowSize = 0;
        bool flipped = false;
        uint8_t* data = present(frame.data[0], frame.linesize[0], height, rowSize, flipped);
        graphics::PixelFormat shown(format);
        if (flipped)
            shown.setFlag(graphics::PixelFormat::bottomToTopFlag, !format.isBottomToTop());
        buffers.push_back(std::make_unique<FFMPEGMultiplexedColor2dBuffer>(name, shown, rowSize, data, width, height));
        return buffers;
    }
    int horizontal = 1;
    int vertical = 1;
    switch (format.getSubSampling())
    {
        case graphics::PixelSubSampling::none: break;
        case graphics::PixelSubSampling::yuv420:
            horizontal = 2;
            vertical = 2;
            break;
        case graphics::PixelSubSampling::yuyv422: horizontal = 2; break;
        default: return buffers;
    }
    const unsigned count = format.getNumComponents();
    if (count > AV_NUM_DATA_POINTERS)
        return buffers;
    for (unsigned i = 0; i < count; ++i)
    {
        const int planeWidth = i == 0 ? width : width / horizontal;
        const int planeHeight = i == 0 ? height : height / vertical;
        if (frame.data[i] == nullptr || planeWidth <= 0 || planeHeight <= 0)
        {
            buffers.clear();
            return buffers;
        }
        int32_t rowSize = 0;
        bool flipped = false;
        uint8_t* data = present(frame.data[i], frame.linesize[i], planeHeight, rowSize, flipped);
        graphics::PixelFormat plane(graphics::PixelColorSpace::grayScale, 0, graphics::PixelSubSampling::none,
                                    format.getComponentType(), graphics::PixelCompression::none);
        if (flipped)
            plane.setFlag(graphics::PixelFormat::bottomToTopFlag, true);
        buffers.push_back(std::make_unique<FFMPEGPlanarColor2dBuffer>(name + " P" + juce::String(i), plane, planeWidth,
                                                                      planeHeight, rowSize, data));
    }
    return buffers;
}

// ---------------------------------------------------------------------------
// Audio

FFMPEGAudioCodec::~FFMPEGAudioCodec()
{
    close();
}

bool FFMPEGAudioCodec::isSupportedSampleFormat(AVSampleFormat sampleFormat)
{
    switch (sampleFormat)
    {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_S16P:
        case AV_SAMPLE_FMT_S32P:
        case AV_SAMPLE_FMT_FLTP:
        case AV_SAMPLE_FMT_DBLP: return true;
        default: return false;
    }
}

int FFMPEGAudioCodec::getBytesPerSample(AVSampleFormat sampleFormat)
{
    switch (sampleFormat)
    {
        case AV_SAMPLE_FMT_U8: return 1;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: return 2;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_S32P:
        case AV_SAMPLE_FMT_FLTP: return 4;
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_DBLP: return 8;
        default: return 0;
    }
}

void FFMPEGAudioCodec::convertSamples(const AVFrame& decoded, AVSampleFormat sampleFormat, int numChannels, int count,
                                      juce::AudioBuffer<float>& target, int at)
{
    const bool planar = av_sample_fmt_is_planar(sampleFormat) != 0;
    for (int c = 0; c < numChannels; ++c)
    {
        const uint8_t* plane = planar ? decoded.extended_data[c] : decoded.extended_data[0];
        const int stride = planar ? 1 : numChannels;
        const int first = planar ? 0 : c;
        float* out = target.getWritePointer(c, at);
        for (int i = 0; i < count; ++i)
        {
            const size_t k = static_cast<size_t>(i) * static_cast<size_t>(stride) + static_cast<size_t>(first);
            float v = 0.0f;
            switch (sampleFormat)
            {
                case AV_SAMPLE_FMT_U8: v = static_cast<float>(plane[k]) / 255.0f * 2.0f - 1.0f; break;
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P: {
                    int16_t s;
                    std::memcpy(&s, plane + k * 2, 2);
                    v = s < 0 ? static_cast<float>(s) / 32768.0f : static_cast<float>(s) / 32767.0f;
                    break;
                }
                case AV_SAMPLE_FMT_S32:
                case AV_SAMPLE_FMT_S32P: {
                    int32_t s;
                    std::memcpy(&s, plane + k * 4, 4);
                    v = static_cast<float>(static_cast<double>(s) * (1.0 / 2147483648.0));
                    break;
                }
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP: std::memcpy(&v, plane + k * 4, 4); break;
                case AV_SAMPLE_FMT_DBL:
                case AV_SAMPLE_FMT_DBLP: {
                    double d;
                    std::memcpy(&d, plane + k * 8, 8);
                    v = static_cast<float>(d);
                    break;
                }
                default: break;
            }
            out[i] = v;
        }
    }
}

bool FFMPEGAudioCodec::open(AVFormatContext* formatContext, int streamIndex,
                            const AudioVideoStreamParameters& streamParameters, juce::String& error)
{
    close();
    parameters = &streamParameters;
    stream = formatContext->streams[streamIndex];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr)
    {
        error = "Audio codec not supported";
        return false;
    }
    if (!openContext(decoder))
    {
        error = "Cannot open the audio codec";
        return false;
    }
    frame = av_frame_alloc();
    if (frame == nullptr)
    {
        close();
        error = "Not enough memory to allocate audio frame";
        return false;
    }
    const int sampleRate = context->sample_rate;
    info.codec.setValue(juce::String::fromUTF8(decoder->name));
    int64_t numSamples = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.den != 0)
        numSamples = stream->duration * stream->time_base.num * sampleRate / stream->time_base.den;
    else if (formatContext->duration != AV_NOPTS_VALUE && formatContext->duration > 0)
        numSamples = av_rescale(formatContext->duration, sampleRate, AV_TIME_BASE);
    info.numSamples.setValue(clampToInt(numSamples));
    info.timeBase.setValue(sampleRate, 1);
    info.numChannels.setValue(context->ch_layout.nb_channels);
    if (!probeFirstPacket(formatContext, error))
    {
        close();
        return false;
    }
    return true;
}

bool FFMPEGAudioCodec::openContext(const AVCodec* decoder)
{
    avcodec_free_context(&context);
    context = avcodec_alloc_context3(decoder);
    if (context == nullptr || avcodec_parameters_to_context(context, stream->codecpar) < 0)
    {
        avcodec_free_context(&context);
        opened = false;
        return false;
    }
    context->thread_count = std::max(1, parameters->audioThreadCount);
    context->pkt_timebase = stream->time_base;
    opened = avcodec_open2(context, decoder, nullptr) >= 0;
    if (!opened)
        avcodec_free_context(&context);
    return opened;
}

bool FFMPEGAudioCodec::probeFirstPacket(AVFormatContext* formatContext, juce::String& error)
{
    if (context == nullptr || !isSupportedSampleFormat(context->sample_fmt) || context->ch_layout.nb_channels <= 0)
    {
        error = "Unsuported audio sample format";
        return false;
    }
    framesPerPacket = 1;
    AVPacket* probe = av_packet_alloc();
    if (probe == nullptr)
    {
        error = "Not enough memory to allocate audio frame";
        return false;
    }
    for (;;)
    {
        const int read = av_read_frame(formatContext, probe);
        if (read < 0)
        {
            error = "packet reading fail with code " + juce::String(read);
            av_packet_free(&probe);
            return false;
        }
        if (probe->stream_index != stream->index || probe->size <= 0)
        {
            av_packet_unref(probe);
            continue;
        }
        int result = avcodec_send_packet(context, probe);
        int frames = 0;
        int frameSamples = 0;
        bool equal = true;
        int64_t samples = 0;
        while (result >= 0)
        {
            result = avcodec_receive_frame(context, frame);
            if (result < 0)
                break;
            if (!isSupportedSampleFormat(static_cast<AVSampleFormat>(frame->format)))
                equal = false;
            if (frames == 0)
                frameSamples = frame->nb_samples;
            else if (frame->nb_samples != frameSamples)
                equal = false;
            ++frames;
            samples += frame->nb_samples;
            av_frame_unref(frame);
        }
        if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        {
            error = "audio decoding fail with code " + juce::String(result);
            av_packet_free(&probe);
            return false;
        }
        if (!equal)
        {
            error = "kavel does'nt support audio packet with this multiple frame format";
            av_packet_free(&probe);
            return false;
        }
        if (samples == 0)
        {
            error = "ill formed starting audio packet ignored";
            av_packet_unref(probe);
            continue;
        }
        framesPerPacket = frames;
        info.numSamplesPerFrame.setValue(clampToInt(samples));
        packetDuration = probe->duration;
        // Without a duration the packet lasts its samples, in the track's time base.
        if (packetDuration <= 0)
            packetDuration = av_rescale_q(samples, AVRational{1, std::max(1, context->sample_rate)}, stream->time_base);
        packetDuration = std::max<int64_t>(packetDuration, 1);
        av_packet_free(&probe);
        // A fresh decoder: a flush leaves some decoders (AC-3's overlap, for
        // one) with what the probed packet left in them.
        if (!openContext(context->codec))
        {
            error = "Cannot open the audio codec";
            return false;
        }
        if (av_seek_frame(formatContext, -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        {
            error = "unable to rewind stream";
            return false;
        }
        return true;
    }
}

int FFMPEGAudioCodec::receiveFrames(AVPacket* input, int64_t& samplesTaken)
{
    samplesTaken = 0;
    int result = avcodec_send_packet(context, input);
    // A decoder that still holds frames takes the packet once they are out.
    const bool resend = result == AVERROR(EAGAIN);
    if (result == AVERROR_EOF && input == nullptr)
        result = 0;
    if (result < 0 && !resend)
        return result;
    const int numChannels = info.numChannels.getValue();
    for (bool sent = !resend;;)
    {
        result = avcodec_receive_frame(context, frame);
        if ((result == AVERROR(EAGAIN) || result == AVERROR_EOF) && !sent)
        {
            sent = true;
            result = avcodec_send_packet(context, input);
            if (result < 0)
                return result;
            continue;
        }
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        const auto sampleFormat = static_cast<AVSampleFormat>(frame->format);
        if (!isSupportedSampleFormat(sampleFormat) || frame->ch_layout.nb_channels < numChannels)
        {
            av_frame_unref(frame);
            return AVERROR_INVALIDDATA;
        }
        if (block == nullptr)
        {
            block = std::make_shared<juce::AudioBuffer<float>>(numChannels,
                                                               std::max(1, info.numSamplesPerFrame.getValue()));
            samplesInBlock = 0;
        }
        // A packet that decodes to more than its block holds loses the rest.
        const int count = frame->nb_samples;
        const int room = block->getNumSamples() - samplesInBlock;
        const int kept = std::clamp(count, 0, std::max(0, room));
        if (kept > 0)
            convertSamples(*frame, sampleFormat, numChannels, kept, *block, samplesInBlock);
        if (count > kept)
            droppedSamples.fetch_add(count - kept, std::memory_order_relaxed);
        samplesInBlock += kept;
        samplesTaken += count;
        av_frame_unref(frame);
    }
}

void FFMPEGAudioCodec::deliverBlock(AudioVideoStreamCallback& callback, int64_t blockIndex)
{
    if (samplesInBlock < block->getNumSamples())
        block->setSize(block->getNumChannels(), samplesInBlock, true, false, true);
    lastBlockIndex = blockIndex;
    const std::shared_ptr<juce::AudioBuffer<float>> delivered = std::move(block);
    block.reset();
    samplesInBlock = 0;
    callback.audioBlockDecoded(delivered, blockIndex);
}

int32_t FFMPEGAudioCodec::decode(AudioVideoStreamCallback& callback, AVPacket* input, int32_t /*subFrameIndex*/,
                                 bool& blockDone)
{
    blockDone = false;
    if (!opened || frame == nullptr)
        return AVERROR(EINVAL);
    int64_t samples = 0;
    const int result = receiveFrames(input, samples);
    if (result < 0)
        return result;
    if (samples > 0 && block != nullptr)
    {
        int64_t blockIndex = lastBlockIndex + 1;
        if (input != nullptr && input->pts != AV_NOPTS_VALUE)
            blockIndex = input->pts / packetDuration;
        blockDone = true;
        deliverBlock(callback, blockIndex);
    }
    return input != nullptr ? input->size : 0;
}

void FFMPEGAudioCodec::close()
{
    av_frame_free(&frame);
    if (context != nullptr)
        avcodec_free_context(&context);
    opened = false;
    stream = nullptr;
    block.reset();
    samplesInBlock = 0;
    lastBlockIndex = -1;
}

// ---------------------------------------------------------------------------
// Video

FFMPEGVideoCodec::~FFMPEGVideoCodec()
{
    close();
}

bool FFMPEGVideoCodec::open(AVFormatContext* formatContext, int streamIndex,
                            const AudioVideoStreamParameters& streamParameters, juce::String& error)
{
    close();
    parameters = &streamParameters;
    stream = formatContext->streams[streamIndex];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr)
    {
        error = "Video codec not supported";
        return false;
    }
    context = avcodec_alloc_context3(decoder);
    if (context == nullptr || avcodec_parameters_to_context(context, stream->codecpar) < 0)
    {
        avcodec_free_context(&context);
        error = "Cannot open the video codec";
        return false;
    }
    context->thread_count = std::max(1, streamParameters.videoThreadCount);
    context->thread_type = FF_THREAD_SLICE;
    context->pkt_timebase = stream->time_base;
    opened = avcodec_open2(context, decoder, nullptr) >= 0;
    if (!opened)
    {
        avcodec_free_context(&context);
        error = "Cannot open the video codec";
        return false;
    }
    info.codec.setValue(juce::String::fromUTF8(decoder->name));
    if (!getPixelFormatOfDecoder(context->pix_fmt, info.pixelFormat))
    {
        close();
        error = "kavel does'nt support video pixel format";
        return false;
    }
    if (stream->avg_frame_rate.den != 0 && stream->avg_frame_rate.num > 0)
        info.timeBase.setValue(stream->avg_frame_rate.num, stream->avg_frame_rate.den);
    else
        info.timeBase.setValue(25, 1);
    if (stream->nb_frames <= 0)
    {
        close();
        error = "video duration could not be computed";
        return false;
    }
    info.numFrames.setValue(clampToInt(stream->nb_frames));
    info.resolution.width.setValue(context->width);
    info.resolution.height.setValue(context->height);
    frame = av_frame_alloc();
    if (frame == nullptr)
    {
        close();
        return false;
    }
    name = getMediaBaseName(streamParameters.path);
    return true;
}

int FFMPEGVideoCodec::receivePicture(AudioVideoStreamCallback& callback)
{
    const int result = avcodec_receive_frame(context, frame);
    if (result == AVERROR(EAGAIN))
        return 0;
    if (result < 0)
        return result;
    std::vector<std::unique_ptr<graphics::Color2dBuffer>> buffers;
    // A picture whose format changed since the decoder opened would be read
    // with the wrong layout: it is shown with none.
    if (frame->format == context->pix_fmt)
        buffers = createFrameBuffers(*frame, info.pixelFormat, frame->width, frame->height, name);
    if (buffers.empty())
    {
        av_frame_unref(frame);
        return noBuffersResult;
    }
    const int64_t pts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
    const AVRational rate = AVRational{info.timeBase.p.getValue(), info.timeBase.q.getValue()};
    const AVRational c = av_mul_q(stream->time_base, rate);
    const int64_t frameIndex = c.den != 0 && pts != AV_NOPTS_VALUE ? static_cast<int64_t>(c.num) * pts / c.den : 0;
    std::vector<graphics::Color2dBuffer*> list;
    list.reserve(buffers.size());
    for (auto& buffer : buffers)
        list.push_back(buffer.get());
    callback.videoFrameDecoded(list, frameIndex);
    buffers.clear();
    av_frame_unref(frame);
    return 1;
}

int32_t FFMPEGVideoCodec::decode(AudioVideoStreamCallback& callback, AVPacket* input, bool& gotFrame)
{
    gotFrame = false;
    if (!opened || frame == nullptr)
        return AVERROR(EINVAL);
    int result = avcodec_send_packet(context, input);
    if (result == AVERROR(EAGAIN))
    {
        // Pictures are waiting: one goes out, the packet stays.
        const int picture = receivePicture(callback);
        if (picture < 0)
            return picture;
        gotFrame = picture == 1;
        return 0;
    }
    if (result == AVERROR_EOF && input == nullptr)
        result = 0;
    if (result < 0)
        return result;
    const int picture = receivePicture(callback);
    if (picture < 0)
        return picture;
    gotFrame = picture == 1;
    if (input == nullptr)
        return gotFrame ? 1 : AVERROR_EOF;
    return input->size;
}

int64_t FFMPEGVideoCodec::getFrameTimestamp(int64_t frameIndex, bool /*isMp4*/) const
{
    if (stream == nullptr)
        return 0;
    const AVRational frameDuration{info.timeBase.q.getValue(), info.timeBase.p.getValue()};
    if (frameDuration.den == 0 || stream->time_base.num == 0)
        return 0;
    return av_rescale_q(frameIndex, frameDuration, stream->time_base);
}

void FFMPEGVideoCodec::close()
{
    av_frame_free(&frame);
    if (context != nullptr)
        avcodec_free_context(&context);
    opened = false;
    stream = nullptr;
    parameters = nullptr;
}

void FFMPEGVideoCodec::prepareSeek(int64_t /*offset*/)
{
    if (context != nullptr)
        avcodec_flush_buffers(context);
}

int64_t FFMPEGVideoCodec::getSeekStep() const
{
    return context != nullptr ? context->gop_size : 0;
}

// ---------------------------------------------------------------------------
// Stream

FFMPEGAudioVideoStream::FFMPEGAudioVideoStream(const AudioVideoStreamParameters& streamParameters)
    : AudioVideoStream(streamParameters)
{
}

FFMPEGAudioVideoStream::~FFMPEGAudioVideoStream()
{
    close();
    forgetProbedTracks();
}

bool FFMPEGAudioVideoStream::findStreamInformation(int streamIndex, juce::String& error)
{
    AVStream* stream = formatContext->streams[streamIndex];
    if (streamInformationFound)
    {
        // The probe ran on an earlier opening of the file: what it found of
        // the track (a pixel format that only the first picture tells, for
        // one) is given back to the track of this opening.
        for (const ProbedTrack& track : probedTracks)
            if (track.index == streamIndex && track.parameters != nullptr)
            {
                if (avcodec_parameters_copy(stream->codecpar, track.parameters) < 0)
                {
                    error = "Couldn't find stream information";
                    return false;
                }
                if (stream->avg_frame_rate.den == 0)
                    stream->avg_frame_rate = track.averageFrameRate;
                if (stream->nb_frames == 0)
                    stream->nb_frames = track.numFrames;
            }
        return true;
    }
    ++streamInformationProbes;
    if (avformat_find_stream_info(formatContext, nullptr) < 0)
    {
        error = "Couldn't find stream information";
        return false;
    }
    streamInformationFound = true;
    forgetProbedTracks();
    for (unsigned i = 0; i < formatContext->nb_streams; ++i)
    {
        ProbedTrack track;
        track.index = static_cast<int>(i);
        track.parameters = avcodec_parameters_alloc();
        if (track.parameters != nullptr)
            avcodec_parameters_copy(track.parameters, formatContext->streams[i]->codecpar);
        track.averageFrameRate = formatContext->streams[i]->avg_frame_rate;
        track.numFrames = formatContext->streams[i]->nb_frames;
        probedTracks.push_back(track);
    }
    return true;
}

void FFMPEGAudioVideoStream::forgetProbedTracks()
{
    for (ProbedTrack& track : probedTracks)
        avcodec_parameters_free(&track.parameters);
    probedTracks.clear();
}

bool FFMPEGAudioVideoStream::open(FileReaderSource& source, juce::String& error)
{
    close();
    fileReader = source.createFileReader();
    if (fileReader == nullptr || !fileReader->open(parameters.path))
    {
        fileReader.reset();
        error = "Could not open file";
        return false;
    }
    isMp4 = parameters.path.endsWith(".mp4");
    const int size = std::max(1, fileReader->getBlockSize());
    formatContext = avformat_alloc_context();
    auto* buffer = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(size)));
    if (formatContext != nullptr && buffer != nullptr)
        ioContext = avio_alloc_context(buffer, size, 0, fileReader.get(), readFileReaderPacket, writeFileReaderPacket,
                                       seekFileReader);
    if (ioContext == nullptr)
    {
        av_free(buffer);
        close();
        error = "Could not open stream file: " + getFFmpegErrorText(AVERROR(ENOMEM));
        return false;
    }
    formatContext->pb = ioContext;
    const int opened = avformat_open_input(&formatContext, parameters.path.toRawUTF8(), nullptr, nullptr);
    if (opened < 0)
    {
        // The context is freed by the failed open; the I/O is ours.
        formatContext = nullptr;
        const juce::String text = getFFmpegErrorText(opened);
        close();
        error = "Could not open stream file: " + text;
        return false;
    }
    const auto findStream = [this](AVMediaType type, int wanted) {
        int count = 0;
        for (unsigned i = 0; i < formatContext->nb_streams; ++i)
            if (formatContext->streams[i]->codecpar->codec_type == type)
            {
                if (count == wanted)
                    return static_cast<int>(i);
                ++count;
            }
        return -1;
    };
    if (parameters.audioStream >= 0)
    {
        audioStreamIndex = findStream(AVMEDIA_TYPE_AUDIO, parameters.audioStream);
        if (audioStreamIndex < 0)
        {
            close();
            error = "Bad audio stream index";
            return false;
        }
        if (audioCodec.needsStreamInformation() && !findStreamInformation(audioStreamIndex, error))
        {
            close();
            audioStreamIndex = -1;
            return false;
        }
        if (!audioCodec.open(formatContext, audioStreamIndex, parameters, error))
        {
            close();
            audioStreamIndex = -1;
            return false;
        }
    }
    if (parameters.videoStream >= 0)
    {
        videoStreamIndex = findStream(AVMEDIA_TYPE_VIDEO, parameters.videoStream);
        if (videoStreamIndex < 0)
        {
            close();
            error = "Bad video stream index";
            return false;
        }
        videoCodec = createVideoCodec(formatContext->streams[videoStreamIndex]->codecpar->codec_tag);
        if (videoCodec->needsStreamInformation() && !findStreamInformation(videoStreamIndex, error))
        {
            close();
            videoStreamIndex = -1;
            return false;
        }
        if (!videoCodec->open(formatContext, videoStreamIndex, parameters, error))
        {
            videoStreamIndex = -1;
            close();
            return false;
        }
    }
    lastSeekTimestamp = 0;
    packet = av_packet_alloc();
    if (packet == nullptr)
    {
        close();
        error = "Could not open stream file: " + getFFmpegErrorText(AVERROR(ENOMEM));
        return false;
    }
    return true;
}

void FFMPEGAudioVideoStream::dropPacket()
{
    if (packet != nullptr && packetPending)
    {
        packet->data -= consumedBytes;
        packet->size += consumedBytes;
        av_packet_unref(packet);
    }
    consumedBytes = 0;
    subFrameIndex = 0;
    packetPending = false;
}

void FFMPEGAudioVideoStream::resetDraining()
{
    if (endOfFileCode == 0)
        return;
    // A drained decoder takes no packet before it is flushed.
    if (audioStreamIndex >= 0 && audioCodec.context != nullptr)
        avcodec_flush_buffers(audioCodec.context);
    if (videoStreamIndex >= 0 && videoCodec != nullptr)
        videoCodec->prepareSeek(0);
    endOfFileCode = 0;
    videoDrained = false;
    audioDrained = false;
}

bool FFMPEGAudioVideoStream::drainDecoders(AudioVideoStreamCallback& callback, PacketKind& kind, bool skipAudio,
                                           bool skipVideo, juce::String& error)
{
    if (videoStreamIndex >= 0 && videoCodec != nullptr && !skipVideo && !videoDrained)
    {
        bool got = false;
        const int32_t result = videoCodec->decode(callback, nullptr, got);
        if (got)
        {
            ++videoPosition;
            kind = PacketKind::videoFrameDelivered;
            return true;
        }
        videoDrained = true;
        if (result < 0 && result != AVERROR_EOF)
        {
            error = "video decoding fail with code " + juce::String(result);
            return false;
        }
    }
    if (audioStreamIndex >= 0 && !skipAudio && !audioDrained)
    {
        audioDrained = true;
        bool done = false;
        const int32_t result = audioCodec.decode(callback, nullptr, 0, done);
        if (result < 0)
        {
            error = "audio decoding fail with code " + juce::String(result);
            return false;
        }
        if (done)
        {
            kind = PacketKind::audioBlockDelivered;
            return true;
        }
    }
    error = "packet reading fail with code " + juce::String(endOfFileCode);
    return false;
}

bool FFMPEGAudioVideoStream::readPacket(AudioVideoStreamCallback& callback, PacketKind& kind, bool skipAudio,
                                        bool skipVideo, juce::String& error)
{
    kind = PacketKind::ignored;
    if (formatContext == nullptr || packet == nullptr)
    {
        error = "packet reading fail with code " + juce::String(AVERROR(EINVAL));
        return false;
    }
    if (!packetPending)
    {
        if (endOfFileCode != 0)
            return drainDecoders(callback, kind, skipAudio, skipVideo, error);
        const int read = av_read_frame(formatContext, packet);
        if (read == AVERROR_EOF)
        {
            endOfFileCode = read;
            return drainDecoders(callback, kind, skipAudio, skipVideo, error);
        }
        if (read < 0)
        {
            error = "packet reading fail with code " + juce::String(read);
            return false;
        }
        packetPending = true;
        consumedBytes = 0;
        subFrameIndex = 0;
    }
    int32_t result = 0;
    // An empty packet would tell the decoder that the stream ends.
    if (packet->size > 0 && packet->stream_index == videoStreamIndex && videoStreamIndex >= 0 && !skipVideo)
    {
        bool got = false;
        result = videoCodec->decode(callback, packet, got);
        if (result < 0 || (result == 0 && !got))
        {
            error = "video decoding fail with code " + juce::String(result);
            dropPacket();
            return false;
        }
        if (got)
            ++videoPosition;
        kind = got ? PacketKind::videoFrameDelivered : PacketKind::videoDecoded;
    }
    else if (packet->size > 0 && packet->stream_index == audioStreamIndex && audioStreamIndex >= 0 && !skipAudio)
    {
        bool done = false;
        result = audioCodec.decode(callback, packet, subFrameIndex, done);
        if (result < 0)
        {
            error = "audio decoding fail with code " + juce::String(result);
            dropPacket();
            return false;
        }
        kind = done ? PacketKind::audioBlockDelivered : PacketKind::audioDecoded;
    }
    else
    {
        dropPacket();
        return true;
    }
    result = std::min(result, packet->size);
    consumedBytes += result;
    packet->data += result;
    packet->size -= result;
    if (packet->size > 0)
        ++subFrameIndex;
    else
        dropPacket();
    return true;
}

bool FFMPEGAudioVideoStream::seekAudioBlock(int64_t blockIndex)
{
    if (audioStreamIndex < 0 || formatContext == nullptr)
        return false;
    dropPacket();
    resetDraining();
    const int64_t timestamp = audioCodec.getBlockTimestamp(blockIndex);
    const int flags = AVSEEK_FLAG_ANY | (timestamp < lastSeekTimestamp ? AVSEEK_FLAG_BACKWARD : 0);
    if (av_seek_frame(formatContext, audioStreamIndex, timestamp, flags) >= 0)
    {
        lastSeekTimestamp = timestamp;
        return true;
    }
    av_seek_frame(formatContext, audioStreamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    lastSeekTimestamp = 0;
    return false;
}

bool FFMPEGAudioVideoStream::seekVideoFrameDirectly(int64_t frameIndex)
{
    if (videoStreamIndex < 0 || videoCodec == nullptr || formatContext == nullptr)
        return false;
    const int64_t timestamp = videoCodec->getFrameTimestamp(frameIndex, isMp4);
    dropPacket();
    resetDraining();
    const int flags = AVSEEK_FLAG_ANY | (timestamp < lastSeekTimestamp ? AVSEEK_FLAG_BACKWARD : 0);
    if (av_seek_frame(formatContext, videoStreamIndex, timestamp, flags) >= 0)
    {
        videoPosition = frameIndex;
        lastSeekTimestamp = timestamp;
        return true;
    }
    av_seek_frame(formatContext, videoStreamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    lastSeekTimestamp = 0;
    return false;
}

bool FFMPEGAudioVideoStream::seekVideoFrame(int64_t frameIndex)
{
    if (videoStreamIndex < 0 || videoCodec == nullptr)
        return false;
    const int64_t step = videoCodec->getSeekStep();
    if (!seekEnabled && frameIndex != 0)
    {
        const auto difference = static_cast<int32_t>(frameIndex - videoPosition);
        if (std::abs(static_cast<int64_t>(difference)) < step || (step != 0 && frameIndex % step != 0))
            return true;
    }
    if (!isMp4)
        return seekVideoFrameDirectly(frameIndex);
    if (frameIndex == videoPosition)
        return true;
    // A step of 0 (or less) has no keyframe grid to decode forward from.
    const int64_t offset = step > 0 ? frameIndex % step : 0;
    videoCodec->prepareSeek(offset);
    if (offset == 0)
        return seekVideoFrameDirectly(frameIndex);
    if (!seekVideoFrameDirectly(frameIndex - offset))
        return false;
    DiscardingCallback discard;
    while (videoPosition < frameIndex)
    {
        if (juce::Thread* thread = juce::Thread::getCurrentThread(); thread != nullptr && thread->threadShouldExit())
            return false;
        PacketKind kind = PacketKind::ignored;
        juce::String error;
        if (!readPacket(discard, kind, false, false, error))
            return false;
    }
    return videoPosition == frameIndex;
}

bool FFMPEGAudioVideoStream::rewind()
{
    if (audioStreamIndex >= 0)
        if (!seekAudioBlock(1) || !seekAudioBlock(0))
            return false;
    if (videoStreamIndex >= 0 && videoCodec != nullptr)
    {
        int64_t step = videoCodec->getSeekStep();
        const int64_t numFrames = videoCodec->info.numFrames.getValue();
        if (numFrames != 0 && step >= numFrames)
            step = numFrames - 1;
        if (!seekVideoFrame(step) || !seekVideoFrame(0))
            return false;
    }
    return true;
}

bool FFMPEGAudioVideoStream::listAudioBlocks(std::vector<int64_t>& /*blocks*/)
{
    return false;
}

const VideoStreamInformations* FFMPEGAudioVideoStream::getVideoStreamInformations() const
{
    return videoCodec != nullptr ? &videoCodec->info : nullptr;
}

void FFMPEGAudioVideoStream::getStreamFileInformations(StreamFile& content)
{
    const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(),
                                           "FFMPEGAudioVideoStream::getStreamFileInformations");
    if (audioStreamIndex < 0)
        content.audioStreams.clear(true);
    else
    {
        if (content.audioStreams.size() != 1 || content.audioStreams[0] == nullptr)
        {
            content.audioStreams.clear(true);
            content.audioStreams.append(new AudioStreamInformations(), true);
        }
        copyStreamInformations(audioCodec.info, *content.audioStreams[0]);
    }
    if (videoStreamIndex < 0 || videoCodec == nullptr)
        content.videoStreams.clear(true);
    else
    {
        if (content.videoStreams.size() != 1 || content.videoStreams[0] == nullptr)
        {
            content.videoStreams.clear(true);
            content.videoStreams.append(new VideoStreamInformations(), true);
        }
        copyStreamInformations(videoCodec->info, *content.videoStreams[0]);
    }
    double seconds = 0.0;
    if (formatContext != nullptr && formatContext->duration != AV_NOPTS_VALUE && formatContext->duration > 0)
        seconds = static_cast<double>(formatContext->duration) / 1000000.0;
    content.length.setValue(seconds);
}

void FFMPEGAudioVideoStream::close()
{
    dropPacket();
    audioCodec.close();
    audioStreamIndex = -1;
    if (videoCodec != nullptr)
        videoCodec->close();
    videoStreamIndex = -1;
    videoCodec.reset();
    if (formatContext != nullptr)
        avformat_close_input(&formatContext);
    if (ioContext != nullptr)
    {
        av_freep(&ioContext->buffer);
        avio_context_free(&ioContext);
    }
    av_packet_free(&packet);
    if (fileReader != nullptr)
        closeAndDeleteFileReader(std::move(fileReader));
    videoPosition = 0;
    endOfFileCode = 0;
    videoDrained = false;
    audioDrained = false;
}
} // namespace kavel
