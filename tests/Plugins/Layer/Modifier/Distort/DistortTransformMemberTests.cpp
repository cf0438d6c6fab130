// The distort family's transforms and their modifiers as documents see
// them: the members each modifier offers after its base's, their defaults
// and attributes, writes reaching the hosted transform, and saved states.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Modifier/Distort/DeclaredDistortClasses.h>
#include <Plugins/Layer/Modifier/Distort/DistortTransforms.h>
#include <Plugins/Tool/Function/ScalarFunctions.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The layer plug-in with the tool plug-in beside it, so that the owned
// defaults (the swirl's function, the displacement's noise) resolve.
class DistortTransformMembers : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        ASSERT_NE(toolplugintest::addToolPlugin(qix::TopLevelLibrary::getInstance()), nullptr);
        ASSERT_NE(layerplugintest::addLayerPlugin(qix::TopLevelLibrary::getInstance()), nullptr);
    }

    void TearDown() override
    {
        endProgram();
        layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
        toolplugintest::removeToolPlugin(qix::TopLevelLibrary::getInstance());
        SdkTest::TearDown();
    }

    static qix::Ref<qix::Object> fromText(const juce::String& text)
    {
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        if (state == nullptr)
            return {};
        return qix::Ref<qix::Object>(qix::Object::createObjectFromState(context, *state, nullptr, 0, nullptr));
    }
};

struct ModifierRows
{
    const char* modifier;
    std::vector<sdktest::MemberRow> rows;
};

const char* const swirlFunction = "OwnedPointer(Function({input = PositiveReal, output = SignedPercentage}))";

std::vector<ModifierRows> offeredRows()
{
    return {{"FlipLayerModifier", {{"horizontalFlip", "Boolean"}, {"verticalFlip", "Boolean"}}},
            {"ScrollLayerModifier",
             {{"displayAspectRatio", "Real", true},
              {"anchor", "Canvas2dPosition"},
              {"rotation", "Angle"},
              {"scrollX", "Percentage"},
              {"scrollY", "Percentage"}}},
            {"KaleidoscopeLayerModifier",
             {{"nbRepeat", "Precision2d"}, {"scale", "Size2d(Real)"}, {"center", "Canvas2dPosition"}}},
            {"SwirlLayerModifier", {{"ellipse", "Ellipse"}, {"function", swirlFunction}, {"strength", "Angle"}}},
            {"PolarCoordinatesLayerModifier",
             {{"circularRepetitions", "StrictlyPositiveInteger"},
              {"angle", "Angle"},
              {"angleDelta", "Angle"},
              {"radiusRepetitions", "StrictlyPositiveInteger"},
              {"radiusOffset", "Percentage"}}},
            {"DisplaceLayerModifier",
             {{"displacementMap", "OwnedPointer(LayerGenerator)"},
              {"mapType", "DisplacementMapType"},
              {"mapScale", "Size2d(Real)"},
              {"distance", "Pixels"},
              {"rotation", "Angle"}}},
            {"DrosteLayerModifier",
             {{"ellipse", "Ellipse"},
              {"transport", "StandalonePlayableCueTransport"},
              {"rectangular", "Boolean"},
              {"branches", "Integer"},
              {"scale", "PositiveReal"}}}};
}

TEST_F(DistortTransformMembers, EachModifierOffersItsTransformsMembersAfterItsBases)
{
    for (const ModifierRows& c : offeredRows())
    {
        SCOPED_TRACE(c.modifier);
        qix::Class* modifierClass = qix::findClass(c.modifier);
        ASSERT_NE(modifierClass, nullptr);
        ASSERT_NE(modifierClass->getBaseClass(), nullptr);
        sdktest::expectMemberRows(modifierClass, c.rows, modifierClass->getBaseClass()->getNumVariables());
    }
    // The displacement transform itself keeps the resolution and the map
    // texture its modifier fills.
    const sdktest::MemberRow displace[] = {{"resolution", "PixelSize"},
                                           {"displacementMap", "WeakPointer(Texture)"},
                                           {"mapType", "DisplacementMapType"},
                                           {"mapScale", "Size2d(Real)"},
                                           {"distance", "Pixels"},
                                           {"rotation", "Angle"}};
    qix::Class* transform = qix::findClass("Displace2dTransform");
    ASSERT_NE(transform, nullptr);
    sdktest::expectMemberRows(transform, displace, transform->getBaseClass()->getNumVariables());
}

