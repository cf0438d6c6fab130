#include <kedid/Arrangement.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace kedid
{
namespace
{
constexpr int64_t worstScore = std::numeric_limits<int64_t>::max();

int32_t toInt32(uint64_t value)
{
    return static_cast<int32_t>(std::min<uint64_t>(value, std::numeric_limits<int32_t>::max()));
}

// |a - b| / base above the threshold, in single precision against a double
// threshold; a zero base counts any difference as infinitely large.
bool relativeDifferenceExceeds(float a, float b, float base, double threshold)
{
    const float difference = std::fabs(a - b);
    if (base == 0.0f)
        return difference > 0.0f;
    return static_cast<double>(difference / base) > threshold;
}

float inverse(float value)
{
    return value == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / value;
}

// How far a ratio is from the target, wide or tall.
float ratioScore(float ratio, float target)
{
    return std::max(std::fabs(inverse(ratio) - inverse(target)), std::fabs(ratio - target));
}

bool contains(const PackedRectangle& outer, const PackedRectangle& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && int64_t{inner.x} + inner.width <= int64_t{outer.x} + outer.width
           && int64_t{inner.y} + inner.height <= int64_t{outer.y} + outer.height;
}

int64_t intervalOverlap(int64_t a1, int64_t a2, int64_t b1, int64_t b2)
{
    if (a2 < b1 || b2 < a1)
        return 0;
    return std::min(a2, b2) - std::max(a1, b1);
}
} // namespace

// --- Bound ---------------------------------------------------------------------

Bound::Bound(Resolution resolution, Position position, int32_t id_, OutputConfiguration* configuration_)
    : width(resolution.width),
      height(resolution.height),
      x(position.x),
      y(position.y),
      id(std::max(id_, -1)),
      configuration(configuration_)
{
}

Bound::Bound(Resolution resolution, int32_t id_, OutputConfiguration* configuration_)
    : Bound(resolution, Position{}, id_, configuration_)
{
}

Bound::Bound(uint64_t width_, uint64_t height_, int32_t id_, OutputConfiguration* configuration_)
    : Bound(Resolution{width_, height_}, Position{}, id_, configuration_)
{
}

Bound::Bound(uint64_t width_, uint64_t height_, int32_t x_, int32_t y_, int32_t id_,
             OutputConfiguration* configuration_)
    : Bound(Resolution{width_, height_}, Position{x_, y_}, id_, configuration_)
{
}

// --- Arrangement ---------------------------------------------------------------

uint64_t Arrangement::getTotalBoundArea() const
{
    uint64_t area = 0;
    for (const Bound& bound : bounds)
        area += bound.width * bound.height;
    return area;
}

float Arrangement::getRatio() const
{
    if (width == 0 || height == 0)
        return 0.0f;
    return static_cast<float>(width) / static_cast<float>(height);
}

float Arrangement::getOccupation() const
{
    if (bounds.empty() || width == 0 || height == 0)
        return 0.0f;
    return static_cast<float>(getTotalBoundArea()) / static_cast<float>(width * height);
}

Bound Arrangement::getRightmostBound()
{
    if (keyBound.width != 0 && keyBound.height != 0)
        return keyBound;
    int64_t furthest = 0;
    const Bound* rightmost = nullptr;
    for (const Bound& bound : bounds)
    {
        const int64_t right = int64_t{bound.x} + static_cast<int64_t>(bound.width);
        if (right > furthest)
        {
            furthest = right;
            rightmost = &bound;
        }
    }
    if (rightmost != nullptr)
        keyBound = *rightmost;
    return keyBound;
}

bool Arrangement::getBound(size_t index, Bound& out) const
{
    if (index >= bounds.size())
    {
        out = Bound();
        return false;
    }
    out = bounds[index];
    return true;
}

const Arrangement& Arrangement::selectBetter(const Arrangement& other, float targetRatio) const
{
    const Arrangement& a = *this;
    const Arrangement& b = other;
    if (a.bounds.empty())
        return b;
    if (b.bounds.empty())
        return a;
    const float occupationA = a.getOccupation();
    const float occupationB = b.getOccupation();
    if (relativeDifferenceExceeds(occupationA, occupationB, occupationA, 0.1))
    {
        if (occupationA > occupationB)
            return a;
        if (occupationA < occupationB)
            return b;
    }
    const float scoreA = ratioScore(a.getRatio(), targetRatio);
    const float scoreB = ratioScore(b.getRatio(), targetRatio);
    if (scoreA != scoreB && relativeDifferenceExceeds(scoreA, scoreB, scoreB, 0.05))
        return scoreA < scoreB ? a : b;
    return b.countIdBreaks() < a.countIdBreaks() ? b : a;
}

int Arrangement::countIdBreaks() const
{
    std::vector<Bound> reading = bounds;
    std::stable_sort(reading.begin(), reading.end(),
                     [](const Bound& p, const Bound& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
    int breaks = 0;
    for (size_t i = 1; i < reading.size(); ++i)
        if (int64_t{reading[i].id} != int64_t{reading[i - 1].id} + 1)
            ++breaks;
    return breaks;
}

// --- RectanglePacker -------------------------------------------------------------

RectanglePacker::RectanglePacker(int32_t width, int32_t height)
{
    init(width, height);
}

void RectanglePacker::init(int32_t width, int32_t height)
{
    binWidth = width;
    binHeight = height;
    used.clear();
    free.clear();
    free.push_back({0, 0, width, height});
}

int64_t RectanglePacker::contactScore(const PackedRectangle& c) const
{
    int64_t score = 0;
    const int64_t right = int64_t{c.x} + c.width;
    const int64_t bottom = int64_t{c.y} + c.height;
    if (c.x == 0 || right == binWidth)
        score += c.height;
    if (c.y == 0 || bottom == binHeight)
        score += c.width;
    for (const PackedRectangle& u : used)
    {
        const int64_t usedRight = int64_t{u.x} + u.width;
        const int64_t usedBottom = int64_t{u.y} + u.height;
        if (u.x == right || usedRight == c.x)
            score += intervalOverlap(u.y, usedBottom, c.y, bottom);
        if (u.y == bottom || usedBottom == c.y)
            score += intervalOverlap(u.x, usedRight, c.x, right);
    }
    return score;
}

bool RectanglePacker::findPosition(int32_t width, int32_t height, PackingRule rule, PackedRectangle& position,
                                   int64_t& bestPrimary, int64_t& bestSecondary) const
{
    bestPrimary = worstScore;
    bestSecondary = worstScore;
    bool found = false;
    for (const PackedRectangle& f : free)
    {
        if (f.width < width || f.height < height)
            continue;
        const int64_t leftoverX = std::abs(int64_t{f.width} - width);
        const int64_t leftoverY = std::abs(int64_t{f.height} - height);
        int64_t primary = 0;
        int64_t secondary = 0;
        switch (rule)
        {
            case PackingRule::shortestLeftover:
                primary = std::min(leftoverX, leftoverY);
                secondary = std::max(leftoverX, leftoverY);
                break;
            case PackingRule::longestLeftover:
                primary = std::max(leftoverX, leftoverY);
                secondary = std::min(leftoverX, leftoverY);
                break;
            case PackingRule::smallestArea:
                primary = int64_t{f.width} * f.height - int64_t{width} * height;
                secondary = std::min(leftoverX, leftoverY);
                break;
            case PackingRule::lowestBottomEdge:
                primary = int64_t{f.y} + height;
                secondary = f.x;
                break;
            case PackingRule::lowestRightEdge:
                primary = int64_t{f.x} + width;
                secondary = f.y;
                break;
            case PackingRule::mostContact:
                // Negated, so that lower is better as for the other rules.
                primary = -contactScore({f.x, f.y, width, height});
                secondary = 0;
                break;
        }
        if (!found || primary < bestPrimary || (primary == bestPrimary && secondary < bestSecondary))
        {
            bestPrimary = primary;
            bestSecondary = secondary;
            position = {f.x, f.y, width, height};
            found = true;
        }
    }
    return found;
}

PackedRectangle RectanglePacker::insert(int32_t width, int32_t height, PackingRule rule)
{
    PackedRectangle position;
    int64_t primary = 0;
    int64_t secondary = 0;
    if (!findPosition(width, height, rule, position, primary, secondary))
        return {};
    place(position);
    return position;
}

void RectanglePacker::place(const PackedRectangle& r)
{
    const int64_t placedRight = int64_t{r.x} + r.width;
    const int64_t placedBottom = int64_t{r.y} + r.height;
    size_t count = free.size();
    for (size_t i = 0; i < count;)
    {
        const PackedRectangle f = free[i];
        const int64_t freeRight = int64_t{f.x} + f.width;
        const int64_t freeBottom = int64_t{f.y} + f.height;
        const bool overlaps = r.x < freeRight && placedRight > f.x && r.y < freeBottom && placedBottom > f.y;
        if (!overlaps)
        {
            ++i;
            continue;
        }
        if (f.y < r.y)
            free.push_back({f.x, f.y, f.width, r.y - f.y});
        if (placedBottom < freeBottom)
            free.push_back(
                {f.x, static_cast<int32_t>(placedBottom), f.width, static_cast<int32_t>(freeBottom - placedBottom)});
        if (f.x < r.x)
            free.push_back({f.x, f.y, r.x - f.x, f.height});
        if (placedRight < freeRight)
            free.push_back(
                {static_cast<int32_t>(placedRight), f.y, static_cast<int32_t>(freeRight - placedRight), f.height});
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(i));
        --count;
    }
    pruneFreeList();
    used.push_back(r);
}

void RectanglePacker::pruneFreeList()
{
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(free.size()); ++i)
    {
        for (std::ptrdiff_t j = i + 1; j < static_cast<std::ptrdiff_t>(free.size()); ++j)
        {
            if (contains(free[static_cast<size_t>(j)], free[static_cast<size_t>(i)]))
            {
                free.erase(free.begin() + i);
                --i;
                break;
            }
            if (contains(free[static_cast<size_t>(i)], free[static_cast<size_t>(j)]))
            {
                free.erase(free.begin() + j);
                --j;
            }
        }
    }
}

size_t RectanglePacker::insertAll(std::vector<std::pair<int32_t, int32_t>>& sizes, std::vector<PackedRectangle>& placed,
                                  PackingRule rule)
{
    placed.clear();
    while (!sizes.empty())
    {
        int64_t bestPrimary = worstScore;
        int64_t bestSecondary = worstScore;
        size_t bestIndex = sizes.size();
        PackedRectangle bestPosition;
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            PackedRectangle position;
            int64_t primary = 0;
            int64_t secondary = 0;
            if (!findPosition(sizes[i].first, sizes[i].second, rule, position, primary, secondary))
                continue;
            if (bestIndex == sizes.size() || primary < bestPrimary
                || (primary == bestPrimary && secondary < bestSecondary))
            {
                bestPrimary = primary;
                bestSecondary = secondary;
                bestIndex = i;
                bestPosition = position;
            }
        }
        if (bestIndex == sizes.size())
            break;
        place(bestPosition);
        placed.push_back(bestPosition);
        sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(bestIndex));
    }
    return sizes.size();
}

