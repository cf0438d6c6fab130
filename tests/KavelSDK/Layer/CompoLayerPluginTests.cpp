// Compositions drawing the layer plug-in's own generators through its
// placements: the composition fixture without any test class standing in for
// one of the plug-in's, the picture read back through the composition's
// texture.

#include "KavelSDK/Layer/CompoTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <KavelSDK/Graphics/Texture/Texture.h>

#include <Plugins/Layer/Generator/UniformLayerGenerator.h>
#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <qix/values/Color.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using layertest::put;
using layertest::Rgba;

// The composition of 64 × 64 ("custom") over the element tests' classes and
// the layer plug-in only: its layer shows the plug-in's uniform generator
// through a single renderer without placement.
class CompoWithLayerPlugin : public layertest::CompoTest
{
public:
    static void TearDownTestSuite()
    {
        CompoTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
    }

    void SetUp() override
    {
        // The layer fixture's composition is made of stand-ins: this one is
        // made of the plug-in's classes instead.
        elementtest::ElementTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        makeCompoOfOneLayer();
        uniform = put<kavel::UniformLayerGenerator>(layer->generator);
        single = put<kavel::SingleLayerRenderer>(layer->renderer);
        single->placement.set(nullptr, false);
        ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));
    }

    kavel::UniformLayerGenerator* uniform = nullptr;
};

TEST_F(CompoWithLayerPlugin, TheNamesTheCasesUseAreThePluginsOwnClasses)
{
    const struct
    {
        const char* name;
        qix::Class* pluginClass;
    } cases[] = {
        {"UniformLayerGenerator", kavel::UniformLayerGenerator::getStaticClass()},
        {"Parametric2dPlacement", kavel::Parametric2dPlacement::getStaticClass()},
        {"SizePlacement2dScale", kavel::SizePlacement2dScale::getStaticClass()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qix::findClass(c.name), c.pluginClass) << c.name;
    EXPECT_EQ(uniform->getClass(), kavel::UniformLayerGenerator::getStaticClass());
}

TEST_F(CompoWithLayerPlugin, AUniformRedLayerAtAQuarterWithHalfSizeFillsTheTopLeftQuadrant)
{
    auto* colour = dynamic_cast<qix::ColorWithAlpha*>(uniform->getVariableByName("color"));
    ASSERT_NE(colour, nullptr);
    colour->setValue(1.0, 0.0, 0.0, 1.0);
    auto* placement = put<kavel::Parametric2dPlacement>(single->placement);
    auto* size = put<kavel::SizePlacement2dScale>(placement->scale);
    ASSERT_EQ(size->getClass()->getFriendlyName(), "Size");
    size->size.setSize(0.5, 0.5, true);
    placement->position.setPoint({0.25f, 0.25f}, true);
    step();

    EXPECT_TRUE(onlyTopLeftQuadrantShows(readCompo(), {255, 0, 0, 255}));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
