#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Modifier/Color/DeclaredColorModifiers.h>
#include <Plugins/Layer/Modifier/Color/LayerModifierColorLibrary.h>
#include <Plugins/Layer/Modifier/Color/TonalColorModifiers.h>

#include <KavelSDK/File/DataFile.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The converter's base is checked on its own.
const sdktest::CatalogueRow colourRows[] = {
    {"TextureChannelFlags", "Object"},
    {"FunctionColorModifier", "ColorModifier"},
    {"ColorFunctionLayerModifier", "ColorLayerModifier(FunctionColorModifier)"},
    {"ColorFunctionFragmentModifier", "ColorFragmentModifier(FunctionColorModifier)"},
    {"LutColorModifier", "ColorModifier"},
    {"ReferencedLutFileLayerModifier", "ColorLayerModifier(LutColorModifier)"},
    {"FileToReferencedLutFileLayerModifier", nullptr},
    {"BrightnessContrastGammaColorModifier", "ColorModifier"},
    {"BrightnessContrastGammaLayerModifier", "ColorLayerModifier(BrightnessContrastGammaColorModifier)"},
    {"InvertColorModifier", "ColorModifier"},
    {"InvertLayerModifier", "ColorLayerModifier(InvertColorModifier)"},
    {"ColorizeColorModifier", "ColorModifier"},
    {"ColorizeLayerModifier", "ColorLayerModifier(ColorizeColorModifier)"},
    {"ColorizeFragmentModifier", "ColorFragmentModifier(ColorizeColorModifier)"},
    {"ColorLevelCurve", "Object"},
    {"TritoneColorModifier", "ColorModifier"},
    {"TritoneLayerModifier", "ColorLayerModifier(TritoneColorModifier)"},
    {"GrayscaleColorModifier", "ColorModifier"},
    {"GrayscaleLayerModifier", "ColorLayerModifier(GrayscaleColorModifier)"},
    {"RedGreenBlueColorModifier", "ColorModifier"},
    {"RedGreenBlueLayerModifier", "ColorLayerModifier(RedGreenBlueColorModifier)"},
    {"HueSaturationLuminanceColorModifier", "ColorModifier"},
    {"HueSaturationLuminanceLayerModifier", "ColorLayerModifier(HueSaturationLuminanceColorModifier)"},
    {"HueSaturationLuminanceFragmentModifier", "ColorFragmentModifier(HueSaturationLuminanceColorModifier)"},
    {"VibranceColorModifier", "ColorModifier"},
    {"VibranceLayerModifier", "ColorLayerModifier(VibranceColorModifier)"},
    {"VibranceFragmentModifier", "ColorFragmentModifier(VibranceColorModifier)"},
    {"ExposureColorModifier", "ColorModifier"},
    {"ExposureLayerModifier", "ColorLayerModifier(ExposureColorModifier)"},
    {"ExposureFragmentModifier", "ColorFragmentModifier(ExposureColorModifier)"},
    {"TemperatureColorModifier", "ColorModifier"},
    {"TemperatureLayerModifier", "ColorLayerModifier(TemperatureColorModifier)"},
    {"TemperatureFragmentModifier", "ColorFragmentModifier(TemperatureColorModifier)"},
    {"BalanceColorModifier", "ColorModifier"},
    {"ColorBalanceLayerModifier", "ColorLayerModifier(BalanceColorModifier)"},
    {"ColorBalanceFragmentModifier", "ColorFragmentModifier(BalanceColorModifier)"}};

class ColorRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* colours()
    {
        qix::Library* framework = layerplugintest::layerModule("Modifier");
        return framework != nullptr ? framework->findSubLibrary("Color") : nullptr;
    }
};

TEST_F(ColorRegistry, ItDeclaresTheThirtySixClassesInOrderEachMadeByItsFactory)
{
    ASSERT_NE(colours(), nullptr);
    EXPECT_EQ(colours()->getName(), "Color");
    static_assert(std::size(colourRows) == 36);
    sdktest::expectCatalogueRows(*colours(), colourRows);
    EXPECT_TRUE(colours()->getClassGeneratorNames().isEmpty());
    EXPECT_EQ(kavel::ExposureFragmentModifier::getStaticClass(), qix::findClass("ExposureFragmentModifier"));
    EXPECT_EQ(kavel::ColorLevelCurve::getStaticClass(), qix::findClass("ColorLevelCurve"));

    // The modifier classes and the blocks' generated classes: each concrete
    // class of a template over its block.
    for (const auto& row : colourRows)
    {
        const juce::String base = row.base != nullptr ? row.base : "";
        if (!base.startsWith("ColorLayerModifier(") && !base.startsWith("ColorFragmentModifier("))
            continue;
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        const juce::String block =
            base.fromFirstOccurrenceOf("(", false, false).upToLastOccurrenceOf(")", false, false);
        EXPECT_EQ(c->getClassAttribute("shader"), qix::findClass(block));
        EXPECT_TRUE(c->inheritsFrom(base.startsWith("ColorLayer") ? kavel::ColorLayerModifier::getStaticClass()
                                                                  : kavel::ColorFragmentModifier::getStaticClass()));
    }

    const std::unique_ptr<qix::Library> another(kavel::createLayerModifierColorLibrary());
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(another->getName(), "Color");
}

TEST_F(ColorRegistry, ClassesMatchTheirDeclarations)
{
    ASSERT_NE(colours(), nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*colours());
}

