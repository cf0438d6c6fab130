#include <qix/core/State.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Object.h>
#include <qix/core/Class.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_set>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define QIX_STATE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QIX_STATE_POOL 0
#endif
#endif
#ifndef QIX_STATE_POOL
#define QIX_STATE_POOL 1
#endif

namespace qix
{
namespace
{
const Class* lookUpClass(const ClassExpression* expression, juce::String* errorText)
{
    auto& registry = ClassRegistry::getInstance();
    if (errorText != nullptr)
        return registry.getClassWithError(expression, *errorText);
    return registry.getClass(expression);
}

const ClassExpression* expressionOf(const Class* classObject)
{
    return classObject != nullptr ? classObject->getExpression() : nullptr;
}

uint64_t fnv1a(uint64_t value) noexcept
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < 8; ++i)
    {
        h ^= (value >> (8 * i)) & 0xff;
        h *= 0x100000001b3ull;
    }
    return h;
}

uint64_t textHash(const juce::String& text) noexcept
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        h ^= static_cast<uint8_t>(*p);
        h *= 0x100000001b3ull;
    }
    return h;
}

void fold(uint64_t& h, uint64_t component) noexcept
{
    const uint64_t v = fnv1a(component);
    h ^= v + 0x9e3779b9ull + (h << 6) + (h >> 2);
}

bool isVoidOrAbsent(const StatePtr& state)
{
    return state == nullptr || state->getKind() == State::Kind::Void;
}
} // namespace

//==============================================================================
StateBuffer::StateBuffer(const StateBuffer& other)
{
    assign(other);
}

