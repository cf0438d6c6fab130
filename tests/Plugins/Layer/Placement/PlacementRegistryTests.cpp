#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Placement/BezierPlacements.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>
#include <Plugins/Layer/Placement/RemappingPlacements.h>

#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow placementRows[] = {{"ObjectGrid2dVector", "ObjectOwnedVector"},
                                               {"Canvas2dTangent", "Object"},
                                               {"PointWithTangents2d", "Canvas2dPosition"},
                                               {"PatchGridBased2dTransform", "Transform2d", true},
                                               {"Fit2dPlacement", "Placement2d"},
                                               {"Quadrilateral2dPlacement", "Placement2d", true},
                                               {"Perspective2dPlacement", "Quadrilateral2dPlacement"},
                                               {"Bilinear2dPlacement", "Quadrilateral2dPlacement"},
                                               {"Bezier2dTransform", "PatchGridBased2dTransform"},
                                               {"Bezier2dPlacement", "Placement2d"},
                                               {"Placement2dScale", "Object", true},
                                               {"SizePlacement2dScale", "Placement2dScale"},
                                               {"ScaleFactorPlacement2dScale", "Placement2dScale"},
                                               {"Placement2dScaleOwnedPointer", "OwnedPointer(Placement2dScale)"},
                                               {"Parametric2dPlacement", "Placement2d"},
                                               {"PerspectiveInterpolation2dPlacement", "Placement2d"},
                                               {"PerspectiveRemapping2dPlacement", "Placement2d"},
                                               {"PolarCoordinates2dPlacement", "Placement2d"},
                                               {"BezierPatch2dTransform", "PatchGridBased2dTransform"},
                                               {"BezierPatch2dPlacement", "Placement2d"}};

class PlacementRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* placements() { return layerplugintest::layerModule("Placement"); }
};

TEST_F(PlacementRegistry, ItDeclaresTheTwentyClassesInOrderWithTheGridGeneratorAfterTheGrid)
{
    ASSERT_NE(placements(), nullptr);
    EXPECT_EQ(placements()->getName(), "Placement");
    sdktest::expectCatalogueRows(*placements(), placementRows);
    EXPECT_EQ(placements()->getClassGeneratorNames(), juce::StringArray("Grid2dVector"));

    for (qix::Class* element : {kavel::Canvas2dPosition::getStaticClass(), qix::Object::getStaticClass()})
    {
        ASSERT_NE(element, nullptr);
        qix::Class* grid = qix::findTemplateClass("Grid2dVector", element);
        ASSERT_NE(grid, nullptr) << element->getName();
        EXPECT_EQ(grid->getName(), "Grid2dVector(" + element->getName() + ")");
        ASSERT_NE(grid->getBaseClass(), nullptr);
        EXPECT_EQ(grid->getBaseClass()->getName(), "ObjectGrid2dVector");
        const qix::Ref<qix::Object> made(grid->createObject());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass(), grid);
    }
    EXPECT_EQ(qix::findClass("Grid2dVector(Canvas2dPosition)"),
              qix::findTemplateClass("Grid2dVector", kavel::Canvas2dPosition::getStaticClass()));

    // Each class's accessor is its registered class object.
    EXPECT_EQ(kavel::Parametric2dPlacement::getStaticClass(), qix::findClass("Parametric2dPlacement"));
    EXPECT_EQ(kavel::Placement2dScaleOwnedPointer::getStaticClass(), qix::findClass("Placement2dScaleOwnedPointer"));
    const auto placement = layerplugintest::makeByName<kavel::Placement2d>("Parametric2dPlacement");
    ASSERT_NE(placement.get(), nullptr);
    EXPECT_NE(dynamic_cast<kavel::Parametric2dPlacement*>(placement.get()), nullptr);
}

