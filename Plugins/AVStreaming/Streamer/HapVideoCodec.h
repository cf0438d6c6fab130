#pragma once

#include <Plugins/AVStreaming/Streamer/AudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/HapFrame.h>

#include <graphics/ColorBuffer.h>

#include <juce_core/juce_core.h>

extern "C"
{
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <memory>

namespace kavel
{
// The decoder of Hap tracks: each frame's texture stays compressed and goes
// out in one buffer, ready for upload as a compressed texture. Chunks are
// decoded on a job pool when more than one video thread is asked for.
class HapVideoCodec : public VideoCodec
{
public:
    HapVideoCodec() = default;
    ~HapVideoCodec() override;
    HapVideoCodec(const HapVideoCodec&) = delete;
    HapVideoCodec& operator=(const HapVideoCodec&) = delete;

    bool open(AVFormatContext* formatContext, int streamIndex, const AudioVideoStreamParameters& streamParameters,
              juce::String& error) override;
    // The packet's size with a frame; 0 when the frame does not decode; a null
    // packet has nothing left to give (end of stream).
    int32_t decode(AudioVideoStreamCallback& callback, AVPacket* packet, bool& gotFrame) override;
    int64_t getFrameTimestamp(int64_t frameIndex, bool isMp4) const override;
    void close() override;
    void prepareSeek(int64_t /*offset*/) override {}
    int64_t getSeekStep() const override { return 1; }
    bool needsStreamInformation() const override { return false; }

    // The result code of the last decode.
    uint32_t getLastResult() const { return lastResult; }
    bool hasJobPool() const { return jobPool != nullptr; }

    // Runs one chunk of a frame on the pool.
    class HapThreadPoolJob : public juce::ThreadPoolJob
    {
    public:
        HapThreadPoolJob(HapDecodeWorkFunction function, void* data, uint32_t chunkIndex);
        JobStatus runJob() override;

    private:
        HapDecodeWorkFunction workFunction;
        void* workData;
        uint32_t index;
    };

    // The decode callback: every chunk but the last on the pool (all of them
    // here without one), then waits for the pool's.
    static void decodeChunks(HapDecodeWorkFunction workFunction, void* chunkArray, uint32_t count, void* codec);

private:
    std::unique_ptr<graphics::OwnedColor2dBuffer> outputBuffer;
    AVStream* stream = nullptr;
    std::unique_ptr<juce::ThreadPool> jobPool;
    juce::String name;
    uint32_t lastResult = HapResult_No_Error;
};
} // namespace kavel
