#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Layer/Modifier/Color/ColorTestSupport.h"

#include <Plugins/Layer/Modifier/Color/RemapColorModifiers.h>
#include <Plugins/Layer/Modifier/Color/TonalColorModifiers.h>

#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/HostedShaderMembersClass.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class ColorHosting : public colortest::ColorPluginTest
{
protected:
    // The colour block of a layer or fragment modifier.
    static qix::Object* selectorHost(kavel::Element& element)
    {
        if (auto* layer = dynamic_cast<kavel::ColorLayerModifier*>(&element))
            return layer->getShader();
        if (auto* fragment = dynamic_cast<kavel::ColorFragmentModifier*>(&element))
            return fragment->getShader();
        return nullptr;
    }
};

TEST_F(ColorHosting, ModifierClassesListTheBasesMembersThenTheirBlocks)
{
    struct Hosting
    {
        const char* className;
        const char* generated;
        std::vector<sdktest::MemberRow> blockRows;
    };
    const std::vector<sdktest::MemberRow> hsl = {
        {"hue", "Angle"}, {"saturation", "SignedPercentage"}, {"luminance", "SignedPercentage"}};
    const std::vector<sdktest::MemberRow> vibrance = {{"vibrance", "SignedPercentage"}};
    const std::vector<sdktest::MemberRow> temperature = {
        {"red", "Percentage"}, {"green", "Percentage"}, {"blue", "Percentage"}, {"preserveLuminosity", "Boolean"}};
    const std::vector<sdktest::MemberRow> balance = {{"shadows", "ColorShift"},
                                                     {"midtones", "ColorShift"},
                                                     {"highlights", "ColorShift"},
                                                     {"preserveLuminosity", "Boolean"},
                                                     {"overallMultiplier", "PositiveReal"}};
    const std::vector<sdktest::MemberRow> colorize = {
        {"colorSelector", "OwnedPointer(ColorSelector)"},
        {"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"}};
    const std::vector<sdktest::MemberRow> tritone = {
        {"channel", "TextureChannel"},  {"level", "ColorLevelCurve"},      {"threshold", "Percentage"},
        {"lowColor", "ColorWithAlpha"}, {"mediumColor", "ColorWithAlpha"}, {"highColor", "ColorWithAlpha"}};
    const std::vector<sdktest::MemberRow> function = {
        {"channels", "TextureChannelFlags"},
        {"function", "OwnedPointer(Function({input = Percentage, output = Percentage}))"}};
    const Hosting cases[] = {
        {"BrightnessContrastGammaLayerModifier",
         "ColorLayerModifier(BrightnessContrastGammaColorModifier)",
         {{"brightness", "SignedPercentage"}, {"contrast", "SignedPercentage"}, {"gamma", "SignedPercentage"}}},
        {"ExposureLayerModifier",
         "ColorLayerModifier(ExposureColorModifier)",
         {{"exposure", "Real"}, {"offset", "SignedPercentage"}, {"gamma", "GammaCorrection"}}},
        {"ExposureFragmentModifier",
         "ColorFragmentModifier(ExposureColorModifier)",
         {{"exposure", "Real"}, {"offset", "SignedPercentage"}, {"gamma", "GammaCorrection"}}},
        {"InvertLayerModifier", "ColorLayerModifier(InvertColorModifier)", {}},
        {"GrayscaleLayerModifier",
         "ColorLayerModifier(GrayscaleColorModifier)",
         {{"redPower", "Percentage"}, {"greenPower", "Percentage"}, {"bluePower", "Percentage"}}},
        {"RedGreenBlueLayerModifier", "ColorLayerModifier(RedGreenBlueColorModifier)", {{"color", "Color"}}},
        {"HueSaturationLuminanceLayerModifier", "ColorLayerModifier(HueSaturationLuminanceColorModifier)", hsl},
        {"HueSaturationLuminanceFragmentModifier", "ColorFragmentModifier(HueSaturationLuminanceColorModifier)", hsl},
        {"VibranceLayerModifier", "ColorLayerModifier(VibranceColorModifier)", vibrance},
        {"VibranceFragmentModifier", "ColorFragmentModifier(VibranceColorModifier)", vibrance},
        {"TemperatureLayerModifier", "ColorLayerModifier(TemperatureColorModifier)", temperature},
        {"TemperatureFragmentModifier", "ColorFragmentModifier(TemperatureColorModifier)", temperature},
        {"ColorBalanceLayerModifier", "ColorLayerModifier(BalanceColorModifier)", balance},
        {"ColorBalanceFragmentModifier", "ColorFragmentModifier(BalanceColorModifier)", balance},
        {"ColorizeLayerModifier", "ColorLayerModifier(ColorizeColorModifier)", colorize},
        {"ColorizeFragmentModifier", "ColorFragmentModifier(ColorizeColorModifier)", colorize},
        {"TritoneLayerModifier", "ColorLayerModifier(TritoneColorModifier)", tritone},
        {"ColorFunctionLayerModifier", "ColorLayerModifier(FunctionColorModifier)", function},
        {"ColorFunctionFragmentModifier", "ColorFragmentModifier(FunctionColorModifier)", function}};
    for (const Hosting& h : cases)
    {
        SCOPED_TRACE(h.className);
        qix::Class* c = qix::findClass(h.className);
        const qix::Class* base = qix::findClass(h.generated);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(c->getBaseClass(), base);
        sdktest::expectMemberRows(c, h.blockRows, base->getNumVariables());
        for (int i = 0; i < base->getNumVariables(); ++i)
            EXPECT_EQ(c->getVariableDeclaration(i)->name, base->getVariableDeclaration(i)->name);
    }
    // The framework's own members come first.
    const qix::Class* bcg = qix::findClass("BrightnessContrastGammaLayerModifier");
    EXPECT_EQ(bcg->getVariableDeclaration(bcg->getNumVariables() - 4)->name, "masks");
    const qix::Class* exposure = qix::findClass("ExposureFragmentModifier");
    EXPECT_EQ(exposure->getVariableDeclaration(exposure->getNumVariables() - 4)->name, "intensity");
    EXPECT_EQ(exposure->getVariableDeclaration(exposure->getNumVariables() - 5)->name, "colorModifier");
}