float RectanglePacker::getFillRatio() const
{
    const int64_t binArea = int64_t{binWidth} * binHeight;
    if (binArea <= 0)
        return 0.0f;
    int64_t area = 0;
    for (const PackedRectangle& u : used)
        area += int64_t{u.width} * u.height;
    return static_cast<float>(area) / static_cast<float>(binArea);
}

// --- search ------------------------------------------------------------------------

bool measureBounds(std::vector<Bound>& bounds, int sortBounds, Resolution maxResolution, juce::String& error,
                   uint64_t& widthSum, uint64_t& tallest, uint64_t& heightSum)
{
    widthSum = 0;
    tallest = 0;
    heightSum = 0;
    if (sortBounds == 1)
        std::stable_sort(bounds.begin(), bounds.end(), [](const Bound& a, const Bound& b) {
            const uint64_t longestA = std::max(a.width, a.height);
            const uint64_t longestB = std::max(b.width, b.height);
            return longestA != longestB ? longestA > longestB : a.height > b.height;
        });
    for (const Bound& bound : bounds)
    {
        // The search narrows the bin by half the rightmost width and heightens
        // it by the height of a bound that did not fit: it needs both.
        if (bound.width < 2 || bound.height == 0)
        {
            error = ArrangementMessages::tooSmall;
            return false;
        }
        if (bound.width > maxResolution.width)
        {
            error = ArrangementMessages::tooWide;
            return false;
        }
        if (widthSum + bound.width <= maxResolution.width)
            widthSum += bound.width;
        heightSum += bound.height;
        if (bound.height > maxResolution.height)
        {
            error = ArrangementMessages::tooHigh;
            return false;
        }
        tallest = std::max(tallest, bound.height);
    }
    return true;
}

