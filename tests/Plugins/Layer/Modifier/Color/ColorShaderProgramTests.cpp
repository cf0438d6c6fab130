// The programs a renderer generates from the colour blocks pass the
// reference compiler, vertex and fragment stages linked.

#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"

#include <Plugins/Layer/Modifier/Color/LutColorModifiers.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class ColorShaderProgram : public modifiertest::ModifierShaderProgram
{
protected:
    // The default gradients, selectors' functions and level functions.
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(kavel::createToolFunctionLibrary());
        ModifierShaderProgram::addLibraries(top);
    }
};

TEST_F(ColorShaderProgram, EverySourceIsRegisteredAndCompilesAsAUnit)
{
    expectSourcesRegistered({"ColorModifier", "ModifyColorTexture", "ColorFragmentModifier", "TextureChannelFlags",
                             "ColorLevelCurve", "BrightnessContrastGammaColorModifier", "ExposureColorModifier",
                             "InvertColorModifier", "GrayscaleColorModifier", "RedGreenBlueColorModifier",
                             "HueSaturationLuminanceColorModifier", "VibranceColorModifier", "TemperatureColorModifier",
                             "BalanceColorModifier", "ColorizeColorModifier", "TritoneColorModifier",
                             "FunctionColorModifier", "LutColorModifier"});
}

TEST_F(ColorShaderProgram, EveryProgramOfTheBlocksValidates)
{
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty());
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.5f, 0.5f, 1.0f}});
    kavel::SimpleCanvas canvas;
    canvas.resolution = {1.0f, 1.0f};
    blend.colorShader.set(&colour, false);

    auto validate = [&](const char* what) {
        SCOPED_TRACE(what);
        validateBlend(vertexText);
    };

    for (const char* className :
         {"BrightnessContrastGammaLayerModifier", "ExposureLayerModifier", "InvertLayerModifier",
          "GrayscaleLayerModifier", "RedGreenBlueLayerModifier", "LevelCurveProbeLayerModifier",
          "HueSaturationLuminanceLayerModifier", "VibranceLayerModifier", "TemperatureLayerModifier",
          "ColorBalanceLayerModifier", "ColorizeLayerModifier", "TritoneLayerModifier", "ColorFunctionLayerModifier"})
    {
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        append(modifiers, className);
        colour.texture.set(kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}), false);
        validate(className);
    }

    // The look-up table's block reads the 3D texture its element points it at.
    {
        kavel::Sampler3dTexture table;
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        auto* lut = append<kavel::ColorLayerModifier>(modifiers, "ReferencedLutFileLayerModifier");
        ASSERT_NE(lut, nullptr);
        auto* block = qix::Object::castTo<kavel::LutColorModifier>(lut->getShader());
        ASSERT_NE(block, nullptr);
        block->lookUpTable.set(&table, false);
        colour.texture.set(kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}), false);
        validate("ReferencedLutFileLayerModifier");
        colour.texture.set(nullptr, false);
        block->lookUpTable.set(nullptr, false);
    }

    // Three chained, and a fragment modifier beside them.
    qix::OwnedVector<kavel::LayerModifier> chained;
    for (const char* className :
         {"BrightnessContrastGammaLayerModifier", "InvertLayerModifier", "GrayscaleLayerModifier"})
        append(chained, className);
    colour.texture.set(kavel::applyLayerModifiers(chained, {&input.texture, nullptr, &canvas}), false);
    auto fragment = layerplugintest::makeByName<kavel::ColorFragmentModifier>("ExposureFragmentModifier");
    ASSERT_NE(fragment.get(), nullptr);
    ASSERT_TRUE(fragment->onPreload());
    blend.fragmentModifiers.add(fragment.get(), false, true);
    validate("three chained modifiers and an exposure fragment modifier");
    blend.fragmentModifiers.clear(false);

    // Each fragment modifier of the new blocks, over a chain of their layer
    // modifiers: one program holding every block at once.
    qix::OwnedVector<kavel::LayerModifier> all;
    for (const char* className :
         {"HueSaturationLuminanceLayerModifier", "VibranceLayerModifier", "TemperatureLayerModifier",
          "ColorBalanceLayerModifier", "ColorizeLayerModifier", "TritoneLayerModifier", "ColorFunctionLayerModifier"})
        append(all, className);
    colour.texture.set(kavel::applyLayerModifiers(all, {&input.texture, nullptr, &canvas}), false);
    std::vector<qix::Ref<kavel::ColorFragmentModifier>> fragments;
    for (const char* className :
         {"HueSaturationLuminanceFragmentModifier", "VibranceFragmentModifier", "TemperatureFragmentModifier",
          "ColorBalanceFragmentModifier", "ColorizeFragmentModifier", "ColorFunctionFragmentModifier"})
    {
        fragments.push_back(layerplugintest::makeByName<kavel::ColorFragmentModifier>(className));
        ASSERT_NE(fragments.back().get(), nullptr) << className;
        ASSERT_TRUE(fragments.back()->onPreload()) << className;
        blend.fragmentModifiers.add(fragments.back().get(), false, true);
        validate(className);
    }
    blend.fragmentModifiers.clear(false);
    colour.texture.set(nullptr, false);
    blend.colorShader.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
