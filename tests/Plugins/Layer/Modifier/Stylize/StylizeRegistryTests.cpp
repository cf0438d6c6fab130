#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Modifier/Stylize/AmbientOcclusion.h>
#include <Plugins/Layer/Modifier/Stylize/LayerModifierStylizeLibrary.h>
#include <Plugins/Layer/Modifier/Stylize/SparklesLayerModifier.h>
#include <Plugins/Layer/Modifier/Stylize/StylizeModifiers.h>

#include <KavelSDK/Graphics/BlendingMode.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow stylizeRows[] = {
    {"AmbientOcclusionTexture", "LeafTexture"},
    {"AmbientOcclusionBlurMergerTexture", "ModifiedTexture"},
    {"AmbientOcclusionLayerModifier", "LayerModifier"},
    {"SharpenModifiedTexture", "ModifiedTexture"},
    {"SharpenLayerModifier", "ModifiedTextureLayerModifier(SharpenModifiedTexture)"},
    {"EmbossTypeList", "Enumeration"},
    {"EmbossModifiedTexture", "ModifiedTexture"},
    {"EmbossLayerModifier", "ModifiedTextureLayerModifier(EmbossModifiedTexture)"},
    {"SobelModifiedTexture", "ModifiedTexture"},
    {"SobelLayerModifier", "ModifiedTextureLayerModifier(SobelModifiedTexture)"},
    {"RGBSeparateAlphaProcessing", "Enumeration"},
    {"RGBSeparateModifiedTexture", "ModifiedTexture"},
    {"RGBSeparateLayerModifier", "ModifiedTextureLayerModifier(RGBSeparateModifiedTexture)"},
    {"ChromaticAberrationModifiedTexture", "ModifiedTexture"},
    {"ChromaticAberrationLayerModifier", "ModifiedTextureLayerModifier(ChromaticAberrationModifiedTexture)"},
    {"TilesModifiedTexture", "ModifiedTexture"},
    {"TilesLayerModifier", "ModifiedTextureLayerModifier(TilesModifiedTexture)"},
    {"SparklesGeometryShader", "GeometryShader"},
    {"SparklesFragmentColorShader", "FragmentColorShader"},
    {"SparklesFinalTexture", "Texture"},
    {"SparklesLayerModifier", "LayerModifier"},
    {"PixelateMode", "Enumeration"},
    {"PixelateModifiedTexture", "ModifiedTexture"},
    {"PixelateLayerModifier", "ModifiedTextureLayerModifier(PixelateModifiedTexture)"}};

class StylizeRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* stylize()
    {
        qix::Library* modifiers = layerplugintest::layerModule("Modifier");
        return modifiers != nullptr ? modifiers->findSubLibrary("Stylize") : nullptr;
    }

    // The class's members from its base's last on.
    static void expectOwnRows(const char* className, std::span<const sdktest::MemberRow> rows)
    {
        SCOPED_TRACE(className);
        qix::Class* c = qix::findClass(className);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClass(), nullptr);
        sdktest::expectMemberRows(c, rows, c->getBaseClass()->getNumVariables());
    }
};

TEST_F(StylizeRegistry, ItDeclaresItsTwentyFourClassesInOrderEachOnItsBase)
{
    qix::Library* library = stylize();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Stylize");
    sdktest::expectCatalogueRows(*library, stylizeRows);
    EXPECT_EQ(kavel::TilesLayerModifier::getStaticClass(), qix::findClass("TilesLayerModifier"));
    EXPECT_EQ(kavel::SparklesLayerModifier::getStaticClass(), qix::findClass("SparklesLayerModifier"));
    const qix::Class* geometry = qix::findClass("SparklesGeometryShader");
    EXPECT_EQ(geometry->getTextAttribute("inputGeometryType"), "points");
    EXPECT_EQ(geometry->getTextAttribute("outputGeometryType"), "triangles");
}

