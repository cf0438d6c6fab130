// Stacks of real colour modifiers, run on their own and in a layer's
// generator and renderer stacks.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::ModifierDrawing;

class ModifierStack : public ModifierDrawing
{
protected:
    // A stack of an inactive invert, a grayscale and a probe that writes
    // down what reaches it.
    struct Stack
    {
        kavel::ColorLayerModifier* skipped = nullptr;
        kavel::ColorLayerModifier* grey = nullptr;
        layertest::PipelineModifier* probe = nullptr;
    };

    static Stack fill(qix::OwnedVector<kavel::LayerModifier>& modifiers, bool live = false)
    {
        Stack s;
        s.skipped = append<kavel::ColorLayerModifier>(modifiers, "InvertLayerModifier", live);
        s.grey = append<kavel::ColorLayerModifier>(modifiers, "GrayscaleLayerModifier", live);
        s.probe = new layertest::PipelineModifier();
        modifiers.append(s.probe, live);
        if (s.skipped != nullptr)
            s.skipped->setActivation(qix::ActivationState::inactive);
        return s;
    }

    // The skipped modifier ran nothing; the grayscale got the stack's input
    // and its depth; the probe got the grayscale's texture and the same depth.
    static void expectSkippedAndDepthKept(const Stack& s, kavel::Texture* input, kavel::DepthMap* depth)
    {
        ASSERT_NE(s.skipped, nullptr);
        ASSERT_NE(s.grey, nullptr);
        EXPECT_EQ(s.skipped->lastInput.get(), nullptr);
        EXPECT_EQ(s.skipped->getModifyColorTexture().inputTexture.get(), nullptr);
        EXPECT_EQ(s.grey->lastInput.get(), input);
        EXPECT_EQ(s.grey->getModifyColorTexture().inputTexture.get(), input);
        ASSERT_FALSE(s.probe->seen.empty());
        EXPECT_EQ(s.probe->seen.back().texture, &s.grey->getModifyColorTexture());
        ASSERT_FALSE(s.probe->inputDepths.empty());
        EXPECT_EQ(s.probe->inputDepths.back(), depth);
        EXPECT_EQ(s.probe->seen.back().depthMap, depth);
    }
};

TEST_F(ModifierStack, AnInactiveModifierIsSkippedAndTheDepthMapPassesThroughColourModifiers)
{
    kavel::UniformTexture input;
    kavel::DepthMap depth;
    kavel::SimpleCanvas canvas;
    canvas.resolution = {8.0f, 8.0f};
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    const Stack s = fill(modifiers);
    EXPECT_EQ(kavel::applyLayerModifiers(modifiers, {&input, &depth, &canvas}), &s.grey->getModifyColorTexture());
    expectSkippedAndDepthKept(s, &input, &depth);
    EXPECT_EQ(s.grey->getOutputDepthMap({&input, &depth, &canvas}), &depth);
}

TEST_F(ModifierStack, InAGeneratorsStackAndInARenderersStack)
{
    auto* generatorWithDepth = layertest::put<modifiertest::DepthUniformGenerator>(layer->generator);
    ASSERT_NE(generatorWithDepth, nullptr);
    generatorWithDepth->picture.color.setValue(0.2, 0.4, 0.6, 1.0);
    const Stack inGenerator = fill(generatorWithDepth->modifiers, true);
    const Stack inRenderer = fill(single->modifiers, true);
    const std::vector<layertest::Rgba> pixels = renderLayer();

    expectSkippedAndDepthKept(inGenerator, &generatorWithDepth->picture, &generatorWithDepth->depth);
    // The renderer's stack starts from what the generator's gave.
    ASSERT_NE(inRenderer.grey, nullptr);
    ASSERT_NE(inRenderer.grey->lastInput.get(), nullptr);
    EXPECT_EQ(inRenderer.skipped->lastInput.get(), nullptr);
    ASSERT_FALSE(inRenderer.probe->seen.empty());
    EXPECT_EQ(inRenderer.probe->seen.back().texture, &inRenderer.grey->getModifyColorTexture());
    EXPECT_EQ(inRenderer.probe->inputDepths.back(), &generatorWithDepth->depth);

    // Grey twice over the colour, the inverts skipped.
    const float y = 0.2989f * 0.2f + 0.587f * 0.4f + 0.114f * 0.6f;
    const float twice = (0.2989f + 0.587f + 0.114f) * y;
    EXPECT_TRUE(allPixelsNear(pixels, {channel(twice), channel(twice), channel(twice), 255}, 1));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
