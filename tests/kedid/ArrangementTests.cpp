#include <kedid/Arrangement.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kedid;

namespace
{
constexpr Resolution maxSize{8192, 8192};

std::vector<Bound> fullHdBounds(int count)
{
    std::vector<Bound> bounds;
    for (int id = 0; id < count; ++id)
        bounds.emplace_back(uint64_t{1920}, uint64_t{1080}, id, nullptr);
    return bounds;
}

struct Placement
{
    int32_t id;
    int32_t x;
    int32_t y;

    bool operator==(const Placement&) const = default;
};

std::vector<Placement> placementsOf(const Arrangement& arrangement)
{
    std::vector<Placement> placements;
    for (const Bound& bound : arrangement.bounds)
        placements.push_back({bound.id, bound.x, bound.y});
    return placements;
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Runs the search with the standard output captured.
bool search(const std::vector<Bound>& bounds, Arrangement& out, juce::String& error, std::string& printed,
            int sortBounds = 1)
{
    testing::internal::CaptureStdout();
    const bool found = findBestArrangement(bounds, out, error, sortBounds, 1.0f, maxSize);
    printed = testing::internal::GetCapturedStdout();
    return found;
}
} // namespace

TEST(ArrangementSearch, TwoFullHdOutputsEndStacked)
{
    Arrangement best;
    juce::String error;
    std::string printed;
    ASSERT_TRUE(search(fullHdBounds(2), best, error, printed));
    EXPECT_EQ(best.width, 1920u);
    EXPECT_EQ(best.height, 2160u);
    EXPECT_FLOAT_EQ(best.getRatio(), 1920.0f / 2160.0f);
    EXPECT_EQ(placementsOf(best), (std::vector<Placement>{{0, 0, 0}, {1, 0, 1080}}));
    EXPECT_EQ(best.boundsSorted, 1);
    EXPECT_EQ(error, "");
    // Side by side, then stacked, by each of the two searches.
    EXPECT_EQ(countOf(printed, "Arrangement found:\n"), 4u);
    const std::string sideBySide = "Arrangement found:\n"
                                   "Arrangement:\n"
                                   "Width = 3840\n"
                                   "Height = 1080\n"
                                   "Ratio = 3.55556\n"
                                   "Occupation = 1\n"
                                   "Bound:\n\tId: 0\n\tWidth: 1920\n\tHeight: 1080\n\tX: 0\n\tY: 0\n"
                                   "Bound:\n\tId: 1\n\tWidth: 1920\n\tHeight: 1080\n\tX: 1920\n\tY: 0\n"
                                   "\n";
    EXPECT_EQ(printed.substr(0, sideBySide.size()), sideBySide);
}

TEST(ArrangementSearch, FourFullHdOutputsEndAsAGridInIdOrder)
{
    Arrangement best;
    juce::String error;
    std::string printed;
    ASSERT_TRUE(search(fullHdBounds(4), best, error, printed));
    EXPECT_EQ(best.width, 3840u);
    EXPECT_EQ(best.height, 2160u);
    EXPECT_EQ(placementsOf(best), (std::vector<Placement>{{0, 0, 0}, {1, 1920, 0}, {2, 0, 1080}, {3, 1920, 1080}}));
    EXPECT_EQ(best.countIdBreaks(), 0);

    // The column-first search finds the same grid transposed: as full and as
    // square, but with three breaks of the id order.
    std::vector<Arrangement> columnFirst;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(searchArrangements(fullHdBounds(4), columnFirst, error, 1, 1, maxSize));
    testing::internal::GetCapturedStdout();
    const auto transposed = std::find_if(columnFirst.begin(), columnFirst.end(),
                                         [](const Arrangement& a) { return a.width == 3840 && a.height == 2160; });
    ASSERT_NE(transposed, columnFirst.end());
    EXPECT_EQ(placementsOf(*transposed),
              (std::vector<Placement>{{0, 0, 0}, {1, 0, 1080}, {2, 1920, 0}, {3, 1920, 1080}}));
    EXPECT_EQ(transposed->countIdBreaks(), 3);
    EXPECT_EQ(transposed->getOccupation(), best.getOccupation());
    EXPECT_EQ(transposed->getRatio(), best.getRatio());
}

TEST(ArrangementSearch, BoundsItCannotArrangeAreRefusedBeforeAnyPacking)
{
    const struct
    {
        Bound bound;
        const char* message;
    } cases[] = {
        {Bound(uint64_t{8193}, uint64_t{1080}, 0, nullptr), ArrangementMessages::tooWide},
        {Bound(uint64_t{1920}, uint64_t{8193}, 0, nullptr), ArrangementMessages::tooHigh},
        // These would keep the search from ending: the bin would stop
        // narrowing, or stop growing.
        {Bound(uint64_t{1}, uint64_t{1080}, 0, nullptr), ArrangementMessages::tooSmall},
        {Bound(uint64_t{0}, uint64_t{1080}, 0, nullptr), ArrangementMessages::tooSmall},
        {Bound(uint64_t{1920}, uint64_t{0}, 0, nullptr), ArrangementMessages::tooSmall},
    };
    for (const auto& c : cases)
    {
        std::vector<Bound> bounds = fullHdBounds(1);
        bounds.push_back(c.bound);
        Arrangement best;
        juce::String error;
        std::string printed;
        EXPECT_FALSE(search(bounds, best, error, printed)) << c.message;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(printed, "");
        EXPECT_TRUE(best.bounds.empty());
    }
    Arrangement untouched;
    juce::String error = "as it was";
    std::string printed;
    EXPECT_FALSE(search({}, untouched, error, printed));
    EXPECT_EQ(error, "as it was");
}

TEST(ArrangementSearch, NarrowBoundsStillEnd)
{
    for (const uint64_t width : {2u, 3u})
    {
        std::vector<Bound> bounds;
        for (int id = 0; id < 3; ++id)
            bounds.emplace_back(width, uint64_t{1}, id, nullptr);
        Arrangement best;
        juce::String error;
        std::string printed;
        ASSERT_TRUE(search(bounds, best, error, printed)) << width;
        EXPECT_EQ(best.bounds.size(), 3u);
    }
}

// Whatever the sizes, the search ends and places every bound inside the
// arrangement without overlap.
TEST(ArrangementSearch, AnySetOfOutputsEndsWithoutOverlaps)
{
    std::mt19937 random(5863);
    std::uniform_int_distribution<uint64_t> side(16, 3000);
    std::uniform_int_distribution<int> count(1, 6);
    for (int round = 0; round < 150; ++round)
    {
        std::vector<Bound> bounds;
        const int n = count(random);
        for (int id = 0; id < n; ++id)
            bounds.emplace_back(side(random), side(random), id, nullptr);
        Arrangement best;
        juce::String error;
        std::string printed;
        if (!search(bounds, best, error, printed, round % 2))
        {
            EXPECT_EQ(error, ArrangementMessages::nothingFound);
            continue;
        }
        ASSERT_EQ(best.bounds.size(), bounds.size());
        std::set<int> ids;
        for (size_t i = 0; i < best.bounds.size(); ++i)
        {
            const Bound& a = best.bounds[i];
            ids.insert(a.id);
            EXPECT_GE(a.x, 0);
            EXPECT_GE(a.y, 0);
            EXPECT_LE(a.x + a.width, best.width);
            EXPECT_LE(a.y + a.height, best.height);
            for (size_t j = i + 1; j < best.bounds.size(); ++j)
            {
                const Bound& b = best.bounds[j];
                const bool apart =
                    a.x + static_cast<int64_t>(a.width) <= b.x || b.x + static_cast<int64_t>(b.width) <= a.x
                    || a.y + static_cast<int64_t>(a.height) <= b.y || b.y + static_cast<int64_t>(b.height) <= a.y;
                EXPECT_TRUE(apart) << "round " << round;
            }
        }
        EXPECT_EQ(ids.size(), bounds.size());
    }
}

TEST(ArrangementSearch, MeasuringLeavesAnOverWideBoundOutOfTheWidthButCountsItsHeight)
{
    std::vector<Bound> bounds = {Bound(uint64_t{5000}, uint64_t{100}, 0, nullptr),
                                 Bound(uint64_t{4000}, uint64_t{300}, 1, nullptr),
                                 Bound(uint64_t{3000}, uint64_t{200}, 2, nullptr)};
    uint64_t widthSum = 0;
    uint64_t tallest = 0;
    uint64_t heightSum = 0;
    juce::String error;
    ASSERT_TRUE(measureBounds(bounds, 0, maxSize, error, widthSum, tallest, heightSum));
    EXPECT_EQ(widthSum, 8000u);
    EXPECT_EQ(tallest, 300u);
    EXPECT_EQ(heightSum, 600u);
    // Sorting: longest side first, ties by height.
    std::vector<Bound> sorted = {Bound(uint64_t{100}, uint64_t{500}, 0, nullptr),
                                 Bound(uint64_t{500}, uint64_t{400}, 1, nullptr),
                                 Bound(uint64_t{800}, uint64_t{10}, 2, nullptr)};
    ASSERT_TRUE(measureBounds(sorted, 1, maxSize, error, widthSum, tallest, heightSum));
    EXPECT_EQ(sorted[0].id, 2);
    EXPECT_EQ(sorted[1].id, 0);
    EXPECT_EQ(sorted[2].id, 1);
}

// --- arrangement measures and the choice between two ----------------------------------

TEST(Arrangement, MeasuresOfEmptyAndFlatArrangementsAreZero)
{
    Arrangement arrangement;
    EXPECT_EQ(arrangement.getRatio(), 0.0f);
    EXPECT_EQ(arrangement.getOccupation(), 0.0f);
    arrangement.width = 100;
    EXPECT_EQ(arrangement.getRatio(), 0.0f);
    Bound bound;
    EXPECT_FALSE(arrangement.getBound(0, bound));
    EXPECT_EQ(bound.id, -1);
    EXPECT_EQ(Bound(uint64_t{1}, uint64_t{1}, -7, nullptr).id, -1);
}

TEST(Arrangement, TheRightmostBoundIsFoundOnceAndKept)
{
    Arrangement arrangement;
    arrangement.bounds = {Bound(uint64_t{100}, uint64_t{10}, 0, 0, 0, nullptr),
                          Bound(uint64_t{50}, uint64_t{10}, 50, 10, 1, nullptr),
                          Bound(uint64_t{20}, uint64_t{10}, 80, 20, 2, nullptr)};
    EXPECT_EQ(arrangement.getRightmostBound().id, 0);
    EXPECT_EQ(arrangement.keyBound.id, 0);
    arrangement.bounds[2].width = 200;
    EXPECT_EQ(arrangement.getRightmostBound().id, 0);
}

TEST(Arrangement, TheBetterArrangementIsFullerThenSquarerThenInIdOrder)
{
    const auto make = [](uint64_t width, uint64_t height, std::vector<Bound> bounds) {
        Arrangement arrangement;
        arrangement.width = width;
        arrangement.height = height;
        arrangement.bounds = std::move(bounds);
        return arrangement;
    };
    const Bound a0(uint64_t{100}, uint64_t{100}, 0, 0, 0, nullptr);
    const Bound b1right(uint64_t{100}, uint64_t{100}, 100, 0, 1, nullptr);
    const Bound b1below(uint64_t{100}, uint64_t{100}, 0, 100, 1, nullptr);
    const Arrangement full = make(200, 100, {a0, b1right});
    const Arrangement sparse = make(200, 200, {a0, b1right});
    const Arrangement tall = make(100, 200, {a0, b1below});
    const Arrangement square = make(200, 200,
                                    {a0, b1right, Bound(uint64_t{100}, uint64_t{100}, 0, 100, 2, nullptr),
                                     Bound(uint64_t{100}, uint64_t{100}, 100, 100, 3, nullptr)});
    const Arrangement squareOutOfOrder = make(200, 200,
                                              {a0, b1below, Bound(uint64_t{100}, uint64_t{100}, 100, 0, 2, nullptr),
                                               Bound(uint64_t{100}, uint64_t{100}, 100, 100, 3, nullptr)});
    const Arrangement empty;
    EXPECT_EQ(&full.selectBetter(sparse, 1.0f), &full);
    EXPECT_EQ(&sparse.selectBetter(full, 1.0f), &full);
    // Equally full: 2:1 and 1:2 are equally far from square; then id order.
    EXPECT_EQ(&tall.selectBetter(full, 1.0f), &tall);
    EXPECT_EQ(&full.selectBetter(tall, 1.0f), &full);
    EXPECT_EQ(&squareOutOfOrder.selectBetter(square, 1.0f), &square);
    EXPECT_EQ(&square.selectBetter(squareOutOfOrder, 1.0f), &square);
    EXPECT_EQ(&empty.selectBetter(full, 1.0f), &full);
    EXPECT_EQ(&full.selectBetter(empty, 1.0f), &full);
    // A wide target prefers the row.
    EXPECT_EQ(&tall.selectBetter(full, 2.0f), &full);
}

TEST(Arrangement, TextFormsListEveryBound)
{
    Arrangement arrangement;
    arrangement.width = 200;
    arrangement.height = 100;
    arrangement.bounds = {Bound(uint64_t{100}, uint64_t{100}, 0, 0, 10, nullptr),
                          Bound(uint64_t{100}, uint64_t{50}, 100, 0, 11, nullptr)};
    std::ostringstream text;
    text << arrangement;
    EXPECT_EQ(text.str(), "Arrangement:\nWidth = 200\nHeight = 100\nRatio = 2\nOccupation = 0.75\n"
                          "Bound:\n\tId: 10\n\tWidth: 100\n\tHeight: 100\n\tX: 0\n\tY: 0\n"
                          "Bound:\n\tId: 11\n\tWidth: 100\n\tHeight: 50\n\tX: 100\n\tY: 0\n");
}

// --- the rectangle packer ------------------------------------------------------------------

TEST(RectanglePacker, SplitsTheFreeSpaceAroundWhatItPlaces)
{
    RectanglePacker packer(200, 100);
    EXPECT_EQ(packer.insert(100, 50, PackingRule::lowestBottomEdge), (PackedRectangle{0, 0, 100, 50}));
    EXPECT_EQ(packer.getFreeRectangles(), (std::vector<PackedRectangle>{{0, 50, 200, 50}, {100, 0, 100, 100}}));
    EXPECT_EQ(packer.insert(100, 100, PackingRule::lowestBottomEdge), (PackedRectangle{100, 0, 100, 100}));
    EXPECT_EQ(packer.getFreeRectangles(), (std::vector<PackedRectangle>{{0, 50, 100, 50}}));
    EXPECT_FLOAT_EQ(packer.getFillRatio(), 0.75f);
}

TEST(RectanglePacker, RefusesWhatDoesNotFitAndFillsAWholeBin)
{
    RectanglePacker packer(100, 100);
    EXPECT_EQ(packer.insert(101, 10, PackingRule::shortestLeftover), PackedRectangle{});
    EXPECT_EQ(packer.insert(100, 100, PackingRule::shortestLeftover), (PackedRectangle{0, 0, 100, 100}));
    EXPECT_TRUE(packer.getFreeRectangles().empty());
    EXPECT_EQ(packer.insert(1, 1, PackingRule::shortestLeftover), PackedRectangle{});
    EXPECT_FLOAT_EQ(packer.getFillRatio(), 1.0f);
    packer.init(10, 10);
    EXPECT_TRUE(packer.getUsedRectangles().empty());
    EXPECT_EQ(packer.getFreeRectangles().size(), 1u);
    EXPECT_EQ(RectanglePacker(0, 0).getFillRatio(), 0.0f);
}

TEST(RectanglePacker, EachRuleChoosesItsPlace)
{
    // After 60 x 40 at the origin of 100 x 100, the free space is the band
    // below (0, 40, 100 x 60) and the band to the right (60, 0, 40 x 100).
    const struct
    {
        PackingRule rule;
        PackedRectangle expected;
    } cases[] = {
        {PackingRule::lowestBottomEdge, {60, 0, 30, 30}}, {PackingRule::lowestRightEdge, {0, 40, 30, 30}},
        {PackingRule::shortestLeftover, {60, 0, 30, 30}}, {PackingRule::longestLeftover, {60, 0, 30, 30}},
        {PackingRule::smallestArea, {60, 0, 30, 30}},     {PackingRule::mostContact, {0, 40, 30, 30}},
    };
    for (const auto& c : cases)
    {
        RectanglePacker packer(100, 100);
        packer.insert(60, 40, c.rule);
        EXPECT_EQ(packer.insert(30, 30, c.rule), c.expected) << static_cast<int>(c.rule);
    }
}

TEST(RectanglePacker, InsertAllPlacesTheBestFittingSizeFirst)
{
    RectanglePacker packer(100, 100);
    std::vector<std::pair<int32_t, int32_t>> sizes = {{30, 30}, {100, 100}, {50, 50}};
    std::vector<PackedRectangle> placed;
    EXPECT_EQ(packer.insertAll(sizes, placed, PackingRule::shortestLeftover), 2u);
    EXPECT_EQ(placed, (std::vector<PackedRectangle>{{0, 0, 100, 100}}));
    EXPECT_EQ(sizes.size(), 2u);

    packer.init(100, 100);
    sizes = {{50, 100}, {50, 50}, {50, 50}};
    EXPECT_EQ(packer.insertAll(sizes, placed, PackingRule::mostContact), 0u);
    EXPECT_EQ(placed.size(), 3u);
    EXPECT_FLOAT_EQ(packer.getFillRatio(), 1.0f);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