bool packBounds(uint64_t width, uint64_t height, const std::vector<Bound>& bounds, Arrangement& out, int packingMode)
{
    RectanglePacker packer(toInt32(width), toInt32(height));
    const PackingRule rule = packingMode == 1 ? PackingRule::lowestRightEdge : PackingRule::lowestBottomEdge;
    uint64_t right = 0;
    uint64_t bottom = 0;
    for (const Bound& bound : bounds)
    {
        const PackedRectangle rectangle = packer.insert(toInt32(bound.width), toInt32(bound.height), rule);
        if (rectangle.height <= 0)
        {
            out.keyBound = bound;
            return false;
        }
        Bound placed = bound;
        placed.x = rectangle.x;
        placed.y = rectangle.y;
        out.bounds.push_back(placed);
        const uint64_t placedRight = static_cast<uint64_t>(placed.x) + placed.width;
        if (right < placedRight)
        {
            out.keyBound = placed;
            right = placedRight;
        }
        bottom = std::max(bottom, static_cast<uint64_t>(placed.y) + placed.height);
    }
    out.width = right;
    out.height = bottom;
    return true;
}

uint64_t growHeight(uint64_t height, uint64_t heightSum, const Arrangement& failed, Bound& saved)
{
    const Bound& missing = failed.keyBound;
    if (saved.height < missing.height)
    {
        height += missing.height - saved.height;
        saved = missing;
    }
    else
    {
        height += missing.height;
    }
    return std::min(height, heightSum);
}

