#pragma once

#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/FileReader.h>

#include <qix/runtime/Program.h>

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace streamertest
{
constexpr uint64_t mebibyte = 1048576;

// The byte a test file or test grabber holds at an offset: no two blocks
// alike, and no block the same at two offsets of a small period.
inline uint8_t byteAt(uint64_t offset)
{
    return static_cast<uint8_t>((offset * 2654435761u) >> 13);
}

// A file of `size` bytes of `byteAt` in a folder that goes with it.
struct PatternFile
{
    PatternFile(const juce::File& folder, const juce::String& name, uint64_t size)
    {
        file = folder.getChildFile(name);
        std::vector<uint8_t> bytes(size);
        for (uint64_t i = 0; i < size; ++i)
            bytes[i] = byteAt(i);
        file.replaceWithData(bytes.data(), bytes.size());
    }
    ~PatternFile() { file.deleteFile(); }
    PatternFile(const PatternFile&) = delete;
    PatternFile& operator=(const PatternFile&) = delete;

    juce::File file;
};

// Fills blocks with `byteAt` of a file of `fileSize` bytes, recording which
// blocks it was asked for; the blocks named in `failing` fail.
class RecordingGrabber : public kavel::BlockGrabber
{
public:
    RecordingGrabber(uint64_t bytesPerBlock, uint64_t fileSize) : blockSize(bytesPerBlock), size(fileSize) {}

    bool grabBlock(kavel::FileBlock& block, int64_t index) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        reads.push_back(index);
        if (failing.count(index) != 0)
            return false;
        const uint64_t start = static_cast<uint64_t>(index) * blockSize;
        const uint64_t n = start >= size ? 0 : std::min(blockSize, size - start);
        for (uint64_t i = 0; i < n; ++i)
            block.getData()[i] = byteAt(start + i);
        block.setSize(static_cast<int64_t>(n));
        return true;
    }

    std::vector<int64_t> takeReads()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return std::exchange(reads, {});
    }
    size_t countReads()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return reads.size();
    }
    void setFailing(std::set<int64_t> indexes)
    {
        const std::lock_guard<std::mutex> guard(lock);
        failing = std::move(indexes);
    }

private:
    const uint64_t blockSize;
    const uint64_t size;
    std::mutex lock;
    std::vector<int64_t> reads;
    std::set<int64_t> failing;
};

// A counter the test sets, in milliseconds.
struct PinnedCounter
{
    std::shared_ptr<std::atomic<double>> milliseconds = std::make_shared<std::atomic<double>>(1000.0);

    kavel::FileBlockStreamBuffer::Counter function() const
    {
        return [value = milliseconds] { return value->load(); };
    }
    void set(double value) const { milliseconds->store(value); }
    void advanceSeconds(double seconds) const { milliseconds->store(milliseconds->load() + seconds * 1000.0); }
};

// A program that runs nothing: its logger thread lives from initialise to shutdown.
struct QuietProgram : qix::Program
{
    QuietProgram() : qix::Program("Streamer Test", "test") {}
    bool run(const juce::String&) override { return true; }
};
} // namespace streamertest
