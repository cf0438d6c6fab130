// Modifiable renderables drawn on the rendering service into a composition of
// 64 x 64 and read back: through a frame buffer of their own, modified and
// blended at their opacity, or straight into the pass; and the life of the
// frame buffers they keep.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Renderable/GroupRenderable.h>

#include <graphics/GLGraphicsContext.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using renderabletest::FillTestRenderable;
using renderabletest::UniformTestModifier;
using Rgba = std::array<int, 4>;

// A composition of 64 x 64 ("custom") over a transparent background, live
// in the test's element space, holding a 3D group "normal" at opacity 0.5
// whose one child fills the target with opaque red.
class ModifiableRenderableRendering : public renderabletest::RenderableTest
{
protected:
    static constexpr int side = 64;

    void SetUp() override
    {
        RenderableTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        compo = new kavel::Compo();
        compo->processor.resolution.setResolution(side, side);
        compo->background.setValue(0.0, 0.0, 0.0, 0.0);
        group = new kavel::Group3d();
        group->blendingMode.setValue(kavel::BlendingMode::normal);
        group->opacity.setValue(0.5, false);
        fill = new FillTestRenderable();
        group->renderables.append(fill, false);
        compo->renderables.append(group, false);
        ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        compo = nullptr;
        RenderableTest::TearDown();
    }

    // The next frame: the composition's tree updated for it.
    void step()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        compo->callUpdate(frame);
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // One frame of side x side, 8 bits a channel, cleared to transparent.
    std::vector<Rgba> renderFrame(const std::function<void(kavel::GraphicsRenderer&)>& draw)
    {
        const std::vector<glm::vec4> read =
            offscreentest::drawFrame(gpu(), side, side, glm::vec4(0.0f), draw, graphics::PixelType::clamped8Bits);
        std::vector<Rgba> pixels;
        for (const glm::vec4& p : read)
            pixels.push_back({channel(p.r), channel(p.g), channel(p.b), channel(p.a)});
        return pixels;
    }
    // The composition's picture this frame, drawn in replace mode. The
    // render starts from the context's reset state, as a frame does.
    std::vector<Rgba> readCompo()
    {
        gpu().resetRenderState();
        kavel::Texture* texture = compo->updateTexture();
        if (texture == nullptr)
            return {};
        return renderFrame([texture](kavel::GraphicsRenderer& renderer) { renderer.drawTexture(texture, 1.0); });
    }