TEST_F(StylizeRegistry, ItsEnumerationsListTheirIdentifiersWithDisplayNamesMadeFromThem)
{
    struct Row
    {
        const char* enumeration;
        const char* identifier;
        int value;
        const char* displayName;
    };
    const Row rows[] = {{"EmbossTypeList", "emboss", 0, "Emboss"},
                        {"EmbossTypeList", "edgeDetection", 1, "Edge Detection"},
                        {"RGBSeparateAlphaProcessing", "separateAlpha", 0, "Separate Alpha"},
                        {"RGBSeparateAlphaProcessing", "conserveAlpha", 1, "Conserve Alpha"},
                        {"PixelateMode", "downscaleFactor", 0, "Downscale Factor"},
                        {"PixelateMode", "numPixelsWidth", 1, "Num Pixels Width"},
                        {"PixelateMode", "numPixelsHeight", 2, "Num Pixels Height"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.identifier);
        const auto* c = dynamic_cast<const qix::EnumerationClass*>(qix::findClass(row.enumeration));
        ASSERT_NE(c, nullptr);
        const int index = c->findElementIndexByValue(row.value);
        ASSERT_GE(index, 0);
        EXPECT_EQ(c->getElementName(index), row.identifier);
        EXPECT_EQ(c->getElementDisplayText(index), row.displayName);
    }
    EXPECT_EQ(dynamic_cast<const qix::EnumerationClass*>(qix::findClass("EmbossTypeList"))->getNumElements(), 2);
    EXPECT_EQ(
        dynamic_cast<const qix::EnumerationClass*>(qix::findClass("RGBSeparateAlphaProcessing"))->getNumElements(), 2);
    EXPECT_EQ(dynamic_cast<const qix::EnumerationClass*>(qix::findClass("PixelateMode"))->getNumElements(), 3);
}

TEST_F(StylizeRegistry, TheModifiersAreNamedAfterTheirClassesAndTheRGBSeparationByItsAttribute)
{
    const std::pair<const char*, const char*> names[] = {{"SharpenLayerModifier", "Sharpen"},
                                                         {"EmbossLayerModifier", "Emboss"},
                                                         {"SobelLayerModifier", "Sobel"},
                                                         {"RGBSeparateLayerModifier", "RGB Separate"},
                                                         {"ChromaticAberrationLayerModifier", "Chromatic Aberration"},
                                                         {"TilesLayerModifier", "Tiles"},
                                                         {"PixelateLayerModifier", "Pixelate"},
                                                         {"AmbientOcclusionLayerModifier", "Ambient Occlusion"},
                                                         {"SparklesLayerModifier", "Sparkles"}};
    for (const auto& [className, friendly] : names)
    {
        const qix::Class* c = qix::findClass(className);
        ASSERT_NE(c, nullptr) << className;
        EXPECT_EQ(c->getFriendlyName(), friendly);
    }
    EXPECT_NE(qix::findClass("RGBSeparateLayerModifier")->getAttribute("friendlyName"), nullptr);
}