TEST_F(PlacementRegistry, ClassesCarryTheirAttributesAndFriendlyNames)
{
    const sdktest::ClassAttributeRow rows[] = {
        {"Placement2dScale", "friendlyName", "\"2D Size or Scale factor\""},
        {"SizePlacement2dScale", "friendlyName", "\"Size\""},
        {"ScaleFactorPlacement2dScale", "friendlyName", "\"Scale factor\""},
        {"PointWithTangents2d", "friendlyName", "\"2D Point with tangents\""},
        {"PolarCoordinates2dPlacement", "creatableInteractively", "False"},
        {"Parametric2dPlacement", "creatableInteractively", nullptr},
        {"PatchGridBased2dTransform", "shaderSourceCodeOrigin",
         "\"Plugins/Layer/Placement/PatchGridBased2dTransform\""},
        {"Bezier2dTransform", "shaderSourceCodeOrigin", "\"Plugins/Layer/Placement/Bezier2dTransform\""},
        {"BezierPatch2dTransform", "shaderSourceCodeOrigin", "\"Plugins/Layer/Placement/BezierPatch2dTransform\""},
    };
    sdktest::expectClassAttributes(rows);
    EXPECT_EQ(qix::findClass("Parametric2dPlacement")->getFriendlyName(), "Parametric");
    EXPECT_EQ(qix::findClass("SizePlacement2dScale")->getFriendlyName(), "Size");
    EXPECT_EQ(qix::findClass("ScaleFactorPlacement2dScale")->getFriendlyName(), "Scale factor");
}

TEST_F(PlacementRegistry, TheParametricPlacementAndTheScalesDeclareTheirMembers)
{
    qix::Class* parametric = qix::findClass("Parametric2dPlacement");
    qix::Class* placement2d = qix::findClass("Placement2d");
    ASSERT_NE(parametric, nullptr);
    ASSERT_NE(placement2d, nullptr);
    const sdktest::MemberRow parametricRows[] = {{"position", "Canvas2dPosition"},
                                                 {"scale", "Placement2dScaleOwnedPointer"},
                                                 {"rotation", "Angle"},
                                                 {"orientation", "Placement2dOrientation"},
                                                 {"horizontalFlip", "Boolean"},
                                                 {"verticalFlip", "Boolean"}};
    sdktest::expectMemberRows(parametric, parametricRows, placement2d->getNumVariables());
    const sdktest::MemberRow sizeRows[] = {{"size", "Canvas2dSize"}};
    sdktest::expectMemberRows(qix::findClass("SizePlacement2dScale"), sizeRows);
    const sdktest::MemberRow factorRows[] = {{"scaleFactor", "Size2d(UnboundedPercentage)"}};
    sdktest::expectMemberRows(qix::findClass("ScaleFactorPlacement2dScale"), factorRows);
    EXPECT_EQ(qix::findClass("Placement2dScale")->getNumVariables(), 0);
    EXPECT_EQ(qix::findClass("Placement2dScaleOwnedPointer")->getNumVariables(), 0);

    const sdktest::MemberAttributeRow attributeRows[] = {
        // The anchor is no longer advanced here, and still is in the base.
        {"Parametric2dPlacement", "anchor", "advanced", "False"},
        {"Placement2d", "anchor", "advanced", "True"},
        {"Parametric2dPlacement", "anchor", "default", "{x=0.5, y=0.5}"},
        {"Parametric2dPlacement", "position", "default", "{x=0.5, y=0.5}"},
        {"Parametric2dPlacement", "position", "oftenAnimated", "True"},
        {"Parametric2dPlacement", "scale", "default", "=> 'ScaleFactorPlacement2dScale void"},
        {"Parametric2dPlacement", "scale", "propagateChildrenChanges", "True"},
        {"Parametric2dPlacement", "rotation", "default", nullptr},
        {"Parametric2dPlacement", "rotation", "oftenAnimated", "True"},
        {"Parametric2dPlacement", "orientation", "default", nullptr},
        {"Parametric2dPlacement", "orientation", "advanced", "True"},
        {"Parametric2dPlacement", "horizontalFlip", "default", "False"},
        {"Parametric2dPlacement", "verticalFlip", "default", "False"},
        {"SizePlacement2dScale", "size", "default", "{width = 0.0, height = 0.0, linked = True}"},
        {"SizePlacement2dScale", "size", "oftenAnimated", "True"},
        {"ScaleFactorPlacement2dScale", "scaleFactor", "default", "{width = 1.0, height = 1.0, linked = True}"},
        {"ScaleFactorPlacement2dScale", "scaleFactor", "oftenAnimated", "True"},
    };
    sdktest::expectMemberAttributes(attributeRows);
}

