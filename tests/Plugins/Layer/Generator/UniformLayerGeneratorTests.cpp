#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Generator/UniformLayerGenerator.h>

#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/HostedShaderMembersClass.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using Channels = std::array<double, 4>;

Channels channelsOf(const qix::ColorWithAlpha& colour)
{
    return {colour.red.getValue(), colour.green.getValue(), colour.blue.getValue(), colour.alpha.getValue()};
}

class UniformGenerator : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Ref<kavel::UniformLayerGenerator> make()
    {
        return layerplugintest::makeByName<kavel::UniformLayerGenerator>("UniformLayerGenerator");
    }

    static kavel::UniformTexture* hostedTexture(kavel::UniformLayerGenerator& generator)
    {
        return qix::Object::castTo<kavel::UniformTexture>(generator.getShader());
    }
};

TEST_F(UniformGenerator, ItsMembersAreTheBasesFollowedByTheTexturesColor)
{
    const qix::Class* uniform = qix::findClass("UniformLayerGenerator");
    const qix::Class* base = qix::findClass("ShaderBasedLayerGenerator(UniformTexture)");
    ASSERT_NE(uniform, nullptr);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(dynamic_cast<const kavel::HostedShaderMembersClass<kavel::UniformLayerGenerator>*>(uniform), nullptr);
    const sdktest::MemberRow rows[] = {{"color", "ColorWithAlpha"}};
    sdktest::expectMemberRows(uniform, rows, base->getNumVariables());
    for (int i = 0; i < base->getNumVariables(); ++i)
        EXPECT_EQ(uniform->getVariableDeclaration(i)->name, base->getVariableDeclaration(i)->name);
    const sdktest::MemberAttributeRow attributes[] = {
        {"UniformLayerGenerator", "color", "default", "{red=0., green=0., blue=0., alpha=1.}"},
        {"UniformLayerGenerator", "color", "oftenAnimated", "True"},
        {"UniformLayerGenerator", "resolution", "advanced", "True"},
    };
    sdktest::expectMemberAttributes(attributes);
    // The copied member lives in the texture, made on first use.
    EXPECT_FALSE(uniform->isVariableAtFixedPlace(uniform->findVariableIndex("color")));
}

TEST_F(UniformGenerator, MadeWithoutStateItIsOpaqueBlackAndItsColorIsItsTexturesOwnedByIt)
{
    for (const bool byClass : {true, false})
    {
        SCOPED_TRACE(byClass ? "made by its class" : "made by new");
        const qix::Ref<kavel::UniformLayerGenerator> generator =
            byClass ? make() : qix::Ref<kavel::UniformLayerGenerator>(new kavel::UniformLayerGenerator());
        ASSERT_NE(generator.get(), nullptr);
        EXPECT_EQ(generator->getClass(), qix::findClass("UniformLayerGenerator"));
        auto* colour = dynamic_cast<qix::ColorWithAlpha*>(generator->getVariableByName("color"));
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(channelsOf(*colour), (Channels{0.0, 0.0, 0.0, 1.0}));
        kavel::UniformTexture* texture = hostedTexture(*generator);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(colour, &texture->color);
        EXPECT_EQ(colour->getOwner(), generator.get());
        EXPECT_EQ(texture->getOwner(), generator.get());
        EXPECT_EQ(generator->getTexture(), texture);
        EXPECT_EQ(generator->getShader(), texture) << "one texture for the generator's life";
    }
}

TEST_F(UniformGenerator, WritingItsColorWritesTheTextureAndTellsTheGenerator)
{
    const auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    auto* colour = dynamic_cast<qix::ColorWithAlpha*>(generator->getVariableByName("color"));
    ASSERT_NE(colour, nullptr);
    const uint64_t before = generator->getNumChanges();
    colour->setValue(0.25, 0.5, 0.75, 0.5);
    EXPECT_GT(generator->getNumChanges(), before);
    EXPECT_EQ(channelsOf(hostedTexture(*generator)->color), (Channels{0.25, 0.5, 0.75, 0.5}));

    // And the other way: the texture's value is the member's.
    hostedTexture(*generator)->color.setValue(1.0, 0.0, 0.0, 1.0);
    EXPECT_EQ(channelsOf(*colour), (Channels{1.0, 0.0, 0.0, 1.0}));
}