TEST_F(StylizeRegistry, EachModifierOffersItsBlocksMembersInTheirPlaceWithTheirDefaultsAndAttributes)
{
    const sdktest::MemberRow sharpen[] = {{"size", "Canvas2dSize"}, {"sharpenMore", "Boolean"}};
    const sdktest::MemberRow emboss[] = {{"size", "Canvas2dSize"}, {"type", "EmbossTypeList"}};
    const sdktest::MemberRow sobel[] = {{"size", "Canvas2dSize"},
                                        {"threshold", "Percentage"},
                                        {"edgesColor", "ColorWithAlpha"},
                                        {"colorizeEdgesWithSource", "Boolean"},
                                        {"drawEdgesUnderSource", "Boolean"},
                                        {"sourceLevel", "Percentage"},
                                        {"blendingMode", "BlendingMode"}};
    const sdktest::MemberRow separate[] = {{"wrapModes", "FrameWrapModes"},
                                           {"size", "Canvas2dSize"},
                                           {"sourceLevel", "Percentage"},
                                           {"hue", "Percentage"},
                                           {"scale", "Real"},
                                           {"radius", "Size3d(PositivePixels)"},
                                           {"redAngle", "Angle"},
                                           {"greenAngle", "Angle"},
                                           {"blueAngle", "Angle"},
                                           {"normalized", "Boolean"},
                                           {"alphaProcessing", "RGBSeparateAlphaProcessing"}};
    const sdktest::MemberRow aberration[] = {
        {"wrapModes", "FrameWrapModes"}, {"center", "Canvas2dPosition"}, {"iteration", "StrictlyPositiveInteger"},
        {"distortion", "Real"},          {"red", "Percentage"},          {"blue", "Percentage"}};
    const sdktest::MemberRow tiles[] = {{"pattern", "OwnedPointer(LayerGenerator)"},
                                        {"patternWrapModes", "FrameWrapModes"},
                                        {"patternScale", "Placement2dScaleOwnedPointer"},
                                        {"uniformTiles", "Boolean"},
                                        {"scaleMin", "Size2d(Real)"},
                                        {"scaleMax", "Size2d(Real)"},
                                        {"neighborhoodOverlap", "Boolean"},
                                        {"angleMin", "Angle"},
                                        {"angleMax", "Angle"},
                                        {"opacityMin", "Percentage"},
                                        {"opacityMax", "Percentage"},
                                        {"colorizeMin", "Percentage"},
                                        {"colorizeMax", "Percentage"}};
    const sdktest::MemberRow pixelate[] = {{"mode", "PixelateMode"}, {"value", "Real"}};
    expectOwnRows("SharpenLayerModifier", sharpen);
    expectOwnRows("EmbossLayerModifier", emboss);
    expectOwnRows("SobelLayerModifier", sobel);
    expectOwnRows("RGBSeparateLayerModifier", separate);
    expectOwnRows("ChromaticAberrationLayerModifier", aberration);
    expectOwnRows("TilesLayerModifier", tiles);
    expectOwnRows("PixelateLayerModifier", pixelate);

    const sdktest::MemberAttributeRow attributes[] = {
        {"SharpenLayerModifier", "size", "default", "{width=1.0, height=1.0, linked=True, unit=\"pixels\"}"},
        {"SharpenLayerModifier", "sharpenMore", "default", nullptr},
        {"SobelLayerModifier", "blendingMode", "default", "\"normal\""},
        {"SobelLayerModifier", "threshold", "default", "0.4"},
        {"SobelLayerModifier", "edgesColor", "default", "{red=0., green=0., blue=0., alpha=1.}"},
        {"SobelLayerModifier", "sourceLevel", "default", nullptr},
        {"RGBSeparateLayerModifier", "radius", "default", "{linked=True, x=5.0, y=5.0, z=5.0}"},
        {"RGBSeparateLayerModifier", "greenAngle", "default", "2.0943951023931954923084289221863"},
        {"RGBSeparateLayerModifier", "scale", "default", "-0.005"},
        {"ChromaticAberrationLayerModifier", "distortion", "minimum", "-100.0"},
        {"ChromaticAberrationLayerModifier", "distortion", "maximum", "100.0"},
        {"ChromaticAberrationLayerModifier", "iteration", "default", "3"},
        {"ChromaticAberrationLayerModifier", "wrapModes", "advanced", "True"},
        {"ChromaticAberrationLayerModifier", "red", "advanced", "True"},
        {"TilesLayerModifier", "pattern", "displayInElementTree", "True"},
        {"TilesLayerModifier", "uniformTiles", "default", "True"},
        {"TilesLayerModifier", "uniformTiles", "advanced", "True"},
        {"TilesLayerModifier", "neighborhoodOverlap", "advanced", "True"},
        {"TilesLayerModifier", "patternScale", "default", "=> 'ScaleFactorPlacement2dScale void"},
        {"TilesLayerModifier", "patternScale", "propagateChildrenChanges", "True"},
        {"PixelateLayerModifier", "value", "default", nullptr}};
    sdktest::expectMemberAttributes(attributes);

    const sdktest::ClassAttributeRow classAttributes[] = {
        {"SharpenModifiedTexture", "baseLookupCost", "0.5"},
        {"SharpenModifiedTexture", "inputTextureNumLookups", "10"},
        {"EmbossModifiedTexture", "inputTextureNumLookups", "8"},
        {"SobelModifiedTexture", "inputTextureNumLookups", "20"},
        {"RGBSeparateModifiedTexture", "inputTextureNumLookups", "4"},
        {"ChromaticAberrationModifiedTexture", "baseLookupCost", "2.0"},
        {"ChromaticAberrationModifiedTexture", "inputTextureNumLookups", nullptr},
        {"TilesModifiedTexture", "inputTextureNumLookups", "11"},
        {"PixelateModifiedTexture", "baseLookupCost", "1.2"},
        {"TilesModifiedTexture", "shaderSourceCodeOrigin",
         "\"Plugins/Layer/Modifier/Stylize/TilesModifiedTexture.kglsl\""}};
    sdktest::expectClassAttributes(classAttributes);
}

