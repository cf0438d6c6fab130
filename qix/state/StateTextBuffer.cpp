#include <qix/state/StateTextBuffer.h>

#include <qix/state/NativeFolder.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>

namespace qix
{
namespace
{
constexpr size_t pageBytes = 4096;
constexpr size_t hugePageBytes = size_t(2) << 20;
constexpr size_t pagesPerUnit = hugePageBytes / pageBytes;

size_t wholePages(size_t bytes) noexcept
{
    return (bytes + pageBytes - 1) / pageBytes;
}

// Memory for a text of megabytes, on huge pages where the system has them
// and filled in one go: a fault for each page costs far more than reading the
// file on some systems (virtual machines), and fresh memory is met there on
// every load. The pages that leave memory behind the parser are taken out of
// their huge pages one by one. Null when there is no memory.
char* mapAligned(size_t bytes) noexcept
{
    void* area = ::mmap(nullptr, bytes + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(area);
    const auto aligned = (start + hugePageBytes - 1) & ~uintptr_t(hugePageBytes - 1);
    if (aligned > start)
        ::munmap(area, aligned - start);
    if (const auto end = start + bytes + hugePageBytes; end > aligned + bytes)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    auto* const base = reinterpret_cast<char*>(aligned);
    // Only advice: without either the pages come as the file is read.
    ::madvise(base, bytes, MADV_HUGEPAGE);
    ::madvise(base, bytes, MADV_POPULATE_WRITE);
    return base;
}
} // namespace

StateTextBuffer::~StateTextBuffer()
{
    unmap();
}

void StateTextBuffer::unmap() noexcept
{
    if (base != nullptr)
        ::munmap(base, mappedBytes);
    base = nullptr;
    lines = nullptr;
    mappedBytes = 0;
    textPages = 0;
    filled = 0;
    parsed = {};
}

bool StateTextBuffer::read(juce::InputStream& input)
{
    const int64_t total = input.getTotalLength() - input.getPosition();
    if (total < 0 || static_cast<uint64_t>(total) < smallest || static_cast<uint64_t>(total) > SIZE_MAX / 4)
        return false;
    const auto size = static_cast<size_t>(total);
    textPages = wholePages(size);
    mappedBytes = (textPages + wholePages(textPages * sizeof(PageLines))) * pageBytes;
    base = mapAligned(mappedBytes);
    if (base == nullptr)
    {
        mappedBytes = 0;
        textPages = 0;
        return false;
    }
    lines = reinterpret_cast<PageLines*>(base + textPages * pageBytes);
    while (filled < size)
    {
        const int read = input.read(base + filled, static_cast<int>(std::min<size_t>(size - filled, 1 << 30)));
        if (read <= 0)
            break;
        filled += static_cast<size_t>(read);
    }
    // A file that grew while it was read is read whole as a smaller one is.
    if (char more = 0; filled == size && input.read(&more, 1) == 1)
    {
        beyond.assign(1, more);
        return false;
    }

    const auto* bytes = reinterpret_cast<const uint8_t*>(base);
    if (filled >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return false;
    const size_t start = filled >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    const void* zero = std::memchr(base + start, 0, filled - start);
    const size_t end = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - base) : filled;
    const std::string_view checked(base + start, end - start);
    if (!isValidUtf8(checked))
        return false;
    parsed = checked;
    return true;
}

std::string StateTextBuffer::takeBytes()
{
    std::string bytes(base != nullptr ? base : "", filled);
    bytes += beyond;
    beyond.clear();
    unmap();
    return bytes;
}

void StateTextBuffer::passed(size_t offset, const Stretch* stretches, size_t count)
{
    if (parsed.data() == nullptr)
        return;
    const size_t textStart = static_cast<size_t>(parsed.data() - base);
    const auto inBuffer = [&](size_t textOffset) { return textStart + std::min(textOffset, parsed.size()); };
    // Pages wholly behind the bytes kept behind the reading may go, but for
    // those around the stretches.
    const size_t reached = inBuffer(offset);
    const size_t limit = std::min(reached > keptBehind ? (reached - keptBehind) / pageBytes : 0, textPages);
    const auto isKept = [&](size_t page) {
        for (size_t i = 0; i < count; ++i)
        {
            const size_t from = inBuffer(stretches[i].from);
            const size_t to = inBuffer(std::max(stretches[i].from, stretches[i].to));
            if ((from > reach ? from - reach : 0) / pageBytes <= page && page <= (to + reach) / pageBytes)
                return true;
        }
        return false;
    };

    // Whole huge pages leave memory at once: taking a page out of one costs
    // far more (it is split, and each page is handed back on its own). A
    // huge page with a stretch in it gives its other pages back one by one.
    const auto isWhollyFree = [&](size_t unit) {
        const size_t first = unit * pagesPerUnit, end = std::min(first + pagesPerUnit, textPages);
        for (size_t page = first; page < end; ++page)
            if (lines[page].dropped != 0 || isKept(page))
                return false;
        return true;
    };
    size_t lowestHeld = limit;
    size_t run = SIZE_MAX;
    bool unitGoesWhole = false, unitSplits = false;
    for (size_t page = std::min(firstHeld, nextPage); page < limit; ++page)
    {
        if (page == std::min(firstHeld, nextPage) || page % pagesPerUnit == 0)
        {
            const size_t unit = page / pagesPerUnit;
            const bool behind = std::min((unit + 1) * pagesPerUnit, textPages) <= limit;
            unitGoesWhole = behind && page % pagesPerUnit == 0 && isWhollyFree(unit);
            unitSplits = !unitGoesWhole && !isWhollyFree(unit);
        }
        const bool goes = lines[page].dropped == 0 && (unitGoesWhole || (unitSplits && !isKept(page)));
        if (goes && run == SIZE_MAX)
            run = page;
        if (!goes && run != SIZE_MAX)
        {
            drop(run, page);
            run = SIZE_MAX;
        }
        if (!goes && lines[page].dropped == 0)
            lowestHeld = std::min(lowestHeld, page);
    }
    if (run != SIZE_MAX)
        drop(run, limit);
    firstHeld = lowestHeld;
    nextPage = std::max(nextPage, limit);
}

void StateTextBuffer::drop(size_t firstPage, size_t endPage) noexcept
{
    for (size_t page = firstPage; page < endPage; ++page)
    {
        const char* const bytes = base + page * pageBytes;
        uint32_t feeds = 0;
        for (size_t i = 0; i < pageBytes; ++i)
            feeds += bytes[i] == '\n' ? 1u : 0u;
        const void* last = feeds > 0 ? ::memrchr(bytes, '\n', pageBytes) : nullptr;
        lines[page].feeds = feeds;
        lines[page].lastFeedEnd =
            last != nullptr ? static_cast<uint16_t>(static_cast<const char*>(last) - bytes + 1) : uint16_t(0);
        lines[page].dropped = 1;
    }
    const size_t bytes = (endPage - firstPage) * pageBytes;
    ::madvise(base + firstPage * pageBytes, bytes, MADV_DONTNEED);
    droppedBytes += bytes;
}

StateTextPages::DroppedLines StateTextBuffer::droppedLinesBefore(size_t offset) const noexcept
{
    DroppedLines found;
    if (parsed.data() == nullptr)
        return found;
    const size_t textStart = static_cast<size_t>(parsed.data() - base);
    const size_t page = std::min((textStart + std::min(offset, parsed.size())) / pageBytes, nextPage);
    for (size_t p = 0; p < page; ++p)
        if (lines[p].dropped != 0)
        {
            found.feeds += lines[p].feeds;
            if (lines[p].lastFeedEnd != 0)
                found.lineStart = p * pageBytes + lines[p].lastFeedEnd - textStart;
        }
    return found;
}
} // namespace qix
