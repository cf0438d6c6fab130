// The layer and group masks: the layer mask's generator placed on the
// canvas and read through its selector, its drawing of only the placed
// area, its hit test and older names; the group mask's frame of its active
// children, its render stamp, its multisampling and its visiting order.

#include "Plugins/Layer/Mask/MaskTestSupport.h"

#include <Plugins/Layer/Mask/CompositeMasks.h>
#include <Plugins/Layer/Mask/ContentMasks.h>
#include <Plugins/Layer/Mask/GeometricMasks.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Graphics/HelpersHost.h>
#include <KavelSDK/Layer/Compo.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Writes down the elements a mask visitor is handed.
class CompositeMaskVisitOrder : public kavel::HelpersHost
{
public:
    std::vector<kavel::Element*> seen;
    void addHelper(kavel::Element& element) override { seen.push_back(&element); }
    void addHelpersFrom(kavel::HelpersHost* /*other*/) override {}
    void clearHelpers() override {}
    const std::vector<kavel::HelperRecord>& getHelpers() const override { return none; }

private:
    std::vector<kavel::HelperRecord> none;
};

class CompositeMasks : public masktest::MaskDrawing
{
protected:
    static void halfSizeCentred(kavel::LayerMask& mask)
    {
        auto* placement = qix::Object::castTo<kavel::Parametric2dPlacement>(mask.placement.get());
        ASSERT_NE(placement, nullptr);
        ASSERT_NE(placement->scale.get(), nullptr);
        placement->scale->setScale({0.5f, 0.5f});
    }

    static bool insideCentre(const glm::vec2& p) { return p.x > 0.25f && p.x < 0.75f && p.y > 0.25f && p.y < 0.75f; }
    // Pixels on the centre square's edges are left to the rasterizer.
    static bool onCentreEdge(const glm::vec2& p)
    {
        const auto near = [](float v, float edge) { return std::abs(v - edge) < 0.02f; };
        return near(p.x, 0.25f) || near(p.x, 0.75f) || near(p.y, 0.25f) || near(p.y, 0.75f);
    }

    kavel::GroupMask* addGroup(masktest::MaskTestArea& area)
    {
        auto* group = add<kavel::GroupMask>(area, "GroupMask");
        EXPECT_NE(group, nullptr);
        if (group != nullptr)
            EXPECT_TRUE(group->onPreload());
        return group;
    }

    // The group's mask texture drawn into a float target of the area's size.
    std::vector<float> drawGroup(kavel::GroupMask& group, int width, int height)
    {
        kavel::SimpleCanvas canvas;
        canvas.resolution = {float(width), float(height)};
        kavel::Texture* texture = group.getMaskTexture({nullptr, nullptr, &canvas});
        EXPECT_NE(texture, nullptr);
        return texture != nullptr ? renderFloat(texture, width, height) : std::vector<float>();
    }
};

