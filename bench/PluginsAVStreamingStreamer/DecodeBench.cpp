// Decoding a 5 s 1280 x 720 H.264 clip (made once for the run with the
// ffmpeg tool) through the media stream's read step with a callback that
// only counts, beside a bare libavformat/libavcodec send/receive loop over
// the same file. The stream shows the decoder's pictures without copying
// them, so it should stay close to the bare loop.
#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
struct BenchmarkClip
{
    BenchmarkClip() : folder(juce::File::createTempFile("-decode"))
    {
        av_log_set_level(AV_LOG_ERROR);
        folder.createDirectory();
        file = folder.getChildFile("clip.mp4");
        juce::ChildProcess ffmpeg;
        ffmpeg.start(juce::StringArray{"ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", "2", "-f", "lavfi", "-i",
                                       "testsrc=duration=5:size=1280x720:rate=25", "-c:v", "libx264", "-pix_fmt",
                                       "yuv420p", "-g", "12", file.getFullPathName()});
        ffmpeg.waitForProcessToFinish(600000);
    }
    ~BenchmarkClip() { folder.deleteRecursively(); }

    juce::File folder;
    juce::File file;
};

const juce::File& benchmarkClip()
{
    static const BenchmarkClip made;
    return made.file;
}

class CountingCallback : public kavel::AudioVideoStreamCallback
{
public:
    void videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& buffers, int64_t) override
    {
        ++frames;
        benchmark::DoNotOptimize(buffers.front()->beginRead());
    }
    int64_t frames = 0;
};

void MediaStreamReadPacket(benchmark::State& state)
{
    const juce::File& file = benchmarkClip();
    int64_t frames = 0;
    for (auto _ : state)
    {
        kavel::AudioVideoStreamParameters parameters;
        parameters.path = file.getFullPathName();
        parameters.videoStream = 0;
        kavel::FFMPEGAudioVideoStream stream(parameters);
        kavel::FileBlockReaderSource source(nullptr);
        juce::String error;
        if (!stream.open(source, error))
        {
            state.SkipWithError(error.toRawUTF8());
            return;
        }
        CountingCallback callback;
        kavel::PacketKind kind{};
        while (stream.readPacket(callback, kind, false, false, error))
        {
        }
        stream.close();
        frames = callback.frames;
    }
    if (frames != 125)
        state.SkipWithError("not every picture was decoded");
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(MediaStreamReadPacket)->Unit(benchmark::kMillisecond);

void BareSendReceiveLoop(benchmark::State& state)
{
    const juce::File& file = benchmarkClip();
    int64_t frames = 0;
    for (auto _ : state)
    {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, file.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0
            || avformat_find_stream_info(format, nullptr) < 0)
        {
            avformat_close_input(&format);
            state.SkipWithError("the clip does not open");
            return;
        }
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* decoder = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(context, format->streams[index]->codecpar);
        context->thread_count = 1;
        context->thread_type = FF_THREAD_SLICE;
        avcodec_open2(context, decoder, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        frames = 0;
        const auto receive = [&] {
            while (avcodec_receive_frame(context, frame) >= 0)
            {
                ++frames;
                benchmark::DoNotOptimize(frame->data[0]);
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0)
        {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
                receive();
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        receive();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }
    if (frames != 125)
        state.SkipWithError("not every picture was decoded");
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BareSendReceiveLoop)->Unit(benchmark::kMillisecond);
} // namespace