TEST_F(StylizeRegistry, ANewModifierHasItsDefaultsAndItsParametersAreItsBlocksOwnMembers)
{
    const auto separate = layerplugintest::makeByName<kavel::ModifiedTextureLayerModifier>("RGBSeparateLayerModifier");
    ASSERT_NE(separate.get(), nullptr);
    auto* block = dynamic_cast<kavel::RGBSeparateModifiedTexture*>(separate->getShader());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(separate->getVariableByName("radius"), &block->radius);
    EXPECT_EQ(block->radius.getValues(), glm::dvec3(5.0));
    EXPECT_TRUE(block->radius.linked.getValue());
    EXPECT_NEAR(block->greenAngle.getValue(), 2.0 * M_PI / 3.0, 1e-12);
    EXPECT_EQ(block->scale.getValue(), -0.005);

    const auto aberration =
        layerplugintest::makeByName<kavel::ModifiedTextureLayerModifier>("ChromaticAberrationLayerModifier");
    ASSERT_NE(aberration.get(), nullptr);
    auto* lens = dynamic_cast<kavel::ChromaticAberrationModifiedTexture*>(aberration->getShader());
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->iteration.getValue(), 3);
    EXPECT_EQ(lens->center.getPoint(), glm::vec2(0.5f));

    const auto sobel = layerplugintest::makeByName<kavel::SobelLayerModifier>("SobelLayerModifier");
    ASSERT_NE(sobel.get(), nullptr);
    auto* edges = dynamic_cast<kavel::SobelModifiedTexture*>(sobel->getShader());
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(sobel->blendingMode.getValue(), kavel::BlendingMode::normal);
    EXPECT_EQ(sobel->getVariableByName("threshold"), &edges->threshold);
    EXPECT_EQ(sobel->getVariableByName("blendingMode"), &sobel->blendingMode);
    EXPECT_FLOAT_EQ(static_cast<float>(edges->threshold.getValue()), 0.4f);
    EXPECT_EQ(edges->edgesColor.alpha.getValue(), 1.0);

    const auto tiles = layerplugintest::makeByName<kavel::TilesLayerModifier>("TilesLayerModifier");
    ASSERT_NE(tiles.get(), nullptr);
    auto* pattern = dynamic_cast<kavel::ConfigurableResolutionLayerGenerator*>(tiles->pattern.get());
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->getClassName(), "RadialGradientLayerGenerator");
    EXPECT_EQ(pattern->getResolution(), glm::vec2(32.0f));
    auto* tileBlock = dynamic_cast<kavel::TilesModifiedTexture*>(tiles->getShader());
    ASSERT_NE(tileBlock, nullptr);
    EXPECT_NE(dynamic_cast<kavel::ScaleFactorPlacement2dScale*>(tileBlock->patternScale.get()), nullptr);
    EXPECT_TRUE(tileBlock->uniformTiles.getValue());
    EXPECT_EQ(tiles->getVariableByName("patternScale"), &tileBlock->patternScale);
    EXPECT_EQ(tileBlock->patternScale.getOwner(), tiles.get());
    EXPECT_EQ(tiles->getVariableByName("patternTexture"), nullptr);

    const auto pixelate = layerplugintest::makeByName<kavel::PixelateLayerModifier>("PixelateLayerModifier");
    ASSERT_NE(pixelate.get(), nullptr);
    EXPECT_EQ(pixelate->value.getValue(), 0.0);
    EXPECT_EQ(pixelate->mode.getValue(), kavel::PixelateMode::downscaleFactor);
    EXPECT_EQ(pixelate->getVariableByName("downscaledResolution"), nullptr);
}