StateBuffer& StateBuffer::operator=(const StateBuffer& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

StateBuffer::~StateBuffer()
{
    clear();
}

void StateBuffer::assign(const StateBuffer& other)
{
    if (this == &other)
        return;
    if (other.owned)
        set(other.size, other.data, true);
    else
    {
        clear();
        size = other.size;
        data = other.data;
    }
}

void StateBuffer::set(uint64_t newSize, const void* newData, bool copy)
{
    if (!copy)
    {
        clear();
        size = newSize;
        data = const_cast<void*>(newData);
        return;
    }

    void* copied = nullptr;
    if (newSize > 0)
    {
        copied = std::malloc(static_cast<size_t>(newSize));
        if (copied == nullptr)
        {
            // Out of memory: an empty buffer rather than one that claims bytes it lacks.
            clear();
            return;
        }
        if (newData != nullptr)
            std::memcpy(copied, newData, static_cast<size_t>(newSize));
        else
            std::memset(copied, 0, static_cast<size_t>(newSize));
    }
    clear();
    size = newSize;
    data = copied;
    owned = true;
}

void StateBuffer::clear()
{
    if (owned)
        std::free(data);
    size = 0;
    data = nullptr;
    owned = false;
}

void* StateBuffer::releaseData()
{
    void* released = data;
    size = 0;
    data = nullptr;
    owned = false;
    return released;
}

namespace
{
// Releasing a tree goes down it State by State, and a tree built in code may
// be far deeper than any text the reader takes. Below this depth the States
// of a thread's release wait in a chain instead (linked through the word of
// their labels, which a released State no longer needs: its labels go at
// once), and the outermost release of the thread takes them one after
// another: the stack stays shallow whatever the depth, and ordinary trees are
// released as before.
constexpr int deepestRecursiveRelease = 128;
thread_local int stateReleaseDepth = 0;
thread_local State* waitingStateReleases = nullptr;
} // namespace

//==============================================================================
// The pool of States, and of the shortest lists of their variables. Blocks
// of one size are handed out and taken back by a cache of the calling
// thread; caches trade full batches with one shared store of that size under
// a lock, so a thread that only releases States (a consumer of messages)
// gives its blocks back to the threads that make them, and memory stays
// bounded by the most States alive at once.
//
// States take blocks of their own size, and so do lists of up to two
// variables. Lists of three and four (those that objects export, grown to
// four: they come and go with their States, every mirroring tick by the
// thousand) take blocks of a size of their own, with chunks of their own.
// Longer lists stay on the C library's heap: moved to the pool, they would go
// back to the system with their chunks after every large tree, and the next
// tree would pay again for each page of them (which costs more than what they
// take in the heap on some systems, virtual machines).
//
// The caches and the store keep the addresses of free blocks in arrays rather
// than in the blocks themselves: a block is not read when it is handed out,
// and the blocks about to be handed out are fetched ahead, so that building a
// tree does not wait on its memory node by node. A fresh chunk is handed out
// in address order.
//
// Chunks are aligned to their size, and the first block of each names its
// place in its store's list of chunks. A chunk is as large as one of the
// system's huge pages: once a tree outgrows the first chunks of a size, its
// further chunks are backed by huge pages where the system offers them, so
// that filling a large tree (the first in the process, or again after one
// was released and handed back) costs a page fault per 2 MB instead of per
// 4 kB. The first two chunks of each size have ordinary pages, resident only
// as far as they are used: a program that makes a handful of States does not
// hold 2 MB for them, nor does a document of a megabyte hold 4 MB.
//
// A store counts its free blocks by chunk as they come and go. Once it holds
// many free blocks (a large tree was released) and chunks wholly free beyond
// the few it keeps for the next tree make an eighth of them, it hands those
// chunks back to the system: the trees of ordinary documents come and go
// without a chunk going back and being mapped again, and a tree released to
// the end leaves hardly more than the kept chunks wholly free.
// The releasing thread still holds blocks of the tree in its caches, and the
// rest of the chunks it hands out from: once its release that made a store
// hand chunks back is over, it gives those to the stores too, and every
// wholly free chunk goes back, the kept ones too: a released large tree
// leaves no whole chunk resident. While trees are released in pieces, only
// the States' store keeps a wholly free chunk; the lists' store keeps none.
//
// Under AddressSanitizer every State and list comes from the ordinary heap
// instead, so that a use after release is still caught.
namespace
{
#if QIX_STATE_POOL
// Documents hold States by the hundred thousand: a field more is felt.
static_assert(sizeof(State) <= 32, "a State keeps its value in place");

constexpr size_t chunkBytes = size_t(1) << 21;
// Chunks are handed back once the wholly free ones make this share of the
// free blocks (one in eight): few wholly free chunks stay behind the partly
// used ones, and a store that holds the blocks of a tree about to be built
// again does not hand its chunks back for the next tree to map again.
constexpr size_t freeBlocksPerBlockHandedBack = 8;
// Chunks of a size made before new ones ask for huge pages: a huge page is
// resident whole from its first use, and the first chunks of a process hold
// the trees of ordinary documents. Their pages come into memory a stretch at a
// time as the chunk is used (see fillAhead).
constexpr uint64_t chunksOnOrdinaryPages = 2;
// How many blocks ahead of its use a block is fetched.
constexpr int fetchAhead = 4;

// The measures of the blocks of one size.
template <size_t bytes, size_t keptChunks>
struct BlockSize
{
    static constexpr size_t blockBytes = bytes;
    // The first block of a chunk holds its header.
    static constexpr size_t blocksPerChunk = chunkBytes / blockBytes - 1;
    static constexpr int batchSize = 256;
    static constexpr int cacheCapacity = 2 * batchSize;
    // Wholly free chunks kept when others are handed back, and the free
    // blocks the store holds before it looks for chunks to hand back (two
    // chunks of them): the trees of ordinary documents come and go without
    // either.
    static constexpr size_t keptFreeChunks = keptChunks;
    static constexpr size_t fewestFreeBlocksToReclaim = 2 * blocksPerChunk;
};

using StateBlocks = BlockSize<sizeof(State), 1>;
static_assert(sizeof(State) % alignof(State) == 0 && alignof(State) <= alignof(std::max_align_t));
// Lists of up to two variables share the States' blocks; lists of three or
// four take blocks of their own.
constexpr uint32_t variablesInStateBlock = StateBlocks::blockBytes / sizeof(State::Variable);
static_assert(variablesInStateBlock == 2 && alignof(State::Variable) <= alignof(std::max_align_t));
using ListBlocks4 = BlockSize<4 * sizeof(State::Variable), 0>;

struct ChunkHeader
{
    uint32_t index;
};
static_assert(sizeof(ChunkHeader) <= StateBlocks::blockBytes);

uint32_t chunkIndexOf(const void* block) noexcept
{
    return reinterpret_cast<const ChunkHeader*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(chunkBytes - 1))->index;
}

// A chunk of memory aligned to its size, straight from the system so that it
// can be handed back.
char* mapChunk(bool hugePages)
{
    void* area = ::mmap(nullptr, 2 * chunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(area);
    const auto aligned = (start + chunkBytes - 1) & ~uintptr_t(chunkBytes - 1);
    if (aligned > start)
        ::munmap(area, aligned - start);
    if (const auto end = start + 2 * chunkBytes; end > aligned + chunkBytes)
        ::munmap(reinterpret_cast<void*>(aligned + chunkBytes), end - (aligned + chunkBytes));
    // Only advice: where huge pages are off or none is free, the chunk has
    // ordinary pages.
    if (hugePages)
        ::madvise(reinterpret_cast<void*>(aligned), chunkBytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

// The stores' own lists live in pages of their own, straight from the
// system. In the C library's heap they would be allocated while a tree is
// released, among the tree's texts, and would stay there after it: the heap
// can only hand back memory above the last block still in use.
template <typename T>
struct PageAllocator
{
    using value_type = T;
    PageAllocator() = default;
    template <typename U>
    PageAllocator(const PageAllocator<U>&) noexcept
    {
    }
    static size_t pageBytes(size_t count) noexcept
    {
        constexpr size_t page = 4096;
        return (count * sizeof(T) + page - 1) & ~(page - 1);
    }
    T* allocate(size_t count)
    {
        void* area = ::mmap(nullptr, pageBytes(count), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(area);
    }
    void deallocate(T* area, size_t count) noexcept { ::munmap(area, pageBytes(count)); }
    template <typename U>
    bool operator==(const PageAllocator<U>&) const noexcept
    {
        return true;
    }
};
template <typename T>
using PageVector = std::vector<T, PageAllocator<T>>;

// A fresh chunk's blocks not handed out yet, in address order: those up to
// `end` are in memory, those from there to `chunkEnd` may not be yet.
struct FreshRange
{
    char* next = nullptr;
    char* end = nullptr;
    char* chunkEnd = nullptr;
};

// Brings the next blocks of a fresh chunk of ordinary pages into memory, a
// stretch at a time, in one call rather than a page fault for each page: a
// fault costs far more than clearing its page on some systems (virtual
// machines), and the first tree of a process meets one for every page of
// its blocks. Only advice: where the system does not take it, the pages
// come with their first use.
constexpr size_t filledAhead = size_t(1) << 16;

void fillAhead(FreshRange& range, size_t blockBytes) noexcept
{
    constexpr uintptr_t page = 4096;
    const auto from = reinterpret_cast<uintptr_t>(range.end) & ~(page - 1);
    char* const end =
        range.end + std::min(filledAhead / blockBytes * blockBytes, static_cast<size_t>(range.chunkEnd - range.end));
    const auto to = (reinterpret_cast<uintptr_t>(end) + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    range.end = end;
}

// The free blocks a store holds, as a bit per block of each chunk, in pages
// of their own. They are handed out in address order, lowest chunk first:
// a tree built from blocks that other trees gave back in any order lies as
// close together as one built from fresh chunks, and a walk over it (a
// write, a copy) runs through memory instead of jumping about it. Taking
// from the lowest chunks first also leaves the higher ones to empty out and
// go back to the system.
template <typename Size>
class SharedStore
{
public:
    // Fills `blocks` with up to a batch of free blocks and gives their number;
    // none when the store holds no free block. Threads take their blocks
    // from the end of their caches: the batch is given from the highest
    // block down, so that it is used from the lowest up.
    int take(void** blocks)
    {
        const std::lock_guard<std::mutex> guard(lock);
        size_t count = 0;
        while (count < Size::batchSize && freeBlocks > 0)
        {
            while (lowestFreeChunk < chunks.size()
                   && (chunks[lowestFreeChunk] == nullptr || freeInChunk[lowestFreeChunk] == 0))
                ++lowestFreeChunk;
            if (lowestFreeChunk == chunks.size())
                break;
            const size_t chunk = lowestFreeChunk;
            const size_t taken = takeFromChunk(chunk, blocks + count, Size::batchSize - count);
            if (freeInChunk[chunk] == Size::blocksPerChunk)
                --whollyFreeChunks;
            freeInChunk[chunk] -= static_cast<uint32_t>(taken);
            freeBlocks -= taken;
            count += taken;
        }
        std::reverse(blocks, blocks + count);
        return static_cast<int>(count);
    }

    FreshRange makeChunk()
    {
        const bool hugePages = mappedChunks.fetch_add(1, std::memory_order_relaxed) >= chunksOnOrdinaryPages;
        char* const chunk = mapChunk(hugePages);
        const std::lock_guard<std::mutex> guard(lock);
        uint32_t index;
        if (!unusedIndices.empty())
        {
            index = unusedIndices.back();
            unusedIndices.pop_back();
            chunks[index] = chunk;
            freeInChunk[index] = 0;
            firstFreeWord[index] = wordsPerChunk;
        }
        else
        {
            index = static_cast<uint32_t>(chunks.size());
            chunks.push_back(chunk);
            freeInChunk.push_back(0);
            firstFreeWord.push_back(wordsPerChunk);
            freeBits.resize(freeBits.size() + wordsPerChunk, 0);
        }
        reinterpret_cast<ChunkHeader*>(chunk)->index = index;
        ++chunksMade;
        char* const first = chunk + Size::blockBytes;
        char* const end = first + Size::blocksPerChunk * Size::blockBytes;
        return {first, hugePages ? end : first, end};
    }

    // A batch from a thread's cache, or the blocks of a thread on its way
    // out, which do not make a batch. True when chunks were handed back.
    bool give(void* const* blocks, size_t count = Size::batchSize)
    {
        std::vector<char*> unneeded;
        {
            const std::lock_guard<std::mutex> guard(lock);
            for (size_t i = 0; i < count; ++i)
                giveBlock(blocks[i]);
            if (isReclaimDue())
                unneeded = takeUnneededChunks(Size::keptFreeChunks);
        }
        unmap(unneeded);
        return !unneeded.empty();
    }

    // All a thread holds, once it has released a large tree: with its blocks
    // and the rest of its fresh chunk, the chunks that the tree took are
    // wholly free but for those of other trees, and all of them go back,
    // however few free blocks that leaves. None is kept: the chunks of a
    // large tree have huge pages, resident whole, and the next tree maps a
    // fresh one for about the cost of one page fault.
    void settle(void* const* blocks, size_t count, FreshRange range)
    {
        std::vector<char*> unneeded;
        {
            const std::lock_guard<std::mutex> guard(lock);
            for (size_t i = 0; i < count; ++i)
                giveBlock(blocks[i]);
            giveRange(range);
            if (whollyFreeChunks > 0)
                unneeded = takeUnneededChunks(0);
        }
        unmap(unneeded);
    }

    void give(FreshRange range)
    {
        const std::lock_guard<std::mutex> guard(lock);
        giveRange(range);
    }

    void addCounters(State::PoolCounters& counters)
    {
        const std::lock_guard<std::mutex> guard(lock);
        counters.chunksMade += chunksMade;
        counters.chunksReturned += chunksReturned;
        counters.freeBlocks += freeBlocks;
    }

private:
    static constexpr size_t bitsPerWord = 64;
    static constexpr size_t wordsPerChunk = (Size::blocksPerChunk + bitsPerWord - 1) / bitsPerWord;

    std::mutex lock;
    // Chunks by the index in their header; null where one was handed back.
    PageVector<char*> chunks;
    PageVector<uint32_t> unusedIndices;
    // A bit per block of each chunk, set while the store holds the block
    // (`wordsPerChunk` words a chunk, by index); no bit is set in a chunk
    // handed back.
    PageVector<uint64_t> freeBits;
    // The store's free blocks in each chunk, the first word of each chunk's
    // bits that may have one set, and the chunks wholly free.
    PageVector<uint32_t> freeInChunk;
    PageVector<size_t> firstFreeWord;
    size_t whollyFreeChunks = 0;
    size_t freeBlocks = 0;
    // No chunk below this one has a free block.
    size_t lowestFreeChunk = 0;
    uint64_t chunksMade = 0;
    uint64_t chunksReturned = 0;
    // Chunks asked of the system so far, counted before each is mapped
    // (outside the lock).
    std::atomic<uint64_t> mappedChunks{0};

    // Under the lock: the chunk's free blocks from its lowest up, at most
    // `wanted` of them, into `blocks`; how many.
    size_t takeFromChunk(size_t chunk, void** blocks, size_t wanted) noexcept
    {
        char* const first = chunks[chunk] + Size::blockBytes;
        uint64_t* const bits = freeBits.data() + chunk * wordsPerChunk;
        size_t word = firstFreeWord[chunk];
        size_t taken = 0;
        for (; word < wordsPerChunk && taken < wanted; ++word)
        {
            uint64_t set = bits[word];
            while (set != 0 && taken < wanted)
            {
                const auto bit = static_cast<size_t>(__builtin_ctzll(set));
                set &= set - 1;
                blocks[taken++] = first + (word * bitsPerWord + bit) * Size::blockBytes;
            }
            bits[word] = set;
            if (set != 0)
                break;
        }
        firstFreeWord[chunk] = word;
        return taken;
    }

    // Under the lock: one block back.
    void giveBlock(void* block) noexcept
    {
        const uint32_t chunk = chunkIndexOf(block);
        const size_t index = (reinterpret_cast<uintptr_t>(block) & (chunkBytes - 1)) / Size::blockBytes - 1;
        const size_t word = index / bitsPerWord;
        freeBits[chunk * wordsPerChunk + word] |= uint64_t(1) << (index % bitsPerWord);
        firstFreeWord[chunk] = std::min(firstFreeWord[chunk], word);
        lowestFreeChunk = std::min<size_t>(lowestFreeChunk, chunk);
        ++freeBlocks;
        if (++freeInChunk[chunk] == Size::blocksPerChunk)
            ++whollyFreeChunks;
    }

    void giveRange(FreshRange range) noexcept
    {
        for (; range.next != range.chunkEnd; range.next += Size::blockBytes)
            giveBlock(range.next);
    }

    // Under the lock: whether chunks are to be handed back now: once the
    // store holds many free blocks (a large tree was released) and the
    // wholly free chunks beyond the kept ones make a share of them.
    bool isReclaimDue() const noexcept
    {
        if (freeBlocks < Size::fewestFreeBlocksToReclaim || whollyFreeChunks <= Size::keptFreeChunks)
            return false;
        return (whollyFreeChunks - Size::keptFreeChunks) * Size::blocksPerChunk * freeBlocksPerBlockHandedBack
               >= freeBlocks;
    }

    // Under the lock: takes the wholly free chunks beyond the first `kept` out
    // of the store, for the caller to unmap once the lock is released.
    std::vector<char*> takeUnneededChunks(size_t keptChunks)
    {
        std::vector<char*> unneeded;
        size_t kept = 0;
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i] != nullptr && freeInChunk[i] == Size::blocksPerChunk && kept++ >= keptChunks)
            {
                unneeded.push_back(chunks[i]);
                chunks[i] = nullptr;
                std::fill_n(freeBits.data() + i * wordsPerChunk, wordsPerChunk, uint64_t(0));
                freeBlocks -= Size::blocksPerChunk;
                freeInChunk[i] = 0;
                firstFreeWord[i] = wordsPerChunk;
                --whollyFreeChunks;
                unusedIndices.push_back(static_cast<uint32_t>(i));
            }
        chunksReturned += unneeded.size();
        return unneeded;
    }

    // Chunks next to each other in memory go back in one call: each call
    // makes every processor forget its translations of the process's pages,
    // which costs far more than the call itself on some systems (virtual
    // machines).
    static void unmap(std::vector<char*>& unneeded) noexcept
    {
        std::sort(unneeded.begin(), unneeded.end());
        for (size_t first = 0; first < unneeded.size();)
        {
            size_t last = first;
            while (last + 1 < unneeded.size() && unneeded[last + 1] == unneeded[last] + chunkBytes)
                ++last;
            ::munmap(unneeded[first], (last - first + 1) * chunkBytes);
            first = last + 1;
        }
    }
};

// Never destroyed: States may still be released while the program's static
// objects go.
template <typename Size>
SharedStore<Size>& sharedStore()
{
    static auto* store = new SharedStore<Size>();
    return *store;
}

// Calls `f` with a tag of each size of block.
template <typename F>
void forEachSize(F&& f)
{
    f(StateBlocks{});
    f(ListBlocks4{});
}

template <typename Size>
struct ThreadCache
{
    void* blocks[Size::cacheCapacity];
    int count = 0;
    FreshRange fresh;
};

// A thread's caches, one for each size of block.
struct ThreadCaches
{
    ThreadCache<StateBlocks> states;
    ThreadCache<ListBlocks4> lists4;
    bool watched = false;
    bool closed = false;
    // A store handed chunks back when this thread gave it blocks: a large
    // tree is being released.
    bool handedBack = false;

    template <typename Size>
    ThreadCache<Size>& of() noexcept
    {
        if constexpr (std::is_same_v<Size, StateBlocks>)
            return states;
        else
        {
            static_assert(std::is_same_v<Size, ListBlocks4>);
            return lists4;
        }
    }

    // Calls `f` with each cache and a tag of its size.
    template <typename F>
    void forEach(F&& f)
    {
        forEachSize([this, &f](auto size) { f(this->template of<decltype(size)>(), size); });
    }
};
thread_local ThreadCaches threadCaches;

// Gives the caches back when their thread ends; blocks released after that
// go straight to the stores.
struct ThreadCacheCloser
{
    ~ThreadCacheCloser()
    {
        auto& caches = threadCaches;
        caches.closed = true;
        caches.forEach([](auto& cache, auto size) {
            using Size = decltype(size);
            sharedStore<Size>().give(cache.blocks, static_cast<size_t>(cache.count));
            cache.count = 0;
            sharedStore<Size>().give(cache.fresh);
            cache.fresh = {};
        });
    }
};
thread_local ThreadCacheCloser threadCacheCloser;

void watchThreadCaches(ThreadCaches& caches)
{
    // Touching the closer registers its destructor for this thread.
    static_cast<void>(&threadCacheCloser);
    caches.watched = true;
}

// Both cache lines a State's block may span, for writing; the first of a
// longer block.
void fetchBlock(const void* block) noexcept
{
    __builtin_prefetch(block, 1);
    __builtin_prefetch(static_cast<const char*>(block) + StateBlocks::blockBytes - 1, 1);
}

template <typename Size>
[[gnu::noinline]] void* refillAndTake()
{
    auto& caches = threadCaches;
    if (!caches.watched)
        watchThreadCaches(caches);
    auto& store = sharedStore<Size>();
    if (caches.closed)
    {
        // A thread on its way out keeps nothing: one block from the store or
        // a fresh chunk, the rest given back.
        void* blocks[Size::batchSize];
        if (const int count = store.take(blocks); count > 0)
        {
            store.give(blocks + 1, static_cast<size_t>(count - 1));
            return blocks[0];
        }
        FreshRange range = store.makeChunk();
        void* block = range.next;
        range.next += Size::blockBytes;
        store.give(range);
        return block;
    }
    auto& cache = caches.of<Size>();
    if (cache.fresh.end != cache.fresh.chunkEnd)
    {
        fillAhead(cache.fresh, Size::blockBytes);
        void* block = cache.fresh.next;
        cache.fresh.next += Size::blockBytes;
        return block;
    }
    cache.count = store.take(cache.blocks);
    if (cache.count == 0)
    {
        cache.fresh = store.makeChunk();
        if (cache.fresh.next == cache.fresh.end)
            fillAhead(cache.fresh, Size::blockBytes);
        void* block = cache.fresh.next;
        cache.fresh.next += Size::blockBytes;
        return block;
    }
    for (int i = 1; i <= fetchAhead && i <= cache.count; ++i)
        fetchBlock(cache.blocks[cache.count - i]);
    return cache.blocks[--cache.count];
}

template <typename Size>
void* takeBlock()
{
    auto& cache = threadCaches.of<Size>();
    if (cache.count > 0)
    {
        void* block = cache.blocks[--cache.count];
        if (cache.count >= fetchAhead)
            fetchBlock(cache.blocks[cache.count - fetchAhead]);
        return block;
    }
    if (cache.fresh.next != cache.fresh.end)
    {
        void* block = cache.fresh.next;
        cache.fresh.next += Size::blockBytes;
        return block;
    }
    return refillAndTake<Size>();
}

// Once a thread's outermost release that made a store hand chunks back is
// over (its last block, the root's, given): the tree was large, and what the
// thread still holds of it would keep a few more chunks, partly free, until
// the thread ends.
[[gnu::noinline]] void settleAfterLargeRelease(ThreadCaches& caches)
{
    caches.handedBack = false;
    caches.forEach([](auto& cache, auto size) {
        using Size = decltype(size);
        sharedStore<Size>().settle(cache.blocks, static_cast<size_t>(cache.count), cache.fresh);
        cache.count = 0;
        cache.fresh = {};
    });
}

template <typename Size>
void giveBlock(void* memory) noexcept
{
    auto& caches = threadCaches;
    if (caches.closed)
    {
        sharedStore<Size>().give(&memory, 1);
        return;
    }
    if (!caches.watched)
        watchThreadCaches(caches);
    auto& cache = caches.of<Size>();
    cache.blocks[cache.count++] = memory;
    // The root of a tree is a State, given last.
    if constexpr (std::is_same_v<Size, StateBlocks>)
        if (caches.handedBack && stateReleaseDepth == 0)
        {
            settleAfterLargeRelease(caches);
            return;
        }
    if (cache.count < Size::cacheCapacity)
        return;
    // Keep the batch released last (its blocks are the likeliest still to be
    // in the processor's cache), hand the older one to the store.
    if (sharedStore<Size>().give(cache.blocks))
        caches.handedBack = true;
    std::memmove(cache.blocks, cache.blocks + Size::batchSize, Size::batchSize * sizeof(void*));
    cache.count -= Size::batchSize;
}

#endif

// The variables a list of at least `wanted` takes room for: all its block
// holds.
uint32_t pooledCapacity(uint32_t wanted) noexcept
{
#if QIX_STATE_POOL
    if (wanted <= variablesInStateBlock)
        return variablesInStateBlock;
    if (wanted <= 4)
        return 4;
#endif
    return wanted;
}

// Room for `capacity` variables, as pooledCapacity gave it.
State::Variable* allocateItems(uint32_t capacity)
{
#if QIX_STATE_POOL
    switch (capacity)
    {
        case variablesInStateBlock: return static_cast<State::Variable*>(takeBlock<StateBlocks>());
        case 4: return static_cast<State::Variable*>(takeBlock<ListBlocks4>());
        default: break;
    }
#endif
    return static_cast<State::Variable*>(::operator new(sizeof(State::Variable) * capacity));
}

void freeItems(State::Variable* items, uint32_t capacity) noexcept
{
    if (items == nullptr)
        return;
#if QIX_STATE_POOL
    switch (capacity)
    {
        case variablesInStateBlock: giveBlock<StateBlocks>(items); return;
        case 4: giveBlock<ListBlocks4>(items); return;
        default: break;
    }
#endif
    juce::ignoreUnused(capacity);
    ::operator delete(items);
}
} // namespace

State::PoolCounters State::getPoolCounters()
{
#if QIX_STATE_POOL
    PoolCounters counters;
    counters.pooled = true;
    counters.chunkBytes = chunkBytes;
    forEachSize([&counters](auto size) { sharedStore<decltype(size)>().addCounters(counters); });
    return counters;
#else
    return {};
#endif
}

void* State::operator new(std::size_t size)
{
#if QIX_STATE_POOL
    if (size == sizeof(State))
        return takeBlock<StateBlocks>();
#endif
    return ::operator new(size);
}

void State::operator delete(void* block, std::size_t size) noexcept
{
    if (block == nullptr)
        return;
#if QIX_STATE_POOL
    if (size == sizeof(State))
    {
        giveBlock<StateBlocks>(block);
        return;
    }
#endif
    // The unsized form: clang offers the sized one only with
    // -fsized-deallocation.
    juce::ignoreUnused(size);
    ::operator delete(block);
}

//==============================================================================
State::State() noexcept = default;

State::State(bool v)
{
    setBoolean(v);
}

State::State(int64_t v)
{
    setInteger(v);
}

State::State(double v)
{
    setReal(v);
}

State::State(const juce::String& v)
{
    setString(v);
}

State::State(const qix::ClassExpression* expression)
{
    setClassExpressionValue(expression);
}

State::State(const void* nativePointer)
{
    setNativePointer(nativePointer);
}

StatePtr State::makeWeakPointer(uint64_t targetUid)
{
    StatePtr state = new State();
    state->setWeakPointer(targetUid);
    return state;
}

State::State(const State& other)
{
    assign(other);
}

State& State::operator=(const State& other)
{
    assign(other);
    return *this;
}

State::~State()
{
    releaseValue();
    delete tagged();
}

const juce::String& State::emptyText() noexcept
{
    static const juce::String empty;
    return empty;
}

const StatePtr& State::emptyPointer() noexcept
{
    static const StatePtr none;
    return none;
}

const StateBuffer& State::emptyBuffer() noexcept
{
    static const StateBuffer empty;
    return empty;
}

juce::String State::getKindName(Kind k)
{
    return getKindName(static_cast<int32_t>(k));
}

juce::String State::getKindName(int32_t code)
{
    static const char* const names[] = {
        "void",         "boolean",   "integer",         "real",          "string", "weakPointer",
        "ownedPointer", "variables", "classExpression", "nativePointer", "buffer"};
    if (code < 0 || code > 10)
        return "???";
    return names[code];
}

namespace
{
// Both cache lines a State may span: its count and its value.
void prefetchForRelease(const State* state) noexcept
{
    if (state != nullptr)
    {
        __builtin_prefetch(state, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(state) + sizeof(State) - 1, 1);
    }
}
} // namespace

void State::releaseChild(StatePtr& child) noexcept
{
    if (stateReleaseDepth < deepestRecursiveRelease)
    {
        child.~StatePtr();
        return;
    }
    State* const released = child.get();
    // The reference is handed over without counting it down twice.
    new (&child) StatePtr();
    child.~StatePtr();
    if (released != nullptr && released->decReferenceCountWithoutDeleting())
    {
        static_assert(alignof(State) > kindMask, "a State's address leaves the kind's bits free");
        delete released->tagged();
        released->storeTag(reinterpret_cast<Tag*>(waitingStateReleases));
        waitingStateReleases = released;
    }
}

void State::releaseValue() noexcept
{
    switch (getKind())
    {
        case Kind::String: value.text.~String(); break;
        case Kind::OwnedPointer:
            ++stateReleaseDepth;
            releaseChild(value.pointed);
            finishChildReleases();
            break;
        case Kind::Variables: {
            ++stateReleaseDepth;
            // A tree is mostly released whole, and its States are far apart
            // in memory by then: each child is fetched a few places ahead of
            // its release, so that the fetches overlap.
            auto* const items = value.list.items;
            const uint32_t count = value.list.count;
            constexpr uint32_t ahead = 4;
            for (uint32_t i = 0; i < count && i < ahead; ++i)
                prefetchForRelease(items[i].state.get());
            for (uint32_t i = 0; i < count; ++i)
            {
                if (i + ahead < count)
                    prefetchForRelease(items[i + ahead].state.get());
                releaseChild(items[i].state);
                items[i].name.~String();
            }
            freeItems(items, value.list.capacity);
            finishChildReleases();
            break;
        }
        case Kind::ClassExpression: value.expression.~ExpressionValue(); break;
        case Kind::Buffer: delete value.buffer; break;
        case Kind::Void:
        case Kind::Boolean:
        case Kind::Integer:
        case Kind::Real:
        case Kind::WeakPointer:
        case Kind::NativePointer: break;
    }
    storeKind(Kind::Void);
    value.word = 0;
}

// Only the kinds that hold children count the depth of the thread's release:
// the leaves of a tree, most of its States, go without.
void State::finishChildReleases() noexcept
{
    if (--stateReleaseDepth != 0)
        return;
    while (waitingStateReleases != nullptr)
    {
        State* const next = waitingStateReleases;
        waitingStateReleases = reinterpret_cast<State*>(next->tagged());
        next->storeTag(nullptr);
        ++stateReleaseDepth;
        delete next;
        --stateReleaseDepth;
    }
}

void State::makeEmptyValue(Kind newKind)
{
    switch (newKind)
    {
        case Kind::String: new (&value.text) juce::String(); break;
        case Kind::OwnedPointer: new (&value.pointed) StatePtr(); break;
        case Kind::Variables: value.list = {nullptr, 0, 0}; break;
        case Kind::ClassExpression: new (&value.expression) ExpressionValue{nullptr, {}}; break;
        case Kind::Buffer: value.buffer = new StateBuffer(); break;
        case Kind::Void:
        case Kind::Boolean:
        case Kind::Integer:
        case Kind::Real:
        case Kind::WeakPointer:
        case Kind::NativePointer: value.word = 0; break;
    }
    storeKind(newKind);
}

void State::setKind(Kind newKind)
{
    if (getKind() == newKind)
        return;
    if (getKind() != Kind::Void)
        releaseValue();
    makeEmptyValue(newKind);
}

void State::setVoid()
{
    setKind(Kind::Void);
}

void State::setBoolean(bool v)
{
    setKind(Kind::Boolean);
    value.word = v ? 1 : 0;
}

void State::setInteger(int64_t v)
{
    setKind(Kind::Integer);
    value.word = static_cast<uint64_t>(v);
}

void State::setReal(double v)
{
    setKind(Kind::Real);
    value.word = std::bit_cast<uint64_t>(v);
}

double State::getReal() const noexcept
{
    return std::bit_cast<double>(getWord());
}

void State::setString(const juce::String& v)
{
    if (getKind() == Kind::String)
    {
        value.text = v;
        return;
    }
    releaseValue();
    new (&value.text) juce::String(v);
    storeKind(Kind::String);
}

void State::setWeakPointer(uint64_t targetUid)
{
    setKind(Kind::WeakPointer);
    value.word = targetUid;
}

void State::setOwnedPointer(StatePtr newPointed)
{
    setKind(Kind::OwnedPointer);
    value.pointed = std::move(newPointed);
}

void State::setClassExpressionValue(const qix::ClassExpression* expression)
{
    setKind(Kind::ClassExpression);
    value.expression.expression = expression;
    value.expression.cachedClass = nullptr;
}

void State::setClassValue(const Class* classObject)
{
    setKind(Kind::ClassExpression);
    value.expression.expression = expressionOf(classObject);
    value.expression.cachedClass = classObject;
}

void State::setNativePointer(const void* address)
{
    setKind(Kind::NativePointer);
    value.word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
}

void State::setBuffer(const StateBuffer& newBuffer)
{
    if (getKind() == Kind::Buffer && value.buffer == &newBuffer)
        return;
    setKind(Kind::Buffer);
    value.buffer->assign(newBuffer);
}

void State::setBuffer(uint64_t size, const void* data, bool copy)
{
    setKind(Kind::Buffer);
    value.buffer->set(size, data, copy);
}

StateBuffer& State::getBuffer()
{
    if (getKind() == Kind::Buffer)
        return *value.buffer;
    // Readers that hold a State for writing still only read here: the State
    // keeps its kind.
    thread_local StateBuffer none;
    none.clear();
    return none;
}

//==============================================================================
State::Tag& State::tag()
{
    if (tagged() == nullptr)
        storeTag(new Tag);
    return *tagged();
}

void State::dropTagIfBare() noexcept
{
    if (tagged() != nullptr && tagged()->isBare())
    {
        delete tagged();
        storeTag(nullptr);
    }
}

void State::setTag(const qix::ClassExpression* expression, const Class* classObject)
{
    if (expression == nullptr && tagged() == nullptr)
        return;
    Tag& label = tag();
    label.expression = expression;
    label.cachedClass = expression != nullptr ? classObject : nullptr;
    dropTagIfBare();
}

void State::setStreamName(const juce::String& name)
{
    if (name.isEmpty() && tagged() == nullptr)
        return;
    tag().streamName = name;
    dropTagIfBare();
}

void State::setUid(uint64_t newUid)
{
    if (newUid == 0 && tagged() == nullptr)
        return;
    tag().uid = newUid;
    dropTagIfBare();
}

void State::setChangeNumber(int64_t number)
{
    if (number == -1 && tagged() == nullptr)
        return;
    tag().changeNumber = number;
    dropTagIfBare();
}

void State::setClassExpression(const qix::ClassExpression* expression)
{
    setTag(expression, nullptr);
}

void State::setClass(const Class* classObject)
{
    setTag(expressionOf(classObject), classObject);
}

const Class* State::getClass(juce::String* errorText) const
{
    if (errorText != nullptr)
        *errorText = juce::String();
    if (tagged() == nullptr || tagged()->expression == nullptr)
    {
        if (errorText != nullptr)
            *errorText = "no class expression";
        return nullptr;
    }
    if (tagged()->cachedClass == nullptr)
        tagged()->cachedClass = lookUpClass(tagged()->expression, errorText);
    return tagged()->cachedClass;
}

const Class* State::getClassValue() const
{
    if (getKind() != Kind::ClassExpression || value.expression.expression == nullptr)
        return nullptr;
    auto& cache = value.expression.cachedClass;
    if (cache == nullptr)
        const_cast<ClassCache&>(cache) = lookUpClass(value.expression.expression, nullptr);
    return cache;
}

std::vector<const Class*> State::getClassList() const
{
    std::vector<const Class*> classes;
    if (getKind() == Kind::ClassExpression)
    {
        if (auto* c = getClassValue())
            classes.push_back(c);
    }
    else if (getKind() == Kind::Variables)
    {
        for (uint32_t i = 0; i < value.list.count; ++i)
            if (auto& variable = value.list.items[i];
                variable.state != nullptr && variable.state->getKind() == Kind::ClassExpression)
                if (auto* c = variable.state->getClassValue())
                    classes.push_back(c);
    }
    return classes;
}

//==============================================================================
void State::growVariables(uint32_t wanted)
{
    auto& list = value.list;
    if (wanted <= list.capacity)
        return;
    const uint32_t capacity = pooledCapacity(wanted);
    auto* items = allocateItems(capacity);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        new (items + i) Variable(std::move(list.items[i]));
        list.items[i].~Variable();
    }
    freeItems(list.items, list.capacity);
    list.items = items;
    list.capacity = capacity;
}

void State::adoptVariables(Variable* first, uint32_t count)
{
    setKind(Kind::Variables);
    growVariables(value.list.count + count);
    for (uint32_t i = 0; i < count; ++i)
        new (value.list.items + value.list.count + i) Variable(std::move(first[i]));
    value.list.count += count;
}

StatePtr State::findVariable(const juce::String& name) const
{
    if (getKind() != Kind::Variables)
        return nullptr;
    for (uint32_t i = 0; i < value.list.count; ++i)
        if (value.list.items[i].name == name)
            return value.list.items[i].state;
    return nullptr;
}

void State::addVariable(const juce::String& name, StatePtr state, bool atFront)
{
    // The entry is made first: the name may be one of this list's own.
    Variable entry{name, std::move(state)};
    setKind(Kind::Variables);
    auto& list = value.list;
    if (list.count == list.capacity)
        growVariables(list.capacity < 4 ? 4 : list.capacity * 2);
    if (!atFront || list.count == 0)
    {
        new (list.items + list.count) Variable(std::move(entry));
        ++list.count;
        return;
    }
    new (list.items + list.count) Variable(std::move(list.items[list.count - 1]));
    for (uint32_t i = list.count - 1; i > 0; --i)
        list.items[i] = std::move(list.items[i - 1]);
    list.items[0] = std::move(entry);
    ++list.count;
}

void State::addUnnamedVariable(StatePtr state, bool atFront)
{
    addVariable(juce::String(), std::move(state), atFront);
}

void State::setVariableName(int index, const juce::String& name)
{
    if (index >= 0 && index < getNumVariables())
        value.list.items[index].name = name;
}

void State::setVariable(int index, StatePtr state)
{
    if (index >= 0 && index < getNumVariables())
        value.list.items[index].state = std::move(state);
}

void State::removeVariable(const juce::String& name)
{
    if (getKind() != Kind::Variables)
        return;
    for (uint32_t i = 0; i < value.list.count; ++i)
        if (value.list.items[i].name == name)
        {
            removeVariableAt(static_cast<int>(i));
            return;
        }
}

void State::removeVariableAt(int index)
{
    if (index < 0 || index >= getNumVariables())
        return;
    auto& list = value.list;
    for (auto i = static_cast<uint32_t>(index); i + 1 < list.count; ++i)
        list.items[i] = std::move(list.items[i + 1]);
    --list.count;
    list.items[list.count].~Variable();
}

void State::reserveVariables(int count)
{
    setKind(Kind::Variables);
    if (count > 0)
        growVariables(static_cast<uint32_t>(count));
}

void State::removeVoidVariables()
{
    if (getKind() != Kind::Variables)
        return;
    auto& list = value.list;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i)
        if (!isVoidOrAbsent(list.items[i].state))
        {
            if (kept != i)
                list.items[kept] = std::move(list.items[i]);
            ++kept;
        }
    for (uint32_t i = kept; i < list.count; ++i)
        list.items[i].~Variable();
    list.count = kept;
    if (kept == 0)
        setKind(Kind::Void);
}

//==============================================================================
void State::copyValueFrom(const State& other)
{
    switch (other.getKind())
    {
        case Kind::String: value.text = other.value.text; break;
        case Kind::OwnedPointer: value.pointed = other.value.pointed; break;
        case Kind::Variables: {
            while (value.list.count > 0)
                value.list.items[--value.list.count].~Variable();
            growVariables(other.value.list.count);
            for (uint32_t i = 0; i < other.value.list.count; ++i)
                new (value.list.items + i) Variable(other.value.list.items[i]);
            value.list.count = other.value.list.count;
            break;
        }
        case Kind::ClassExpression: value.expression = other.value.expression; break;
        case Kind::Buffer: value.buffer->assign(*other.value.buffer); break;
        case Kind::Void:
        case Kind::Boolean:
        case Kind::Integer:
        case Kind::Real:
        case Kind::WeakPointer:
        case Kind::NativePointer: value.word = other.value.word; break;
    }
}

void State::assign(const State& other)
{
    if (this == &other)
        return;
    if (const Tag* const label = other.tagged(); label != nullptr)
    {
        Tag& own = tag();
        own.expression = label->expression;
        own.cachedClass = label->cachedClass;
        own.streamName = label->streamName;
        own.uid = label->uid;
        own.changeNumber = label->changeNumber;
    }
    else if (tagged() != nullptr)
    {
        delete tagged();
        storeTag(nullptr);
    }
    version = other.version;
    setKind(other.getKind());
    copyValueFrom(other);
}

bool State::equals(const State& other) const
{
    if (this == &other)
        return true;
    if (getUid() != other.getUid() || version != other.version || getKind() != other.getKind()
        || getClassExpression() != other.getClassExpression())
        return false;

    auto sameChild = [](const StatePtr& a, const StatePtr& b) {
        if (a == nullptr || b == nullptr)
            return a == b;
        return a->equals(*b);
    };

    switch (getKind())
    {
        case Kind::String: return value.text == other.value.text;
        case Kind::OwnedPointer: return sameChild(value.pointed, other.value.pointed);
        case Kind::Variables: {
            const auto& a = value.list;
            const auto& b = other.value.list;
            if (a.count != b.count)
                return false;
            for (uint32_t i = 0; i < a.count; ++i)
                if (a.items[i].name != b.items[i].name || !sameChild(a.items[i].state, b.items[i].state))
                    return false;
            return true;
        }
        case Kind::ClassExpression: return value.expression.expression == other.value.expression.expression;
        case Kind::Buffer: {
            const auto& buffer = *value.buffer;
            const auto& otherBuffer = *other.value.buffer;
            if (buffer.size != otherBuffer.size || buffer.owned != otherBuffer.owned)
                return false;
            if (buffer.data == otherBuffer.data || buffer.size == 0)
                return true;
            if (buffer.data == nullptr || otherBuffer.data == nullptr)
                return false;
            return std::memcmp(buffer.data, otherBuffer.data, static_cast<size_t>(buffer.size)) == 0;
        }
        case Kind::Void:
        case Kind::Boolean:
        case Kind::Integer:
        case Kind::Real:
        case Kind::WeakPointer:
        case Kind::NativePointer: return value.word == other.value.word;
    }
    return false;
}

namespace
{
void foldState(uint64_t& h, const State* state)
{
    if (state == nullptr)
    {
        fold(h, 0);
        fold(h, 0x766f6964ull);
        return;
    }
    fold(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(state->getClassExpression())));
    switch (state->getKind())
    {
        case State::Kind::Void: fold(h, 0x766f6964ull); break;
        case State::Kind::Boolean: fold(h, state->getBoolean() ? 1 : 0); break;
        case State::Kind::Integer: fold(h, static_cast<uint64_t>(state->getInteger())); break;
        case State::Kind::Real: {
            const double value = state->getReal();
            fold(h, value == 0.0 ? 0 : std::bit_cast<uint64_t>(value));
            break;
        }
        case State::Kind::String: fold(h, textHash(state->getString())); break;
        case State::Kind::WeakPointer: fold(h, state->getWeakPointerUid()); break;
        case State::Kind::OwnedPointer:
            fold(h, state->getPointedState() != nullptr ? state->getPointedState()->getUid() : 0);
            break;
        case State::Kind::Variables:
            for (int i = 0; i < state->getNumVariables(); ++i)
            {
                auto& entry = state->getVariableEntry(i);
                fold(h, textHash(entry.name));
                foldState(h, entry.state.get());
            }
            break;
        case State::Kind::ClassExpression:
            fold(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(state->getClassExpressionValue())));
            break;
        case State::Kind::NativePointer:
            fold(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(state->getNativePointer())));
            break;
        case State::Kind::Buffer: break;
    }
}

