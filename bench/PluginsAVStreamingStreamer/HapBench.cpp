// Decoding 1920 x 1080 DXT5 Hap frames of 16 Snappy chunks through the Hap
// decoder's job pool of 4 threads, beside a single-threaded loop of
// snappy_uncompress over the same chunks. The pool should bring the frame
// time well below the single loop's.
#include <Plugins/AVStreaming/Streamer/HapFrame.h>
#include <Plugins/AVStreaming/Streamer/HapVideoCodec.h>

extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>
#include <snappy-c.h>
#include <squish.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int width = 1920;
constexpr int height = 1080;
constexpr uint32_t chunkCount = 16;

struct BenchmarkFrame
{
    BenchmarkFrame() : folder(juce::File::createTempFile("-hap"))
    {
        av_log_set_level(AV_LOG_ERROR);
        folder.createDirectory();
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / width);
                p[1] = static_cast<uint8_t>(y * 255 / height);
                p[2] = static_cast<uint8_t>(((x / 64) ^ (y / 64)) & 1 ? 200 : 30);
                p[3] = static_cast<uint8_t>((x + y) & 0xFF);
            }
        const int flags = squish::kDxt5 | squish::kColourRangeFit;
        texture.resize(static_cast<size_t>(squish::GetStorageRequirements(width, height, flags)));
        squish::CompressImage(rgba.data(), width, height, texture.data(), flags);

        const void* inputs[] = {texture.data()};
        const size_t sizes[] = {texture.size()};
        const uint32_t formats[] = {kavel::HapTextureFormat_RGBA_DXT5};
        const uint32_t compressors[] = {kavel::HapCompressorSnappy};
        const uint32_t chunks[] = {chunkCount};
        frame.resize(kavel::HapMaxEncodedLength(1, sizes, formats, chunks));
        size_t used = 0;
        kavel::HapEncode(1, inputs, sizes, formats, compressors, chunks, frame.data(), frame.size(), &used);
        frame.resize(used);

        // The same chunks, compressed on their own.
        const size_t chunkSize = texture.size() / chunkCount;
        for (uint32_t i = 0; i < chunkCount; ++i)
        {
            std::vector<char> compressed(snappy_max_compressed_length(chunkSize));
            size_t length = compressed.size();
            snappy_compress(reinterpret_cast<const char*>(texture.data()) + i * chunkSize, chunkSize, compressed.data(),
                            &length);
            compressed.resize(length);
            compressedChunks.push_back(std::move(compressed));
        }

        // A one-frame movie for the decoder to open.
        movie = folder.getChildFile("frame.mov");
        AVFormatContext* output = nullptr;
        avformat_alloc_output_context2(&output, nullptr, "mov", movie.getFullPathName().toRawUTF8());
        AVStream* stream = avformat_new_stream(output, nullptr);
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_HAP;
        stream->codecpar->codec_tag = MKTAG('H', 'a', 'p', '5');
        stream->codecpar->width = width;
        stream->codecpar->height = height;
        stream->time_base = AVRational{1, 25};
        avio_open(&output->pb, movie.getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE);
        if (avformat_write_header(output, nullptr) < 0)
            movie = juce::File();
        AVPacket* packet = av_packet_alloc();
        av_new_packet(packet, static_cast<int>(frame.size()));
        std::memcpy(packet->data, frame.data(), frame.size());
        packet->pts = packet->dts = 0;
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
        av_interleaved_write_frame(output, packet);
        av_packet_free(&packet);
        av_write_trailer(output);
        avio_closep(&output->pb);
        avformat_free_context(output);
    }
    ~BenchmarkFrame() { folder.deleteRecursively(); }

    juce::File folder;
    juce::File movie;
    std::vector<uint8_t> texture;
    std::vector<uint8_t> frame;
    std::vector<std::vector<char>> compressedChunks;
};

const BenchmarkFrame& benchmarkFrame()
{
    static const BenchmarkFrame made;
    return made;
}

void HapDecodeOnJobPool(benchmark::State& state)
{
    const BenchmarkFrame& bench = benchmarkFrame();
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, bench.movie.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0)
    {
        state.SkipWithError("movie does not open");
        return;
    }
    kavel::AudioVideoStreamParameters parameters;
    parameters.path = bench.movie.getFullPathName();
    parameters.videoStream = 0;
    parameters.videoThreadCount = 4;
    kavel::HapVideoCodec codec;
    juce::String error;
    if (!codec.open(input, 0, parameters, error) || !codec.hasJobPool())
    {
        state.SkipWithError(error.toRawUTF8());
        avformat_close_input(&input);
        return;
    }
    std::vector<uint8_t> output(bench.texture.size());
    for (auto _ : state)
    {
        size_t used = 0;
        uint32_t format = 0;
        if (kavel::HapDecode(bench.frame.data(), bench.frame.size(), 0, kavel::HapVideoCodec::decodeChunks, &codec,
                             output.data(), output.size(), &used, &format)
            != kavel::HapResult_No_Error)
            state.SkipWithError("frame does not decode");
        benchmark::DoNotOptimize(output.data());
    }
    if (output != bench.texture)
        state.SkipWithError("decoded texture differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(output.size()));
    codec.close();
    avformat_close_input(&input);
}
BENCHMARK(HapDecodeOnJobPool)->Unit(benchmark::kMicrosecond)->UseRealTime();

void SnappyChunksOnOneThread(benchmark::State& state)
{
    const BenchmarkFrame& bench = benchmarkFrame();
    std::vector<uint8_t> output(bench.texture.size());
    const size_t chunkSize = output.size() / chunkCount;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < chunkCount; ++i)
        {
            size_t length = chunkSize;
            snappy_uncompress(bench.compressedChunks[i].data(), bench.compressedChunks[i].size(),
                              reinterpret_cast<char*>(output.data()) + i * chunkSize, &length);
        }
        benchmark::DoNotOptimize(output.data());
    }
    if (output != bench.texture)
        state.SkipWithError("decoded texture differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(output.size()));
}
BENCHMARK(SnappyChunksOnOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
