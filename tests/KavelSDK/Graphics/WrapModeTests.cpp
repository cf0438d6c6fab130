// Frame and coordinate wrap modes: link propagation, the guard that keeps
// loading, copying and bulk setters from propagating, one undo step per
// propagated edit, and the integer vectors the shaders receive.

#include "KavelSDK/SdkRootTestSupport.h"
#include "qix/EditingTestSupport.h"

#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>
#include <graphics/Vector.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>
#include <qix/state/Accessor.h>

#include <gtest/gtest.h>

#include <array>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::CoordinateWrapModes;
using kavel::FrameWrapMode;
using kavel::FrameWrapModes;
using qix::FrameSidesLink;

using WrapSides = std::array<int64_t, 4>; // top, bottom, left, right

WrapSides wrapSidesOf(const FrameWrapModes& m)
{
    return {m.top.getValue(), m.bottom.getValue(), m.left.getValue(), m.right.getValue()};
}

class WrapModesTest : public sdktest::SdkRootTest
{
protected:
    template <class T>
    static qix::Ref<T> makeByClass(const char* name)
    {
        qix::Class* c = qix::findClass(name);
        return c != nullptr ? qix::Ref<T>(dynamic_cast<T*>(c->createObject())) : qix::Ref<T>();
    }

    static juce::String saveWrapModes(const qix::Object& object)
    {
        qix::StateObjectExporter exporter(0);
        exporter.exportObject(object, false);
        return exporter.getRootState()->toString();
    }

    static bool loadWrapModes(qix::Object& object, const juce::String& text)
    {
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        return state != nullptr && object.loadFromState(context, *state);
    }
};

TEST_F(WrapModesTest, AnEditedSideCarriesTheLinkedSidesAlong)
{
    struct Case
    {
        int64_t link;
        const char* side;
        int64_t mode;
        WrapSides expected;
    };
    const Case cases[] = {
        {FrameSidesLink::all, "left", FrameWrapMode::repeat, {3, 3, 3, 3}},
        {FrameSidesLink::all, "bottom", FrameWrapMode::mirroredRepeat, {4, 4, 4, 4}},
        {FrameSidesLink::leftRight, "left", FrameWrapMode::repeat, {0, 0, 3, 3}},
        {FrameSidesLink::leftRight, "right", FrameWrapMode::edge, {0, 0, 5, 5}},
        {FrameSidesLink::leftRight, "top", FrameWrapMode::black, {1, 0, 0, 0}},
        {FrameSidesLink::none, "left", FrameWrapMode::repeat, {0, 0, 3, 0}},
        {FrameSidesLink::none, "top", FrameWrapMode::white, {2, 0, 0, 0}},
        {FrameSidesLink::topBottom, "top", FrameWrapMode::black, {1, 1, 0, 0}},
        {FrameSidesLink::topBottom, "bottom", FrameWrapMode::white, {2, 2, 0, 0}},
        {FrameSidesLink::topBottom, "left", FrameWrapMode::repeat, {0, 0, 3, 0}},
        {FrameSidesLink::leftRightAndTopBottom, "bottom", FrameWrapMode::white, {2, 2, 0, 0}},
        {FrameSidesLink::leftRightAndTopBottom, "right", FrameWrapMode::blurredEdge, {0, 0, 6, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.side) + " under link " + juce::String(c.link));
        auto modes = makeByClass<FrameWrapModes>("FrameWrapModes");
        ASSERT_NE(modes.get(), nullptr);
        modes->link.setValue(c.link);
        auto* side = dynamic_cast<FrameWrapMode*>(modes->getVariableByName(c.side));
        ASSERT_NE(side, nullptr);
        side->setValue(c.mode);
        EXPECT_EQ(wrapSidesOf(*modes), c.expected);
    }
}

TEST_F(WrapModesTest, ChangingTheLinkLeavesTheSides)
{
    FrameWrapModes modes;
    modes.link.setValue(FrameSidesLink::none);
    modes.top.setValue(FrameWrapMode::black);
    modes.right.setValue(FrameWrapMode::edge);
    for (int64_t link : {FrameSidesLink::all, FrameSidesLink::leftRight, FrameSidesLink::topBottom})
    {
        modes.link.setValue(link);
        EXPECT_EQ(wrapSidesOf(modes), (WrapSides{1, 0, 0, 5})) << link;
    }
}