TEST_F(PlacementRegistry, TheCornerRemappingAndPolarPlacementsDeclareTheirMembers)
{
    const int base = qix::findClass("Placement2d")->getNumVariables();
    EXPECT_EQ(qix::findClass("Fit2dPlacement")->getNumVariables(), base);
    const sdktest::MemberRow quadrilateralRows[] = {{"position", "Quadrilateral"}};
    for (const char* name : {"Quadrilateral2dPlacement", "Perspective2dPlacement", "Bilinear2dPlacement"})
        sdktest::expectMemberRows(qix::findClass(name), quadrilateralRows, base);
    const sdktest::MemberRow interpolationRows[] = {
        {"position1", "Percentage"},       {"placement1", "Perspective2dPlacement"},
        {"position2", "Percentage"},       {"placement2", "Perspective2dPlacement"},
        {"currentPosition", "Percentage"}, {"currentPlacement", "Perspective2dPlacement", true}};
    sdktest::expectMemberRows(qix::findClass("PerspectiveInterpolation2dPlacement"), interpolationRows, base);
    const sdktest::MemberRow remappingRows[] = {{"enable", "Boolean"},
                                                {"resetInput", "Trigger"},
                                                {"input", "Quadrilateral"},
                                                {"resetOutput", "Trigger"},
                                                {"output", "Quadrilateral"}};
    sdktest::expectMemberRows(qix::findClass("PerspectiveRemapping2dPlacement"), remappingRows, base);
    const sdktest::MemberRow polarRows[] = {
        {"angle", "Angle"}, {"distance", "PositiveReal"}, {"scale", "Size2d(Percentage)"}};
    sdktest::expectMemberRows(qix::findClass("PolarCoordinates2dPlacement"), polarRows, base);

    const sdktest::MemberAttributeRow attributeRows[] = {
        {"Perspective2dPlacement", "position", "oftenAnimated", "True"},
        {"PerspectiveInterpolation2dPlacement", "position1", "default", nullptr},
        {"PerspectiveInterpolation2dPlacement", "position2", "default", "1.0"},
        {"PerspectiveInterpolation2dPlacement", "currentPosition", "default", "0.5"},
        {"PerspectiveRemapping2dPlacement", "enable", "default", "True"},
        {"PolarCoordinates2dPlacement", "angle", "default", nullptr},
        {"PolarCoordinates2dPlacement", "distance", "default", nullptr},
        {"PolarCoordinates2dPlacement", "scale", "advanced", "True"},
        // The anchor stays visible and used here.
        {"PolarCoordinates2dPlacement", "anchor", "default", "{x=0.5, y=0.5}"},
    };
    sdktest::expectMemberAttributes(attributeRows);

    // A new polar placement sits at the origin at its full size; a new
    // remapping placement is switched on over two unit squares.
    const auto polar = layerplugintest::makeByName<kavel::PolarCoordinates2dPlacement>("PolarCoordinates2dPlacement");
    ASSERT_NE(polar.get(), nullptr);
    EXPECT_EQ(polar->scale.getVector(), glm::vec2(1.0f));
    EXPECT_EQ(polar->distance.getValue(), 0.0);
    const auto remapping =
        layerplugintest::makeByName<kavel::PerspectiveRemapping2dPlacement>("PerspectiveRemapping2dPlacement");
    ASSERT_NE(remapping.get(), nullptr);
    EXPECT_TRUE(remapping->enable.getValue());
    EXPECT_EQ(remapping->input.c.getPoint(), glm::vec2(1.0f));
    EXPECT_EQ(remapping->output.b.getPoint(), glm::vec2(1.0f, 0.0f));
}