TEST_F(StylizeRegistry, TheLookupCostsFollowTheirInputs)
{
    kavel::UniformTexture input;
    const double inputCost = input.getLookupCost();
    struct Case
    {
        const char* block;
        std::function<void(kavel::ModifiedTexture&)> setUp;
        double expected;
    };
    const Case cases[] = {
        {"SharpenModifiedTexture", [](auto&) {}, 0.5 + 10.0 * inputCost},
        {"EmbossModifiedTexture", [](auto&) {}, 1.2 + 8.0 * inputCost},
        {"SobelModifiedTexture", [](auto&) {}, 3.0 + 20.0 * inputCost},
        {"RGBSeparateModifiedTexture", [](auto&) {}, 3.0 + 4.0 * inputCost},
        {"PixelateModifiedTexture", [](auto&) {}, 1.2 + inputCost},
        {"ChromaticAberrationModifiedTexture", [](auto&) {}, 4.0 * inputCost + 2.0},
        {"ChromaticAberrationModifiedTexture",
         [](auto& t) { static_cast<kavel::ChromaticAberrationModifiedTexture&>(t).iteration.setValue(7, true); },
         8.0 * inputCost + 2.0},
        {"TilesModifiedTexture", [](auto&) {}, 2.0 * inputCost + 3.0},
        {"TilesModifiedTexture",
         [](auto& t) { static_cast<kavel::TilesModifiedTexture&>(t).neighborhoodOverlap.setValue(true, true); },
         11.0 * inputCost + 3.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.block);
        const auto block = layerplugintest::makeByName<kavel::ModifiedTexture>(c.block);
        ASSERT_NE(block.get(), nullptr);
        c.setUp(*block);
        block->inputTexture.set(&input, false);
        EXPECT_DOUBLE_EQ(block->getLookupCost(), c.expected);
        block->inputTexture.set(nullptr, false);
    }
    // Without input the input counts nothing.
    const auto tiles = layerplugintest::makeByName<kavel::ModifiedTexture>("TilesModifiedTexture");
    ASSERT_NE(tiles.get(), nullptr);
    EXPECT_DOUBLE_EQ(tiles->getLookupCost(), 3.0);
    // Pointing at itself, it counts itself once.
    tiles->inputTexture.set(tiles.get(), false);
    EXPECT_DOUBLE_EQ(tiles->getLookupCost(), 2.0 * 3.0 + 3.0);
    tiles->inputTexture.set(nullptr, false);
}

TEST_F(StylizeRegistry, AnOlderSobelsBlendingObjectLoadsAsTheModeOfItsName)
{
    struct Case
    {
        const char* what;
        const char* state;
        int expected;
    };
    const Case cases[] = {
        {"a screen object", "{blendingMode = => 'ScreenBlendingModeTechnique void}", kavel::BlendingMode::screen},
        {"a multiply object", "{blendingMode = => 'MultiplyBlendingModeTechnique void}", kavel::BlendingMode::multiply},
        {"an object of another class", "{blendingMode = => 'UniformTexture void}", kavel::BlendingMode::normal},
        {"an object of no class", "{blendingMode = => 'NoSuchBlendingTechnique void}", kavel::BlendingMode::normal},
        {"the current form", "{blendingMode = \"screen\"}", kavel::BlendingMode::screen}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto sobel = layerplugintest::makeByName<kavel::SobelLayerModifier>("SobelLayerModifier");
        ASSERT_NE(sobel.get(), nullptr);
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, c.state, "stored");
        ASSERT_NE(state, nullptr);
        sobel->loadFromState(context, *state);
        EXPECT_EQ(sobel->blendingMode.getValue(), c.expected);
    }
}

// The module removed: its classes go exactly last first.
class StandaloneStylizeRegistry : public layerplugintest::LayerPluginTest
{
};

TEST_F(StandaloneStylizeRegistry, RemovingItUndoesItsClassesLastFirst)
{
    qix::Library* modifiers = layerplugintest::layerModule("Modifier");
    ASSERT_NE(modifiers, nullptr);
    qix::Library* library = modifiers->findSubLibrary("Stylize");
    ASSERT_NE(library, nullptr);
    const juce::StringArray names = sdktest::recordDeinitialisation([&] { modifiers->removeSubLibrary(library); });
    sdktest::expectDeinitialisedInReverse(names, stylizeRows);
    for (const sdktest::CatalogueRow& row : stylizeRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::TilesLayerModifier::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::PixelateMode::getStaticClass(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