TEST_F(CompositeMasks, ALayerMaskKeepsItsPlacedAreaThroughItsSelector)
{
    const auto area = makeArea(32, 32);
    auto* mask = add<kavel::LayerMask>(*area, "LayerMask");
    ASSERT_NE(mask, nullptr);
    // A white uniform generator, a channel selector, a stretched placement.
    ASSERT_NE(mask->generator.get(), nullptr);
    EXPECT_EQ(mask->generator->getClassName(), "UniformLayerGenerator");
    EXPECT_EQ(mask->getContentElement(), mask->generator.get());
    EXPECT_NE(qix::Object::castTo<kavel::ChannelColorSelector>(mask->colorSelector.get()), nullptr);
    auto* placement = qix::Object::castTo<kavel::Parametric2dPlacement>(mask->placement.get());
    ASSERT_NE(placement, nullptr);
    ASSERT_NE(placement->scale.get(), nullptr);
    EXPECT_EQ(placement->scale->getClassName(), "SizePlacement2dScale");
    EXPECT_EQ(placement->scale->getScale(), glm::vec2(1.0f, 1.0f));
    // The placement measures against the generator's picture.
    EXPECT_EQ(mask->getPlacementCanvas(&placement->position), mask->generator.get());
    EXPECT_EQ(mask->getPlacementCanvas(&mask->opacity), mask);

    // A new one gives 1 over the whole canvas.
    const kavel::LayerTexture input;
    EXPECT_TRUE(masktest::matchesReference(
        drawMasks(*area), [](const glm::vec2&) { return 1.0f; }, 1e-3f));

    // Half size, centred: 0 outside through its texture, 1 inverted.
    halfSizeCentred(*mask);
    for (const bool inverted : {false, true})
    {
        SCOPED_TRACE(inverted);
        mask->inverse.setValue(inverted);
        kavel::Texture* texture = mask->getMaskTexture(input);
        ASSERT_NE(texture, nullptr);
        const masktest::MaskImage image{32, 32, renderFloat(texture, 32, 32)};
        EXPECT_TRUE(masktest::matchesReference(
            image,
            [&](const glm::vec2& p) {
                const float k = insideCentre(p) ? 1.0f : 0.0f;
                return inverted ? 1.0f - k : k;
            },
            1e-3f, onCentreEdge));
    }
    mask->inverse.setValue(false);

    // Not inverted, its draw touches only the placed area: over a quarter
    // drawn first, the outside keeps the quarter.
    const auto layered = makeArea(32, 32);
    add<masktest::MaskTestCountingMask>(*layered, "MaskTestCountingMask");
    auto* placed = add<kavel::LayerMask>(*layered, "LayerMask");
    halfSizeCentred(*placed);
    placed->blendingMode.setValue(kavel::MaskBlendingMode::replace);
    EXPECT_TRUE(masktest::matchesReference(
        drawMasks(*layered), [&](const glm::vec2& p) { return insideCentre(p) ? 1.0f : 64.0f / 255.0f; }, 1e-3f,
        onCentreEdge));

    // Without a placement the generator covers the frame.
    placed->placement.set(nullptr, true);
    EXPECT_TRUE(masktest::matchesReference(
        drawMasks(*layered), [](const glm::vec2&) { return 1.0f; }, 1e-3f));
    // Without a generator or a selector, nothing.
    mask->colorSelector.set(nullptr, true);
    EXPECT_EQ(mask->getMaskTexture(input), nullptr);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(CompositeMasks, ALayerMaskIsHitOnItsPlacedSquareEdgesIncluded)
{
    const auto area = makeArea(32, 32);
    auto* mask = add<kavel::LayerMask>(*area, "LayerMask");
    halfSizeCentred(*mask);
    struct Case
    {
        glm::vec3 point;
        bool hits;
        glm::vec2 local;
    };
    const Case cases[] = {{{0.5f, 0.5f, 0.0f}, true, {0.5f, 0.5f}},
                          {{0.25f, 0.25f, 0.0f}, true, {0.0f, 0.0f}},
                          {{0.75f, 0.75f, 0.0f}, true, {1.0f, 1.0f}},
                          {{0.2f, 0.5f, 0.0f}, false, {}},
                          {{0.5f, 0.8f, 0.0f}, false, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.point.x);
        glm::vec3 hit(-1.0f);
        ASSERT_EQ(mask->hitTest(c.point, hit), c.hits);
        if (c.hits)
        {
            EXPECT_NEAR(hit.x, c.local.x, 1e-4f);
            EXPECT_NEAR(hit.y, c.local.y, 1e-4f);
        }
        else
            EXPECT_EQ(hit, glm::vec3(-1.0f));
    }
    // Without a placement the canvas is the square.
    mask->placement.set(nullptr, true);
    glm::vec3 hit(0.0f);
    EXPECT_TRUE(mask->hitTest({1.0f, 0.0f, 0.0f}, hit));
    EXPECT_EQ(hit, glm::vec3(1.0f, 0.0f, 0.0f));
}

TEST_F(CompositeMasks, OlderLayerMasksLoadTheirChannelLevelAndColourMask)
{
    const auto load = [](const juce::String& text) {
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        EXPECT_NE(state, nullptr) << text;
        auto mask = layerplugintest::makeByName<kavel::LayerMask>("LayerMask");
        if (state != nullptr)
            mask->loadFromState(context, *state);
        return mask;
    };
    // "channel" goes to a channel selector, "level" is let go.
    const auto channel = load("'LayerMask {channel = \"red\", level = 0.5, opacity = 0.75}");
    auto* selector = qix::Object::castTo<kavel::ChannelColorSelector>(channel->colorSelector.get());
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->channel.getValue(), kavel::TextureChannel::red);
    EXPECT_DOUBLE_EQ(channel->opacity.getValue(), 0.75);

    // An older colour mask becomes the selector, with its entries; a channel
    // then has no channel selector to go to.
    const auto keyed = load("'LayerMask {mask = => 'ColorKeyMask {tolerance = 0.3, keyColor = {red = 0., green = "
                            "1., blue = 0.}}, channel = \"blue\"}");
    auto* key = qix::Object::castTo<kavel::KeyColorSelector>(keyed->colorSelector.get());
    ASSERT_NE(key, nullptr);
    EXPECT_DOUBLE_EQ(key->tolerance.getValue(), 0.3);
    EXPECT_DOUBLE_EQ(key->keyColor.green.getValue(), 1.0);
    const auto channelled = load("'LayerMask {mask = => 'ChannelMask {channel = \"alpha\"}}");
    auto* upgraded = qix::Object::castTo<kavel::ChannelColorSelector>(channelled->colorSelector.get());
    ASSERT_NE(upgraded, nullptr);
    EXPECT_EQ(upgraded->channel.getValue(), kavel::TextureChannel::alpha);
}