bool searchArrangements(std::vector<Bound> bounds, std::vector<Arrangement>& results, juce::String& error,
                        int packingMode, int sortBounds, Resolution maxResolution)
{
    uint64_t widthSum = 0;
    uint64_t tallest = 0;
    uint64_t heightSum = 0;
    if (!measureBounds(bounds, sortBounds, maxResolution, error, widthSum, tallest, heightSum))
        return false;
    uint64_t height = tallest;
    uint64_t width = widthSum;
    Bound saved;
    while (height <= heightSum && height <= maxResolution.height)
    {
        Arrangement arrangement;
        arrangement.boundsSorted = sortBounds;
        if (packBounds(width, height, bounds, arrangement, packingMode))
        {
            std::cout << "Arrangement found:\n" << arrangement << std::endl;
            const Bound rightmost = arrangement.getRightmostBound();
            width = arrangement.width - rightmost.width / 2;
            height = arrangement.height;
            results.push_back(std::move(arrangement));
        }
        else if (height == heightSum)
        {
            height = height + 1;
        }
        else
        {
            height = growHeight(height, heightSum, arrangement, saved);
        }
    }
    return true;
}

bool findBestArrangement(const std::vector<Bound>& bounds, Arrangement& out, juce::String& error, int sortBounds,
                         float targetRatio, Resolution maxResolution)
{
    if (bounds.empty())
        return false;
    std::vector<Arrangement> results;
    if (!searchArrangements(bounds, results, error, 1, sortBounds, maxResolution))
        return false;
    searchArrangements(bounds, results, error, 0, sortBounds, maxResolution);
    if (results.empty())
    {
        error = ArrangementMessages::nothingFound;
        return false;
    }
    Arrangement best;
    best.boundsSorted = sortBounds;
    for (const Arrangement& result : results)
        best = best.selectBetter(result, targetRatio);
    out = std::move(best);
    return true;
}

// --- text -----------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& stream, const Bound& bound)
{
    stream << "Bound:" << std::endl;
    stream << "\tId: " << bound.id << std::endl;
    stream << "\tWidth: " << bound.width << std::endl;
    stream << "\tHeight: " << bound.height << std::endl;
    stream << "\tX: " << bound.x << std::endl;
    stream << "\tY: " << bound.y;
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const Arrangement& arrangement)
{
    stream << "Arrangement:" << std::endl;
    stream << "Width = " << arrangement.width << std::endl;
    stream << "Height = " << arrangement.height << std::endl;
    stream << "Ratio = " << arrangement.getRatio() << std::endl;
    stream << "Occupation = " << arrangement.getOccupation() << std::endl;
    for (const Bound& bound : arrangement.bounds)
        stream << bound << std::endl;
    return stream;
}
} // namespace kedid
