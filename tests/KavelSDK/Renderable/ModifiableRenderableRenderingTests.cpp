// Modifiable renderables drawn on the rendering service into a composition of
// 64 x 64 and read back: through a frame buffer of their own, modified and
// blended at their opacity, or straight into the pass; and the life of the
// frame buffers they keep.

#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Renderable/RenderableCompoTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Renderable/GroupRenderable.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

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

// The composition holds a 3D group "normal" at opacity 0.5 whose one child
// fills the target with opaque red.
class ModifiableRenderableRendering : public renderabletest::CompoRenderingTest
{
protected:
    void arrange() override
    {
        group = new kavel::Group3d();
        group->blendingMode.setValue(kavel::BlendingMode::normal);
        group->opacity.setValue(0.5, false);
        fill = new FillTestRenderable();
        group->renderables.append(fill, false);
        compo->renderables.append(group, false);
    }

    kavel::Group3d* group = nullptr;
    FillTestRenderable* fill = nullptr;
};

TEST_F(ModifiableRenderableRendering, AGroupDrawsThroughItsFrameBufferOrStraightIntoThePass)
{
    const auto addModifier = [this](bool answers) {
        auto* modifier = new UniformTestModifier();
        modifier->answers = answers;
        group->modifiers.append(modifier, true);
    };
    const renderabletest::PictureCase cases[] = {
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
    for (const renderabletest::PictureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        group->blendingMode.setValue(kavel::BlendingMode::normal);
        group->modifiers.clear(true);
        group->rasterizerInfos.contentRenderable.set(&group->renderableScene, false);
        group->rasterizerInfos.releaseAll();
        expectPicture(c, *fill, group->rasterizerInfos);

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

// Notes, at each draw it begins, the most anisotropy the context lets the
// samplers have.
class AnisotropyWatchingRenderer : public kavel::DummyGraphicsRenderer
{
public:
    graphics::GraphicsContext* context = nullptr;
    glm::mat4 window{1.0f};
    bool insideCamera = false;
    std::vector<int> limits;

    graphics::GraphicsContext* getGraphicsContext() const override { return context; }
    glm::ivec2 getTargetResolution() const override { return {64, 64}; }
    glm::mat4 getModelToWindowMatrix() const override { return window; }
    bool isInsideCamera() const override { return insideCamera; }
    bool beginDraw(kavel::FragmentColorShader& /*colorShader*/, graphics::GeometryShader* /*geometryShader*/) override
    {
        limits.push_back(context->getSamplerAnisotropyLimit());
        return false;
    }
};

// The group's own picture is as large as the target: drawn at its scale or
// larger, it is read without anisotropy; shrunk or inside a camera, the
// samplers keep theirs.
TEST_F(ModifiableRenderableRendering, TheGroupsPictureIsReadWithoutAnisotropyWhereNothingShrinksIt)
{
    struct OwnedInterpreter : layertest::StubLayerInterpreter
    {
        kavel::VideoRasterizer* owner = nullptr;
        kavel::VideoRasterizer* getOwner() const override { return owner; }
    };
    struct Case
    {
        const char* name;
        glm::mat4 window;
        bool insideCamera;
        int expectedLimit;
    };
    const Case cases[] = {
        {"at its scale", glm::mat4(1.0f), false, 1},
        {"magnified twice", glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 2.0f, 1.0f)), false, 1},
        {"shrunk to half along x", glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 1.0f, 1.0f)), false, 0},
        {"inside a camera", glm::mat4(1.0f), true, 0},
    };
    step();
    OwnedInterpreter interpreter;
    interpreter.owner = &compo->processor;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnisotropyWatchingRenderer renderer;
        renderer.context = &gpu();
        renderer.window = c.window;
        renderer.insideCamera = c.insideCamera;
        ASSERT_EQ(gpu().getSamplerAnisotropyLimit(), 0);
        group->render3d(renderer, interpreter);
        EXPECT_EQ(renderer.limits, std::vector<int>{c.expectedLimit});
        EXPECT_EQ(gpu().getSamplerAnisotropyLimit(), 0) << "the limit before comes back";
    }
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
    touchCompo();
    step();
    EXPECT_TRUE(allPixelsNear(readCompo(), {128, 0, 0, 128}, 1));
    EXPECT_EQ(fill->renders, 2);

    task->space.clearRootElement();
    EXPECT_EQ(group->rasterizerInfos.getNumElements(), 0u) << "unloaded: every entry released";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
