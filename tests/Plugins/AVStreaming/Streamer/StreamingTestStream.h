#pragma once

#include <Plugins/AVStreaming/Streamer/AudioVideoStream.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace streamingtest
{
// A stream that delivers, after a seek to block k (frame f), block k, k + 1,
// ... (frame f, f + 1, ...), each block after `readsPerBlock` reads, and
// records its seeks and reads (failed ones too). Reads from `endBlock` (`endFrame`) on fail.
// Each read moves the clock by `millisecondsPerRead`.
class ScriptedStream : public kavel::AudioVideoStream
{
public:
    static constexpr int samplesPerBlock = 1024;

    ScriptedStream() : AudioVideoStream({})
    {
        info.numChannels.setValue(2);
        info.numSamplesPerFrame.setValue(samplesPerBlock);
        info.timeBase.setValue(44100, 1);
    }

    void getStreamFileInformations(kavel::StreamFile&) override {}
    const kavel::AudioStreamInformations& getAudioStreamInformations() const override { return info; }
    bool listAudioBlocks(std::vector<int64_t>&) override { return false; }
    bool seekAudioBlock(int64_t blockIndex) override
    {
        audioSeeks.push_back(blockIndex);
        nextBlock = blockIndex;
        partial = 0;
        return true;
    }
    const kavel::VideoStreamInformations* getVideoStreamInformations() const override { return nullptr; }
    bool seekVideoFrame(int64_t frameIndex) override
    {
        videoSeeks.push_back(frameIndex);
        nextFrame = frameIndex;
        return true;
    }
    bool readPacket(kavel::AudioVideoStreamCallback& callback, kavel::PacketKind& kind, bool skipAudio, bool,
                    juce::String& error) override
    {
        ++reads;
        if (skipAudio ? nextFrame >= endFrame : nextBlock >= endBlock)
        {
            error = "end of stream";
            return false;
        }
        clock->store(clock->load() + millisecondsPerRead);
        if (skipAudio)
        {
            callback.videoFrameDecoded({}, nextFrame++);
            kind = kavel::PacketKind::videoFrameDelivered;
            return true;
        }
        if (++partial < readsPerBlock)
        {
            kind = kavel::PacketKind::audioDecoded;
            return true;
        }
        partial = 0;
        auto block = std::make_shared<juce::AudioBuffer<float>>(2, samplesPerBlock);
        block->clear();
        callback.audioBlockDecoded(block, nextBlock++);
        kind = kavel::PacketKind::audioBlockDelivered;
        return true;
    }
    bool rewind() override { return true; }
    void setSeekEnabled(bool) override {}
    bool open(kavel::FileReaderSource&, juce::String&) override { return true; }
    void close() override {}

    kavel::AudioStreamInformations info;
    int readsPerBlock = 1;
    int64_t endBlock = 1 << 30;
    int64_t endFrame = 1 << 30;
    double millisecondsPerRead = 0.0;
    std::shared_ptr<std::atomic<double>> clock = std::make_shared<std::atomic<double>>(1000.0);
    std::vector<int64_t> audioSeeks;
    std::vector<int64_t> videoSeeks;
    int reads = 0;

private:
    int64_t nextBlock = 0;
    int64_t nextFrame = 0;
    int partial = 0;
};
} // namespace streamingtest