TEST_F(ColorHosting, WritingAModifiersMembersWritesItsBlockAndTheyAreSavedAndLoadedUnderTheirNames)
{
    auto modifier = layerplugintest::makeByName<kavel::ColorLayerModifier>("BrightnessContrastGammaLayerModifier");
    ASSERT_NE(modifier.get(), nullptr);
    auto* block = qix::Object::castTo<kavel::BrightnessContrastGammaColorModifier>(modifier->getShader());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getOwner(), modifier.get());
    auto* brightness = dynamic_cast<qix::SignedPercentage*>(modifier->getVariableByName("brightness"));
    ASSERT_EQ(brightness, &block->brightness);
    brightness->setValue(0.25, true);
    ASSERT_TRUE(layerplugintest::loadText(*modifier, "{contrast = -0.5, gamma = 0.125, intensity = 0.75}"));
    EXPECT_DOUBLE_EQ(block->brightness.getValue(), 0.25);
    EXPECT_DOUBLE_EQ(block->contrast.getValue(), -0.5);
    EXPECT_DOUBLE_EQ(block->gamma.getValue(), 0.125);
    EXPECT_DOUBLE_EQ(modifier->intensity.getValue(), 0.75);
    EXPECT_EQ(modifier->getShader(), block) << "made once";

    const qix::StatePtr saved = modifier->exportToState(false);
    ASSERT_NE(saved, nullptr);
    for (const char* name : {"brightness", "contrast", "gamma", "intensity"})
        EXPECT_NE(saved->findVariable(name), nullptr) << name << " in " << saved->toText();
    const auto loaded = layerplugintest::makeByName<kavel::ColorLayerModifier>("BrightnessContrastGammaLayerModifier");
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded->loadFromState(context, *saved));
    auto* loadedBlock = qix::Object::castTo<kavel::BrightnessContrastGammaColorModifier>(loaded->getShader());
    ASSERT_NE(loadedBlock, nullptr);
    EXPECT_DOUBLE_EQ(loadedBlock->brightness.getValue(), 0.25);
    EXPECT_DOUBLE_EQ(loadedBlock->contrast.getValue(), -0.5);
    EXPECT_DOUBLE_EQ(loadedBlock->gamma.getValue(), 0.125);
    EXPECT_TRUE(loaded->equals(*modifier));

    // Defaults are left out of a lean save.
    const auto fresh = layerplugintest::makeByName<kavel::ColorLayerModifier>("ExposureLayerModifier");
    const qix::StatePtr lean = fresh->exportToState(true);
    ASSERT_NE(lean, nullptr);
    EXPECT_EQ(lean->findVariable("gamma"), nullptr) << lean->toText();
    EXPECT_EQ(lean->findVariable("exposure"), nullptr) << lean->toText();
}