TEST_F(PlacementRegistry, TheControlPointsAndTheGridWarpsDeclareTheirMembers)
{
    const sdktest::MemberRow tangentRows[] = {
        {"positive", "Canvas2dPosition"}, {"negative", "Canvas2dPosition"}, {"linked", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("Canvas2dTangent"), tangentRows);
    const sdktest::MemberRow pointRows[] = {{"horizontal", "Canvas2dTangent"}, {"vertical", "Canvas2dTangent"}};
    sdktest::expectMemberRows(qix::findClass("PointWithTangents2d"), pointRows,
                              qix::findClass("Canvas2dPosition")->getNumVariables());
    EXPECT_EQ(qix::findClass("ObjectGrid2dVector")->getNumVariables(),
              qix::findClass("ObjectOwnedVector")->getNumVariables());

    const int transformBase = qix::findClass("Transform2d")->getNumVariables();
    const sdktest::MemberRow gridRows[] = {{"numHorizontalControlPoints", "PositiveInteger"},
                                           {"numVerticalControlPoints", "PositiveInteger"},
                                           {"controlPoints", "Float32Buffer"}};
    for (const char* name : {"PatchGridBased2dTransform", "BezierPatch2dTransform"})
        sdktest::expectMemberRows(qix::findClass(name), gridRows, transformBase);
    const sdktest::MemberRow bezierTransformRows[] = {{"numHorizontalControlPoints", "PositiveInteger"},
                                                      {"numVerticalControlPoints", "PositiveInteger"},
                                                      {"controlPoints", "Float32Buffer"},
                                                      {"horizontalBinomialCoefficients", "UInt32Buffer"},
                                                      {"verticalBinomialCoefficients", "UInt32Buffer"}};
    sdktest::expectMemberRows(qix::findClass("Bezier2dTransform"), bezierTransformRows, transformBase);

    const int base = qix::findClass("Placement2d")->getNumVariables();
    const sdktest::MemberRow bezierRows[] = {{"precision", "Precision2d"},
                                             {"controlPoints", "Grid2dVector(Canvas2dPosition)"}};
    sdktest::expectMemberRows(qix::findClass("Bezier2dPlacement"), bezierRows, base);
    const sdktest::MemberRow patchRows[] = {{"precision", "Precision2d"},
                                            {"controlPoints", "Grid2dVector(PointWithTangents2d)"}};
    sdktest::expectMemberRows(qix::findClass("BezierPatch2dPlacement"), patchRows, base);

    const sdktest::MemberAttributeRow attributeRows[] = {
        {"Canvas2dTangent", "linked", "default", "True"},
        {"Bezier2dPlacement", "precision", "default", "{x=3, y=3}"},
        {"Bezier2dPlacement", "precision", "maximum", "15"},
        {"Bezier2dPlacement", "precision", "minimum", nullptr},
        {"Bezier2dPlacement", "controlPoints", "oftenAnimated", "True"},
        {"BezierPatch2dPlacement", "precision", "default", "{x=3, y=3}"},
        {"BezierPatch2dPlacement", "precision", "minimum", "1"},
        {"BezierPatch2dPlacement", "precision", "maximum", "15"},
        {"BezierPatch2dPlacement", "controlPoints", "oftenAnimated", "True"},
    };
    sdktest::expectMemberAttributes(attributeRows);
    const auto bezier = layerplugintest::makeByName<kavel::Bezier2dPlacement>("Bezier2dPlacement");
    ASSERT_NE(bezier.get(), nullptr);
    EXPECT_EQ(bezier->precision.x.getValue(), 3);
    EXPECT_EQ(bezier->precision.y.getValue(), 3);
    EXPECT_EQ(bezier->controlPoints.getClass(), qix::findClass("Grid2dVector(Canvas2dPosition)"));
}

TEST_F(PlacementRegistry, NewInstancesMatchWhatTheRegistryMakes)
{
    // Owned pointers compare their pointees by identity: two placements,
    // each with a scale object of its own, are never equal.
    declarationtest::expectEveryClassMatchesItsDeclaration(*placements(), {"Parametric2dPlacement"});

    const auto placement = layerplugintest::makeByName<kavel::Parametric2dPlacement>("Parametric2dPlacement");
    ASSERT_NE(placement.get(), nullptr);
    const auto* factor = qix::Object::castTo<kavel::ScaleFactorPlacement2dScale>(placement->scale.get());
    ASSERT_NE(factor, nullptr);
    EXPECT_EQ(factor->scaleFactor.getVector(), glm::vec2(1.0f));
    EXPECT_TRUE(factor->scaleFactor.linked.getValue());
    EXPECT_EQ(factor->getOwner(), &placement->scale);
    EXPECT_EQ(placement->position.getPoint(), glm::vec2(0.5f));
    EXPECT_EQ(placement->rotation.getValue(), 0.0);
    EXPECT_EQ(placement->orientation.getValue(), kavel::Placement2dOrientation::normal);
    const auto size = layerplugintest::makeByName<kavel::SizePlacement2dScale>("SizePlacement2dScale");
    ASSERT_NE(size.get(), nullptr);
    EXPECT_EQ(size->size.getSize(), glm::vec2(0.0f));
    EXPECT_TRUE(size->size.linked.getValue());
}

TEST_F(PlacementRegistry, TheLayerModulesPlacementLiteralsNowMakeRealPlacements)
{
    const auto layer = layerplugintest::makeByName<kavel::Layer>("Layer");
    ASSERT_NE(layer.get(), nullptr);
    auto* single = qix::Object::castTo<kavel::SingleLayerRenderer>(layer->renderer.get());
    ASSERT_NE(single, nullptr);
    auto* placement = qix::Object::castTo<kavel::Parametric2dPlacement>(single->placement.get());
    ASSERT_NE(placement, nullptr);
    const auto* factor = qix::Object::castTo<kavel::ScaleFactorPlacement2dScale>(placement->scale.get());
    ASSERT_NE(factor, nullptr);
    EXPECT_EQ(factor->scaleFactor.getVector(), glm::vec2(1.0f));

    // The 3D renderer's texture placement is written in the older stretch form.
    const auto renderer3d = layerplugintest::makeByName<kavel::Single3dLayerRenderer>("Single3dLayerRenderer");
    ASSERT_NE(renderer3d.get(), nullptr);
    auto* texturePlacement = qix::Object::castTo<kavel::Parametric2dPlacement>(renderer3d->texturePlacement.get());
    ASSERT_NE(texturePlacement, nullptr);
    const auto* size = qix::Object::castTo<kavel::SizePlacement2dScale>(texturePlacement->scale.get());
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->size.getSize(), glm::vec2(1.0f));

    // The layer helper's parametric placement with a factor.
    kavel::Layer* made = kavel::Layer::createLayer(nullptr, nullptr, 0.0, 0.0);
    const qix::Ref<kavel::Layer> keep(made);
    auto* madeSingle = qix::Object::castTo<kavel::SingleLayerRenderer>(made->renderer.get());
    ASSERT_NE(madeSingle, nullptr);
    EXPECT_NE(qix::Object::castTo<kavel::Parametric2dPlacement>(madeSingle->placement.get()), nullptr);
}