TEST_F(UniformGenerator, ItsColorIsSavedUnderItsNameAndLoadedBack)
{
    const auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    ASSERT_TRUE(layerplugintest::loadText(*generator, "{color = {red=0.25, green=0.5, blue=1.0, alpha=0.75}}"));
    EXPECT_EQ(channelsOf(hostedTexture(*generator)->color), (Channels{0.25, 0.5, 1.0, 0.75}));

    const qix::StatePtr saved = generator->exportToState(false);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->findVariable("color"), nullptr) << saved->toText();
    EXPECT_NE(saved->toText().indexOf("0.75"), -1) << saved->toText();

    const auto loaded = make();
    ASSERT_NE(loaded.get(), nullptr);
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded->loadFromState(context, *saved));
    EXPECT_EQ(channelsOf(hostedTexture(*loaded)->color), (Channels{0.25, 0.5, 1.0, 0.75}));
    EXPECT_TRUE(loaded->equals(*generator));

    // A default colour is left out when defaults are skipped, and an unknown
    // name is passed over.
    const auto fresh = make();
    const qix::StatePtr lean = fresh->exportToState(true);
    ASSERT_NE(lean, nullptr);
    EXPECT_EQ(lean->findVariable("color"), nullptr) << lean->toText();
    juce::ignoreUnused(
        layerplugintest::loadText(*fresh, "{colour = {red=1.0}, color = {red=0.5, green=0., blue=0., alpha=1.}}"));
    EXPECT_EQ(channelsOf(hostedTexture(*fresh)->color), (Channels{0.5, 0.0, 0.0, 1.0}));
}

TEST_F(UniformGenerator, CopiesAndCopiedStateReachTheOtherGeneratorsTexture)
{
    const auto source = make();
    const auto target = make();
    ASSERT_NE(source.get(), nullptr);
    ASSERT_NE(target.get(), nullptr);
    hostedTexture(*source)->color.setValue(0.0, 1.0, 0.0, 1.0);
    EXPECT_FALSE(target->equals(*source));
    source->copyTo(*target);
    EXPECT_EQ(channelsOf(hostedTexture(*target)->color), (Channels{0.0, 1.0, 0.0, 1.0}));
    EXPECT_TRUE(target->equals(*source));
    EXPECT_NE(hostedTexture(*target), hostedTexture(*source));
}

TEST_F(UniformGenerator, TwoGeneratorsKeepTwoTexturesEachReleasedWithItsGenerator)
{
    qix::WeakPointer<kavel::Texture> firstTexture, secondTexture;
    {
        const auto first = make();
        {
            const auto second = make();
            ASSERT_NE(first.get(), nullptr);
            ASSERT_NE(second.get(), nullptr);
            ASSERT_NE(hostedTexture(*first), hostedTexture(*second));
            firstTexture.set(hostedTexture(*first), false);
            secondTexture.set(hostedTexture(*second), false);
            hostedTexture(*second)->color.setValue(1.0, 1.0, 1.0, 1.0);
            EXPECT_EQ(channelsOf(hostedTexture(*first)->color), (Channels{0.0, 0.0, 0.0, 1.0}));
        }
        EXPECT_EQ(secondTexture.get(), nullptr);
        EXPECT_NE(firstTexture.get(), nullptr);
    }
    EXPECT_EQ(firstTexture.get(), nullptr);

    // Many generators made and dropped leave nothing behind (the leak
    // checker watches the run).
    std::vector<qix::Ref<kavel::UniformLayerGenerator>> many;
    for (int i = 0; i < 200; ++i)
    {
        many.push_back(make());
        ASSERT_NE(hostedTexture(*many.back()), nullptr);
    }
    many.clear();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