TEST_F(ColorRegistry, BlocksCarryTheirSourcesAndOrigins)
{
    const char* const blocks[] = {"TextureChannelFlags",    "BrightnessContrastGammaColorModifier",
                                  "InvertColorModifier",    "ColorLevelCurve",
                                  "GrayscaleColorModifier", "RedGreenBlueColorModifier",
                                  "ExposureColorModifier"};
    for (const char* name : blocks)
    {
        SCOPED_TRACE(name);
        const qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"),
                  juce::String("Plugins/Layer/Modifier/Color/") + name + ".kglsl");
        EXPECT_TRUE(c->getTextAttribute("shaderSourceCode").contains(juce::String("struct ") + name));
    }
    const sdktest::ClassAttributeRow rows[] = {
        {"ColorLevelCurve", "deprecated", "True"},
        {"ColorFragmentModifier", "mainValue", "\"intensity\""},
        {"ColorModifier", "shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/ColorModifier.kglsl\""},
        {"ModifyColorTexture", "shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/ModifyColorTexture.kglsl\""},
        {"ColorFragmentModifier", "shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/ColorFragmentModifier.kglsl\""},
        {"ReferencedLutFileLayerModifier", "friendlyName", "\"Lookup Table\""},
        {"InvertColorModifier", "friendlyName", nullptr}};
    sdktest::expectClassAttributes(rows);
}

TEST_F(ColorRegistry, BlockMembersCarryTheirTypesDefaultsAndAttributes)
{
    const sdktest::MemberRow bcg[] = {
        {"brightness", "SignedPercentage"}, {"contrast", "SignedPercentage"}, {"gamma", "SignedPercentage"}};
    sdktest::expectMemberRows(qix::findClass("BrightnessContrastGammaColorModifier"), bcg);
    const sdktest::MemberRow exposure[] = {
        {"exposure", "Real"}, {"offset", "SignedPercentage"}, {"gamma", "GammaCorrection"}};
    sdktest::expectMemberRows(qix::findClass("ExposureColorModifier"), exposure);
    sdktest::expectMemberRows(qix::findClass("InvertColorModifier"), std::span<const sdktest::MemberRow>());
    const sdktest::MemberRow grayscale[] = {
        {"redPower", "Percentage"}, {"greenPower", "Percentage"}, {"bluePower", "Percentage"}};
    sdktest::expectMemberRows(qix::findClass("GrayscaleColorModifier"), grayscale);
    const sdktest::MemberRow rgb[] = {{"color", "Color"}};
    sdktest::expectMemberRows(qix::findClass("RedGreenBlueColorModifier"), rgb);
    const sdktest::MemberRow curve[] = {{"inputBlack", "Percentage"},
                                        {"inputGamma", "PositiveReal"},
                                        {"inputWhite", "Percentage"},
                                        {"outputBlack", "Percentage"},
                                        {"outputWhite", "Percentage"}};
    sdktest::expectMemberRows(qix::findClass("ColorLevelCurve"), curve);
    const sdktest::MemberRow flags[] = {
        {"red", "Boolean"}, {"green", "Boolean"}, {"blue", "Boolean"}, {"alpha", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("TextureChannelFlags"), flags);

    const sdktest::MemberAttributeRow attributes[] = {
        {"BrightnessContrastGammaColorModifier", "contrast", "oftenAnimated", "True"},
        {"ExposureColorModifier", "exposure", "minimum", "-20.0"},
        {"ExposureColorModifier", "exposure", "maximum", "20.0"},
        {"ExposureColorModifier", "gamma", "default", "{red = 1.0, green = 1.0, blue = 1.0}"},
        {"ExposureColorModifier", "gamma", "oftenAnimated", nullptr},
        {"GrayscaleColorModifier", "redPower", "default", "0.2989"},
        {"GrayscaleColorModifier", "bluePower", "oftenAnimated", "True"},
        {"RedGreenBlueColorModifier", "color", "default", "{red=1., green=1., blue=1.}"},
        {"ColorLevelCurve", "inputGamma", "default", "1.0"},
        {"TextureChannelFlags", "alpha", "default", "False"},
        {"ColorFragmentModifier", "colorModifier", "internal", "True"},
        {"ColorFragmentModifier", "intensity", "default", "1.0"}};
    sdktest::expectMemberAttributes(attributes);
    const sdktest::MemberRow fragment[] = {{"colorModifier", "WeakPointer(ColorModifier)", true},
                                           {"intensity", "Percentage"}};
    const qix::Class* fragmentClass = qix::findClass("ColorFragmentModifier");
    sdktest::expectMemberRows(fragmentClass, fragment, fragmentClass->getNumVariables() - 2);
    const sdktest::MemberRow texture[] = {{"inputTexture", "WeakPointer(Texture)"},
                                          {"maskTexture", "WeakPointer(Texture)"},
                                          {"colorModifier", "WeakPointer(ColorModifier)"}};
    const qix::Class* textureClass = qix::findClass("ModifyColorTexture");
    sdktest::expectMemberRows(textureClass, texture, textureClass->getNumVariables() - 3);
}

TEST_F(ColorRegistry, TheLookupTableConverterResolvesAndConvertsNothing)
{
    qix::Class* converterClass = qix::findClass("FileToReferencedLutFileLayerModifier");
    ASSERT_NE(converterClass, nullptr);
    qix::Class* base = converterClass->getBaseClass();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base,
              qix::findClass("Converter({source=ColorLutFile, target=OwnedPointer(ReferencedLutFileLayerModifier)})"));
    const qix::Ref<qix::Object> made(converterClass->createObject());
    auto* converter = dynamic_cast<qix::ObjectConverter*>(made.get());
    ASSERT_NE(converter, nullptr);
    kavel::ColorLutFile file;
    qix::OwnedPointer<kavel::ReferencedLutFileLayerModifier> target;
    qix::ExecutionContext context;
    EXPECT_FALSE(converter->canConvert(file));
    EXPECT_FALSE(converter->convert(context, file, target));
    EXPECT_EQ(target.get(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
