// Arbitrary bytes as a media file, served from memory through a file reader:
// the stream opens them with its first audio and first video track, reads up
// to 200 packets, seeks once to an audio block and once to a video frame
// (both taken from the bytes), reads a little more and closes. Whatever the
// bytes, nothing of ours crashes, hangs or leaks; the file name's extension
// (".mp4" for an odd size) takes the forward-decoding seek path in turn.
//
//   cp -r fuzz/corpus/PluginsAVStreamingStreamer_MediaStreamFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsAVStreamingStreamer_MediaStreamFuzzer -rss_limit_mb=2048 -max_len=65536 /some/work/corpus
#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>

extern "C"
{
#include <libavutil/log.h>
}

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
class MemoryReader : public kavel::FileReader
{
public:
    MemoryReader(const uint8_t* bytes, size_t length) : data(bytes), size(static_cast<int64_t>(length)) {}
    bool open(const juce::String&) override
    {
        position = 0;
        return true;
    }
    bool close() override { return true; }
    int32_t read(void* destination, int32_t length) override
    {
        if (length < 0)
            return -1;
        if (position >= size)
            return 0;
        const auto n = static_cast<int32_t>(std::min<int64_t>(length, size - position));
        std::memcpy(destination, data + position, static_cast<size_t>(n));
        position += n;
        return n;
    }
    int32_t write(const void*, int32_t) override { return -1; }
    int64_t seek(int64_t offset, int32_t origin) override
    {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? position : size;
        if (offset < -base || (offset > 0 && base > INT64_MAX - offset))
            return -1;
        position = base + offset;
        return position;
    }
    int32_t getBlockSize() const override { return 4096; }

private:
    const uint8_t* data;
    int64_t size;
    int64_t position = 0;
};

class MemorySource : public kavel::FileReaderSource
{
public:
    MemorySource(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}
    std::unique_ptr<kavel::FileReader> createFileReader() override
    {
        return std::make_unique<MemoryReader>(data, size);
    }

private:
    const uint8_t* data;
    size_t size;
};

// Touches every byte the buffers show, so that a buffer reaching outside its
// picture is found.
class TouchingCallback : public kavel::AudioVideoStreamCallback
{
public:
    void videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& buffers, int64_t) override
    {
        for (graphics::Color2dBuffer* buffer : buffers)
        {
            const uint8_t* pixels = buffer->beginRead();
            const int64_t rowBytes =
                static_cast<int64_t>(buffer->getWidth()) * buffer->getPixelFormat().getBytesPerPixel();
            for (int r = 0; r < buffer->getHeight(); ++r)
                for (int64_t i = 0; i < rowBytes; ++i)
                    sum += pixels[r * buffer->getRowSize() + i];
            buffer->endRead(pixels);
        }
    }
    void audioBlockDecoded(const std::shared_ptr<juce::AudioBuffer<float>>& block, int64_t) override
    {
        for (int c = 0; c < block->getNumChannels(); ++c)
            for (int i = 0; i < block->getNumSamples(); ++i)
                total += block->getSample(c, i);
    }

    uint64_t sum = 0;
    float total = 0.0f;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kavel::AudioVideoStreamParameters parameters;
    parameters.path = size % 2 == 1 ? "input.mp4" : "input.mov";
    parameters.audioStream = 0;
    parameters.videoStream = 0;
    // Where to seek, from the last bytes.
    const int64_t block = size > 0 ? data[size - 1] % 64 : 0;
    const int64_t frame = size > 1 ? data[size - 2] % 64 : 0;
    MemorySource source(data, size);
    TouchingCallback callback;
    juce::String error;
    kavel::PacketKind kind{};
    for (const bool both : {true, false})
    {
        if (!both)
            parameters.audioStream = -1;
        kavel::FFMPEGAudioVideoStream stream(parameters);
        if (!stream.open(source, error))
            continue;
        int reads = 0;
        while (reads < 200 && stream.readPacket(callback, kind, false, false, error))
            ++reads;
        stream.seekAudioBlock(block);
        stream.seekVideoFrame(frame);
        for (int i = 0; i < 20 && stream.readPacket(callback, kind, false, false, error); ++i)
        {
        }
        kavel::StreamFile content;
        stream.getStreamFileInformations(content);
        stream.close();
        break;
    }
    return 0;
}
