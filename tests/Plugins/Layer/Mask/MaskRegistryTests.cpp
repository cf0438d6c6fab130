#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Layer/Mask/MaskTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Layer/Mask.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow maskRows[] = {{"MaskTexture", "Texture"},
                                          {"PlacementMaskTexture", "MaskTexture"},
                                          {"PlacementMask", "Mask"},
                                          {"LinearMaskTexture", "MaskTexture"},
                                          {"LinearMask", "Mask"},
                                          {"RadialMaskTexture", "MaskTexture"},
                                          {"RadialMask", "Mask"},
                                          {"NoiseMaskTexture", "MaskTexture"},
                                          {"NoiseMask", "Mask"},
                                          {"TextureChannel", "Enumeration"},
                                          {"TextureChannelCoefficients", "Object"},
                                          {"ChannelColorSelector", "ColorSelector"},
                                          {"KeyColorSelector", "ColorSelector"},
                                          {"ColorMaskTexture", "MaskTexture"},
                                          {"ColorMask", "Mask"},
                                          {"DepthMaskTexture", "MaskTexture"},
                                          {"DepthMask", "Mask"},
                                          {"FunctionMaskTexture", "MaskTexture"},
                                          {"FunctionMask", "Mask"},
                                          {"LayerMaskTexture", "MaskTexture"},
                                          {"LayerMask", "Mask"},
                                          {"GroupMaskTexture", "MaskTexture"},
                                          {"GroupMask", "Mask"},
                                          {"PolygonalMaskTexture", "MaskTexture"},
                                          {"PolygonalMask", "Mask"},
                                          {"ShapeMaskTexture", "MaskTexture"},
                                          {"ShapeMask", "Mask"}};

class MaskRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* masks() { return layerplugintest::layerModule("Mask"); }
};

TEST_F(MaskRegistry, ItDeclaresTheTwentySevenClassesInOrderEachMadeByName)
{
    ASSERT_NE(masks(), nullptr);
    EXPECT_EQ(masks()->getName(), "Mask");
    // Each concrete, made by name.
    sdktest::expectCatalogueRows(*masks(), maskRows);
}

