#pragma once

#include <Plugins/AVStreaming/Streamer/FileBlock.h>
#include <Plugins/AVStreaming/Streamer/StreamBuffer.h>

#include <KavelSDK/Tool/CountAndRate.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kavel
{
class BlockGrabber;

// The number of blocks of `blockSize` bytes that hold `size` bytes; false for
// a negative size, a block size of 0 or a size too large to count in blocks.
bool getNumBlocks(uint64_t blockSize, int64_t size, uint64_t& count);

// A media file cached in fixed-size blocks around the reading position. The
// reader asks for the block it needs (read on the spot when missing); the
// storage thread of the file's volume reads ahead the blocks that will be
// needed next. Blocks touched longest ago are evicted first.
class FileBlockStreamBuffer : public StreamBufferT<std::shared_ptr<FileBlock>>
{
public:
    // Told when a blocking request asks for another block than the last one.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void requestedBlockChanged(FileBlockStreamBuffer& buffer) = 0;
    };

    // Milliseconds of a steady counter.
    using Counter = std::function<double()>;

    // The read-ahead log: a file of the program's diagnostics folder.
    static constexpr const char* logFileName = "StorageDeviceManager.txt";
    // After a failed read-ahead, how long the storage thread leaves the buffer
    // alone unless a reader asks for a block first.
    static constexpr double readAheadRetryPause = 1.0;

    FileBlockStreamBuffer(const juce::File& file, uint64_t blockSize, uint64_t length, uint64_t bufferSize,
                          uint64_t backBufferSize, bool looping);
    ~FileBlockStreamBuffer() override;

    // The block at the index, read from the file when missing. A blocking
    // request waits for the buffer and counts as the reader's request; a
    // non-blocking one gives none at once when another thread holds the
    // buffer. The pointer stays valid while the block is held.
    FileBlock* getBlock(int64_t index, bool blocking) { return shareBlock(index, blocking).get(); }
    // The same, shared: the block stays valid while the caller keeps it, even
    // when the buffer evicts it meanwhile.
    std::shared_ptr<FileBlock> shareBlock(int64_t index, bool blocking);
    void setGrabber(BlockGrabber* newGrabber);
    // Seconds until the reader is expected to ask for its next block, from
    // the mean interval of its recent requests: negative when overdue, the
    // largest double before any request.
    double getTimeUntilNextRequest(double now) const;
    // Evicts the block touched longest ago.
    void removeOneItem() override;
    void log(const juce::String& message) const;

    // Seconds, from the buffer's counter.
    double now() const;
    void setCounter(Counter newCounter);

    // Whether the storage thread may read ahead now: not after a failed read
    // ahead, until the pause ends or a reader asks for a block.
    bool mayReadAhead(double time) const;
    void noteReadAheadFailed(double time);

    const juce::File& getFile() const noexcept { return file; }
    uint64_t getBlockSize() const noexcept { return blockSize; }
    int64_t getLastRequestedIndex() const;
    BlockGrabber* getGrabber() const;

    std::atomic<bool> logEnabled{false};
    std::atomic<Listener*> listener{nullptr};
    // Blocking requests that had to read their block from the file, modulo 100.
    std::atomic<uint64_t> directReadCount{0};

private:
    bool noteRequest(int64_t index);
    void insertBlock(int64_t index, std::shared_ptr<FileBlock> block);
    void touch(FileBlock& block);

    const juce::File file;
    const uint64_t blockSize;
    int64_t lastRequestedIndex = -1;
    double lastRequestTime = 0.0;
    SampleWindow requestIntervals;
    BlockGrabber* grabber = nullptr;
    Counter counter;
    double readAheadPausedUntil = 0.0;
    // The destructor gives the held blocks back to it before it goes.
    FileBlockPool blockPool;
};
} // namespace kavel
