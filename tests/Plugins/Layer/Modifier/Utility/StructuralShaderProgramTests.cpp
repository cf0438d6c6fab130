// The programs a renderer generates from what the structural modifiers hand
// out, over a test colour modifier, pass the reference compiler, vertex and
// fragment stages linked.

#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"

#include <Plugins/Layer/Modifier/Utility/StructuralLayerModifiers.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using StructuralShaderProgram = modifiertest::ModifierShaderProgram;

TEST_F(StructuralShaderProgram, TheMaskMixedAndApplyMaskChainsOverAColourModifierValidate)
{
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.25f, 0.75f, 1.0f}});
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 9.0f};
    struct Case
    {
        const char* what;
        const char* outer;
        double intensity;
    };
    // At 0.5 each hands out its mixing texture around the colour modifier's.
    const Case cases[] = {{"group", "GroupLayerModifier", 0.5},
                          {"mask", "MaskLayerModifier", 0.5},
                          {"mask at full intensity", "MaskLayerModifier", 1.0}};
    for (const Case& c : cases)
    {
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        kavel::LayerModifier* outer = append(modifiers, c.outer);
        ASSERT_NE(outer, nullptr);
        outer->intensity.setValue(c.intensity, false);
        if (auto* group = qix::Object::castTo<kavel::GroupLayerModifier>(outer))
        {
            kavel::LayerModifier* inner = append(group->modifiers, "LevelCurveProbeLayerModifier");
            ASSERT_NE(inner, nullptr);
            inner->activation.setValue(qix::ActivationState::active);
        }
        outer->activation.setValue(qix::ActivationState::active);
        // The colour modifier first, then the mask modifier over it.
        qix::OwnedVector<kavel::LayerModifier> stack;
        if (qix::Object::castTo<kavel::MaskLayerModifier>(outer) != nullptr)
        {
            kavel::LayerModifier* colour = append(stack, "LevelCurveProbeLayerModifier");
            ASSERT_NE(colour, nullptr);
            colour->activation.setValue(qix::ActivationState::active);
            kavel::Texture* coloured = kavel::applyLayerModifiers(stack, {&input.texture, nullptr, &canvas});
            validate(c.what, kavel::LayerModifier::callModify(*outer, {coloured, nullptr, &canvas}));
            continue;
        }
        validate(c.what, kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