TEST_F(MaskRegistry, TearDownUndeclaresTheClassesLastFirstAndLeavesNoneResolving)
{
    // Torn down last declared first: the declaration order read backwards.
    ASSERT_NE(masks(), nullptr);
    std::vector<juce::String> order;
    for (const qix::Class* c : masks()->getClasses())
        order.push_back(c->getName());
    ASSERT_EQ(order.size(), std::size(maskRows));
    EXPECT_EQ(order.back(), "ShapeMask");
    EXPECT_EQ(order.front(), "MaskTexture");
    layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
    for (const sdktest::CatalogueRow& row : maskRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(MaskRegistry, TheTexturesDeclareTheirLookupCostsAndSources)
{
    struct Row
    {
        const char* name;
        double cost;
    };
    const Row rows[] = {{"MaskTexture", 1.0},       {"PlacementMaskTexture", 1.0}, {"LinearMaskTexture", 0.6},
                        {"RadialMaskTexture", 1.0}, {"NoiseMaskTexture", 0.5},     {"ColorMaskTexture", 0.1},
                        {"DepthMaskTexture", 0.9},  {"FunctionMaskTexture", 0.1},  {"LayerMaskTexture", 0.1},
                        {"GroupMaskTexture", 0.1},  {"PolygonalMaskTexture", 0.9}, {"ShapeMaskTexture", 1.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        EXPECT_DOUBLE_EQ(c->getRealAttribute("baseLookupCost", 1.0), row.cost);
        // Only the classes that declare a cost have the attribute.
        EXPECT_EQ(c->getAttribute("baseLookupCost") != nullptr, row.cost != 1.0);
    }
    for (const char* name : {"MaskTexture", "PlacementMaskTexture", "LinearMaskTexture", "RadialMaskTexture",
                             "PolygonalMaskTexture", "ShapeMaskTexture"})
        EXPECT_EQ(qix::findClass(name)->getTextAttribute("shaderSourceCodeOrigin"),
                  juce::String("Plugins/Layer/Mask/") + name + ".kglsl");
}

TEST_F(MaskRegistry, MasksTakeTheirFriendlyNamesFromTheirClassNames)
{
    for (const char* name : {"PlacementMask", "LinearMask", "RadialMask", "PolygonalMask", "ShapeMask"})
    {
        SCOPED_TRACE(name);
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getAttributes().get("friendlyName"), c->getBaseClass()->getAttributes().get("friendlyName"))
            << "inherited, not declared";
    }
    EXPECT_EQ(qix::findClass("PlacementMask")->getFriendlyName(), "Placement Mask");
    EXPECT_EQ(qix::findClass("PolygonalMask")->getFriendlyName(), "Polygonal Mask");
}

TEST_F(MaskRegistry, TheMasksDeclareTheirMembersSomeKeptInTheirTextures)
{
    const int maskMembers = qix::findClass("Mask")->getNumVariables();
    const sdktest::MemberRow placementRows[] = {{"placement", "OwnedPointer(Placement2d)"},
                                                {"feather", "FeatherParameters"},
                                                {"gamma", "PositiveReal"},
                                                {"dithering", "Percentage"}};
    sdktest::expectMemberRows(qix::findClass("PlacementMask"), placementRows, maskMembers);
    const sdktest::MemberRow linearRows[] = {{"segment", "Segment2d"}};
    sdktest::expectMemberRows(qix::findClass("LinearMask"), linearRows, maskMembers);
    const sdktest::MemberRow radialRows[] = {
        {"ellipse", "Ellipse"}, {"feather", "FeatherParameters"}, {"fillOutside", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("RadialMask"), radialRows, maskMembers);
    const sdktest::MemberRow polygonalRows[] = {
        {"points", "OwnedVector(Canvas2dPosition)"}, {"closed", "Boolean"}, {"feather", "PositivePixels"}};
    sdktest::expectMemberRows(qix::findClass("PolygonalMask"), polygonalRows, maskMembers);
    const sdktest::MemberRow shapeRows[] = {
        {"shape", "OwnedPointer(Shape2d)"}, {"feather", "FeatherParameter"}, {"fillOutside", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("ShapeMask"), shapeRows, maskMembers);

    // One value for the mask and its texture.
    const auto placement = layerplugintest::makeByName<kavel::PlacementMask>("PlacementMask");
    ASSERT_NE(placement.get(), nullptr);
    EXPECT_EQ(placement->getVariableByName("gamma"), &placement->getMemberTexture()->gamma);
    EXPECT_EQ(placement->getVariableByName("feather")->getOwner(), placement.get());
    EXPECT_NE(placement->placement.get(), nullptr) << "a parametric placement by default";
    const auto radial = layerplugintest::makeByName<kavel::RadialMask>("RadialMask");
    ASSERT_NE(radial.get(), nullptr);
    EXPECT_EQ(radial->getVariableByName("ellipse"), &radial->getMemberTexture()->ellipse);
    const auto shape = layerplugintest::makeByName<kavel::ShapeMask>("ShapeMask");
    ASSERT_NE(shape.get(), nullptr);
    EXPECT_EQ(shape->getVariableByName("fillOutside"), &shape->getMemberTexture()->fillOutside);
    EXPECT_EQ(shape->getVariableByName("fillOutside")->getOwner(), shape.get());
}

TEST_F(MaskRegistry, EveryClassMatchesItsDeclaration)
{
    ASSERT_NE(masks(), nullptr);
    // Two placement masks own two placement elements, which are never equal;
    // so do two colour, function and layer masks their selectors, inner
    // masks and generators. Their states are compared all the same.
    declarationtest::expectEveryClassMatchesItsDeclaration(*masks(),
                                                           {"PlacementMask", "ColorMask", "FunctionMask", "LayerMask"});
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
