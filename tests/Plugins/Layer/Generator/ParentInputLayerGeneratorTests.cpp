#include "Plugins/Layer/Generator/GeneratorTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Generator/ParentInputLayerGenerator.h>

#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class ParentInputGenerator : public layerplugintest::LayerPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new generatortest::GeneratorTestClasses(); }

    static qix::Ref<kavel::ParentInputLayerGenerator> make()
    {
        return layerplugintest::makeByName<kavel::ParentInputLayerGenerator>("ParentInputLayerGenerator");
    }

    static bool checks(kavel::ParentInputLayerGenerator& generator, juce::String* message = nullptr)
    {
        qix::SuccessStatus status;
        const bool valid = generator.checkValidity(status);
        if (message != nullptr)
            *message = status.getMessage();
        if (!valid)
        {
            EXPECT_TRUE(status.isError());
        }
        return valid;
    }

    static kavel::CurrentModifierInput input(kavel::Texture* texture, glm::vec2 resolution, int64_t frame,
                                             kavel::DepthMap* depth = nullptr)
    {
        kavel::CurrentModifierInput published;
        published.texture = texture;
        published.canvasResolution = resolution;
        published.frameNumber = frame;
        published.depthMap = depth;
        return published;
    }
};

TEST_F(ParentInputGenerator, OutsideAnyModifierItGivesNoTextureAndItsNextCheckFails)
{
    const auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    EXPECT_TRUE(checks(*generator)) << "nothing asked yet";
    EXPECT_EQ(generator->getSourceTexture(), nullptr);
    EXPECT_EQ(generator->getTexture(), nullptr);
    EXPECT_FALSE(generator->hasDepthMap());
    EXPECT_EQ(generator->getDepthMap(), nullptr);
    EXPECT_EQ(generator->getChangeCount(), 0u);
    juce::String message;
    EXPECT_FALSE(checks(*generator, &message));
    EXPECT_EQ(message, "Could not find parent input texture");
    EXPECT_FALSE(checks(*generator)) << "the failure stays until the next request or preload";
    EXPECT_EQ(generator->sourceResolution.width.getValue(), 0);
}

TEST_F(ParentInputGenerator, PreloadActivationAndDeactivationForgetTheMissingInputUntilTheNextRequest)
{
    const auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    struct Case
    {
        const char* name;
        std::function<void(kavel::ParentInputLayerGenerator&)> clear;
    };
    const Case cases[] = {
        {"preload", [](kavel::ParentInputLayerGenerator& g) { EXPECT_TRUE(g.onPreload()); }},
        {"activation", [](kavel::ParentInputLayerGenerator& g) { EXPECT_TRUE(g.onActivate()); }},
        {"deactivation", [](kavel::ParentInputLayerGenerator& g) { g.onDeactivate(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(generator->getTexture(), nullptr);
        EXPECT_TRUE(generator->isInputMissing());
        EXPECT_FALSE(checks(*generator));
        c.clear(*generator);
        EXPECT_FALSE(generator->isInputMissing());
        EXPECT_TRUE(checks(*generator));
        EXPECT_TRUE(checks(*generator));
    }
    // A request with input clears it too.
    EXPECT_EQ(generator->getTexture(), nullptr);
    kavel::UniformTexture picture;
    {
        const kavel::CurrentModifierInputScope scope(input(&picture, glm::vec2(0.0f), 3));
        EXPECT_EQ(generator->getSourceTexture(), &picture);
    }
    EXPECT_TRUE(checks(*generator));
}

TEST_F(ParentInputGenerator, InsideNestedModifiersItSeesTheInnermostInput)
{
    const auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    kavel::UniformTexture outerPicture, innerPicture;
    kavel::EmptyDepthMap depth;
    {
        const kavel::CurrentModifierInputScope outer(input(&outerPicture, {640.9f, 480.2f}, 10));
        EXPECT_EQ(generator->getSourceTexture(), &outerPicture);
        EXPECT_EQ(generator->sourceResolution.width.getValue(), 640);
        EXPECT_EQ(generator->sourceResolution.height.getValue(), 480);
        EXPECT_EQ(generator->getChangeCount(), 10u);
        EXPECT_FALSE(generator->hasDepthMap());
        EXPECT_EQ(generator->getDepthMap(), nullptr);
        {
            const kavel::CurrentModifierInputScope inner(input(&innerPicture, {320.99f, 200.5f}, 11, &depth));
            EXPECT_EQ(generator->getSourceTexture(), &innerPicture);
            EXPECT_EQ(generator->sourceResolution.width.getValue(), 320);
            EXPECT_EQ(generator->sourceResolution.height.getValue(), 200);
            EXPECT_EQ(generator->getChangeCount(), 11u);
            EXPECT_TRUE(generator->hasDepthMap());
            EXPECT_EQ(generator->getDepthMap(), &depth);
            EXPECT_TRUE(checks(*generator));
        }
        EXPECT_EQ(generator->getSourceTexture(), &outerPicture);
        EXPECT_EQ(generator->sourceResolution.width.getValue(), 640);
        EXPECT_EQ(generator->getChangeCount(), 10u);
        EXPECT_EQ(generator->getDepthMap(), nullptr);

        // A published resolution with a zero side leaves the source's.
        const kavel::CurrentModifierInputScope flat(input(&innerPicture, {0.0f, 200.0f}, 12));
        EXPECT_EQ(generator->getSourceTexture(), &innerPicture);
        EXPECT_EQ(generator->sourceResolution.width.getValue(), 640);
        EXPECT_EQ(generator->sourceResolution.height.getValue(), 480);
    }
    EXPECT_EQ(generator->getSourceTexture(), nullptr);
    EXPECT_FALSE(checks(*generator));
}

TEST_F(ParentInputGenerator, ModifiersRunThroughTheLayerModulePublishTheirOwnInput)
{
    const auto generator = make();
    ASSERT_NE(generator.get(), nullptr);
    const auto outer = layerplugintest::makeByName<generatortest::ProbeModifier>("ProbeModifier");
    const auto inner = layerplugintest::makeByName<generatortest::ProbeModifier>("ProbeModifier");
    ASSERT_NE(outer.get(), nullptr);
    ASSERT_NE(inner.get(), nullptr);
    kavel::UniformTexture outerPicture, innerPicture;
    kavel::SimpleCanvas outerCanvas, innerCanvas;
    outerCanvas.resolution = {1280.0f, 720.0f};
    innerCanvas.resolution = {96.5f, 48.9f};
    std::vector<kavel::Texture*> seen;
    std::vector<int> widths;
    inner->probe = [&](const kavel::LayerTexture&) {
        seen.push_back(generator->getSourceTexture());
        widths.push_back(static_cast<int>(generator->sourceResolution.width.getValue()));
    };
    outer->probe = [&](const kavel::LayerTexture&) {
        seen.push_back(generator->getSourceTexture());
        widths.push_back(static_cast<int>(generator->sourceResolution.width.getValue()));
        kavel::LayerModifier::callModify(*inner, {&innerPicture, nullptr, &innerCanvas});
        seen.push_back(generator->getSourceTexture());
        widths.push_back(static_cast<int>(generator->sourceResolution.width.getValue()));
    };
    EXPECT_EQ(kavel::LayerModifier::callModify(*outer, {&outerPicture, nullptr, &outerCanvas}), &outerPicture);
    EXPECT_EQ(seen, (std::vector<kavel::Texture*>{&outerPicture, &innerPicture, &outerPicture}));
    EXPECT_EQ(widths, (std::vector<int>{1280, 96, 1280}));
    EXPECT_EQ(generator->getSourceTexture(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
