// 100 pictures of 1920 x 1080 written into a movie file through writeFrame,
// an iteration a file: ProRes standard (10-bit 4:2:2 planes, 4 slice
// threads) beside a bare libavcodec send/receive loop over the same frames
// with the same codec settings and no muxer; the legacy Hap encoder with
// squishLow (DXT1, 16 Snappy chunks) beside a bare loop of libsquish's
// range fit and snappy_compress over the same chunks. The differences are
// the muxer, the file and the checks around each picture.
//
//   build/bench/bench/PluginsAVStreamingStreamer_bench --benchmark_filter=Encode
#include "KavelSDK/SdkTestSupport.h"

#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGMovieEncoders.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/HapRenderToFilesEncoder.h>

#include <graphics/ColorBuffer.h>

#include <qix/runtime/CoreLibrary.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>
#include <snappy-c.h>
#include <squish.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace movieencodebench
{
constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
constexpr int picturesPerFile = 100;
// Pictures that differ, used in turn.
constexpr int distinctPictures = 4;

// The SDK's modules and the streamer's registry, loaded for the run's length.
class MovieEncodeBenchWorld
{
public:
    MovieEncodeBenchWorld() : folder(juce::File::createTempFile("-movies"))
    {
        av_log_set_level(AV_LOG_ERROR);
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules());
        top.addSubLibrary(kavel::createAVStreamingStreamerLibrary());
        folder.createDirectory();
    }

    ~MovieEncodeBenchWorld()
    {
        folder.deleteRecursively();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("Streamer");
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }

    juce::File folder;
};

using Planes = std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>>;

graphics::PixelFormat planeFormat(int64_t colorSpace, int64_t componentType)
{
    return graphics::PixelFormat(colorSpace, 0, graphics::PixelSubSampling::none, componentType,
                                 graphics::PixelCompression::none);
}

// Picture n as the three planes of 10-bit 4:2:2: ramps that move with n.
Planes makeYuv422Picture(int n)
{
    Planes planes;
    for (int p = 0; p < 3; ++p)
    {
        const int width = p == 0 ? frameWidth : frameWidth / 2;
        auto plane = std::make_unique<graphics::OwnedColor2dBuffer>(
            planeFormat(graphics::PixelColorSpace::grayScale, qix::BufferComponentType::int16), width, frameHeight);
        auto* samples = reinterpret_cast<uint16_t*>(plane->beginWrite());
        const auto rowSamples = static_cast<size_t>(plane->getRowSize() / 2);
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x)
                samples[static_cast<size_t>(y) * rowSamples + static_cast<size_t>(x)] =
                    static_cast<uint16_t>(64 + (x * (p + 3) + y * 2 + n * 7 + ((x ^ y) & 15)) % 876);
        plane->endWrite(reinterpret_cast<uint8_t*>(samples));
        planes.push_back(std::move(plane));
    }
    return planes;
}

// Picture n as RGBA pixels, rows packed.
Planes makeRgbaPicture(int n)
{
    Planes planes;
    auto plane = std::make_unique<graphics::OwnedColor2dBuffer>(
        planeFormat(graphics::PixelColorSpace::rgba, qix::BufferComponentType::int8), frameWidth, frameHeight);
    uint8_t* pixels = plane->beginWrite();
    const auto rowSize = static_cast<size_t>(plane->getRowSize());
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
        {
            uint8_t* p = pixels + static_cast<size_t>(y) * rowSize + static_cast<size_t>(x) * 4;
            p[0] = static_cast<uint8_t>(x / 8 + n * 3);
            p[1] = static_cast<uint8_t>(y / 5 + n);
            p[2] = static_cast<uint8_t>(((x / 64) ^ (y / 64)) & 1 ? 200 : 30);
            p[3] = 255;
        }
    plane->endWrite(pixels);
    planes.push_back(std::move(plane));
    return planes;
}

std::vector<std::vector<graphics::Color2dBuffer*>> pointersOf(const std::vector<Planes>& pictures)
{
    std::vector<std::vector<graphics::Color2dBuffer*>> lists;
    for (const Planes& planes : pictures)
    {
        lists.emplace_back();
        for (const auto& plane : planes)
            lists.back().push_back(plane.get());
    }
    return lists;
}

// One file of 100 pictures per iteration through the encoder's container
// and codec halves, without the read-back.
template <class Encoder, class Parameters>
void writeMovies(benchmark::State& state, Planes (*makePicture)(int), void (*set)(Parameters&))
{
    MovieEncodeBenchWorld world;
    std::vector<Planes> pictures;
    for (int n = 0; n < distinctPictures; ++n)
        pictures.push_back(makePicture(n));
    const auto lists = pointersOf(pictures);
    const juce::File movie = world.folder.getChildFile("movie.mov");
    for (auto _ : state)
    {
        Encoder encoder;
        encoder.outputFile.setValue(movie);
        auto* parameters = new Parameters();
        if (set != nullptr)
            set(*parameters);
        encoder.parameters.set(parameters, false);
        juce::String errorText;
        if (!encoder.createOutput(frameWidth, frameHeight, 25.0, errorText))
        {
            state.SkipWithError(errorText.toRawUTF8());
            break;
        }
        for (int i = 0; i < picturesPerFile; ++i)
            if (!encoder.writeFrame(lists[static_cast<size_t>(i % distinctPictures)], errorText))
                state.SkipWithError("a picture was not written");
        encoder.end();
    }
    state.counters["fileBytes"] = static_cast<double>(movie.getSize());
    state.counters["picturesPerSecond"] =
        benchmark::Counter(static_cast<double>(picturesPerFile), benchmark::Counter::kIsIterationInvariantRate);
}

