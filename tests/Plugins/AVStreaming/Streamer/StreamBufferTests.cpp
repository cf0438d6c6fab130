#include <Plugins/AVStreaming/Streamer/StreamBuffer.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
// Items that hold their own index.
class Buffer : public kavel::StreamBufferT<std::shared_ptr<int>>
{
public:
    using StreamBufferT::getNumItems;
    using StreamBufferT::StreamBufferT;

    Buffer& hold(std::initializer_list<int> indexes)
    {
        for (int i : indexes)
            getOrCreateItem(static_cast<uint64_t>(i)) = std::make_shared<int>(i);
        return *this;
    }
    Buffer& holdRange(int first, int last)
    {
        for (int i = first; i <= last; ++i)
            hold({i});
        return *this;
    }
    // Each run as {start, size}, head first.
    std::vector<std::pair<uint64_t, size_t>> getRuns() const
    {
        std::vector<std::pair<uint64_t, size_t>> result;
        for (const auto& run : runs)
            result.emplace_back(run.start, run.items.size());
        return result;
    }
    std::vector<int> heldIndexes() const
    {
        std::vector<int> result;
        for (int i = 0; i < static_cast<int>(length); ++i)
            if (containsItem(i))
                result.push_back(i);
        return result;
    }
};

struct WindowCase
{
    uint64_t length, bufferSize, backBufferSize;
    uint64_t expectedBufferSize, expectedBackBufferSize;
};

TEST(StreamBufferWindow, TheConstructorFitsTheWindowIntoTheStream)
{
    const WindowCase cases[] = {{30, 10, 20, 29, 0}, {0, 10, 20, 0, 0}, {100, 10, 20, 10, 20}, {31, 10, 20, 10, 20}};
    for (const WindowCase& c : cases)
    {
        Buffer buffer(c.length, c.bufferSize, c.backBufferSize, false);
        EXPECT_EQ(buffer.getBufferSize(), c.expectedBufferSize) << c.length;
        EXPECT_EQ(buffer.getBackBufferSize(), c.expectedBackBufferSize) << c.length;
    }
}

TEST(StreamBufferWindow, ASizeTooLargeForTheStreamIsClampedAndSaidSo)
{
    Buffer buffer(100, 10, 20, false);
    EXPECT_FALSE(buffer.setBufferSize(90));
    EXPECT_EQ(buffer.getBufferSize(), 79u);
    EXPECT_TRUE(buffer.setBufferSize(10));
    EXPECT_EQ(buffer.getBufferSize(), 10u);
    EXPECT_FALSE(buffer.setBackBufferSize(1000));
    EXPECT_EQ(buffer.getBackBufferSize(), 89u);
}

TEST(StreamBufferWindow, ShrinkingTheWindowEvictsUntilOneMoreItemFits)
{
    Buffer buffer(100, 20, 10, false);
    buffer.holdRange(0, 24);
    ASSERT_EQ(buffer.getNumItems(), 25u);
    EXPECT_TRUE(buffer.setBufferSize(0));
    EXPECT_EQ(buffer.getNumItems(), 10u);
    // Forward, the lowest items went first.
    EXPECT_EQ(buffer.heldIndexes().front(), 15);
}

TEST(StreamBufferIndexes, WrapIndexClampsOrWraps)
{
    struct Case
    {
        uint64_t length;
        bool looping;
        int32_t index, expected;
    };
    const Case cases[] = {{10, false, -3, 0}, {10, false, 12, 9}, {10, false, 4, 4}, {10, true, -3, 7},
                          {10, true, 12, 2},  {10, true, -20, 0}, {0, true, 5, -1},  {0, false, 5, -1}};
    for (const Case& c : cases)
    {
        Buffer buffer(c.length, 1, 0, c.looping);
        EXPECT_EQ(buffer.wrapIndex(c.index), c.expected) << c.length << (c.looping ? " looping " : " ") << c.index;
    }
}

TEST(StreamBufferIndexes, PositionsMapToItemsWithTheFractionInThePlayingDirection)
{
    Buffer buffer(10, 2, 0, false);
    double fraction = 0.0;
    EXPECT_EQ(buffer.getIndexAtPosition(3.25, &fraction), 3u);
    EXPECT_DOUBLE_EQ(fraction, 0.25);
    buffer.setLoopingAndDirection(false, 0);
    EXPECT_EQ(buffer.getIndexAtPosition(3.25, &fraction), 3u);
    EXPECT_DOUBLE_EQ(fraction, 0.75);
    EXPECT_EQ(buffer.getIndexAtPosition(42.0), 9u);
    EXPECT_EQ(buffer.getIndexAtPosition(-1.0), 0u);
    EXPECT_DOUBLE_EQ(buffer.wrapPosition(42.0), 10.0);
    buffer.setLoopingAndDirection(true, 1);
    EXPECT_DOUBLE_EQ(buffer.wrapPosition(-2.5), 7.5);
}