TEST_F(CompositeMasks, AGroupMaskDrawsItsActiveChildrenIntoItsFrameAgainOnlyWhenOneChanged)
{
    constexpr int width = 32, height = 16;
    const auto area = makeArea(width, height);
    kavel::GroupMask* group = addGroup(*area);
    ASSERT_NE(group, nullptr);
    auto* linear = new kavel::LinearMask();
    group->masks.append(linear, true);
    linear->blendingMode.setValue(kavel::MaskBlendingMode::replace);
    const glm::vec2 begin(0.5f, 0.0f), end(0.5f, 1.0f);
    // The child's value, stored in 8 bits.
    EXPECT_TRUE(masktest::matchesReference(
        masktest::MaskImage{width, height, drawGroup(*group, width, height)},
        [&](const glm::vec2& p) { return std::round(masktest::linearValue(p, begin, end) * 255.0f) / 255.0f; },
        0.6f / 255.0f,
        // The first and last rows are left to the rasterizer's edge.
        [](const glm::vec2& p) { return p.y < 1.0f / 16.0f || p.y > 15.0f / 16.0f; }));

    // All children inactive: 0, 1 inverted.
    linear->activation.setValue(qix::ActivationState::inactive);
    for (const float v : drawGroup(*group, width, height))
        EXPECT_EQ(v, 0.0f);
    group->inverse.setValue(true);
    for (const float v : drawGroup(*group, width, height))
        EXPECT_EQ(v, 1.0f);
    group->inverse.setValue(false);

    // An unchanged stamp draws nothing, and tells the children so.
    auto* counting = new masktest::MaskTestCountingMask();
    group->masks.append(counting, true);
    drawGroup(*group, width, height);
    EXPECT_EQ(counting->draws, 1);
    counting->frameProfileRendered.setValue(true);
    drawGroup(*group, width, height);
    EXPECT_EQ(counting->draws, 1);
    EXPECT_FALSE(counting->frameProfileRendered.getValue());
    counting->opacity.setValue(0.5);
    drawGroup(*group, width, height);
    EXPECT_EQ(counting->draws, 2);

    group->onUnload();
    EXPECT_EQ(group->getFrameBufferRenderer().frameBuffer, nullptr);
    EXPECT_EQ(group->getFrameBufferRenderer().lastRenderedFrame, -1);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(CompositeMasks, AGroupMaskRedrawsEveryFrameForAColourChildAndTakesItsMultisampling)
{
    auto* modifier = new layertest::PipelineModifier();
    generator->modifiers.append(modifier, true);
    const auto made = layerplugintest::makeByName<kavel::GroupMask>("GroupMask");
    kavel::GroupMask* group = made.get();
    modifier->masks.append(group, true);
    group->resolution.setResolution(16, 16);
    ASSERT_TRUE(group->onPreload());
    auto* colour = qix::Object::castTo<kavel::ColorMask>(qix::findClass("ColorMask")->createObject());
    group->masks.append(colour, true);
    masktest::MaskTestPicture picture;
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 16.0f};
    const kavel::LayerTexture input{&picture, nullptr, &canvas};

    task->context.frameInformation.number.setValue(10);
    ASSERT_NE(group->getMaskTexture(input), nullptr);
    const int64_t first = group->getFrameBufferRenderer().lastRenderedFrame;
    task->context.frameInformation.number.setValue(11);
    ASSERT_NE(group->getMaskTexture(input), nullptr);
    EXPECT_NE(group->getFrameBufferRenderer().lastRenderedFrame, first);

    // A colour child over a composition of 4 samples.
    EXPECT_EQ(group->getMultiSampling(), 1);
    compo->processor.quality.multiSampling.setValue(4);
    colour->colorMap.set(compo.get(), true);
    EXPECT_EQ(group->getMultiSampling(), 4);
    group->getMaskTexture(input);
    EXPECT_EQ(group->getFrameBufferRenderer().parameters.multiSampling.getValue(), 4);
    colour->activation.setValue(qix::ActivationState::inactive);
    EXPECT_EQ(group->getMultiSampling(), 1);

    // Children first, in order, then the group.
    auto* linear = new kavel::LinearMask();
    group->masks.append(linear, true);
    CompositeMaskVisitOrder order;
    group->acceptMaskVisitor(order);
    EXPECT_EQ(order.seen, (std::vector<kavel::Element*>{colour, linear, group}));
    group->onUnload();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
