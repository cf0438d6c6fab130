#include "KavelSDK/Element/VisitorTestSupport.h"
#include "KavelSDK/Layer/LayerPipelineTestSupport.h"

#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::ModifierStack;
using layertest::PipelineModifier;

class LayerModifiers : public layertest::LayerPipelineTest
{
protected:
    kavel::UniformTexture input;
    kavel::UniformTexture other;
    kavel::DepthMap depth;
    kavel::SimpleCanvas canvas;

    kavel::LayerTexture layerTexture() { return {&input, &depth, &canvas}; }
};

TEST_F(LayerModifiers, AStackRunsItsActiveModifiersInOrderAndStopsAtTheFirstWithoutAnAnswer)
{
    // Empty, and all inactive: the input unchanged.
    {
        ModifierStack stack;
        EXPECT_EQ(kavel::modifyTexture(stack.modifiers, canvas, &input, nullptr), &input);
        EXPECT_EQ(kavel::applyLayerModifiers(stack.modifiers, layerTexture()), &input);
        PipelineModifier* off = stack.add(false);
        off->passThrough = false;
        off->answer = &other;
        EXPECT_EQ(kavel::modifyTexture(stack.modifiers, canvas, &input, nullptr), &input);
        EXPECT_TRUE(off->seen.empty()) << "an inactive modifier is not run";
    }
    // [A, B]: B gets A's answer; B's none is the stack's, although A answered.
    {
        ModifierStack stack;
        PipelineModifier* a = stack.add();
        a->passThrough = false;
        a->answer = &other;
        PipelineModifier* b = stack.add();
        EXPECT_EQ(kavel::applyLayerModifiers(stack.modifiers, layerTexture()), &other);
        ASSERT_EQ(b->seen.size(), 1u);
        EXPECT_EQ(b->seen[0].texture, &other);
        EXPECT_EQ(b->lastInput.get(), &other);
        EXPECT_EQ(a->lastOutput.get(), &other);

        b->passThrough = false;
        b->answer = nullptr;
        PipelineModifier* c = stack.add();
        EXPECT_EQ(kavel::applyLayerModifiers(stack.modifiers, layerTexture()), nullptr);
        EXPECT_TRUE(c->seen.empty()) << "nothing runs after a failure";
    }
    // A modifier added while the stack runs is run in the same pass.
    {
        ModifierStack stack;
        PipelineModifier* first = stack.add();
        PipelineModifier* added = nullptr;
        first->whileModifying = [&]() {
            if (added == nullptr)
                added = stack.add();
        };
        kavel::applyLayerModifiers(stack.modifiers, layerTexture());
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->seen.size(), 1u);
    }
}

TEST_F(LayerModifiers, AModifierWithoutOutputDepthRemovesTheDepthForTheModifiersAfterIt)
{
    ModifierStack stack;
    PipelineModifier* keeps = stack.add();
    PipelineModifier* drops = stack.add();
    drops->dropsDepth = true;
    PipelineModifier* after = stack.add();
    kavel::applyLayerModifiers(stack.modifiers, layerTexture());
    EXPECT_EQ(keeps->inputDepths, std::vector<kavel::DepthMap*>{&depth});
    EXPECT_EQ(drops->inputDepths, std::vector<kavel::DepthMap*>{&depth});
    EXPECT_EQ(after->inputDepths, std::vector<kavel::DepthMap*>{nullptr});
    EXPECT_EQ(after->seen[0].depthMap, nullptr);
}

TEST_F(LayerModifiers, TheCurrentInputIsPublishedWhileAModifierRunsAndRestoredAfterwards)
{
    canvas.resolution = {320.0f, 240.0f};
    kavel::SimpleCanvas innerCanvas;
    const kavel::CurrentModifierInput& current = kavel::CurrentModifierInput::get();
    const auto expectIdle = [&current]() {
        EXPECT_EQ(current.canvasResolution, glm::vec2(0.0f));
        EXPECT_EQ(current.texture, nullptr);
        EXPECT_EQ(current.depthMap, nullptr);
        EXPECT_EQ(current.frameNumber, -1);
    };
    expectIdle();

    ModifierStack stack;
    PipelineModifier* outer = stack.add();
    auto* nested = new PipelineModifier();
    nested->passThrough = false;
    nested->answer = &other;
    outer->inner.append(nested, false);
    std::vector<layertest::SeenInput> afterNested;
    outer->whileModifying = [&]() {
        afterNested.push_back({current.canvasResolution, current.texture, current.depthMap, current.frameNumber});
    };

    EXPECT_EQ(kavel::applyLayerModifiers(stack.modifiers, layerTexture()), &input);
    ASSERT_EQ(outer->seen.size(), 1u);
    EXPECT_EQ(outer->seen[0].canvasResolution, glm::vec2(320.0f, 240.0f));
    EXPECT_EQ(outer->seen[0].texture, &input);
    EXPECT_EQ(outer->seen[0].depthMap, &depth);
    EXPECT_EQ(outer->seen[0].frameNumber, outer->getCurrentFrameNumber());
    ASSERT_EQ(nested->seen.size(), 1u);
    EXPECT_EQ(nested->seen[0].texture, &input);
    // Back to the outer modifier's input once the nested stack is done.
    ASSERT_EQ(afterNested.size(), 1u);
    EXPECT_EQ(afterNested[0].texture, &input);
    EXPECT_EQ(afterNested[0].canvasResolution, glm::vec2(320.0f, 240.0f));
    expectIdle();

    // Leaving by an exception restores it too.
    outer->whileModifying = nullptr;
    outer->throws = true;
    EXPECT_THROW(kavel::applyLayerModifiers(stack.modifiers, layerTexture()), std::runtime_error);
    expectIdle();
    EXPECT_EQ(outer->getTimingDepth(), 0) << "the timing ends on every way out";
}