    static int channel(float value) { return static_cast<int>(std::lround(value * 255.0f)); }
    static ::testing::AssertionResult allPixelsNear(const std::vector<Rgba>& pixels, const Rgba& expected,
                                                    int tolerance)
    {
        if (pixels.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << pixels.size() << " pixels";
        int wrong = 0;
        size_t first = 0;
        for (size_t k = 0; k < pixels.size(); ++k)
            for (size_t c = 0; c < 4; ++c)
                if (std::abs(pixels[k][c] - expected[c]) > tolerance)
                {
                    first = wrong == 0 ? k : first;
                    ++wrong;
                    break;
                }
        if (wrong == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << wrong << " pixels differ, the first " << first << " is (" << pixels[first][0] << ", "
               << pixels[first][1] << ", " << pixels[first][2] << ", " << pixels[first][3] << ")";
    }

    qix::Ref<kavel::Compo> compo;
    kavel::Group3d* group = nullptr;
    FillTestRenderable* fill = nullptr;
};

TEST_F(ModifiableRenderableRendering, AGroupDrawsThroughItsFrameBufferOrStraightIntoThePass)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        Rgba expected;
        int expectedRenders;
        int expectedFrameBuffers;
    };
    const auto addModifier = [this](bool answers) {
        auto* modifier = new UniformTestModifier();
        modifier->answers = answers;
        group->modifiers.append(modifier, true);
    };
    const Case cases[] = {
        {"normal at 0.5: once through its own frame buffer", [] {}, {128, 0, 0, 128}, 1, 1},
        {"pass-through: straight into the composition's target",
         [this] { group->blendingMode.setValue(kavel::BlendingMode::passThrough); },
         {255, 0, 0, 255},
         1,
         0},
        {"a modifier answering green", [&] { addModifier(true); }, {0, 128, 0, 128}, 1, 1},
        {"a modifier answering none: nothing", [&] { addModifier(false); }, {0, 0, 0, 0}, 1, 1},
        {"no content: nothing",
         [this] { group->rasterizerInfos.contentRenderable.set(nullptr, false); },
         {0, 0, 0, 0},
         0,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        group->blendingMode.setValue(kavel::BlendingMode::normal);
        group->modifiers.clear(true);
        group->rasterizerInfos.contentRenderable.set(&group->renderableScene, false);
        group->rasterizerInfos.releaseAll();
        compo->background.setValue(0.0, 0.0, 0.0, 0.0);
        c.arrange();
        // A new picture of the composition, whatever the case changed.
        compo->background.setValue(0.0, 0.0, 0.0, 0.001);
        compo->background.setValue(0.0, 0.0, 0.0, 0.0);
        fill->renders = 0;
        step();
        EXPECT_TRUE(allPixelsNear(readCompo(), c.expected, 1));
        EXPECT_EQ(fill->renders, c.expectedRenders);
        EXPECT_EQ(static_cast<int>(group->rasterizerInfos.getNumElements()), c.expectedFrameBuffers);

        // Nothing changed: nothing rendered again, the same picture.
        step();
        EXPECT_TRUE(allPixelsNear(readCompo(), c.expected, 1));
        EXPECT_EQ(fill->renders, c.expectedRenders);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
    EXPECT_TRUE(reportedStartingWith("warning").empty());
}

// Passes that cannot blend draw the content as it is, or nothing without a
// rasterizer to own the frame buffer.
TEST_F(ModifiableRenderableRendering, OutsideACompositionTheGroupDrawsDirectlyOrNothing)
{
    group->modifiers.append(new UniformTestModifier(), true);
    step();
    kavel::Pure3dLayerInterpreter pure3d(false, false);
    EXPECT_TRUE(allPixelsNear(renderFrame([&](kavel::GraphicsRenderer& r) { group->render3d(r, pure3d); }),
                              {255, 0, 0, 255}, 0))
        << "neither modifiers nor opacity";
    layertest::StubLayerInterpreter ownerless;
    fill->renders = 0;
    EXPECT_TRUE(allPixelsNear(renderFrame([&](kavel::GraphicsRenderer& r) { group->render3d(r, ownerless); }),
                              {0, 0, 0, 0}, 0));
    EXPECT_EQ(fill->renders, 0);
    EXPECT_EQ(group->rasterizerInfos.getNumElements(), 0u);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ModifiableRenderableRendering, TheFrameBuffersLiveFromPreloadToUnloadAndGoAfterThirtyFramesUnused)
{
    EXPECT_EQ(group->rasterizerInfos.getGraphicsContext(), group->getGraphicsContext());
    EXPECT_NE(group->rasterizerInfos.getGraphicsContext(), nullptr);
    EXPECT_EQ(group->rasterizerInfos.getOwner(), group);

    step();
    ASSERT_TRUE(allPixelsNear(readCompo(), {128, 0, 0, 128}, 1));
    ASSERT_EQ(group->rasterizerInfos.getNumElements(), 1u);
    kavel::VideoRasterizerInfo* info = group->rasterizerInfos.getValue(0);
    ASSERT_NE(info, nullptr);
    for (int frame = 1; frame <= 30; ++frame)
        step();
    EXPECT_NE(info->frameBufferRenderer.frameBuffer, nullptr) << "30 frames unused: kept";
    step();
    EXPECT_EQ(info->frameBufferRenderer.frameBuffer, nullptr) << "the 31st: released";
    // The composition asks again: the content is rendered anew.
    compo->background.setValue(0.0, 0.0, 0.0, 0.001);
    compo->background.setValue(0.0, 0.0, 0.0, 0.0);
    step();
    EXPECT_TRUE(allPixelsNear(readCompo(), {128, 0, 0, 128}, 1));
    EXPECT_EQ(fill->renders, 2);

    task->space.clearRootElement();
    EXPECT_EQ(group->rasterizerInfos.getNumElements(), 0u) << "unloaded: every entry released";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
