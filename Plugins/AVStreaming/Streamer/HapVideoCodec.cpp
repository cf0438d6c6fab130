#include <Plugins/AVStreaming/Streamer/HapVideoCodec.h>

#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>

#include <algorithm>
#include <vector>

namespace kavel
{
namespace
{
// The first packet of the track, read and released, then back to the start.
bool probeFirstPacket(AVFormatContext* formatContext, int streamIndex, uint32_t& textureFormat, uint32_t& chunkCount,
                      juce::String& error)
{
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr)
    {
        error = "packet reading fail with code " + juce::String(AVERROR(ENOMEM));
        return false;
    }
    int result = 0;
    while ((result = av_read_frame(formatContext, packet)) >= 0 && packet->stream_index != streamIndex)
        av_packet_unref(packet);
    if (result < 0)
    {
        av_packet_free(&packet);
        error = "packet reading fail with code " + juce::String(result);
        return false;
    }
    bool ok = false;
    uint32_t count = 0;
    if (av_seek_frame(formatContext, streamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        error = "stream rewind failure";
    else if (HapGetFrameTextureCount(packet->data, static_cast<size_t>(packet->size), &count) != HapResult_No_Error)
        error = "bad hap packet header";
    else if (count != 1)
        error = "unsupported hap texture count";
    else if (HapGetFrameTextureFormat(packet->data, static_cast<size_t>(packet->size), 0, &textureFormat)
             != HapResult_No_Error)
        error = "bad hap packet header";
    else if (HapGetFrameTextureChunkCount(packet->data, static_cast<size_t>(packet->size), 0, &chunkCount)
             != HapResult_No_Error)
        error = "bad hap packet header unable to get chunk count";
    else
        ok = true;
    av_packet_free(&packet);
    return ok;
}
} // namespace

HapVideoCodec::HapThreadPoolJob::HapThreadPoolJob(HapDecodeWorkFunction function, void* data, uint32_t chunkIndex)
    : juce::ThreadPoolJob("HapThreadPoolJob " + juce::String(chunkIndex)),
      workFunction(function),
      workData(data),
      index(chunkIndex)
{
}

juce::ThreadPoolJob::JobStatus HapVideoCodec::HapThreadPoolJob::runJob()
{
    workFunction(workData, index);
    return jobHasFinished;
}

void HapVideoCodec::decodeChunks(HapDecodeWorkFunction workFunction, void* chunkArray, uint32_t count, void* codec)
{
    juce::ThreadPool* pool = static_cast<HapVideoCodec*>(codec)->jobPool.get();
    std::vector<juce::ThreadPoolJob*> added;
    if (pool != nullptr && count > 0)
        added.reserve(count - 1);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (pool != nullptr && i + 1 < count)
        {
            auto* job = new HapThreadPoolJob(workFunction, chunkArray, i);
            added.push_back(job);
            pool->addJob(job, true);
        }
        else
        {
            workFunction(chunkArray, i);
        }
    }
    // The pool deletes a job once it has run: only its address is compared here.
    while (!added.empty())
        for (auto it = added.begin(); it != added.end();)
            it = pool->waitForJobToFinish(*it, 2) ? added.erase(it) : it + 1;
}

HapVideoCodec::~HapVideoCodec()
{
    close();
}

bool HapVideoCodec::open(AVFormatContext* formatContext, int streamIndex,
                         const AudioVideoStreamParameters& streamParameters, juce::String& error)
{
    close();
    parameters = &streamParameters;
    uint32_t textureFormat = 0;
    uint32_t chunkCount = 0;
    if (!probeFirstPacket(formatContext, streamIndex, textureFormat, chunkCount, error))
        return false;
    int64_t colorSpace = graphics::PixelColorSpace::rgb;
    int64_t compression = graphics::PixelCompression::s3tcDxt1;
    switch (textureFormat)
    {
        case HapTextureFormat_RGB_DXT1: info.codec.setValue("Hap"); break;
        case HapTextureFormat_RGBA_DXT5:
            colorSpace = graphics::PixelColorSpace::rgba;
            compression = graphics::PixelCompression::s3tcDxt5;
            info.codec.setValue("Hap Alpha");
            break;
        case HapTextureFormat_YCoCg_DXT5:
            colorSpace = graphics::PixelColorSpace::yCoCg;
            compression = graphics::PixelCompression::s3tcDxt5;
            info.codec.setValue("HapQ");
            break;
        default: error = "unsupported hap format"; return false;
    }
    const graphics::PixelFormat format(colorSpace, 0, graphics::PixelSubSampling::none, qix::BufferComponentType::int8,
                                       compression);
    stream = formatContext->streams[streamIndex];
    info.pixelFormat.assign(format);
    if (stream->nb_frames == 0)
    {
        stream = nullptr;
        error = "video duration could not be computed";
        return false;
    }
    info.timeBase.setValue(stream->r_frame_rate.num, stream->r_frame_rate.den);
    info.numFrames.setValue(static_cast<int>(std::min<int64_t>(stream->nb_frames, INT32_MAX)));
    const int width = stream->codecpar->width;
    const int height = stream->codecpar->height;
    info.resolution.width.setValue(width);
    info.resolution.height.setValue(height);
    info.chunkCount.setValue(static_cast<int>(chunkCount));
    if (streamParameters.videoThreadCount > 1)
        jobPool = std::make_unique<juce::ThreadPool>(streamParameters.videoThreadCount);
    outputBuffer = std::make_unique<graphics::OwnedColor2dBuffer>(format, width, height);
    name = getMediaBaseName(streamParameters.path);
    outputBuffer->setName(name);
    return true;
}

int32_t HapVideoCodec::decode(AudioVideoStreamCallback& callback, AVPacket* packet, bool& gotFrame)
{
    gotFrame = false;
    if (packet == nullptr)
        return AVERROR_EOF;
    if (outputBuffer == nullptr || stream == nullptr)
        return AVERROR(EINVAL);
    uint8_t* data = outputBuffer->beginWrite();
    const auto size = static_cast<size_t>(outputBuffer->getDataSize());
    size_t used = 0;
    uint32_t format = 0;
    lastResult =
        HapDecode(packet->data, static_cast<size_t>(packet->size), 0, decodeChunks, this, data, size, &used, &format);
    outputBuffer->endWrite(data);
    if (lastResult != HapResult_No_Error)
        return 0;
    const AVRational c = av_mul_q(stream->avg_frame_rate, stream->time_base);
    const int64_t frameIndex = c.den != 0 ? static_cast<int64_t>(c.num) * packet->pts / c.den : 0;
    callback.videoFrameDecoded({outputBuffer.get()}, frameIndex);
    gotFrame = true;
    return packet->size;
}

int64_t HapVideoCodec::getFrameTimestamp(int64_t frameIndex, bool /*isMp4*/) const
{
    if (stream == nullptr)
        return frameIndex;
    const AVRational frameDuration{info.timeBase.q.getValue(), info.timeBase.p.getValue()};
    if (frameDuration.num == 0 || frameDuration.den == 0 || stream->time_base.num == 0)
        return frameIndex;
    return av_rescale_q(frameIndex, frameDuration, stream->time_base);
}

void HapVideoCodec::close()
{
    jobPool.reset();
    outputBuffer.reset();
    parameters = nullptr;
    stream = nullptr;
}
} // namespace kavel
