// The programs a renderer generates from the framework's textures, the
// position and modified-texture modifiers and the "2D Transform" modifier
// pass the reference compiler, vertex and fragment stages linked.

#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"

#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using FrameworkShaderProgram = modifiertest::ModifierShaderProgram;

TEST_F(FrameworkShaderProgram, EverySourceIsRegisteredAndCompilesAsAUnit)
{
    expectSourcesRegistered({"MaskMixedTexture", "ModifiedTexture", "SimpleModifiedTexture"});
}

TEST_F(FrameworkShaderProgram, EveryProgramOfTheFrameworksTexturesAndModifiersValidates)
{
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.5f, 0.5f, 1.0f}});
    kavel::UniformTexture other, mask;
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 9.0f};

    kavel::MaskMixedTexture mixed;
    mixed.inputTexture1.set(&input.texture, false);
    mixed.inputTexture2.set(&other, false);
    mixed.maskTexture.set(&mask, false);
    validate("mask-mixed texture", &mixed);

    kavel::SimpleModifiedTexture simple;
    simple.inputTexture.set(&input.texture, false);
    simple.modifiedTexture.set(&other, false);
    simple.maskTexture.set(&mask, false);
    validate("simple modified texture", &simple);

    for (const char* className :
         {"ModifiedTextureLayerModifier(MarkerModifiedTexture)", "ModifiedTextureLayerModifier(NineTapModifiedTexture)",
          "ShaderPositionLayerModifier(ShiftTestTransform)", "Transform2dLayerModifier"})
    {
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        kavel::LayerModifier* modifier = append(modifiers, className);
        ASSERT_NE(modifier, nullptr);
        if (auto* position = dynamic_cast<kavel::ShaderPositionLayerModifier*>(modifier))
        {
            ASSERT_NE(position->getShader(), nullptr);
        }
        validate(className, kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}));
    }

    // A turned "2D Transform" over a nine-lookup block over a shift: one chain.
    qix::OwnedVector<kavel::LayerModifier> chained;
    auto* shift =
        append<kavel::ShaderPositionLayerModifier>(chained, "ShaderPositionLayerModifier(ShiftTestTransform)");
    ASSERT_NE(shift, nullptr);
    ASSERT_NE(shift->getShader(), nullptr);
    append(chained, "ModifiedTextureLayerModifier(NineTapModifiedTexture)");
    auto* turned = append<kavel::Transform2dLayerModifier>(chained, "Transform2dLayerModifier");
    ASSERT_NE(turned, nullptr);
    ASSERT_TRUE(layerplugintest::loadText(*turned, "{frame = => 'Parametric2dPlacement {rotation = 0.5}}"));
    validate("three chained modifiers", kavel::applyLayerModifiers(chained, {&input.texture, nullptr, &canvas}));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
