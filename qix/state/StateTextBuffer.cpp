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

// Memory for a large text, filled in one go: a fault for each page costs far
// more than reading the file on some systems (virtual machines), and fresh
// memory is met there on every load. Only its first `used` bytes are filled,
// in huge pages where the system has them as far as the text fills them
// whole: a huge page is resident whole, and the end of the text, or a text
// shorter than one, would take one for half of it. Null when there is no
// memory.
char* mapAligned(size_t bytes, size_t used) noexcept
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
    if (const size_t whole = used / hugePageBytes * hugePageBytes; whole > 0)
        ::madvise(base, whole, MADV_HUGEPAGE);
    ::madvise(base, used, MADV_POPULATE_WRITE);
    return base;
}

// Memory of ordinary pages, straight from the system.
void* mapPages(size_t bytes) noexcept
{
    void* area = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return area == MAP_FAILED ? nullptr : area;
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
    if (lines != nullptr)
        ::munmap(lines, linesBytes);
    base = nullptr;
    lines = nullptr;
    mappedBytes = 0;
    linesBytes = 0;
    textPages = 0;
    filled = 0;
    parsed = {};
    nextPage = 0;
    nextUnit = 0;
    fineGoneTo = 0;
    heldUnits.clear();
    kept.clear();
}

bool StateTextBuffer::read(juce::InputStream& input)
{
    // A buffer read again holds the new text alone.
    unmap();
    beyond.clear();
    droppedBytes = 0;
    dropCalls = 0;
    const int64_t total = input.getTotalLength() - input.getPosition();
    if (total < 0 || static_cast<uint64_t>(total) < smallest || static_cast<uint64_t>(total) > SIZE_MAX / 4)
        return false;
    const auto size = static_cast<size_t>(total);
    textPages = wholePages(size);
    mappedBytes = (textPages + pagesPerUnit - 1) / pagesPerUnit * hugePageBytes;
    linesBytes = wholePages(textPages * sizeof(PageLines)) * pageBytes;
    base = mapAligned(mappedBytes, textPages * pageBytes);
    lines = static_cast<PageLines*>(mapPages(linesBytes));
    if (base == nullptr || lines == nullptr)
    {
        unmap();
        return false;
    }
    // Made before the tree, as the parser's own lists are.
    kept.reserve(128);
    heldUnits.reserve(16);
    // The text is checked piece by piece as it is read, while each piece is
    // still in the processor's cache: where it ends (a byte-order mark
    // before it, its first zero byte) and that it is strict UTF-8, up to the
    // start of the last character of each piece (the rest of which may be in
    // the next).
    size_t start = SIZE_MAX, checked = 0, end = SIZE_MAX;
    bool valid = true;
    const auto check = [&](bool whole) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(base);
        if (start == SIZE_MAX)
        {
            if (filled < 3 && !whole)
                return;
            start = filled >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
            checked = start;
        }
        if (end != SIZE_MAX || !valid)
            return;
        size_t to = filled;
        if (const void* zero = std::memchr(base + checked, 0, filled - checked))
        {
            end = static_cast<size_t>(static_cast<const char*>(zero) - base);
            to = end;
            whole = true;
        }
        for (size_t back = 0; !whole && back < 4 && to > checked; ++back)
            if ((bytes[--to] & 0xc0) != 0x80)
                break;
        valid = isValidUtf8(std::string_view(base + checked, to - checked));
        checked = to;
    };
    constexpr size_t piece = size_t(1) << 20;
    while (filled < size)
    {
        const int read = input.read(base + filled, static_cast<int>(std::min(size - filled, piece)));
        if (read <= 0)
            break;
        filled += static_cast<size_t>(read);
        check(false);
    }
    // A file that grew while it was read is read whole as a smaller one is.
    if (char more = 0; filled == size && input.read(&more, 1) == 1)
    {
        beyond.assign(1, more);
        return false;
    }
    check(true);

    const auto* bytes = reinterpret_cast<const uint8_t*>(base);
    if (filled >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return false;
    if (!valid)
        return false;
    parsed = std::string_view(base + start, (end != SIZE_MAX ? end : filled) - start);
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

    // The pages kept for the stretches, as ranges of pages in their order.
    kept.clear();
    for (size_t i = 0; i < count; ++i)
    {
        const size_t from = inBuffer(stretches[i].from);
        const size_t to = inBuffer(std::max(stretches[i].from, stretches[i].to));
        kept.push_back({(from > reach ? from - reach : 0) / pageBytes, (to + reach) / pageBytes + 1});
    }
    std::sort(kept.begin(), kept.end(), [](const Stretch& a, const Stretch& b) { return a.from < b.from; });
    size_t merged = 0;
    for (const auto& pages : kept)
    {
        if (merged > 0 && pages.from <= kept[merged - 1].to)
            kept[merged - 1].to = std::max(kept[merged - 1].to, pages.to);
        else
            kept[merged++] = pages;
    }
    kept.resize(merged);

    // The pages of a unit before `stop` that are neither gone nor kept go, in
    // runs; true when the unit still holds pages before `stop`.
    size_t range = 0;
    const auto goThrough = [&](size_t unit, size_t stop) {
        bool held = false;
        size_t run = SIZE_MAX;
        for (size_t page = unit * pagesPerUnit; page < stop; ++page)
        {
            while (range < kept.size() && kept[range].to <= page)
                ++range;
            const bool isKept = range < kept.size() && kept[range].from <= page;
            held = held || isKept;
            const bool goes = lines[page].dropped == 0 && !isKept;
            if (goes && run == SIZE_MAX)
                run = page;
            if (!goes && run != SIZE_MAX)
            {
                drop(run, page);
                run = SIZE_MAX;
            }
        }
        if (run != SIZE_MAX)
            drop(run, stop);
        return held;
    };

    // Taking pages out of a huge page splits it, and each change to the
    // mapping costs far more than its pages on some systems (virtual
    // machines): a huge page goes whole, in one call, once the reading is
    // past it. Only the last few near the end of the text give their pages
    // back as the reading passes them, so that the end of the text is not in
    // memory beside the whole tree; they do so once what the reading has
    // passed there is at least as much as what is still ahead of it, so that
    // the text left in memory halves with each call while the tree grows.
    // A huge page with a stretch in it keeps the stretch's pages and gives
    // its others back, and the kept ones go once no stretch holds them.
    std::erase_if(heldUnits,
                  [&](size_t unit) { return !goThrough(unit, std::min((unit + 1) * pagesPerUnit, textPages)); });
    const size_t units = (textPages + pagesPerUnit - 1) / pagesPerUnit;
    const size_t fineFrom = units > fineUnits ? units - fineUnits : 0;
    fineGoneTo = std::max(fineGoneTo, fineFrom * pagesPerUnit);
    const bool fineDue = limit >= fineGoneTo + std::max(textPages - limit, fewestPagesDropped);
    if (fineDue)
        fineGoneTo = limit;
    for (size_t unit = nextUnit; unit * pagesPerUnit < limit; ++unit)
    {
        if (unit >= fineFrom && !fineDue)
            break;
        const size_t end = std::min((unit + 1) * pagesPerUnit, textPages);
        if (end > limit && unit < fineFrom)
            break;
        const bool held = goThrough(unit, std::min(end, limit));
        // A unit the reading is in is gone through again next time.
        if (end > limit)
            break;
        nextUnit = unit + 1;
        if (held)
            heldUnits.push_back(unit);
    }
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
    ++dropCalls;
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
