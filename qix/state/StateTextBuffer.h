#pragma once

#include <qix/core/StateTextParser.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qix
{
// The text of a large state file, read into memory of its own, mapped from
// the system rather than taken from the C library's heap, so that a document
// is in memory once while it is read and leaves no freed block in the heap
// after it (freeing a block that large makes the C library keep the memory
// freed later, the tree's among it). The pages the parser has passed leave
// memory as it goes: by the time the tree is whole, hardly any of the text is
// left. The bytes are read from the file once and checked once: what the
// file holds afterwards does not matter.
class StateTextBuffer final : public StateTextPages
{
public:
    // Texts shorter than this are read into a string as before: they cost
    // less there, and they are small next to their trees.
    static constexpr size_t smallest = size_t(1) << 20;
    // The bytes just behind the reading stay: the parser's position moves
    // back a little within what it is reading.
    static constexpr size_t keptBehind = size_t(1) << 16;
    // The last huge pages of the text, which give their pages back as the
    // reading passes them rather than whole once it is past them.
    static constexpr size_t fineUnits = 2;
    // The fewest pages of those that give theirs back that go in one call:
    // fewer are taken out of the processors' translations one by one, which
    // costs far more than a call for many on some systems (virtual machines).
    static constexpr size_t fewestPagesDropped = 48;

    StateTextBuffer() = default;
    StateTextBuffer(const StateTextBuffer&) = delete;
    StateTextBuffer& operator=(const StateTextBuffer&) = delete;
    ~StateTextBuffer() override;

    // Reads the rest of `input` when it is at least `smallest` bytes long and
    // strict UTF-8 (after a UTF-8 byte-order mark, up to the first zero
    // byte): then text() is the text to parse. False otherwise: takeBytes()
    // gives what was read, if anything, and the rest of the input is to be
    // read after it and the whole decoded as any other text.
    bool read(juce::InputStream& input);
    std::string_view text() const noexcept { return parsed; }
    std::string takeBytes();

    void passed(size_t offset, const Stretch* stretches, size_t count) override;
    DroppedLines droppedLinesBefore(size_t offset) const noexcept override;

    // Bytes of the text that have left memory so far.
    uint64_t getDroppedBytes() const noexcept { return droppedBytes; }
    // The calls that took them out of memory.
    uint64_t getDropCalls() const noexcept { return dropCalls; }

private:
    // What is known of each page of the text once it has left memory.
    struct PageLines
    {
        // Its line feeds, and the place after the last of them (0: none).
        uint32_t feeds;
        uint16_t lastFeedEnd;
        uint8_t dropped;
    };

    // The text's pages, and those of `lines`: mappings of their own, so that
    // nothing of the buffer is in the C library's heap either (a small block
    // left there while a tree is built keeps all the heap above it once the
    // tree is released).
    char* base = nullptr;
    size_t mappedBytes = 0;
    size_t textPages = 0;
    PageLines* lines = nullptr;
    size_t linesBytes = 0;
    // Bytes read into the mapping, and the text in them.
    size_t filled = 0;
    std::string_view parsed;
    // A byte read beyond the length the input gave (the file grew).
    std::string beyond;
    // Pages before `nextPage` have left memory, except those of
    // `heldUnits` kept for a stretch the parser may come back to, and those
    // of huge pages from `nextUnit` on, which the reading is not past yet.
    size_t nextPage = 0;
    size_t nextUnit = 0;
    // The last huge pages have given back theirs before this page but for
    // those kept.
    size_t fineGoneTo = 0;
    std::vector<size_t> heldUnits;
    // The pages kept for the stretches of the latest call, reused.
    std::vector<Stretch> kept;
    uint64_t droppedBytes = 0;
    uint64_t dropCalls = 0;

    void unmap() noexcept;
    void drop(size_t firstPage, size_t endPage) noexcept;
};
} // namespace qix