TEST(StreamBufferQueries, FindNextMissingIndexLooksInThePlayingDirection)
{
    Buffer forward(10, 5, 0, false);
    forward.holdRange(0, 4);
    EXPECT_EQ(forward.findNextMissingIndex(2), 5);
    EXPECT_EQ(forward.findNextMissingIndex(7), 7);

    Buffer backward(10, 5, 0, false);
    backward.holdRange(0, 2);
    backward.setLoopingAndDirection(true, 0);
    EXPECT_EQ(backward.findNextMissingIndex(2), 9);

    // Everything within the look-ahead held.
    Buffer full(10, 3, 0, false);
    full.holdRange(0, 5);
    EXPECT_EQ(full.findNextMissingIndex(1), -1);
}

TEST(StreamBufferQueries, CountsAndListsOfHeldItemsWrapPastTheEnd)
{
    Buffer buffer(10, 5, 0, true);
    buffer.hold({8, 9, 0, 1});
    EXPECT_EQ(buffer.countBufferedItems(8, 4), 4u);
    EXPECT_EQ(buffer.countBufferedItems(2, 5), 0u);
    // A window of the whole stream that starts past 0 ends where it starts.
    EXPECT_EQ(buffer.countBufferedItems(8, 10), 4u);
    EXPECT_EQ(buffer.countBufferedItems(5, 12), 4u);
    EXPECT_EQ(buffer.countBufferedItems(0, 10), 4u);
    EXPECT_TRUE(buffer.isIndexBuffered(-1));
    EXPECT_TRUE(buffer.isIndexBuffered(11));
    EXPECT_FALSE(buffer.isIndexBuffered(12));

    EXPECT_EQ(buffer.findFirstMissingInList(8, {9, 0, 3, 4}), 3);
    EXPECT_EQ(buffer.findFirstMissingInList(5, {9}), 5);
    EXPECT_EQ(buffer.findFirstMissingInList(8, {9, 0}), -1);
    uint64_t before = 0, after = 0;
    buffer.countHeldAround(9, before, after);
    EXPECT_EQ(before, 1u);
    EXPECT_EQ(after, 0u);
    buffer.countHeldAround(0, before, after);
    EXPECT_EQ(after, 1u);
}

TEST(StreamBufferRuns, AnItemBetweenTwoRunsJoinsThemIntoOne)
{
    Buffer buffer(20, 19, 0, false);
    buffer.holdRange(0, 4).holdRange(6, 9);
    ASSERT_EQ(buffer.getRuns().size(), 2u);
    buffer.hold({5});
    EXPECT_EQ(buffer.getRuns(), (std::vector<std::pair<uint64_t, size_t>>{{0, 10}}));
    EXPECT_EQ(buffer.getNumItems(), 10u);
    for (int i = 0; i <= 9; ++i)
        EXPECT_EQ(*buffer.getOrCreateItem(static_cast<uint64_t>(i)), i);
}

TEST(StreamBufferRuns, TheRunGrownLastIsTheHeadAndEvictionTakesTheTail)
{
    Buffer buffer(20, 19, 0, false);
    buffer.hold({10, 2, 11});
    EXPECT_EQ(buffer.getRuns(), (std::vector<std::pair<uint64_t, size_t>>{{10, 2}, {2, 1}}));
    buffer.hold({1});
    EXPECT_EQ(buffer.getRuns(), (std::vector<std::pair<uint64_t, size_t>>{{1, 2}, {10, 2}}));
    buffer.removeOneItem();
    EXPECT_EQ(buffer.heldIndexes(), (std::vector<int>{1, 2, 11}));
    buffer.setLoopingAndDirection(false, 0);
    buffer.removeOneItem();
    EXPECT_EQ(buffer.heldIndexes(), (std::vector<int>{1, 2}));
}

TEST(StreamBufferRuns, RemovingAnItemInsideARunSplitsIt)
{
    Buffer buffer(20, 19, 0, false);
    buffer.holdRange(0, 9);
    buffer.removeItem(4);
    buffer.removeItem(0);
    buffer.removeItem(9);
    EXPECT_EQ(buffer.getRuns(), (std::vector<std::pair<uint64_t, size_t>>{{5, 4}, {1, 3}}));
    EXPECT_EQ(*buffer.getOrCreateItem(6), 6);
    EXPECT_EQ(buffer.getNumItems(), 7u);
    buffer.clear();
    EXPECT_EQ(buffer.getNumItems(), 0u);
    EXPECT_TRUE(buffer.getRuns().empty());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
