#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Layer/Modifier/Color/ColorTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Modifier/Color/LayerModifierColorLibrary.h>
#include <Plugins/Layer/Modifier/Color/LutColorModifiers.h>
#include <Plugins/Layer/Modifier/Color/PerceptualColorModifiers.h>
#include <Plugins/Layer/Modifier/Color/RemapColorModifiers.h>
#include <Plugins/Tool/Function/Color/ColorFunctions.h>
#include <Plugins/Tool/Function/PercentageFunctions.h>
#include <Plugins/Layer/Modifier/Color/TonalColorModifiers.h>

#include <KavelSDK/File/DataFile.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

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

class ColorRegistry : public colortest::ColorPluginTest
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
    // The blocks that own a selector or a function, and their modifiers, equal
    // no other: an element is equal to itself only. Their states are compared
    // all the same.
    declarationtest::expectEveryClassMatchesItsDeclaration(
        *colours(), {"ColorizeColorModifier", "ColorizeLayerModifier", "ColorizeFragmentModifier",
                     "FunctionColorModifier", "ColorFunctionLayerModifier", "ColorFunctionFragmentModifier"});
}

TEST_F(ColorRegistry, BlocksCarryTheirSourcesAndOrigins)
{
    const char* const blocks[] = {"TextureChannelFlags",    "BrightnessContrastGammaColorModifier",
                                  "InvertColorModifier",    "ColorLevelCurve",
                                  "GrayscaleColorModifier", "RedGreenBlueColorModifier",
                                  "ExposureColorModifier",  "HueSaturationLuminanceColorModifier",
                                  "VibranceColorModifier",  "TemperatureColorModifier",
                                  "BalanceColorModifier",   "ColorizeColorModifier",
                                  "TritoneColorModifier",   "FunctionColorModifier",
                                  "LutColorModifier"};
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

TEST_F(ColorRegistry, TheSecondColourBlocksDeclareTheirMembersInOrder)
{
    struct Block
    {
        const char* className;
        std::vector<sdktest::MemberRow> rows;
    };
    const Block blocks[] = {
        {"HueSaturationLuminanceColorModifier",
         {{"hue", "Angle"}, {"saturation", "SignedPercentage"}, {"luminance", "SignedPercentage"}}},
        {"VibranceColorModifier", {{"vibrance", "SignedPercentage"}}},
        {"TemperatureColorModifier",
         {{"red", "Percentage"}, {"green", "Percentage"}, {"blue", "Percentage"}, {"preserveLuminosity", "Boolean"}}},
        {"BalanceColorModifier",
         {{"shadows", "ColorShift"},
          {"midtones", "ColorShift"},
          {"highlights", "ColorShift"},
          {"preserveLuminosity", "Boolean"},
          {"overallMultiplier", "PositiveReal"}}},
        {"ColorizeColorModifier",
         {{"colorSelector", "OwnedPointer(ColorSelector)"},
          {"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"}}},
        {"TritoneColorModifier",
         {{"channel", "TextureChannel"},
          {"level", "ColorLevelCurve"},
          {"threshold", "Percentage"},
          {"lowColor", "ColorWithAlpha"},
          {"mediumColor", "ColorWithAlpha"},
          {"highColor", "ColorWithAlpha"}}},
        {"FunctionColorModifier",
         {{"channels", "TextureChannelFlags"},
          {"function", "OwnedPointer(Function({input = Percentage, output = Percentage}))"}}},
        {"LutColorModifier", {{"lookUpTable", "WeakPointer(Texture3d)"}, {"tableSize", "PositiveReal", true}}}};
    for (const Block& block : blocks)
    {
        SCOPED_TRACE(block.className);
        qix::Class* c = qix::findClass(block.className);
        ASSERT_NE(c, nullptr);
        sdktest::expectMemberRows(c, block.rows, c->getNumVariables() - static_cast<int>(block.rows.size()));
        EXPECT_EQ(c->getBaseClass(), qix::findClass("ColorModifier"));
    }

    const sdktest::MemberAttributeRow attributes[] = {
        {"HueSaturationLuminanceColorModifier", "hue", "oftenAnimated", "True"},
        {"HueSaturationLuminanceColorModifier", "luminance", "oftenAnimated", "True"},
        {"VibranceColorModifier", "vibrance", "default", ".5"},
        {"VibranceColorModifier", "vibrance", "oftenAnimated", "True"},
        {"TemperatureColorModifier", "green", "default", "0.5"},
        {"TemperatureColorModifier", "preserveLuminosity", "default", "True"},
        {"TemperatureColorModifier", "preserveLuminosity", "oftenAnimated", nullptr},
        {"BalanceColorModifier", "highlights", "oftenAnimated", "True"},
        {"BalanceColorModifier", "preserveLuminosity", "default", "True"},
        {"BalanceColorModifier", "overallMultiplier", "default", "1.0"},
        {"ColorizeColorModifier", "colorSelector", "default", "=> 'ChannelColorSelector void"},
        {"ColorizeColorModifier", "gradient", "default", "=> 'TritoneColorFunction void"},
        {"TritoneColorModifier", "channel", "default", "\"luminance\""},
        {"TritoneColorModifier", "threshold", "default", "0.5"},
        {"TritoneColorModifier", "mediumColor", "default", "{red=0.5, green=0.5, blue=0.5, alpha=1.}"},
        {"FunctionColorModifier", "function", "default", "=> 'ColorLevelFunction void"},
        {"FunctionColorModifier", "function", "propagateChildrenChanges", "True"},
        {"LutColorModifier", "tableSize", "internal", "True"},
        {"ReferencedLutFileLayerModifier", "file", "default", "\"LUT/Ambient/Default.cube\""}};
    sdktest::expectMemberAttributes(attributes);

    // The new blocks start at their defaults, each owning its objects.
    const auto colorize = layerplugintest::makeByName<kavel::ColorizeColorModifier>("ColorizeColorModifier");
    ASSERT_NE(colorize.get(), nullptr);
    EXPECT_NE(qix::Object::castTo<kavel::ChannelColorSelector>(colorize->colorSelector.get()), nullptr);
    EXPECT_NE(dynamic_cast<kavel::TritoneColorFunction*>(colorize->gradient.get()), nullptr);
    const auto function = layerplugintest::makeByName<kavel::FunctionColorModifier>("FunctionColorModifier");
    ASSERT_NE(function.get(), nullptr);
    EXPECT_NE(dynamic_cast<kavel::ColorLevelFunction*>(function->function.get()), nullptr);
    EXPECT_TRUE(function->channels.red.getValue());
    EXPECT_FALSE(function->channels.alpha.getValue());
    const auto tritone = layerplugintest::makeByName<kavel::TritoneColorModifier>("TritoneColorModifier");
    ASSERT_NE(tritone.get(), nullptr);
    EXPECT_EQ(tritone->channel.getValue(), kavel::TextureChannel::luminance);
    EXPECT_DOUBLE_EQ(tritone->level.inputWhite.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(tritone->mediumColor.alpha.getValue(), 1.0);
    const auto vibrance = layerplugintest::makeByName<kavel::VibranceColorModifier>("VibranceColorModifier");
    ASSERT_NE(vibrance.get(), nullptr);
    EXPECT_DOUBLE_EQ(vibrance->vibrance.getValue(), 0.5);
}

TEST_F(ColorRegistry, TheLookupTableModifierOffersItsFileAloneAndTheConverterMakesOne)
{
    qix::Class* lut = qix::findClass("ReferencedLutFileLayerModifier");
    const qix::Class* generated = qix::findClass("ColorLayerModifier(LutColorModifier)");
    ASSERT_NE(lut, nullptr);
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(lut->getBaseClass(), generated);
    const sdktest::MemberRow rows[] = {{"file", "FileReference(Color3dBuffer)"}};
    sdktest::expectMemberRows(lut, rows, generated->getNumVariables());
    EXPECT_EQ(lut->findVariableIndex("lookUpTable"), -1);
    const auto made =
        layerplugintest::makeByName<kavel::ReferencedLutFileLayerModifier>("ReferencedLutFileLayerModifier");
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->file.path.getValue(), "LUT/Ambient/Default.cube");
    EXPECT_EQ(made->getDefaultFriendlyName(), "Default.cube");
    made->file.setPath("");
    EXPECT_EQ(made->getDefaultFriendlyName(), made->kavel::ColorLayerModifier::getDefaultFriendlyName());
    EXPECT_NE(made->getDefaultFriendlyName(), "");

    qix::Class* converterClass = qix::findClass("FileToReferencedLutFileLayerModifier");
    ASSERT_NE(converterClass, nullptr);
    EXPECT_EQ(converterClass->getBaseClass(),
              qix::findClass("Converter({source=ColorLutFile, target=OwnedPointer(ReferencedLutFileLayerModifier)})"));
    const qix::Ref<qix::Object> converterObject(converterClass->createObject());
    auto* converter = dynamic_cast<qix::ObjectConverter*>(converterObject.get());
    ASSERT_NE(converter, nullptr);
    kavel::ColorLutFile file;
    qix::OwnedPointer<kavel::ReferencedLutFileLayerModifier> target;
    qix::ExecutionContext context;
    EXPECT_TRUE(converter->canConvert(file));
    EXPECT_FALSE(converter->canConvert(*made)) << "only a table file";
    ASSERT_TRUE(converter->convert(context, file, target));
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(target->getClass(), lut);
    EXPECT_EQ(target->file.getTarget(false), &file);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