TEST_F(DistortTransformMembers, TheTransformsCarryTheirDefaultsAndAttributes)
{
    const sdktest::MemberAttributeRow attributes[] = {
        {"Scroll2dTransform", "displayAspectRatio", "internal", "True"},
        {"Scroll2dTransform", "scrollX", "oftenAnimated", "True"},
        {"Scroll2dTransform", "scrollY", "oftenAnimated", "True"},
        {"Kaleidoscope2dTransform", "center", "oftenAnimated", "True"},
        {"Swirl2dTransform", "function", "propagateChildrenChanges", "True"},
        {"Swirl2dTransform", "strength", "oftenAnimated", "True"},
        {"PolarCoordinates2dTransform", "angle", "oftenAnimated", "True"},
        {"Droste2dTransform", "scale", "oftenAnimated", "True"},
        {"Droste2dTransform", "transport", "default", "{length=+oo}"},
        {"DisplaceLayerModifier", "displacementMap", "displayInElementTree", "True"},
        {"DisplaceLayerModifier", "displacementMap", "default", "=> 'NoiseLayerGenerator void"},
        // Copied with the members, the attributes hold on the modifiers.
        {"SwirlLayerModifier", "function", "propagateChildrenChanges", "True"},
        {"DrosteLayerModifier", "scale", "oftenAnimated", "True"}};
    sdktest::expectMemberAttributes(attributes);

    const auto kaleidoscope = layerplugintest::makeByName<kavel::Kaleidoscope2dTransform>("Kaleidoscope2dTransform");
    ASSERT_NE(kaleidoscope.get(), nullptr);
    EXPECT_EQ(kaleidoscope->nbRepeat.x.getValue(), 2);
    EXPECT_EQ(kaleidoscope->nbRepeat.y.getValue(), 2);
    EXPECT_FALSE(kaleidoscope->nbRepeat.uniform.getValue());
    EXPECT_EQ(kaleidoscope->scale.getVector(), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(kaleidoscope->center.getPoint(), glm::vec2(0.0f, 0.0f));

    const auto scroll = layerplugintest::makeByName<kavel::Scroll2dTransform>("Scroll2dTransform");
    ASSERT_NE(scroll.get(), nullptr);
    EXPECT_EQ(scroll->anchor.getPoint(), glm::vec2(0.5f, 0.5f));

    const auto swirl = layerplugintest::makeByName<kavel::Swirl2dTransform>("Swirl2dTransform");
    ASSERT_NE(swirl.get(), nullptr);
    EXPECT_EQ(swirl->ellipse.size.getVector(), glm::vec2(0.75f, 0.75f));
    EXPECT_EQ(swirl->ellipse.center.getPoint(), glm::vec2(0.5f, 0.5f));
    EXPECT_NEAR(swirl->strength.getValue(), 5.0 * M_PI / 180.0, 1e-12);
    auto* sine = dynamic_cast<kavel::ParametricScalarFunction*>(swirl->function.get());
    ASSERT_NE(sine, nullptr);
    ASSERT_NE(sine->shape.get(), nullptr);
    EXPECT_EQ(sine->shape->getClass()->getName(), "SinusFunctionShape");
    // One period from -1 to 1 over a unit of distance.
    double lowest = 2.0, highest = -2.0;
    for (int i = 0; i <= 100; ++i)
    {
        double y = 0.0;
        ASSERT_TRUE(sine->computeScalar(i / 100.0, y));
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    EXPECT_NEAR(lowest, -1.0, 1e-6);
    EXPECT_NEAR(highest, 1.0, 1e-6);

    const auto polar = layerplugintest::makeByName<kavel::PolarCoordinates2dTransform>("PolarCoordinates2dTransform");
    ASSERT_NE(polar.get(), nullptr);
    EXPECT_EQ(polar->circularRepetitions.getValue(), 1);
    EXPECT_EQ(polar->radiusRepetitions.getValue(), 1);

    const auto displace = layerplugintest::makeByName<kavel::Displace2dTransform>("Displace2dTransform");
    ASSERT_NE(displace.get(), nullptr);
    EXPECT_EQ(displace->distance.getValue(), 10.0);
    EXPECT_EQ(displace->mapType.getValue(), kavel::DisplacementMapType::heightMap);
    EXPECT_EQ(displace->mapScale.getVector(), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(displace->resolution.width.getValue(), 0);

    const auto droste = layerplugintest::makeByName<kavel::Droste2dTransform>("Droste2dTransform");
    ASSERT_NE(droste.get(), nullptr);
    EXPECT_EQ(droste->branches.getValue(), 1);
    EXPECT_EQ(droste->scale.getValue(), 0.25);
    EXPECT_FALSE(droste->rectangular.getValue());
    EXPECT_EQ(droste->transport.length.getValue(), kavel::CueTransport::endless);

    const auto modifier = layerplugintest::makeByName<kavel::DisplaceLayerModifier>("DisplaceLayerModifier");
    ASSERT_NE(modifier.get(), nullptr);
    ASSERT_NE(modifier->displacementMap.get(), nullptr);
    EXPECT_EQ(modifier->displacementMap->getClass()->getName(), "NoiseLayerGenerator");

    // Made plainly or by their classes, the classes agree with their
    // declarations; the swirl's function is the class's default only.
    qix::Library* modifiers = layerplugintest::layerModule("Modifier");
    ASSERT_NE(modifiers, nullptr);
    qix::Library* distort = modifiers->findSubLibrary("Distort");
    ASSERT_NE(distort, nullptr);
    // The noise's gradient and function, like the placement of the "2D
    // Transform", never equal another instance's; their states are compared.
    declarationtest::expectEveryClassMatchesItsDeclaration(*distort,
                                                           {"Transform2dLayerModifier", "DisplaceLayerModifier"}, {},
                                                           {"Swirl2dTransform", "SwirlLayerModifier"});
}

TEST_F(DistortTransformMembers, WritingAMemberThroughTheModifierChangesTheHostedTransform)
{
    const auto flip = layerplugintest::makeByName<kavel::FlipLayerModifier>("FlipLayerModifier");
    ASSERT_NE(flip.get(), nullptr);
    auto* written = dynamic_cast<qix::Boolean*>(flip->getVariableByName("horizontalFlip"));
    ASSERT_NE(written, nullptr);
    written->setValue(true, true);
    auto* transform = dynamic_cast<kavel::Flip2dTransform*>(flip->getShader());
    ASSERT_NE(transform, nullptr);
    EXPECT_TRUE(transform->horizontalFlip.getValue());
    EXPECT_FALSE(transform->verticalFlip.getValue());
    EXPECT_EQ(written, &transform->horizontalFlip);

    // The displacement modifier's own member is its generator; the others
    // past it are the transform's from its map type on.
    const auto displace = layerplugintest::makeByName<kavel::DisplaceLayerModifier>("DisplaceLayerModifier");
    ASSERT_NE(displace.get(), nullptr);
    auto* hosted = dynamic_cast<kavel::Displace2dTransform*>(displace->getShader());
    ASSERT_NE(hosted, nullptr);
    const int base = displace->getClass()->getBaseClass()->getNumVariables();
    EXPECT_EQ(displace->getVariable(base), &displace->displacementMap);
    EXPECT_EQ(displace->getVariable(base + 1), &hosted->mapType);
    EXPECT_EQ(displace->getVariable(base + 4), &hosted->rotation);
    EXPECT_EQ(displace->getVariable(base + 5), nullptr);
    EXPECT_EQ(displace->getVariableByName("resolution"), nullptr);
    auto* distance = dynamic_cast<qix::Pixels*>(displace->getVariableByName("distance"));
    ASSERT_NE(distance, nullptr);
    distance->setValue(25.0, true);
    EXPECT_EQ(hosted->distance.getValue(), 25.0);
}

TEST_F(DistortTransformMembers, ASavedModifierStoresTheTransformsMembersByNameAndLoadsBack)
{
    struct Case
    {
        const char* modifier;
        const char* state;
        const char* member;
        const char* saved;
    };
    const Case cases[] = {
        {"FlipLayerModifier", "{verticalFlip = True}", "verticalFlip", "verticalFlip = True"},
        {"KaleidoscopeLayerModifier", "{nbRepeat = {x=3, y=1, uniform=False}}", "nbRepeat", "x = 3"},
        {"SwirlLayerModifier", "{strength = 0.5}", "strength", "strength = 0.5"},
        {"PolarCoordinatesLayerModifier", "{circularRepetitions = 3}", "circularRepetitions",
         "circularRepetitions = 3"},
        {"DisplaceLayerModifier", "{distance = 4.5, mapType = \"normalMap\"}", "mapType", "mapType = \"normalMap\""},
        {"DrosteLayerModifier", "{branches = 2, rectangular = True}", "branches", "branches = 2"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.modifier);
        const auto made = layerplugintest::makeByName<kavel::ShaderPositionLayerModifier>(c.modifier);
        ASSERT_NE(made.get(), nullptr);
        ASSERT_TRUE(layerplugintest::loadText(*made, c.state));
        const juce::String text = declarationtest::exportedText(*made);
        EXPECT_TRUE(text.contains(c.saved)) << text;
        const qix::Ref<qix::Object> loaded = fromText(text);
        ASSERT_NE(loaded.get(), nullptr);
        auto* again = dynamic_cast<kavel::ShaderPositionLayerModifier*>(loaded.get());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(declarationtest::exportedText(*again), text);
        const qix::Object* member = again->getShader()->getVariableByName(c.member);
        ASSERT_NE(member, nullptr);
        EXPECT_TRUE(member->equals(*made->getShader()->getVariableByName(c.member)));
    }
}

TEST_F(DistortTransformMembers, AStateUnderTheFlipsOldNameLoadsTheFlipTransform)
{
    qix::OwnedPointer<kavel::Transform2d> holder;
    ASSERT_TRUE(layerplugintest::loadText(holder, "=> 'Flip2DTransform {horizontalFlip = True}"));
    auto* flip = dynamic_cast<kavel::Flip2dTransform*>(holder.get());
    ASSERT_NE(flip, nullptr);
    EXPECT_EQ(flip->getClass(), qix::findClass("Flip2dTransform"));
    EXPECT_TRUE(flip->horizontalFlip.getValue());
}

TEST_F(DistortTransformMembers, TheDisplacementWithoutMapGeneratorIsInvalid)
{
    const auto displace = layerplugintest::makeByName<kavel::DisplaceLayerModifier>("DisplaceLayerModifier");
    ASSERT_NE(displace.get(), nullptr);
    qix::SuccessStatus fine;
    EXPECT_TRUE(displace->checkValidity(fine)) << fine.getMessage();
    displace->displacementMap.set(nullptr, true);
    qix::SuccessStatus missing;
    EXPECT_FALSE(displace->checkValidity(missing));
    EXPECT_TRUE(missing.isError());
    EXPECT_EQ(missing.getMessage(), "Missing displacement map");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
