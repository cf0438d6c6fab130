#include "KavelSDK/Layer/LayerPipelineTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/Mask.h>

#include <Plugins/Layer/Mask/ColorSelectors.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::PipelineMask;

using Masks = layertest::LayerPipelineTest;

TEST_F(Masks, AMaskInheritsItsResolutionFromWhatHoldsItsModifierOrFromItsContentArea)
{
    const qix::Ref<layertest::PipelineUniformGenerator> generator(new layertest::PipelineUniformGenerator());
    auto* modifier = layertest::append<layertest::PipelineModifier>(generator->modifiers);
    // Made through their classes, as documents make them.
    const auto groupMade = layertest::makeDeclared<layertest::PipelineGroupMask>();
    const auto innerMade = layertest::makeDeclared<PipelineMask>();
    auto* group = groupMade.get();
    auto* inner = innerMade.get();
    modifier->masks.append(group, true);
    group->masks.append(inner, true);
    // Found when first asked while the resolution has no size; at preload
    // otherwise.
    group->resolution.preset.setValue(kavel::ImageResolutionPreset::inheritedResolution);
    group->resolution.setSize(0, 0, true);
    inner->resolution.preset.setValue(kavel::ImageResolutionPreset::inheritedResolution);
    EXPECT_TRUE(inner->onPreload());
    for (PipelineMask* mask : {static_cast<PipelineMask*>(group), inner})
    {
        SCOPED_TRACE(mask == inner ? "inside the group" : "the group");
        EXPECT_EQ(mask->getResolution(), glm::vec2(64.0f, 32.0f));
        EXPECT_EQ(mask->getSize(), glm::vec2(1.0f, 0.5f));
        EXPECT_EQ(mask->resolution.sourceResolutionName.getValue(), "Parent Resolution");
        EXPECT_EQ(mask->resolution.sourceResolutionCanvas.get(), generator.get());
    }
    // What a mask holds measures against it.
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(inner), group);
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(&inner->opacity), inner);

    const qix::Ref<layertest::PipelineContentArea> area(new layertest::PipelineContentArea());
    const auto shownMade = layertest::makeDeclared<PipelineMask>();
    auto* shown = shownMade.get();
    area->masks.append(shown, true);
    shown->resolution.preset.setValue(kavel::ImageResolutionPreset::inheritedResolution);
    EXPECT_TRUE(shown->onPreload());
    EXPECT_EQ(shown->resolution.sourceResolutionName.getValue(), "Content Area Resolution");
    EXPECT_EQ(shown->getResolution(), glm::vec2(800.0f, 600.0f));
    EXPECT_EQ(shown->getSize(), glm::vec2(4.0f, 3.0f));

    // Anywhere else: no source.
    PipelineMask loose;
    juce::String name = "stale";
    EXPECT_EQ(loose.findResolutionSource(name), nullptr);
    EXPECT_EQ(name, "");
    EXPECT_EQ(loose.getSize(), glm::vec2(0.0f));
}

// Writes down the blending modes pushed and popped.
class BlendingRecorder : public kavel::DummyGraphicsRenderer
{
public:
    std::vector<int32_t> pushed;
    int popped = 0;

    void pushBlendingMode(int32_t mode) override { pushed.push_back(mode); }
    void popBlendingMode() override { ++popped; }
};

TEST_F(Masks, AMaskIsDrawnWithTheBlendingModeOfItsWayOfCombining)
{
    using Mode = kavel::MaskBlendingMode;
    using Blend = kavel::BlendingMode;
    const std::pair<int64_t, int32_t> table[] = {{Mode::add, Blend::linearDodge},
                                                 {Mode::remove, Blend::subtract},
                                                 {Mode::multiply, Blend::multiply},
                                                 {Mode::replace, Blend::replace},
                                                 {17, Blend::replace}};
    for (const auto& [mode, blend] : table)
        EXPECT_EQ(Mode::getGraphicsBlendingMode(mode), blend) << mode;

    PipelineMask mask;
    mask.blendingMode.setValue(Mode::remove);
    BlendingRecorder renderer;
    mask.draw(renderer, {});
    EXPECT_EQ(renderer.pushed, std::vector<int32_t>{Blend::subtract});
    EXPECT_EQ(renderer.popped, 1);
    EXPECT_EQ(mask.lastMaskTexture.get(), &mask.grey);

    // Without a texture nothing is drawn.
    mask.withTexture = false;
    mask.draw(renderer, {});
    EXPECT_EQ(renderer.pushed.size(), 1u);
    EXPECT_EQ(mask.lastMaskTexture.get(), nullptr);
}

TEST_F(Masks, AMaskIsPickedButNeverHitByARay)
{
    PipelineMask mask;
    glm::vec3 hit(7.0f);
    EXPECT_FALSE(mask.rayHitTest(kavel::makeRay(glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}), hit));
    EXPECT_EQ(hit, glm::vec3(7.0f));
    EXPECT_EQ(mask.getPickedObject(), &mask);
    kavel::DummyGraphicsRenderer renderer;
    mask.drawBoundingBox(renderer, glm::vec4(1.0f), false);
    EXPECT_EQ(mask.getTypeColour(), 0xFF788CFFu);
    EXPECT_TRUE(mask.isProfiled());
}

