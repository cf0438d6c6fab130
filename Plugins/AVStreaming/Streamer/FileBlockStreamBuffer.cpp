#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>

#include <Plugins/AVStreaming/Streamer/FileReader.h>

#include <qix/runtime/Program.h>

#include <limits>

namespace kavel
{
namespace
{
double readMillisecondCounter()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Leaves a lock entered before it was made, whichever way the scope ends.
struct LeaveOnExit
{
    const juce::CriticalSection& entered;
    ~LeaveOnExit() { entered.exit(); }
};

// The intervals of the last 20 MiB of requests.
constexpr uint64_t requestHistoryBytes = 20971520;
} // namespace

bool getNumBlocks(uint64_t blockSize, int64_t size, uint64_t& count)
{
    if (size < 0 || blockSize == 0 || static_cast<uint64_t>(size) > std::numeric_limits<uint64_t>::max() - blockSize)
        return false;
    count = (static_cast<uint64_t>(size) + blockSize - 1) / blockSize;
    return true;
}

FileBlockStreamBuffer::FileBlockStreamBuffer(const juce::File& mediaFile, uint64_t bytesPerBlock, uint64_t streamLength,
                                             uint64_t size, uint64_t backSize, bool loop)
    : StreamBufferT(streamLength, size, backSize, loop),
      file(mediaFile),
      blockSize(bytesPerBlock),
      counter(&readMillisecondCounter),
      blockPool(static_cast<int64_t>(bytesPerBlock))
{
    requestIntervals.maximum = bytesPerBlock == 0 ? 0 : requestHistoryBytes / bytesPerBlock;
}

FileBlockStreamBuffer::~FileBlockStreamBuffer()
{
    clearItems();
}

double FileBlockStreamBuffer::now() const
{
    const juce::ScopedLock guard(lock);
    return counter() / 1000.0;
}

void FileBlockStreamBuffer::setCounter(Counter newCounter)
{
    const juce::ScopedLock guard(lock);
    counter = newCounter != nullptr ? std::move(newCounter) : Counter(&readMillisecondCounter);
}

void FileBlockStreamBuffer::touch(FileBlock& block)
{
    ++block.accessCount;
    block.lastAccessTime = now();
}

std::shared_ptr<FileBlock> FileBlockStreamBuffer::shareBlock(int64_t index, bool blocking)
{
    if (blocking)
        lock.enter();
    else if (!lock.tryEnter())
        return nullptr;
    std::shared_ptr<FileBlock> result;
    bool changed = false;
    {
        // The listener may take locks of its own: it is told outside the buffer's.
        const LeaveOnExit leave{lock};
        if (index >= 0 && index <= std::numeric_limits<int32_t>::max() && containsItem(static_cast<int32_t>(index)))
        {
            if (blocking)
                changed = noteRequest(index);
            result = getOrCreateItem(static_cast<uint64_t>(index));
            touch(*result);
        }
        else if (grabber != nullptr && index >= 0 && static_cast<uint64_t>(index) < length)
        {
            std::shared_ptr<FileBlock> block(blockPool.acquire());
            if (grabber->grabBlock(*block, index))
            {
                result = block;
                insertBlock(index, std::move(block));
                if (blocking)
                {
                    directReadCount = (directReadCount + 1) % 100;
                    changed = noteRequest(index);
                }
                touch(*result);
            }
        }
    }
    if (changed)
        if (Listener* told = listener.load())
            told->requestedBlockChanged(*this);
    return result;
}

void FileBlockStreamBuffer::insertBlock(int64_t index, std::shared_ptr<FileBlock> block)
{
    if (!containsItem(static_cast<int32_t>(index)))
        while (getNumItems() > 0 && getNumItems() > bufferSize + backBufferSize)
            removeOneItem();
    getOrCreateItem(static_cast<uint64_t>(index)) = std::move(block);
}

bool FileBlockStreamBuffer::noteRequest(int64_t index)
{
    // A reader asking again is the sign to try reading ahead again.
    readAheadPausedUntil = 0.0;
    if (index == lastRequestedIndex)
        return false;
    lastRequestedIndex = index;
    const double t = now();
    if (lastRequestTime != 0.0)
        requestIntervals.add(t - lastRequestTime);
    lastRequestTime = t;
    return true;
}

double FileBlockStreamBuffer::getTimeUntilNextRequest(double time) const
{
    const juce::ScopedLock guard(lock);
    if (lastRequestTime == 0.0)
        return std::numeric_limits<double>::max();
    return lastRequestTime + requestIntervals.mean() - time;
}

void FileBlockStreamBuffer::removeOneItem()
{
    const juce::ScopedLock guard(lock);
    bool found = false;
    uint64_t oldestIndex = 0;
    double oldestTime = 0.0;
    for (const Run& run : runs)
        for (size_t i = 0; i < run.items.size(); ++i)
        {
            const std::shared_ptr<FileBlock>& block = run.items[i];
            const double time = block != nullptr ? block->lastAccessTime : -1.0;
            if (!found || time < oldestTime)
            {
                found = true;
                oldestIndex = run.start + i;
                oldestTime = time;
            }
        }
    if (found)
        removeItem(oldestIndex);
}

void FileBlockStreamBuffer::setGrabber(BlockGrabber* newGrabber)
{
    const juce::ScopedLock guard(lock);
    grabber = newGrabber;
}

BlockGrabber* FileBlockStreamBuffer::getGrabber() const
{
    const juce::ScopedLock guard(lock);
    return grabber;
}

int64_t FileBlockStreamBuffer::getLastRequestedIndex() const
{
    const juce::ScopedLock guard(lock);
    return lastRequestedIndex;
}

bool FileBlockStreamBuffer::mayReadAhead(double time) const
{
    const juce::ScopedLock guard(lock);
    return time >= readAheadPausedUntil;
}

void FileBlockStreamBuffer::noteReadAheadFailed(double time)
{
    const juce::ScopedLock guard(lock);
    readAheadPausedUntil = time + readAheadRetryPause;
}

void FileBlockStreamBuffer::log(const juce::String& message) const
{
    if (!logEnabled)
        return;
    qix::Program* program = qix::getProgram();
    if (program == nullptr || !program->hasLoggerThread())
        return;
    double milliseconds = 0.0;
    {
        const juce::ScopedLock guard(lock);
        milliseconds = counter();
    }
    const juce::String line = juce::String(milliseconds, 2) + "ms: " + file.getFileName() + ": " + message + "\r\n";
    program->writeLog(program->getDataDirectory("diagnostics").getChildFile(logFileName).getFullPathName(), line);
}
} // namespace kavel
