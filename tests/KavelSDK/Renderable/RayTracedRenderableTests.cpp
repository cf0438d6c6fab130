// Ray-traced renderables drawn on the rendering service into float frames and
// read back: which passes and projections they draw in, the matrices and
// canvas they hand their texture, and the picture of a texture that colours
// each ray by its direction, against the rays computed here on the CPU.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Renderable/RenderableCompoTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Renderable/RayTracedRenderable.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Colours each ray by its direction, brought from [-1, 1] into [0, 1].
class DirectionTestTexture : public kavel::RayTracedTexture
{
    QIX_CLASS(DirectionTestTexture, RayTracedTexture, .abstract = false,
              .attributes = {{"shaderSourceCode", "\"#include \\\"RayTracedTexture.kglsl\\\"\n"
                                                  "struct DirectionTestTexture : RayTracedTexture {\n"
                                                  "  vec4 renderRay(vec3 origin, vec3 direction, mat3 coordinates) {\n"
                                                  "    return vec4(direction * 0.5 + 0.5, 1.0); } };\n\""}})
};

class RayTestRenderable : public kavel::RayTracedRenderable
{
public:
    DirectionTestTexture texture;
    bool depthTest = false;
    bool depthWrite = false;
    bool orthographicViews = true;

    kavel::RayTracedTexture* getRayTracedTexture(kavel::GraphicsRenderer& /*renderer*/) override { return &texture; }
    void getDepthState(bool& test, bool& write) const override
    {
        test = depthTest;
        write = depthWrite;
    }
    bool rendersWithoutPerspective() const override { return orthographicViews; }

    QIX_CLASS(RayTestRenderable, RayTracedRenderable)
};

class RayTracedTestLibrary : public qix::Library
{
public:
    RayTracedTestLibrary()
    {
        declare<DirectionTestTexture>();
        declare<RayTestRenderable>();
    }
    juce::String getName() const override { return "RayTracedTest"; }
};

constexpr int raySide = 32;

// The projections reach the renderer mapped onto the window's unit square.
glm::mat4 windowed(const glm::mat4& projection)
{
    return kavel::Frustum::getImageBiasMatrix() * projection;
}

const glm::mat4 perspectiveProjection = windowed(glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 50.0f));
const glm::mat4 orthographicProjection = windowed(glm::ortho(-2.0f, 2.0f, -2.0f, 2.0f, 0.1f, 50.0f));

class RayTracedRenderables : public renderabletest::RenderableTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new RayTracedTestLibrary()); }

    void SetUp() override
    {
        RenderableTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        renderable = new RayTestRenderable();
    }

    void TearDown() override
    {
        renderable = nullptr;
        RenderableTest::TearDown();
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // One float frame of the renderable drawn under the camera, inside the
    // model matrix, by the interpreter.
    std::vector<glm::vec4> drawUnder(const glm::mat4& projection, const glm::mat4& view, const glm::mat4& model,
                                     kavel::LayerInterpreter& interpreter)
    {
        gpu().resetRenderState();
        return offscreentest::drawFrame(gpu(), raySide, raySide, glm::vec4(0.0f),
                                        [&](kavel::ConcreteGraphicsRenderer& renderer) {
                                            renderer.setCamera(projection, view, nullptr);
                                            renderer.pushModelMatrix(model);
                                            renderable->render3d(renderer, interpreter);
                                            renderer.popModelMatrix();
                                        });
    }

    static int countDrawn(const std::vector<glm::vec4>& pixels)
    {
        return static_cast<int>(
            std::count_if(pixels.begin(), pixels.end(), [](const glm::vec4& p) { return p.a > 0.0f; }));
    }

    qix::Ref<RayTestRenderable> renderable;
};

TEST_F(RayTracedRenderables, TheyDrawOnlyInPassesAndUnderProjectionsTheyAccept)
{
    struct Case
    {
        const char* what;
        bool draws3d;
        bool depthOnly;
        bool depthWrite;
        bool orthographicViews;
        glm::mat4 projection;
        bool drawn;
    };
    const glm::mat4 identity(1.0f);
    const Case cases[] = {
        {"a pass drawing no 3D renderer", false, false, false, true, perspectiveProjection, false},
        {"a depth-only pass, no depth written", true, true, false, true, perspectiveProjection, false},
        {"a depth-only pass, depth written", true, true, true, true, perspectiveProjection, true},
        {"perspective, no orthographic views", true, false, false, false, perspectiveProjection, true},
        {"orthographic, no orthographic views", true, false, false, false, orthographicProjection, false},
        {"identity, no orthographic views", true, false, false, false, identity, false},
        {"orthographic views accepted", true, false, false, true, orthographicProjection, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        renderable->depthWrite = c.depthWrite;
        renderable->orthographicViews = c.orthographicViews;
        layertest::TestLayerInterpreter interpreter;
        interpreter.draws3d = c.draws3d;
        interpreter.depthOnly = c.depthOnly;
        const std::vector<glm::vec4> pixels = drawUnder(c.projection, identity, identity, interpreter);
        EXPECT_EQ(countDrawn(pixels), c.drawn ? raySide * raySide : 0);
        EXPECT_EQ(renderable->writesDepth(), c.depthWrite);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

// At opacity 0.5 "normal" over a transparent target, each pixel is half its
// ray's colour, the ray leaving the eye through the pixel, in the
// renderable's space.
TEST_F(RayTracedRenderables, ThePictureShowsEachPixelsRayAndTheTextureKeepsTheMatrices)
{
    renderable->opacity.setValue(0.5, false);
    renderable->blendingMode.setValue(kavel::BlendingMode::normal);
    const glm::mat4 view = glm::lookAt(glm::vec3(1.0f, 0.5f, 3.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 model = glm::rotate(glm::translate(glm::mat4(1.0f), {0.5f, 0.0f, -1.0f}), 0.4f, {0.0f, 0.0f, 1.0f});
    layertest::TestLayerInterpreter interpreter;
    const std::vector<glm::vec4> pixels = drawUnder(perspectiveProjection, view, model, interpreter);

    const glm::mat4 inverseProjection = glm::inverse(perspectiveProjection);
    const glm::mat4 inverseModelView = glm::inverse(view * model);
    const auto near = [](const glm::mat4& a, const glm::mat4& b) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (std::abs(a[c][r] - b[c][r]) > 1e-4f)
                    return false;
        return true;
    };
    EXPECT_TRUE(near(renderable->texture.inverseProjectionMatrix.getMatrix(), inverseProjection));
    EXPECT_TRUE(near(renderable->texture.inverseModelViewMatrix.getMatrix(), inverseModelView));
    EXPECT_EQ(renderable->canvas.getResolution(), glm::vec2(raySide, raySide));

    // Rows come from the bottom; the window's unit square has its origin at
    // the top.
    sdkshadertest::expectPixels(
        pixels, raySide, raySide,
        [&](glm::vec2 p) {
            const glm::vec2 window(p.x, 1.0f - p.y);
            const glm::vec4 screen = inverseProjection * glm::vec4(window, 0.0f, 1.0f);
            const glm::vec3 direction =
                glm::normalize(glm::vec3(inverseModelView * glm::vec4(glm::vec3(screen), 0.0f)));
            return glm::vec4(0.5f * (direction * 0.5f + 0.5f), 0.5f);
        },
        2e-3f);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
