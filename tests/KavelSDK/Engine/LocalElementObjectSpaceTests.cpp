#include "EngineTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/LocalElementObjectSpace.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using enginetest::EngineTest;
using enginetest::TestNode;

namespace
{
// A node that says when it goes.
class TrackedNode : public TestNode
{
public:
    explicit TrackedNode(bool& goneFlag) : gone(goneFlag) {}
    ~TrackedNode() override { gone = true; }

private:
    bool& gone;
};

// Uids are drawn from the rendering service running on the test thread,
// started whole once for the suite.
using LocalSpaces = sdktest::SharedWholeStart<EngineTest>;

TEST_F(LocalSpaces, TheRootIsTheOneElementTheSpaceHolds)
{
    kavel::LocalElementObjectSpace space;
    EXPECT_FALSE(space.hasRootElement());
    auto* copy = new TestNode();
    space.setRootObject(copy, false);
    EXPECT_TRUE(space.hasRootElement());
    EXPECT_EQ(space.getRootElement(), copy);
    EXPECT_EQ(copy->getOwner(), &space);
    // The copy keeps a uid of its own rather than the root uid.
    EXPECT_NE(copy->getUid(), 1u);
    EXPECT_EQ(space.findObject(copy->getUid()), copy);

    space.clear();
    EXPECT_FALSE(space.hasRootElement());
    // And it can be filled again.
    auto* another = new TestNode();
    space.setRootObject(another, false);
    EXPECT_EQ(space.getRootElement(), another);
}

TEST_F(LocalSpaces, UidsTheCopyDoesNotHoldAreLookedUpInTheParentSpace)
{
    qix::ObjectSpace source("data");
    auto* original = new TestNode();
    original->setUid(0x42);
    source.setRootObject(original, false);
    qix::Ref<TestNode> keepElsewhere(new TestNode());
    TestNode* elsewhere = keepElsewhere.get();
    elsewhere->setUid(0x43);
    elsewhere->attach(&source, nullptr, original);

    kavel::LocalElementObjectSpace copySpace;
    auto* copy = new TestNode();
    copy->setUid(0x42);
    copySpace.setRootObject(copy, false);

    EXPECT_EQ(copySpace.findObject(0x43), nullptr);
    copySpace.setParentSpace(&source);
    EXPECT_EQ(copySpace.getParentSpace(), &source);
    // The copy's own uid first, then the space it was made from.
    EXPECT_EQ(copySpace.findObject(0x42), copy);
    EXPECT_EQ(copySpace.findObject(0x43), elsewhere);
    EXPECT_TRUE(copySpace.hasObject(0x43));
    EXPECT_FALSE(copySpace.hasObject(0x44));
    // The parent does not look into the copy.
    EXPECT_EQ(source.findObject(copy->getUid()), original);

    copySpace.setParentSpace(nullptr);
    EXPECT_EQ(copySpace.findObject(0x43), nullptr);
    elsewhere->detach();
}

TEST_F(LocalSpaces, DestroyingASpaceWithARootDeletesTheRoot)
{
    bool gone = false;
    {
        kavel::LocalElementObjectSpace space;
        space.setRootObject(new TrackedNode(gone), false);
        ASSERT_TRUE(space.hasRootElement());
    }
    EXPECT_TRUE(gone);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