TEST_F(Masks, CountsOfAMaskVectorSeeOnlyItsActiveMasks)
{
    qix::OwnedVector<kavel::Mask> masks;
    EXPECT_EQ(kavel::countActiveMasks(masks), 0);
    EXPECT_EQ(kavel::getSingleActiveMask(masks), nullptr);
    EXPECT_EQ(kavel::getMasksMultiSampling(masks), 1);
    auto* off = layertest::append<PipelineMask>(masks);
    off->setActivation(qix::ActivationState::inactive);
    auto* on = layertest::append<PipelineMask>(masks);
    EXPECT_EQ(kavel::countActiveMasks(masks), 1);
    EXPECT_EQ(kavel::getSingleActiveMask(masks), on);
    layertest::append<PipelineMask>(masks);
    EXPECT_EQ(kavel::countActiveMasks(masks), 2);
    EXPECT_EQ(kavel::getSingleActiveMask(masks), nullptr);
}

// The state of a colour mask whose "mask" holds an older mask.
qix::Ref<layertest::PipelineColorMask> loadColorMask(const char* storedMask)
{
    qix::ExecutionContext context;
    const juce::String text = juce::String("'PipelineColorMask {opacity = 0.5, mask = ") + storedMask + "}";
    const qix::StatePtr state = qix::State::parse(context, text, "test");
    EXPECT_NE(state, nullptr) << text;
    qix::Ref<layertest::PipelineColorMask> mask(new layertest::PipelineColorMask());
    if (state != nullptr)
        mask->loadFromState(context, *state);
    return mask;
}

// With the layer plug-in, whose selector classes the older masks become: the
// selector takes the entries of the old mask that are variables of its own,
// the element's label and colour label among them, and leaves the others.
TEST_F(Masks, OlderColourMasksBecomeTheirColourSelectors)
{
    const auto keyed =
        loadColorMask("=> 'ColorKeyMask {label = \"keyed\", colorLabel = {red = 0., green = 1., blue = 0.}, "
                      "keyColor = {red = 0., green = 1., blue = 0., alpha = 1.}, tolerance = 0.3, "
                      "softness = 2.}");
    EXPECT_EQ(keyed->upgraded, std::vector<bool>{true});
    kavel::ColorSelector* key = keyed->selector.get();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->getClass(), qix::findClass("KeyColorSelector"));
    EXPECT_EQ(key->getClassName(), "KeyColorSelector");
    EXPECT_EQ(key->label.getValue(), "keyed");
    EXPECT_EQ(key->colorLabel.toFrameworkColour(), juce::Colour(0xFF00FF00));
    EXPECT_EQ(key->getOwner(), &keyed->selector);
    EXPECT_DOUBLE_EQ(keyed->opacity.getValue(), 0.5);
    // The key colour and tolerance are the selector's own.
    auto* keySelector = qix::Object::castTo<kavel::KeyColorSelector>(key);
    ASSERT_NE(keySelector, nullptr);
    EXPECT_EQ(keySelector->keyColor.toFrameworkColour(), juce::Colour(0xFF00FF00));
    EXPECT_DOUBLE_EQ(keySelector->tolerance.getValue(), 0.3);

    const auto channel = loadColorMask("=> 'ChannelMask {label = \"second\", channel = 2}");
    EXPECT_EQ(channel->upgraded, std::vector<bool>{true});
    kavel::ColorSelector* channelSelector = channel->selector.get();
    ASSERT_NE(channelSelector, nullptr);
    EXPECT_EQ(channelSelector->getClass(), qix::findClass("ChannelColorSelector"));
    EXPECT_EQ(channelSelector->label.getValue(), "second");
    auto* channelled = qix::Object::castTo<kavel::ChannelColorSelector>(channelSelector);
    ASSERT_NE(channelled, nullptr);
    EXPECT_EQ(channelled->channel.getValue(), kavel::TextureChannel::red);

    // Anything else is not an older colour mask.
    const auto other = loadColorMask("=> 'PipelineMask {opacity = 0.25}");
    EXPECT_EQ(other->upgraded, std::vector<bool>{false});
    EXPECT_EQ(other->selector.get(), nullptr);
}

// Without the layer plug-in's selector classes there is nothing to upgrade to.
class MasksWithoutSelectors : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new layertest::PipelineTestClasses(); }
};

TEST_F(MasksWithoutSelectors, AnOlderColourMaskIsLeftAloneWithoutItsSelectorClass)
{
    for (const char* stored : {"=> 'ColorKeyMask {tolerance = 0.3}", "=> 'ChannelMask {channel = 2}"})
    {
        SCOPED_TRACE(stored);
        const auto mask = loadColorMask(stored);
        EXPECT_EQ(mask->upgraded, std::vector<bool>{false});
        EXPECT_EQ(mask->selector.get(), nullptr);
        EXPECT_DOUBLE_EQ(mask->opacity.getValue(), 0.5);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