void ProResStandardThroughTheEncoder(benchmark::State& state)
{
    writeMovies<kavel::FFMPEGProResRenderToFilesEncoder, kavel::FFMPEGProResEncoderParameters>(
        state, &makeYuv422Picture, nullptr);
}
BENCHMARK(ProResStandardThroughTheEncoder)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same frames through prores_ks opened as the encoder opens it, packets
// received and dropped.
void ProResStandardBareSendReceive(benchmark::State& state)
{
    MovieEncodeBenchWorld world;
    std::vector<Planes> pictures;
    for (int n = 0; n < distinctPictures; ++n)
        pictures.push_back(makeYuv422Picture(n));
    const AVCodec* codec = avcodec_find_encoder_by_name("prores_ks");
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    for (auto _ : state)
    {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->width = frameWidth;
        context->height = frameHeight;
        context->pix_fmt = AV_PIX_FMT_YUV422P10LE;
        context->colorspace = AVCOL_SPC_BT470BG;
        context->color_range = AVCOL_RANGE_MPEG;
        context->thread_count = 4;
        context->thread_type = FF_THREAD_SLICE;
        context->time_base = AVRational{1, 25};
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "profile", "standard", 0);
        if (avcodec_open2(context, codec, &options) < 0)
            state.SkipWithError("prores_ks does not open");
        av_dict_free(&options);
        for (int i = 0; i < picturesPerFile; ++i)
        {
            const Planes& planes = pictures[static_cast<size_t>(i % distinctPictures)];
            frame->format = AV_PIX_FMT_YUV422P10LE;
            frame->width = frameWidth;
            frame->height = frameHeight;
            frame->colorspace = AVCOL_SPC_BT470BG;
            frame->color_range = AVCOL_RANGE_MPEG;
            frame->pts = i;
            for (int p = 0; p < 3; ++p)
            {
                frame->data[p] = const_cast<uint8_t*>(planes[static_cast<size_t>(p)]->beginRead());
                frame->linesize[p] = static_cast<int>(planes[static_cast<size_t>(p)]->getRowSize());
            }
            avcodec_send_frame(context, frame);
            for (int p = 0; p < 3; ++p)
                planes[static_cast<size_t>(p)]->endRead(frame->data[p]);
            while (avcodec_receive_packet(context, packet) == 0)
                av_packet_unref(packet);
        }
        avcodec_free_context(&context);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    state.counters["picturesPerSecond"] =
        benchmark::Counter(static_cast<double>(picturesPerFile), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ProResStandardBareSendReceive)->Unit(benchmark::kMillisecond)->Iterations(1);

void LegacyHapSquishLowThroughTheEncoder(benchmark::State& state)
{
    writeMovies<kavel::HapRenderToFilesEncoder, kavel::HapEncoderParameters>(
        state, &makeRgbaPicture, [](kavel::HapEncoderParameters& p) {
            p.profile.setValue(kavel::HapProfile::hap);
            p.encoderQuality.setValue(kavel::HapEncoderQuality::squishLow);
            p.numChunks.setValue(16);
        });
}
BENCHMARK(LegacyHapSquishLowThroughTheEncoder)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same pictures through libsquish's range fit into DXT1 and Snappy over
// the texture's 16 chunks.
void LegacyHapSquishLowBareSquishAndSnappy(benchmark::State& state)
{
    MovieEncodeBenchWorld world;
    std::vector<Planes> pictures;
    for (int n = 0; n < distinctPictures; ++n)
        pictures.push_back(makeRgbaPicture(n));
    const int flags = squish::kDxt1 | squish::kColourRangeFit;
    std::vector<uint8_t> texture(static_cast<size_t>(squish::GetStorageRequirements(frameWidth, frameHeight, flags)));
    const size_t chunkSize = texture.size() / 16;
    std::vector<char> compressed(snappy_max_compressed_length(chunkSize) * 16);
    size_t total = 0;
    for (auto _ : state)
        for (int i = 0; i < picturesPerFile; ++i)
        {
            const graphics::OwnedColor2dBuffer& plane = *pictures[static_cast<size_t>(i % distinctPictures)][0];
            const uint8_t* pixels = plane.beginRead();
            squish::CompressImage(pixels, frameWidth, frameHeight, static_cast<int>(plane.getRowSize()), texture.data(),
                                  flags);
            plane.endRead(pixels);
            total = 0;
            for (size_t c = 0; c < 16; ++c)
            {
                size_t length = compressed.size() - total;
                snappy_compress(reinterpret_cast<const char*>(texture.data()) + c * chunkSize, chunkSize,
                                compressed.data() + total, &length);
                total += length;
            }
        }
    state.counters["frameBytes"] = static_cast<double>(total);
    state.counters["picturesPerSecond"] =
        benchmark::Counter(static_cast<double>(picturesPerFile), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(LegacyHapSquishLowBareSquishAndSnappy)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace movieencodebench