TEST_F(WrapModesTest, LoadingAndCopyingKeepSidesThatDifferUnderLinkAll)
{
    FrameWrapModes saved;
    saved.link.setValue(FrameSidesLink::none);
    saved.top.setValue(FrameWrapMode::black);
    saved.bottom.setValue(FrameWrapMode::white);
    saved.left.setValue(FrameWrapMode::repeat);
    saved.right.setValue(FrameWrapMode::edge);
    saved.link.setValue(FrameSidesLink::all);
    const juce::String text = saveWrapModes(saved);

    auto loaded = makeByClass<FrameWrapModes>("FrameWrapModes");
    ASSERT_TRUE(loadWrapModes(*loaded, text)) << text;
    EXPECT_EQ(loaded->link.getValue(), FrameSidesLink::all);
    EXPECT_EQ(wrapSidesOf(*loaded), (WrapSides{1, 2, 3, 5})) << text;

    auto copy = makeByClass<FrameWrapModes>("FrameWrapModes");
    saved.copyTo(*copy);
    EXPECT_EQ(wrapSidesOf(*copy), (WrapSides{1, 2, 3, 5}));

    // Once loaded, an edit propagates again: the guard did not stay raised.
    loaded->left.setValue(FrameWrapMode::mirroredRepeat);
    EXPECT_EQ(wrapSidesOf(*loaded), (WrapSides{4, 4, 4, 4}));
}

TEST_F(WrapModesTest, BulkSettersWriteEverySideAndReleaseTheirGuard)
{
    FrameWrapModes frame;
    frame.link.setValue(FrameSidesLink::none);
    frame.setAll(FrameWrapMode::edge);
    EXPECT_EQ(wrapSidesOf(frame), (WrapSides{5, 5, 5, 5}));
    EXPECT_FALSE(frame.hasFlag(qix::Object::BeingAssigned));
    frame.link.setValue(FrameSidesLink::all);
    frame.top.setValue(FrameWrapMode::white);
    EXPECT_EQ(wrapSidesOf(frame), (WrapSides{2, 2, 2, 2}));
    {
        // Inside an outer assignment the guard stays the outer one's.
        const qix::ScopedAssignment outer(frame);
        frame.setAll(FrameWrapMode::black);
        EXPECT_TRUE(frame.hasFlag(qix::Object::BeingAssigned));
        frame.top.setValue(FrameWrapMode::repeat);
        EXPECT_EQ(wrapSidesOf(frame), (WrapSides{3, 1, 1, 1})) << "no propagation while assigned";
    }

    CoordinateWrapModes coordinate;
    coordinate.setBoth(FrameWrapMode::white);
    EXPECT_EQ(coordinate.negative.getValue(), FrameWrapMode::white);
    EXPECT_EQ(coordinate.positive.getValue(), FrameWrapMode::white);
    EXPECT_FALSE(coordinate.hasFlag(qix::Object::BeingAssigned));
    coordinate.positive.setValue(FrameWrapMode::edge);
    EXPECT_EQ(coordinate.negative.getValue(), FrameWrapMode::edge);
}

TEST_F(WrapModesTest, DefaultOnlyWhileEverySideIsTransparent)
{
    auto fresh = makeByClass<FrameWrapModes>("FrameWrapModes");
    ASSERT_NE(fresh.get(), nullptr);
    EXPECT_EQ(fresh->link.getValue(), FrameSidesLink::all);
    EXPECT_TRUE(fresh->isDefault());
    fresh->link.setValue(FrameSidesLink::none);
    EXPECT_TRUE(fresh->isDefault()) << "the link does not count";
    for (const char* side : {"top", "bottom", "left", "right"})
    {
        FrameWrapModes modes;
        modes.link.setValue(FrameSidesLink::none);
        dynamic_cast<FrameWrapMode*>(modes.getVariableByName(side))->setValue(FrameWrapMode::black);
        EXPECT_FALSE(modes.isDefault()) << side;
    }
}

