#pragma once

#include <kedid/DisplayTypes.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

// The arrangement search: places the outputs that form one desktop without
// overlap inside one rectangle that is as full and as close to a target
// aspect ratio as possible, preferring placements that keep the outputs in
// the order of their identifiers. It packs the outputs with a maximal-
// rectangles bin packer (no rotation) into many bin sizes, under two
// placement rules, and keeps the best arrangement.
namespace kedid
{
struct OutputConfiguration;

struct Bound
{
    uint64_t width = 0;
    uint64_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    // Never below -1.
    int32_t id = -1;
    // The configuration the bound stands for; not owned, never read by the search.
    OutputConfiguration* configuration = nullptr;

    Bound() = default;
    Bound(Resolution resolution, Position position, int32_t id, OutputConfiguration* configuration);
    Bound(Resolution resolution, int32_t id, OutputConfiguration* configuration);
    Bound(uint64_t width, uint64_t height, int32_t id, OutputConfiguration* configuration);
    Bound(uint64_t width, uint64_t height, int32_t x, int32_t y, int32_t id, OutputConfiguration* configuration);
};

struct Arrangement
{
    // Largest right and bottom edges of the placed bounds.
    uint64_t width = 0;
    uint64_t height = 0;
    // In placing order.
    std::vector<Bound> bounds;
    // After a packing: the rightmost bound, or the bound that did not fit.
    Bound keyBound;
    // 1 when the bounds were sorted by size before packing.
    int32_t boundsSorted = 1;

    uint64_t getTotalBoundArea() const;
    // Width over height; 0 when either is 0.
    float getRatio() const;
    // Bound area over the arrangement's area; 0 without bounds or area.
    float getOccupation() const;
    // The key bound when it has a size, else the first bound reaching
    // furthest right, which then becomes the key bound.
    Bound getRightmostBound();
    bool getBound(size_t index, Bound& out) const;
    // The better of this and other for the target ratio: fuller, then closer
    // to the ratio, then fewer breaks of the identifier order.
    const Arrangement& selectBetter(const Arrangement& other, float targetRatio) const;
    // Neighbours, read top to bottom and left to right, whose identifiers do
    // not follow each other.
    int countIdBreaks() const;
};

// Rules for choosing a free rectangle to place a new one in.
enum class PackingRule
{
    shortestLeftover = 0,
    longestLeftover = 1,
    smallestArea = 2,
    lowestBottomEdge = 3,
    mostContact = 4,
    lowestRightEdge = 5
};

struct PackedRectangle
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const PackedRectangle&) const = default;
};

// Maximal-rectangles bin packing without rotation.
class RectanglePacker
{
public:
    RectanglePacker(int32_t binWidth, int32_t binHeight);

    void init(int32_t binWidth, int32_t binHeight);
    // The placed rectangle; {0, 0, 0, 0} when it does not fit anywhere.
    PackedRectangle insert(int32_t width, int32_t height, PackingRule rule);
    // Places the sizes best first; answers how many did not fit.
    size_t insertAll(std::vector<std::pair<int32_t, int32_t>>& sizes, std::vector<PackedRectangle>& placed,
                     PackingRule rule);
    float getFillRatio() const;

    const std::vector<PackedRectangle>& getUsedRectangles() const { return used; }
    const std::vector<PackedRectangle>& getFreeRectangles() const { return free; }

private:
    // Lower scores are better; false when no free rectangle holds the size.
    bool findPosition(int32_t width, int32_t height, PackingRule rule, PackedRectangle& position, int64_t& primary,
                      int64_t& secondary) const;
    int64_t contactScore(const PackedRectangle& candidate) const;
    void place(const PackedRectangle& rectangle);
    void pruneFreeList();

    int32_t binWidth = 0;
    int32_t binHeight = 0;
    std::vector<PackedRectangle> used;
    std::vector<PackedRectangle> free;
};

bool findBestArrangement(const std::vector<Bound>& bounds, Arrangement& out, juce::String& error, int sortBounds,
                         float targetRatio, Resolution maxResolution);
// packingMode 1 searches column first, 0 row first. Every arrangement found
// goes to the standard output after "Arrangement found:".
bool searchArrangements(std::vector<Bound> bounds, std::vector<Arrangement>& results, juce::String& error,
                        int packingMode, int sortBounds, Resolution maxResolution);
bool measureBounds(std::vector<Bound>& bounds, int sortBounds, Resolution maxResolution, juce::String& error,
                   uint64_t& widthSum, uint64_t& tallest, uint64_t& heightSum);
bool packBounds(uint64_t width, uint64_t height, const std::vector<Bound>& bounds, Arrangement& out, int packingMode);
// The next bin height after the failed packing whose key bound did not fit.
uint64_t growHeight(uint64_t height, uint64_t heightSum, const Arrangement& failed, Bound& saved);

std::ostream& operator<<(std::ostream& stream, const Bound& bound);
std::ostream& operator<<(std::ostream& stream, const Arrangement& arrangement);

namespace ArrangementMessages
{
inline constexpr const char* nothingFound = "No possible arrangement found with current restrictions.";
inline constexpr const char* tooWide = "A bound is bigger than the max resolution.";
inline constexpr const char* tooHigh = "A bound is higher than the max resolution.";
// Narrower than 2 pixels or without height: the search could not progress.
inline constexpr const char* tooSmall = "A bound is too small to be arranged (less than 2 pixels wide or 1 high).";
} // namespace ArrangementMessages
} // namespace kedid
