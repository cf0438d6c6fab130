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
    // A block leaves the free list only once its wrapper is made, and a new
    // one that gets no wrapper is unmapped again: a wrapper that cannot be
    // made loses no block.
    std::unique_ptr<PagedMemoryFileBlock> fresh;
    if (freeBlocks.empty())
    {
        fresh = std::make_unique<PagedMemoryFileBlock>(blockSize);
        allBlocks.insert(fresh.get());
    }
    PagedMemoryFileBlock& block = fresh != nullptr ? *fresh : *freeBlocks.front();
    std::unique_ptr<PooledFileBlock> lent;
    try
    {
        lent = std::make_unique<PooledFileBlock>(*this, block);
    }
    catch (...)
    {
        if (fresh != nullptr)
            allBlocks.erase(fresh.get());
        throw;
    }
    if (fresh != nullptr)
        fresh.release();
    else
        freeBlocks.pop_front();
    return lent;
}

void FileBlockPool::release(PagedMemoryFileBlock& block)
{
    const std::lock_guard<std::mutex> guard(lock);
    freeBlocks.push_back(&block);
}
} // namespace kavel
