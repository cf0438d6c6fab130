#include <Plugins/AVStreaming/Streamer/FileBlock.h>

#include <platform/BlockFiles.h>

#include <new>

namespace kavel
{
PagedMemoryFileBlock::PagedMemoryFileBlock(int64_t requestedCapacity)
{
    if (requestedCapacity <= 0)
        throw std::bad_alloc();
    data = static_cast<uint8_t*>(platform::mapBlockMemory(static_cast<uint64_t>(requestedCapacity)));
    if (data == nullptr)
        throw std::bad_alloc();
    capacity = requestedCapacity;
}

PagedMemoryFileBlock::~PagedMemoryFileBlock()
{
    platform::unmapBlockMemory(data, static_cast<uint64_t>(capacity));
}

PooledFileBlock::~PooledFileBlock()
{
    pool.release(block);
}

FileBlockPool::~FileBlockPool()
{
    const std::lock_guard<std::mutex> guard(lock);
    while (!freeBlocks.empty())
    {
        PagedMemoryFileBlock* block = freeBlocks.back();
        freeBlocks.pop_back();
        allBlocks.erase(block);
        delete block;
    }
}

std::unique_ptr<PooledFileBlock> FileBlockPool::acquire()
{
    const std::lock_guard<std::mutex> guard(lock);
    PagedMemoryFileBlock* block = nullptr;
    if (!freeBlocks.empty())
    {
        block = freeBlocks.front();
        freeBlocks.pop_front();
    }
    else
    {
        auto fresh = std::make_unique<PagedMemoryFileBlock>(blockSize);
        allBlocks.insert(fresh.get());
        block = fresh.release();
    }
    return std::make_unique<PooledFileBlock>(*this, *block);
}

void FileBlockPool::release(PagedMemoryFileBlock& block)
{
    const std::lock_guard<std::mutex> guard(lock);
    freeBlocks.push_back(&block);
}
} // namespace kavel
