#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/HapRenderToFilesEncoder.h>

#include <Plugins/AVStreaming/Streamer/HapFrame.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/Buffer.h>

#include <squish.h>

#include <cstdint>
#include <limits>

namespace kavel
{
HapRenderToFilesEncoder::HapRenderToFilesEncoder() = default;

HapRenderToFilesEncoder::~HapRenderToFilesEncoder()
{
    closeOutput();
}

int64_t HapRenderToFilesEncoder::getProfile() const
{
    const auto* p = dynamic_cast<const HapEncoderParameters*>(parameters.get());
    return p != nullptr ? p->profile.getValue() : HapProfile::hap;
}

int64_t HapRenderToFilesEncoder::getEncoderQuality() const
{
    const auto* p = dynamic_cast<const HapEncoderParameters*>(parameters.get());
    return p != nullptr ? p->encoderQuality.getValue() : HapEncoderQuality::squishMedium;
}

uint32_t HapRenderToFilesEncoder::getChunkCount() const
{
    const auto* p = dynamic_cast<const HapEncoderParameters*>(parameters.get());
    return p != nullptr ? static_cast<uint32_t>(p->numChunks.getValue()) : 16u;
}

uint32_t HapRenderToFilesEncoder::getTextureFormat() const
{
    return getProfile() == HapProfile::hapAlpha ? HapTextureFormat_RGBA_DXT5 : HapTextureFormat_RGB_DXT1;
}

juce::String HapRenderToFilesEncoder::getCodecTag() const
{
    return getProfile() == HapProfile::hapAlpha ? "Hap5" : "Hap1";
}

int HapRenderToFilesEncoder::getSquishFlags() const
{
    const int format = getProfile() == HapProfile::hapAlpha ? squish::kDxt5 : squish::kDxt1;
    switch (getEncoderQuality())
    {
        case HapEncoderQuality::squishLow: return format | squish::kColourRangeFit;
        case HapEncoderQuality::squishHigh: return format | squish::kColourIterativeClusterFit;
        default: return format | squish::kColourClusterFit;
    }
}

graphics::PixelFormat HapRenderToFilesEncoder::getPixelFormat(int /*width*/, int /*height*/, double /*frameRate*/)
{
    using graphics::PixelColorSpace;
    using graphics::PixelCompression;
    if (getEncoderQuality() != HapEncoderQuality::localGPU)
        return graphics::PixelFormat(PixelColorSpace::rgba, 0, graphics::PixelSubSampling::none,
                                     qix::BufferComponentType::int8, PixelCompression::none);
    const bool alpha = getProfile() == HapProfile::hapAlpha;
    return graphics::PixelFormat(alpha ? PixelColorSpace::rgba : PixelColorSpace::rgb, 0,
                                 graphics::PixelSubSampling::none, qix::BufferComponentType::int8,
                                 alpha ? PixelCompression::s3tcDxt5 : PixelCompression::s3tcDxt1);
}

bool HapRenderToFilesEncoder::openCodec(AVFormatContext* /*formatContext*/, AVStream* videoStream, int newWidth,
                                        int newHeight, double frameRate, juce::String& errorText)
{
    const AVRational rate = frameRateToFraction(frameRate);
    // The muxer cannot time a stream without a rate, nor libsquish compress
    // a picture without pixels.
    if (rate.num <= 0 || newWidth <= 0 || newHeight <= 0)
    {
        errorText = "cannot open codec";
        return false;
    }
    width = newWidth;
    height = newHeight;
    AVCodecParameters* description = videoStream->codecpar;
    description->codec_type = AVMEDIA_TYPE_VIDEO;
    description->codec_id = AV_CODEC_ID_HAP;
    const juce::String tag = getCodecTag();
    description->codec_tag = MKTAG(tag[0], tag[1], tag[2], tag[3]);
    description->width = width;
    description->height = height;
    videoStream->sample_aspect_ratio = description->sample_aspect_ratio;
    frameTimeBase = AVRational{rate.den, rate.num};
    streamEnd = 0;
    videoStream->time_base = frameTimeBase;
    // Hap frames carry everything a decoder needs: a muxer that wants a
    // global header gets an empty one.
    if (getEncoderQuality() != HapEncoderQuality::localGPU)
    {
        dxtSize = static_cast<uint32_t>(squish::GetStorageRequirements(width, height, getSquishFlags()));
        dxtBuffer.assign(dxtSize, 0);
    }
    return true;
}

void HapRenderToFilesEncoder::closeCodec(AVStream* /*stream*/)
{
    encodedBuffer = {};
    encodedCapacity = 0;
    dxtBuffer = {};
    dxtSize = 0;
}

bool HapRenderToFilesEncoder::encodePlanes(const std::vector<graphics::Color2dBuffer*>& planes, AVStream* videoStream,
                                           AVPacket* packet, int& gotPacket)
{
    gotPacket = 0;
    if (planes.empty() || planes.front() == nullptr || width <= 0)
        return false;
    const graphics::Color2dBuffer& plane = *planes.front();
    const graphics::PixelFormat& format = plane.getPixelFormat();
    const bool squished = getEncoderQuality() != HapEncoderQuality::localGPU;
    if (plane.getWidth() != width || plane.getHeight() != height)
        return false;
    const uint32_t textureFormat = getTextureFormat();
    const uint32_t compressor = HapCompressorSnappy;
    const uint32_t chunkCount = getChunkCount();

    const uint8_t* read = nullptr;
    const void* input = nullptr;
    size_t inputSize = 0;
    if (squished)
    {
        // libsquish reads four bytes a pixel, row after row.
        const int64_t rowSize = plane.getRowSize();
        if (format.isCompressed() || format.getBytesPerPixel() != 4 || rowSize < static_cast<int64_t>(width) * 4
            || rowSize > std::numeric_limits<int>::max() / 2 || dxtBuffer.size() < dxtSize)
            return false;
        read = plane.beginRead();
        if (read == nullptr)
            return false;
        const uint8_t* top = read;
        int pitch = static_cast<int>(rowSize);
        // Rows stored bottom to top are read from the last one up, so the
        // texture stands upright.
        if (format.isBottomToTop())
        {
            top = read + (static_cast<int64_t>(height) - 1) * rowSize;
            pitch = -pitch;
        }
        squish::CompressImage(top, width, height, pitch, dxtBuffer.data(), getSquishFlags());
        plane.endRead(read);
        read = nullptr;
        input = dxtBuffer.data();
        inputSize = dxtSize;
    }
    else
    {
        const int64_t expected = textureFormat == HapTextureFormat_RGBA_DXT5 ? graphics::PixelCompression::s3tcDxt5
                                                                             : graphics::PixelCompression::s3tcDxt1;
        if (format.getCompression() != expected)
            return false;
        read = plane.beginRead();
        if (read == nullptr)
            return false;
        input = read;
        inputSize = static_cast<size_t>(plane.getDataSize());
    }

    const size_t maxLength = HapMaxEncodedLength(1, &inputSize, &textureFormat, &chunkCount);
    if (maxLength > std::numeric_limits<uint32_t>::max())
    {
        if (read != nullptr)
            plane.endRead(read);
        return false;
    }
    if (encodedCapacity < maxLength)
    {
        encodedBuffer.assign(maxLength, 0);
        encodedCapacity = static_cast<uint32_t>(maxLength);
    }
    size_t bytesUsed = 0;
    const uint32_t result = HapEncode(1, &input, &inputSize, &textureFormat, &compressor, &chunkCount,
                                      encodedBuffer.data(), encodedCapacity, &bytesUsed);
    if (read != nullptr)
        plane.endRead(read);
    if (result != HapResult_No_Error || bytesUsed > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;

    // The muxer copies the bytes: the packet holds no reference of its own.
    // Each packet starts where the one before ended and lasts one frame in
    // the stream's time base, which the muxer chose while writing the header
    // (the muxer's own running end counts one tick a packet, whatever the
    // frame's length).
    const int64_t duration = av_rescale_q(1, frameTimeBase, videoStream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->duration = duration;
    packet->data = encodedBuffer.data();
    packet->size = static_cast<int>(bytesUsed);
    packet->pts = streamEnd;
    packet->dts = streamEnd;
    streamEnd += duration;
    gotPacket = 1;
    return true;
}
} // namespace kavel
