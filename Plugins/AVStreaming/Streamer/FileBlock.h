#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace kavel
{
// A large piece of a media file held in memory. The stream buffer that holds
// it stamps every access, and evicts the block touched longest ago.
class FileBlock
{
public:
    virtual ~FileBlock() = default;
    virtual int64_t getCapacity() const = 0;
    virtual uint8_t* getData() = 0;
    // The bytes that hold data, at most the capacity.
    virtual int64_t getSize() const = 0;
    virtual void setSize(int64_t newSize) = 0;

    // Seconds; -1 before the first access.
    double lastAccessTime = -1.0;
    int64_t accessCount = 0;
};

// Block memory straight from the system's pages: page-aligned and a whole
// number of pages long, as reads past the file cache need.
class PagedMemoryFileBlock : public FileBlock
{
public:
    // Throws std::bad_alloc for a capacity of 0 or when the system has no pages to give.
    explicit PagedMemoryFileBlock(int64_t capacity);
    ~PagedMemoryFileBlock() override;
    PagedMemoryFileBlock(const PagedMemoryFileBlock&) = delete;
    PagedMemoryFileBlock& operator=(const PagedMemoryFileBlock&) = delete;

    int64_t getCapacity() const override { return capacity; }
    uint8_t* getData() override { return data; }
    int64_t getSize() const override { return size; }
    void setSize(int64_t newSize) override { size = newSize; }

private:
    uint8_t* data = nullptr;
    int64_t capacity = 0;
    int64_t size = 0;
};

class FileBlockPool;

// A pool's block lent to one user; its memory goes back to the pool when the
// user deletes it.
class PooledFileBlock : public FileBlock
{
public:
    PooledFileBlock(FileBlockPool& owner, PagedMemoryFileBlock& lent) : pool(owner), block(lent) {}
    ~PooledFileBlock() override;
    PooledFileBlock(const PooledFileBlock&) = delete;
    PooledFileBlock& operator=(const PooledFileBlock&) = delete;

    int64_t getCapacity() const override { return block.getCapacity(); }
    uint8_t* getData() override { return block.getData(); }
    int64_t getSize() const override { return block.getSize(); }
    void setSize(int64_t newSize) override { block.setSize(newSize); }

private:
    FileBlockPool& pool;
    PagedMemoryFileBlock& block;
};

// Recycles block memory so that streaming a long file does not map and unmap
// megabytes for every block. Its memory only grows, to the most blocks lent at
// once. It must outlive every block it lends.
class FileBlockPool
{
public:
    explicit FileBlockPool(int64_t blockSizeInBytes) : blockSize(blockSizeInBytes) {}
    ~FileBlockPool();
    FileBlockPool(const FileBlockPool&) = delete;
    FileBlockPool& operator=(const FileBlockPool&) = delete;

    // Blocks given back are lent again first, in the order they came back.
    // Throws std::bad_alloc when a new block cannot be mapped.
    std::unique_ptr<PooledFileBlock> acquire();
    int64_t getBlockSize() const noexcept { return blockSize; }

private:
    friend class PooledFileBlock;
    void release(PagedMemoryFileBlock& block);

    const int64_t blockSize;
    std::mutex lock;
    std::set<PagedMemoryFileBlock*> allBlocks;
    std::deque<PagedMemoryFileBlock*> freeBlocks;
};
} // namespace kavel