TEST_F(WrapModesTest, AssignedToIntegerVectorsInShaderOrder)
{
    FrameWrapModes frame;
    frame.link.setValue(FrameSidesLink::none);
    frame.top.setValue(FrameWrapMode::black);
    frame.bottom.setValue(FrameWrapMode::white);
    frame.left.setValue(FrameWrapMode::repeat);
    frame.right.setValue(FrameWrapMode::edge);
    graphics::IVector4d four;
    ASSERT_TRUE(frame.canAssignTo(four));
    frame.assignTo(four);
    EXPECT_EQ(four.getVector(), glm::ivec4(1, 2, 3, 5));

    CoordinateWrapModes coordinate;
    coordinate.linked.setValue(false);
    coordinate.negative.setValue(FrameWrapMode::mirroredRepeat);
    coordinate.positive.setValue(FrameWrapMode::blurredEdge);
    graphics::IVector2d two;
    ASSERT_TRUE(coordinate.canAssignTo(two));
    coordinate.assignTo(two);
    EXPECT_EQ(two.getVector(), glm::ivec2(4, 6));

    // The wrong vector is no target; the same class is an ordinary copy.
    EXPECT_FALSE(frame.canAssignTo(two));
    EXPECT_FALSE(coordinate.canAssignTo(four));
    FrameWrapModes target;
    ASSERT_TRUE(frame.canAssignTo(target));
    frame.assignTo(target);
    EXPECT_EQ(wrapSidesOf(target), (WrapSides{1, 2, 3, 5}));
    EXPECT_EQ(target.link.getValue(), FrameSidesLink::none);
}

TEST_F(WrapModesTest, CoordinateEndsFollowEachOtherOnlyWhileLinked)
{
    auto modes = makeByClass<CoordinateWrapModes>("CoordinateWrapModes");
    ASSERT_NE(modes.get(), nullptr);
    EXPECT_TRUE(modes->linked.getValue());
    EXPECT_EQ(modes->negative.getValue(), FrameWrapMode::repeat);
    EXPECT_EQ(modes->positive.getValue(), FrameWrapMode::repeat);
    EXPECT_TRUE(modes->isTransactionUnit());

    modes->negative.setValue(FrameWrapMode::edge);
    EXPECT_EQ(modes->positive.getValue(), FrameWrapMode::edge);

    modes->linked.setValue(false);
    EXPECT_EQ(modes->negative.getValue(), FrameWrapMode::edge) << "unlinking changes no end";
    modes->negative.setValue(FrameWrapMode::black);
    EXPECT_EQ(modes->positive.getValue(), FrameWrapMode::edge);
    modes->positive.setValue(FrameWrapMode::white);
    EXPECT_EQ(modes->negative.getValue(), FrameWrapMode::black);
}

// A space with a history whose root is a frame's wrap modes.
class WrapModesEditing : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override
    {
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        return kavel::createKavelSDKLibrary();
    }
    qix::Object* createRootObject() override
    {
        wrapModes = make<FrameWrapModes>("FrameWrapModes");
        return wrapModes;
    }
    FrameWrapModes* wrapModes = nullptr;
};

TEST_F(WrapModesEditing, APropagatedEditIsOneUndoStep)
{
    ASSERT_NE(wrapModes, nullptr);
    EXPECT_TRUE(wrapModes->isTransactionUnit());
    const int steps = numSteps();
    FrameWrapMode repeat;
    repeat.setValue(FrameWrapMode::repeat);
    service->accessor.assign(wrapModes->left, repeat, "Set left", nullptr);
    EXPECT_EQ(wrapSidesOf(*wrapModes), (WrapSides{3, 3, 3, 3}));
    EXPECT_EQ(numSteps(), steps + 1);

    history->undo();
    EXPECT_EQ(wrapSidesOf(*wrapModes), (WrapSides{0, 0, 0, 0}));
    history->redo();
    EXPECT_EQ(wrapSidesOf(*wrapModes), (WrapSides{3, 3, 3, 3}));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