void collectUids(const State* state, std::unordered_set<uint64_t>& uids)
{
    if (state == nullptr)
        return;
    if (const uint64_t uid = state->getUid(); uid != 0)
        uids.insert(uid);
    if (state->getKind() == State::Kind::OwnedPointer)
        collectUids(state->getPointedState().get(), uids);
    for (int i = 0; i < state->getNumVariables(); ++i)
        collectUids(state->getVariable(i).get(), uids);
}
} // namespace

uint64_t State::hash() const
{
    uint64_t h = 0;
    foldState(h, this);
    return h;
}

bool State::checkKind(Kind expected, juce::String& errorText) const
{
    if (getKind() == expected)
        return true;
    errorText = "Wrong type: expected " + getKindName(expected) + ", found " + getKindName(getKind()) + " (in "
                + toString(2) + ")";
    return false;
}

namespace
{
StatePtr copyWithNewUids(const State& source, uint64_t key, const std::unordered_set<uint64_t>& uids)
{
    StatePtr copy = new State();
    // assign shares children; they are replaced below by fresh copies.
    copy->assign(source);
    copy->setChangeNumber(-1);
    copy->setUid(source.getUid() != 0 ? source.getUid() ^ key : 0);

    switch (source.getKind())
    {
        case State::Kind::WeakPointer: {
            const uint64_t target = source.getWeakPointerUid();
            if (target != 0 && uids.count(target) != 0)
                copy->setWeakPointer(target ^ key);
            break;
        }
        case State::Kind::OwnedPointer:
            if (source.getPointedState() != nullptr)
                copy->setOwnedPointer(copyWithNewUids(*source.getPointedState(), key, uids));
            break;
        case State::Kind::Variables:
            for (int i = 0; i < source.getNumVariables(); ++i)
                if (auto& child = source.getVariable(i); child != nullptr)
                    copy->setVariable(i, copyWithNewUids(*child, key, uids));
            break;
        default: break;
    }
    return copy;
}

void clearUidsOf(State* state)
{
    if (state == nullptr)
        return;
    state->setUid(0);
    if (state->getKind() == State::Kind::OwnedPointer)
        clearUidsOf(state->getPointedState().get());
    for (int i = 0; i < state->getNumVariables(); ++i)
        clearUidsOf(state->getVariable(i).get());
}
} // namespace