TEST_F(LayerModifiers, OnlyActiveModifiersWithANonZeroIntensityAreEffective)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<bool, double>> modifiers;
        bool effective;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"inactive at 1, active at 0", {{false, 1.0}, {true, 0.0}}, false},
        {"active at 0.5", {{true, 0.5}}, true},
        {"active at NaN", {{true, std::nan("")}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModifierStack stack;
        for (const auto& [active, intensity] : c.modifiers)
            stack.add(active)->intensity.setValue(intensity, false);
        EXPECT_EQ(kavel::hasEffectiveModifier(stack.modifiers), c.effective);
    }
}

TEST_F(LayerModifiers, AHelpersHostCollectsEachActiveModifiersMasksThenTheModifier)
{
    ModifierStack stack;
    PipelineModifier* first = stack.add();
    auto* activeMask = layertest::append<layertest::PipelineMask>(first->masks);
    auto* inactiveMask = layertest::append<layertest::PipelineMask>(first->masks);
    inactiveMask->setActivation(qix::ActivationState::inactive);
    PipelineModifier* off = stack.add(false);
    layertest::append<layertest::PipelineMask>(off->masks);
    PipelineModifier* last = stack.add();

    layertest::RecordingHelpersHost host;
    kavel::acceptModifierMaskVisitors(stack.modifiers, host);
    EXPECT_EQ(host.added, (std::vector<const qix::Object*>{activeMask, inactiveMask, first, last}));
}

TEST_F(LayerModifiers, AnOlderModifierTakesItsCompositeMasksIntensityAndMasksAndDropsThePreview)
{
    const char* stored[] = {
        "'PipelineModifier {compositeMask = {opacity = 0.5, masks = {=> 'PipelineMask {opacity = 0.25}}}, "
        "previewMask = {opacity = 0.1}}",
        "'PipelineModifier {compositeMask = => 'Object {opacity = 0.5, masks = {=> 'PipelineMask {opacity = 0.25}}}}",
    };
    for (const char* text : stored)
    {
        SCOPED_TRACE(text);
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        ASSERT_NE(state, nullptr);
        const qix::Ref<PipelineModifier> modifier(new PipelineModifier());
        modifier->loadFromState(context, *state);
        EXPECT_DOUBLE_EQ(modifier->intensity.getValue(), 0.5);
        ASSERT_EQ(modifier->masks.size(), 1);
        EXPECT_DOUBLE_EQ(modifier->masks[0]->opacity.getValue(), 0.25);
        EXPECT_EQ(modifier->masks[0]->getOwner(), &modifier->masks);
    }
    // Without those, the stored values stay as they were.
    qix::ExecutionContext context;
    const qix::Ref<PipelineModifier> modifier(new PipelineModifier());
    modifier->loadFromState(context, *qix::State::parse(context, "'PipelineModifier {compositeMask = {}}", "test"));
    EXPECT_DOUBLE_EQ(modifier->intensity.getValue(), 1.0);
    EXPECT_EQ(modifier->masks.size(), 0);
}

TEST_F(LayerModifiers, AcceptReachesTheVisitOperationOfEachLayerCategory)
{
    const qix::Ref<layertest::PipelineUniformGenerator> generator(new layertest::PipelineUniformGenerator());
    generator->label.setValue("generator", false);
    auto* modifier = layertest::append<PipelineModifier>(generator->modifiers);
    modifier->label.setValue("modifier", false);
    auto* mask = layertest::append<layertest::PipelineMask>(modifier->masks);
    mask->label.setValue("mask", false);

    visittest::RecordingVisitor<kavel::DefaultElementVisitor> visitor;
    generator->accept(visitor);
    EXPECT_EQ(visitor.visits, (std::vector<juce::String>{"visitLayerGenerator generator", "visitLayerModifier modifier",
                                                         "visitMask mask"}));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