TEST_F(PlacementRegistry, TheRendererPresetsMakeTheirPlacements)
{
    const qix::StatePtr presets = qix::findClass("Placement2dLayerRenderer")->getAttribute("presets");
    ASSERT_NE(presets, nullptr);
    const std::pair<const char*, const char*> expected[] = {{"parametric", "Parametric2dPlacement"},
                                                            {"perspective", "Perspective2dPlacement"},
                                                            {"bezier", "Bezier2dPlacement"},
                                                            {"bilinear", "Bilinear2dPlacement"}};
    ASSERT_EQ(presets->getNumVariables(), 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(presets->getVariableEntry(i).name, expected[i].first);
        qix::ExecutionContext context;
        const qix::Ref<qix::Object> made(
            qix::Object::createObjectFromState(context, *presets->getVariable(i), nullptr, 0, nullptr));
        auto* renderer = qix::Object::castTo<kavel::SingleLayerRenderer>(made.get());
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->placement.get(), nullptr);
        EXPECT_EQ(renderer->placement->getClass(), qix::findClass(expected[i].second));
    }
}

TEST_F(PlacementRegistry, AfterTearDownNothingOfItResolves)
{
    const juce::StringArray deinitialised = sdktest::recordDeinitialisation(
        [] { layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance()); });
    sdktest::expectDeinitialisedInReverse(deinitialised, placementRows);
    for (const sdktest::CatalogueRow& row : placementRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(qix::findClass("Grid2dVector(Canvas2dPosition)"), nullptr);
    EXPECT_EQ(qix::findTemplateClass("Grid2dVector", qix::Object::getStaticClass()), nullptr);
    EXPECT_EQ(kavel::Parametric2dPlacement::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Placement2dScale::getStaticClass(), nullptr);
    EXPECT_EQ(layerplugintest::layerModule("Placement"), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