StatePtr State::renewUids(uint64_t key) const
{
    std::unordered_set<uint64_t> uids;
    collectUids(this, uids);
    return copyWithNewUids(*this, key, uids);
}

void State::clearUids()
{
    clearUidsOf(this);
}

//==============================================================================
int StateMap::indexOf(const juce::String& name) const
{
    // Two names are the same exactly when their UTF-8 bytes are: comparing
    // bytes, first the leading one, skips decoding each character (numbers
    // look their ranges up here on every draw).
    const char* const wanted = name.toRawUTF8();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const char* const entry = entries[i].name.toRawUTF8();
        if (entry == wanted || (entry[0] == wanted[0] && std::strcmp(entry, wanted) == 0))
            return static_cast<int>(i);
    }
    return -1;
}

StatePtr& StateMap::getOrCreate(const juce::String& name)
{
    const int index = indexOf(name);
    if (index >= 0)
        return entries[static_cast<size_t>(index)].state;
    entries.push_back(Entry{name, nullptr});
    return entries.back().state;
}

StatePtr StateMap::get(const juce::String& name) const
{
    const int index = indexOf(name);
    return index >= 0 ? entries[static_cast<size_t>(index)].state : nullptr;
}

const State* StateMap::getState(const juce::String& name) const
{
    const int index = indexOf(name);
    return index >= 0 ? entries[static_cast<size_t>(index)].state.get() : nullptr;
}

void StateMap::set(const juce::String& name, StatePtr state)
{
    getOrCreate(name) = std::move(state);
}

void StateMap::remove(const juce::String& name)
{
    const int index = indexOf(name);
    if (index >= 0)
        entries.erase(entries.begin() + index);
}

void StateMap::mergeFrom(const StateMap& other)
{
    if (&other == this)
        return;
    for (auto& entry : other.entries)
        set(entry.name, entry.state);
}

bool StateMap::getBoolean(const juce::String& name, bool defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::Boolean ? state->getBoolean() : defaultValue;
}

int64_t StateMap::getInteger(const juce::String& name, int64_t defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::Integer ? state->getInteger() : defaultValue;
}

double StateMap::getReal(const juce::String& name, double defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::Real ? state->getReal() : defaultValue;
}

juce::String StateMap::getString(const juce::String& name, const juce::String& defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::String ? state->getString() : defaultValue;
}

const Class* StateMap::getClass(const juce::String& name, const Class* defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::ClassExpression ? state->getClassValue() : defaultValue;
}
} // namespace qix
