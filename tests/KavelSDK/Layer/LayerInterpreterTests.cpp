// What every layer interpreter answers unless it says otherwise: its base
// answers, its geometry draw (recorded, then once for real on the suite's
// context) and the timed render of an element in its pass.

#include "KavelSDK/Graphics/Renderer/PixelReadBackTestSupport.h"
#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/ShaderSourceCode.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using renderabletest::RenderableTest;

TEST(LayerInterpreterBase, RendersCompositionsIn3dAndWritesColour)
{
    const layertest::StubLayerInterpreter interpreter;
    EXPECT_TRUE(interpreter.rendersCompositionsIn3d());
    EXPECT_FALSE(interpreter.isDepthOnly());
}

// A geometry that writes what it is asked on the recording renderer's pass
// list; its preparation may fail.
class RecordingGeometry : public kavel::Geometry
{
public:
    bool canPrepare = true;

    bool hasProperty(int32_t /*property*/) override { return true; }
    bool prepareRender(kavel::GraphicsRenderer& renderer, int32_t geometryType, bool flag,
                       juce::String& message) override
    {
        record(renderer, "prepare " + juce::String(geometryType) + (flag ? " instanced" : "")
                             + (message.isEmpty() ? "" : " with a message"));
        return canPrepare;
    }
    bool render(kavel::GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override
    {
        record(renderer, "render " + juce::String(geometryType) + " x" + juce::String(instanceCount));
        return true;
    }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

private:
    static void record(kavel::GraphicsRenderer& renderer, const juce::String& line)
    {
        static_cast<typetest::RecordingRenderer&>(renderer).passCalls.add(line);
    }

    QIX_CLASS(RecordingGeometry, Geometry)
};

struct DrawGeometryCase
{
    const char* what;
    bool draws3d;
    bool insideCamera;
    bool canPrepare;
    bool canBeginDraw;
    int32_t pass;
    int32_t side;
    bool withGeometryStage;
    juce::StringArray calls;
    bool drawn;
};

TEST(LayerInterpreterDrawGeometry, DrawsInsideTheCameraAndLeavesItAsItWas)
{
    using graphics::GeometryType;
    using kavel::SurfaceSide;
    const DrawGeometryCase cases[] = {
        {"no 3D renderers in the pass",
         false,
         false,
         true,
         true,
         GeometryType::lines,
         SurfaceSide::front,
         false,
         {},
         false},
        {"already inside the camera",
         true,
         true,
         true,
         true,
         GeometryType::lines,
         SurfaceSide::front,
         false,
         {"prepare 1", "beginDraw", "render 1 x1", "endDraw"},
         true},
        {"the camera entered for the draw",
         true,
         false,
         true,
         true,
         GeometryType::points,
         SurfaceSide::front,
         false,
         {"enterCamera", "prepare 0", "beginDraw", "render 0 x1", "endDraw", "leaveCamera"},
         true},
        {"triangles on the front faces",
         true,
         true,
         true,
         true,
         GeometryType::triangles,
         SurfaceSide::front,
         true,
         {"prepare 3", "beginDraw with geometry stage", "render 3 x1", "endDraw"},
         true},
        {"triangles on both faces",
         true,
         true,
         true,
         true,
         GeometryType::triangles,
         SurfaceSide::both,
         false,
         {"prepare 3", "beginDraw", "render 3 x1", "render 3 x1", "endDraw"},
         true},
        {"a failed preparation",
         true,
         false,
         false,
         true,
         GeometryType::triangles,
         SurfaceSide::front,
         false,
         {"enterCamera", "prepare 3", "leaveCamera"},
         false},
        {"a draw that does not begin",
         true,
         true,
         true,
         false,
         GeometryType::lines,
         SurfaceSide::front,
         false,
         {"prepare 1", "beginDraw"},
         false},
        {"a draw that does not begin outside the camera",
         true,
         false,
         true,
         false,
         GeometryType::lines,
         SurfaceSide::front,
         false,
         {"enterCamera", "prepare 1", "beginDraw", "leaveCamera"},
         false},
    };
    for (const DrawGeometryCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        typetest::RecordingRenderer renderer;
        renderer.insideCamera = c.insideCamera;
        renderer.canBeginDraw = c.canBeginDraw;
        layertest::TestLayerInterpreter interpreter;
        interpreter.draws3d = c.draws3d;
        RecordingGeometry geometry;
        geometry.canPrepare = c.canPrepare;
        kavel::UniformFragmentColorShader colorShader;
        graphics::GeometryShader geometryStage;
        EXPECT_EQ(interpreter.drawGeometry(renderer, geometry, c.pass, colorShader,
                                           c.withGeometryStage ? &geometryStage : nullptr, c.side),
                  c.drawn);
        EXPECT_EQ(renderer.passCalls, c.calls);
        EXPECT_EQ(renderer.insideCamera, c.insideCamera) << "the camera state as it was";
    }
}

using LayerInterpreterPass = RenderableTest;

// The element's timing is open while it renders and closed after, also
// when its render throws.
TEST_F(LayerInterpreterPass, AnElementRendersInsideItsTimingWhichEndsEvenWhenTheRenderThrows)
{
    auto* element = new renderabletest::PassTestRenderable();
    element->label.setValue("a", false);
    ASSERT_TRUE(task->space.setRootElement(element, nullptr, true));
    kavel::Engine* engine = element->getEngine();
    ASSERT_NE(engine, nullptr);
    engine->configuration.general.profile.setValue(true, false);
    typetest::RecordingRenderer renderer;
    layertest::TestLayerInterpreter interpreter;

    kavel::renderElement(interpreter, renderer, *element);
    EXPECT_EQ(element->getTimingDepth(), 0);
    element->throws = true;
    EXPECT_THROW(kavel::renderElement(interpreter, renderer, *element), std::runtime_error);
    EXPECT_EQ(element->getTimingDepth(), 0);
    engine->configuration.general.profile.setValue(false, false);
    EXPECT_EQ(renderer.passCalls, (juce::StringArray{"render a timed", "render a timed"}));
    EXPECT_TRUE(element->frameProfileRendered.getValue());
    task->space.clearRootElement();
}

// Once for real: the plane (the unit square about the origin in x and z),
// seen from above through an orthographic camera twice its size, covers
// the middle of the target, a quarter of its pixels.
TEST_F(LayerInterpreterPass, APlaneDrawnThroughTheBaseCoversTheMiddleOfTheTarget)
{
    constexpr int side = 32;
    graphics::GraphicsContext* context = program->rendering()->graphicsContext.get();
    ASSERT_NE(context, nullptr);
    kavel::FrameBufferRenderer target;
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    target.configure(quality, {static_cast<float>(side), static_cast<float>(side)}, true, false);
    target.initialize(context, nullptr, "interpreter test", false);
    ASSERT_TRUE(target.bindFrameBuffer());
    context->resetRenderState();
    target.beginRender(glm::vec4(0.0f), false);
    kavel::ConcreteGraphicsRenderer& renderer = *target.renderer;
    // A camera's projection lands in the target's unit square.
    const glm::mat4 toUnitSquare =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f)), glm::vec3(0.5f, 0.5f, 1.0f));
    renderer.setCamera(toUnitSquare * glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f),
                       glm::lookAt(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f)),
                       nullptr);
    const qix::Ref<kavel::PlaneGeometry> plane(
        dynamic_cast<kavel::PlaneGeometry*>(qix::findClass("PlaneGeometry")->createObject()));
    ASSERT_NE(plane.get(), nullptr);
    layertest::TestLayerInterpreter interpreter;
    EXPECT_TRUE(interpreter.drawGeometry(
        renderer, *plane, graphics::GeometryType::triangles,
        *renderer.getStandardResources()->getUniformColorShader(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)), nullptr,
        kavel::SurfaceSide::both));
    EXPECT_FALSE(renderer.isInsideCamera());
    kavel::Sampler2dTexture* picture = target.endRenderToTexture(1);
    offscreentest::expectPixels(offscreentest::readBackPixels(picture), side, [](int x, int y) {
        const bool inside = x >= side / 4 && x < 3 * side / 4 && y >= side / 4 && y < 3 * side / 4;
        return inside ? offscreentest::Rgba{255, 0, 0, 255} : offscreentest::Rgba{0, 0, 0, 0};
    });
    plane->releaseGraphicsResources(*context);
    target.release();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
