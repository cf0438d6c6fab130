#include "KavelSDK/Layer/LayerTestSupport.h"
#include "Plugins/Layer/Generator/GeneratorTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Generator/ParentInputLayerGenerator.h>
#include <Plugins/Layer/Generator/UniformLayerGenerator.h>
#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using layertest::Rgba;

// The layer fixture with the layer plug-in and the generator tests' classes.
class GeneratorDrawing : public layertest::LayerTest
{
public:
    static void TearDownTestSuite()
    {
        LayerTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
        // After the plug-in, whose composition-based modifier they build on.
        top.addSubLibrary(new generatortest::GeneratorTestClasses());
    }

    // The layer shows a new uniform generator instead of the fixture's.
    kavel::UniformLayerGenerator* showUniform()
    {
        auto* uniform = layertest::put<kavel::UniformLayerGenerator>(layer->generator);
        EXPECT_EQ(uniform->getClass(), qix::findClass("UniformLayerGenerator"));
        return uniform;
    }
};

TEST_F(GeneratorDrawing, AUniformGeneratorWithoutStateShowsOpaqueBlack)
{
    showUniform();
    EXPECT_TRUE(allPixelsNear(renderLayer(), Rgba{0, 0, 0, 255}, 0));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(GeneratorDrawing, AUniformLayerPlacedAtAQuarterWithHalfSizeFillsExactlyTheTopLeftQuadrant)
{
    kavel::UniformLayerGenerator* uniform = showUniform();
    auto* colour = dynamic_cast<qix::ColorWithAlpha*>(uniform->getVariableByName("color"));
    ASSERT_NE(colour, nullptr);
    colour->setValue(0.2, 0.4, 0.6, 1.0);
    auto* placement = layertest::put<kavel::Parametric2dPlacement>(single->placement);
    ASSERT_NE(placement, nullptr);
    auto* size = layertest::put<kavel::SizePlacement2dScale>(placement->scale);
    ASSERT_NE(size, nullptr);
    size->size.setSize(0.5, 0.5, true);
    placement->position.setPoint({0.25f, 0.25f}, true);

    EXPECT_TRUE(onlyTopLeftQuadrantShows(renderLayer(), {51, 102, 153, 255}));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(GeneratorDrawing, AParentInputGeneratorInsideACompositionModifierTakesItsCanvasWhenAttached)
{
    auto* sized = generatortest::makeCompoBasedModifier(320, 240);
    auto* keeping = generatortest::makeCompoBasedModifier(320, 240);
    ASSERT_NE(sized->findParentInput(), nullptr);
    ASSERT_NE(keeping->findParentInput(), nullptr);
    keeping->findParentInput()->setSourceResolution(100, 50);
    EXPECT_EQ(sized->findParentInput()->sourceResolution.width.getValue(), 0);

    generator->modifiers.append(sized, true);
    generator->modifiers.append(keeping, true);
    EXPECT_EQ(sized->findParentInput()->sourceResolution.width.getValue(), 320);
    EXPECT_EQ(sized->findParentInput()->sourceResolution.height.getValue(), 240);
    EXPECT_EQ(keeping->findParentInput()->sourceResolution.width.getValue(), 100);
    EXPECT_EQ(keeping->findParentInput()->sourceResolution.height.getValue(), 50);

    // Outside a composition-based modifier it has no composition to follow.
    auto* alone = layertest::put<kavel::ParentInputLayerGenerator>(layer->generator);
    EXPECT_EQ(alone->sourceResolution.width.getValue(), 0);
    EXPECT_EQ(alone->sourceResolution.height.getValue(), 0);
}

TEST_F(GeneratorDrawing, DrawnInsideAModifierAParentInputGeneratorShowsTheModifiersInput)
{
    generator->picture.color.setValue(0.2, 0.4, 0.6, 1.0);
    auto* modifier = generatortest::makeCompoBasedModifier(side, side);
    generator->modifiers.append(modifier, true);
    kavel::ParentInputLayerGenerator* parentInput = modifier->findParentInput();
    ASSERT_NE(parentInput, nullptr);

    EXPECT_TRUE(allPixelsNear(renderLayer(), Rgba{51, 102, 153, 255}, 0));
    EXPECT_GT(modifier->modified, 0);
    EXPECT_FALSE(parentInput->isInputMissing());
    EXPECT_EQ(parentInput->sourceResolution.width.getValue(), side);

    // Without the generator inside, the modifier shows its green fallback:
    // what was read back above was the input.
    auto* layerInside = qix::Object::castTo<kavel::Layer>(modifier->compo.renderables[0]);
    ASSERT_NE(layerInside, nullptr);
    layerInside->generator.set(nullptr, true);
    EXPECT_TRUE(allPixelsNear(renderLayer(), Rgba{0, 255, 0, 255}, 0));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
