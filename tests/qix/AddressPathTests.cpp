#include <qix/core/VariableAddress.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Paths of every length around the two names kept in place, built from
// texts made here (so that a name copied wrongly would be freed under ASan).
std::vector<juce::String> namesOf(size_t count)
{
    std::vector<juce::String> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(juce::String("name") + juce::String(static_cast<int>(i)));
    return names;
}

qix::VariableAddress addressOf(size_t count)
{
    return qix::VariableAddress("data", 7 + count, namesOf(count));
}

const size_t lengths[] = {0, 1, 2, 3, 5};
} // namespace

TEST(AddressPaths, CopiesMovesAndAssignmentsKeepEveryName)
{
    for (const size_t from : lengths)
        for (const size_t to : lengths)
        {
            SCOPED_TRACE(testing::Message() << from << " names onto " << to);
            const qix::VariableAddress original = addressOf(from);
            ASSERT_EQ(original.getPath(), namesOf(from));

            qix::VariableAddress copied(original);
            EXPECT_EQ(copied, original);

            qix::VariableAddress assigned = addressOf(to);
            assigned = original;
            EXPECT_EQ(assigned, original);
            EXPECT_EQ(assigned.getPath(), namesOf(from));

            qix::VariableAddress source = addressOf(from);
            qix::VariableAddress moveAssigned = addressOf(to);
            moveAssigned = std::move(source);
            EXPECT_EQ(moveAssigned, original);
            source = addressOf(to); // a moved-from address is usable again
            EXPECT_EQ(source, addressOf(to));

            qix::VariableAddress movedFrom = addressOf(from);
            const qix::VariableAddress moved(std::move(movedFrom));
            EXPECT_EQ(moved, original);
            movedFrom = copied;
            EXPECT_EQ(movedFrom, original);

            // Order and equality look at every name, in place or not.
            EXPECT_FALSE(moved < original);
            EXPECT_FALSE(original < moved);
            EXPECT_EQ(original < addressOf(to), from < to) << "the uid (7 + length) decides";
        }
}

TEST(AddressPaths, APathThatGrowsAndShrinksKeepsItsNames)
{
    // An address reused for objects at several depths, as a tick reuses one
    // for every change it reads.
    qix::VariableAddress address;
    for (const size_t count : {3u, 0u, 2u, 5u, 1u, 2u, 0u, 4u})
    {
        address = addressOf(count);
        EXPECT_EQ(address.getPath(), namesOf(count));
        EXPECT_EQ(address.getPath().size(), count);
        EXPECT_EQ(address.getPath().empty(), count == 0);
        address.clear();
        EXPECT_TRUE(address.isEmpty());
        EXPECT_TRUE(address.getPath().empty());
    }
}

TEST(AddressPaths, TextAndOrderAreThoseOfTheNames)
{
    const qix::VariableAddress three("data", 0x1f, {"a", "b", "c"});
    EXPECT_EQ(three.toString(), "data @1f.a.b.c");
    const qix::VariableAddress two("data", 0x1f, {"a", "b"});
    EXPECT_TRUE(two < three) << "a path before any longer one it begins";
    EXPECT_FALSE(three < two);
    const qix::VariableAddress other("data", 0x1f, {"a", "b", "d"});
    EXPECT_TRUE(three < other);
    EXPECT_NE(three, other);
    EXPECT_EQ(three, qix::VariableAddress("data", 0x1f, {"a", "b", "c"}));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
