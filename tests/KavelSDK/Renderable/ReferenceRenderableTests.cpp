// Reference renderables in a composition on the whole start: the target drawn
// through a frame buffer at the reference's opacity or straight into the
// pass, nothing for an unresolved reference or one met again inside its own
// target, and what the reference answers for its name, change count,
// editability and validity.

#include "KavelSDK/Renderable/RenderableCompoTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/ReferenceRenderable.h>

#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using renderabletest::FillTestRenderable;
using renderabletest::PartHolderTestRenderable;

// The composition holds a renderable that holds, without drawing it, a
// renderable filling the target with red, then a shared reference to it at
// opacity 0.5.
class ReferenceRenderableTest : public renderabletest::CompoRenderingTest
{
protected:
    void arrange() override
    {
        holder = new PartHolderTestRenderable();
        fill = new FillTestRenderable();
        fill->label.setValue("fill", false);
        holder->part.set(fill, false);
        reference = new kavel::ReferenceRenderable();
        reference->referencer.shared.setValue(true, false);
        reference->opacity.setValue(0.5, false);
        compo->renderables.append(holder, false);
        compo->renderables.append(reference, false);
    }

    void SetUp() override
    {
        CompoRenderingTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        reference->referencer.address.setInternalElement(&holder->part);
        ASSERT_EQ(reference->referencer.address.getTarget(), fill);
    }

    PartHolderTestRenderable* holder = nullptr;
    FillTestRenderable* fill = nullptr;
    kavel::ReferenceRenderable* reference = nullptr;
};

TEST_F(ReferenceRenderableTest, TheTargetIsDrawnThroughAFrameBufferAtTheOpacityOrStraightThrough)
{
    const renderabletest::PictureCase cases[] = {
        {"screen at 0.5: the target's frame buffer under normal blending",
         [this] { reference->blendingMode.setValue(kavel::BlendingMode::screen); },
         {128, 0, 0, 128},
         1,
         1},
        {"pass-through: the target straight into the composition",
         [this] { reference->blendingMode.setValue(kavel::BlendingMode::passThrough); },
         {255, 0, 0, 255},
         1,
         0},
        {"unresolved: nothing",
         [this] { reference->referencer.address.setInternalElement(nullptr); },
         {0, 0, 0, 0},
         0,
         0},
    };
    for (const renderabletest::PictureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        reference->rasterizerInfos.releaseAll();
        reference->referencer.address.setInternalElement(&holder->part);
        reference->blendingMode.setValue(kavel::BlendingMode::normal);
        expectPicture(c, *fill, reference->rasterizerInfos);
    }
    // The unresolved reference is the referencer's to report; nothing else is.
    for (const juce::String& error : reportedStartingWith("error"))
        EXPECT_TRUE(error.endsWith("Unspecified reference")) << error;
}

// The holder draws a group that holds the red filler and a reference back
// to the group: the group is drawn again through the reference, and the
// reference met inside it draws nothing.
TEST_F(ReferenceRenderableTest, AReferenceInsideItsOwnTargetDrawsItOnceAndReportsTheCycleOnce)
{
    compo->renderables.remove(reference, true);
    reference = nullptr;
    auto* group = new kavel::GroupRenderable();
    group->placement.set(nullptr, false);
    holder->part.set(group, true);
    fill = new FillTestRenderable();
    group->renderables.append(fill, true);
    auto* inner = new kavel::ReferenceRenderable();
    inner->referencer.shared.setValue(true, false);
    inner->blendingMode.setValue(kavel::BlendingMode::passThrough);
    group->renderables.append(inner, true);
    inner->referencer.address.setInternalElement(&holder->part);
    ASSERT_EQ(inner->referencer.address.getTarget(), group);
    holder->drawsPart = true;

    step();
    EXPECT_TRUE(allPixelsNear(readCompo(), {255, 0, 0, 255}, 0));
    EXPECT_EQ(fill->renders, 2) << "once in the holder, once through the reference";
    qix::SuccessStatus first;
    EXPECT_FALSE(inner->checkValidity(first));
    EXPECT_EQ(first.getMessage(), "Cyclic reference dependencies");
    qix::SuccessStatus second;
    inner->checkValidity(second);
    EXPECT_NE(second.getMessage(), "Cyclic reference dependencies") << "reported once";
}

TEST_F(ReferenceRenderableTest, AReferenceIsNamedAndCountedAfterItsTargetAndValidatedAsDeprecated)
{
    EXPECT_EQ(reference->getFriendlyName(), reference->referencer.toString());
    const uint64_t before = reference->getChangeCount();
    fill->label.setValue("changed", true);
    EXPECT_NE(reference->getChangeCount(), before) << "the target changed";

    auto* other = new PartHolderTestRenderable();
    other->part.set(new FillTestRenderable(), false);
    other->label.setValue("other", false);
    compo->renderables.append(other, true);
    const juce::String name = reference->getFriendlyName();
    reference->referencer.address.setInternalElement(&other->part);
    EXPECT_EQ(reference->getFriendlyName(), reference->referencer.toString());
    EXPECT_NE(reference->getFriendlyName(), name) << "the name follows the address";

    qix::IgnoreVariableDependenciesDeclarator ignore;
    EXPECT_TRUE(reference->declareVariableDependencies(&reference->opacity, ignore));
    reference->blendingMode.setValue(kavel::BlendingMode::passThrough);
    EXPECT_FALSE(reference->declareVariableDependencies(&reference->opacity, ignore));

    qix::SuccessStatus status;
    EXPECT_FALSE(reference->checkValidity(status));
    EXPECT_TRUE(status.isWarning());
    EXPECT_TRUE(status.getMessage().contains(
        "is deprecated. Referencing renderable is still experimental import your content instead if possible."))
        << status.getMessage();

    reference->referencer.address.setInternalElement(nullptr);
    qix::SuccessStatus unresolved;
    EXPECT_FALSE(reference->checkValidity(unresolved));
    EXPECT_TRUE(unresolved.isError()) << unresolved.getMessage();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
