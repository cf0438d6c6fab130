// The programs a renderer generates from the stylize family's blocks pass
// the reference compiler, vertex and fragment stages linked, each block over
// a float picture as its modifier hands it over.

#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"
#include "Plugins/PluginTestSupport.h"

#include <Plugins/Layer/Modifier/Stylize/StylizeModifiers.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/Graphics/BlendingMode.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// With the tool plug-in, whose colour functions the default tiles pattern
// draws with.
class StylizeShaderProgram : public modifiertest::ModifierShaderProgram
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createToolLibrary), nullptr);
        ModifierShaderProgram::addLibraries(top);
    }
};

TEST_F(StylizeShaderProgram, EverySourceIsRegisteredAndCompilesAsAUnit)
{
    expectSourcesRegistered({"SharpenModifiedTexture", "EmbossModifiedTexture", "SobelModifiedTexture",
                             "RGBSeparateModifiedTexture", "ChromaticAberrationModifiedTexture", "TilesModifiedTexture",
                             "PixelateModifiedTexture"});
}

TEST_F(StylizeShaderProgram, EveryBlockValidatesInEachOfItsBranches)
{
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.25f, 0.75f, 1.0f}});
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 9.0f};
    const char* const names[] = {"SharpenLayerModifier",
                                 "EmbossLayerModifier",
                                 "SobelLayerModifier",
                                 "RGBSeparateLayerModifier",
                                 "ChromaticAberrationLayerModifier",
                                 "TilesLayerModifier",
                                 "PixelateLayerModifier"};
    for (const char* name : names)
    {
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        auto* modifier = append(modifiers, name);
        ASSERT_NE(modifier, nullptr);
        if (auto* pixelate = dynamic_cast<kavel::PixelateLayerModifier*>(modifier))
            pixelate->value.setValue(4.0);
        if (auto* sobel = dynamic_cast<kavel::SobelLayerModifier*>(modifier))
        {
            // Every technique the mode can name is chained in as the block's.
            for (const int mode : {kavel::BlendingMode::normal, kavel::BlendingMode::screen,
                                   kavel::BlendingMode::passThrough, kavel::BlendingMode::dissolve})
            {
                sobel->blendingMode.setValue(mode);
                validate(name, kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}));
            }
            continue;
        }
        validate(name, kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