TEST_F(ColorHosting, BlocksStartAtTheirDeclaredDefaults)
{
    const auto exposure = layerplugintest::makeByName<kavel::ColorLayerModifier>("ExposureLayerModifier");
    auto* block = qix::Object::castTo<kavel::ExposureColorModifier>(exposure->getShader());
    ASSERT_NE(block, nullptr);
    EXPECT_DOUBLE_EQ(block->exposure.getValue(), 0.0);
    EXPECT_DOUBLE_EQ(block->gamma.red.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(block->gamma.green.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(block->gamma.blue.getValue(), 1.0);
    const auto grayscale = layerplugintest::makeByName<kavel::ColorLayerModifier>("GrayscaleLayerModifier");
    auto* grey = qix::Object::castTo<kavel::GrayscaleColorModifier>(grayscale->getShader());
    ASSERT_NE(grey, nullptr);
    EXPECT_DOUBLE_EQ(grey->redPower.getValue(), 0.2989);
    EXPECT_DOUBLE_EQ(grey->greenPower.getValue(), 0.587);
    EXPECT_DOUBLE_EQ(grey->bluePower.getValue(), 0.114);
    const auto rgb = layerplugintest::makeByName<kavel::ColorLayerModifier>("RedGreenBlueLayerModifier");
    auto* factors = qix::Object::castTo<kavel::RedGreenBlueColorModifier>(rgb->getShader());
    ASSERT_NE(factors, nullptr);
    EXPECT_DOUBLE_EQ(factors->color.green.getValue(), 1.0);
    const kavel::ColorLevelCurve curve;
    EXPECT_DOUBLE_EQ(curve.inputGamma.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(curve.inputWhite.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(curve.outputWhite.getValue(), 1.0);
}

TEST_F(ColorHosting, AFragmentModifiersBlockIsSetAtPreloadFromItsClassNeverFromSavedState)
{
    auto modifier = layerplugintest::makeByName<kavel::ColorFragmentModifier>("ExposureFragmentModifier");
    ASSERT_NE(modifier.get(), nullptr);
    EXPECT_DOUBLE_EQ(modifier->intensity.getValue(), 1.0);
    // The saved state has no say on the block pointer: it is read-only.
    juce::ignoreUnused(layerplugintest::loadText(*modifier, "{exposure = 2.5, intensity = 1.5}"));
    EXPECT_DOUBLE_EQ(modifier->intensity.getValue(), 1.5) << "the intensity is not clamped";
    const qix::StatePtr saved = modifier->exportToState(false);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->findVariable("colorModifier"), nullptr) << saved->toText();
    EXPECT_NE(saved->findVariable("exposure"), nullptr) << saved->toText();

    EXPECT_TRUE(modifier->onPreload());
    auto* block = qix::Object::castTo<kavel::ExposureColorModifier>(modifier->colorModifier.get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, modifier->getShader());
    EXPECT_DOUBLE_EQ(block->exposure.getValue(), 2.5);

    const auto loaded = layerplugintest::makeByName<kavel::ColorFragmentModifier>("ExposureFragmentModifier");
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded->loadFromState(context, *saved));
    EXPECT_EQ(loaded->colorModifier.get(), nullptr) << "set only at preload";
    EXPECT_TRUE(loaded->onPreload());
    EXPECT_EQ(loaded->colorModifier.get(), loaded->getShader());
    EXPECT_NE(loaded->colorModifier.get(), block);
}
TEST_F(ColorHosting, OverAnAbstractBlockAModifierHasNoBlockAndStillAnswersItsTexture)
{
    auto layer = layerplugintest::makeByName<kavel::ColorLayerModifier>("ColorLayerModifier(ColorModifier)");
    ASSERT_NE(layer.get(), nullptr);
    EXPECT_EQ(layer->getShader(), nullptr);
    kavel::UniformTexture input;
    kavel::SimpleCanvas canvas;
    qix::OwnedVector<kavel::LayerModifier> stack;
    stack.append(layer.get(), false);
    EXPECT_EQ(kavel::applyLayerModifiers(stack, {&input, nullptr, &canvas}), &layer->getModifyColorTexture());
    EXPECT_EQ(layer->getModifyColorTexture().inputTexture.get(), &input);
    EXPECT_EQ(layer->getModifyColorTexture().colorModifier.get(), nullptr);

    auto fragment = layerplugintest::makeByName<kavel::ColorFragmentModifier>("ColorFragmentModifier(ColorModifier)");
    ASSERT_NE(fragment.get(), nullptr);
    EXPECT_TRUE(fragment->onPreload());
    EXPECT_EQ(fragment->colorModifier.get(), nullptr);
}
TEST_F(ColorHosting, AnOlderColorizeMaskLoadsAsTheSelectorOfItsKind)
{
    for (const char* className : {"ColorizeLayerModifier", "ColorizeFragmentModifier"})
    {
        SCOPED_TRACE(className);
        // A channel mask: a channel selector with the values the two share.
        auto channel = layerplugintest::makeByName<kavel::Element>(className);
        ASSERT_NE(channel.get(), nullptr);
        EXPECT_TRUE(layerplugintest::loadText(
            *channel, "{mask = => 'ChannelMask {label = \"old\", channel = 2, multiplyByAlpha = False}}"));
        auto* block = qix::Object::castTo<kavel::ColorizeColorModifier>(selectorHost(*channel));
        ASSERT_NE(block, nullptr);
        auto* selector = qix::Object::castTo<kavel::ChannelColorSelector>(block->colorSelector.get());
        ASSERT_NE(selector, nullptr);
        EXPECT_EQ(selector->channel.getValue(), kavel::TextureChannel::red);
        EXPECT_FALSE(selector->multiplyByAlpha.getValue());

        // A key mask: a key selector.
        auto key = layerplugintest::makeByName<kavel::Element>(className);
        ASSERT_NE(key.get(), nullptr);
        EXPECT_TRUE(layerplugintest::loadText(*key, "{mask = => 'ColorKeyMask {tolerance = 0.3}}"));
        block = qix::Object::castTo<kavel::ColorizeColorModifier>(selectorHost(*key));
        ASSERT_NE(block, nullptr);
        auto* keySelector = qix::Object::castTo<kavel::KeyColorSelector>(block->colorSelector.get());
        ASSERT_NE(keySelector, nullptr);
        EXPECT_DOUBLE_EQ(keySelector->tolerance.getValue(), 0.3);

        // Another class: left to the base loader, the selector stays.
        auto other = layerplugintest::makeByName<kavel::Element>(className);
        ASSERT_NE(other.get(), nullptr);
        juce::ignoreUnused(layerplugintest::loadText(*other, "{mask = => 'UniformTexture {}}"));
        block = qix::Object::castTo<kavel::ColorizeColorModifier>(selectorHost(*other));
        ASSERT_NE(block, nullptr);
        auto* kept = qix::Object::castTo<kavel::ChannelColorSelector>(block->colorSelector.get());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->channel.getValue(), kavel::TextureChannel::luminance);
    }
}

TEST_F(ColorHosting, AStateNamingTheOlderFunctionModifierLoadsTheColorFunctionLayerModifier)
{
    qix::OwnedPointer<kavel::LayerModifier> held;
    ASSERT_TRUE(layerplugintest::loadText(held, "=> 'FunctionColorLayerModifier {channels = {alpha = True}}"));
    ASSERT_NE(held.get(), nullptr);
    EXPECT_EQ(held->getClass(), qix::findClass("ColorFunctionLayerModifier"));
    auto* block = qix::Object::castTo<kavel::FunctionColorModifier>(
        dynamic_cast<kavel::ColorLayerModifier*>(held.get())->getShader());
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->channels.alpha.getValue());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
