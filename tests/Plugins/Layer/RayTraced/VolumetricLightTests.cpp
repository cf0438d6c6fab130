// The light shafts drawn under a perspective camera into a float target
// whose depth the test fills first with two known view depths (left and
// right halves), with lights of the tests' own whose scattered light is a
// closed form of the near and far distances and the sample count: what each
// pixel shows, where the far distance comes from, and the private depth
// copy's life.

#include "Plugins/Layer/RayTraced/RayTracedTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/RayTraced/VolumetricRenderables.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/FrameBuffer.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLResampledFrameBuffer.h>

#include <GL/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using raytracedtest::Frame;
using raytracedtest::Shot;
using sdkshadertest::shaderSourceLiteral;

// Scatters `scale` times (far / 100, near, samples / 100), or a non-number
// everywhere when poisoned.
class ClosedFormTestLight : public kavel::LightShader
{
public:
    graphics::Vector3d scale{qix::Real::getStaticClass(), 1.0, 1.0, 1.0};
    qix::Boolean poisoned;
    qix::Real zero;

    QIX_CLASS(ClosedFormTestLight, LightShader, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "LightShader.kglsl"
struct ClosedFormTestLight : LightShader
{
    vec3 scale;
    bool poisoned;
    float zero;

    vec3 computeSurfaceColor(const in SurfaceState surface)
    {
        return vec3(0.0);
    }

    vec3 computeRayColor(const in vec3 rayDirection, const in int numSamples, const in float nearDistance,
                         const in float farDistance)
    {
        if (poisoned)
            return vec3(zero / zero);
        return scale * vec3(farDistance / 100.0, nearDistance, float(numSamples) / 100.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(scale), .type = "Vector3d(Real)"}, {QIX_MEMBER(poisoned)}, {QIX_MEMBER(zero)}})
};

class VolumetricLightTestClasses : public qix::Library
{
public:
    VolumetricLightTestClasses() { declare<ClosedFormTestLight>(); }
    juce::String getName() const override { return "VolumetricLightTest"; }
};

constexpr float nearPlane = 0.1f;
constexpr float farPlane = 100.0f;
constexpr float leftDepth = 5.0f;
constexpr float rightDepth = 20.0f;

// The window depth of a point at that distance in front of the camera.
float windowDepthAt(float viewDistance)
{
    const glm::vec4 clip =
        glm::perspective(glm::radians(60.0f), 1.0f, nearPlane, farPlane) * glm::vec4(0.0f, 0.0f, -viewDistance, 1.0f);
    return clip.z / clip.w * 0.5f + 0.5f;
}

class VolumetricLights : public raytracedtest::RayTracedTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        RayTracedTest::addLibraries(top);
        top.addSubLibrary(new VolumetricLightTestClasses());
    }

    void SetUp() override
    {
        RayTracedTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        light = make<kavel::VolumetricLightRenderable>("VolumetricLightRenderable");
        ASSERT_NE(light.get(), nullptr);
    }

    void TearDown() override
    {
        if (light.get() != nullptr)
            light->onDeactivate();
        light = nullptr;
        RayTracedTest::TearDown();
    }

    struct Scene
    {
        std::vector<kavel::LightShader*> lights;
        bool withDepth = true;
        int size = 64;
        int samples = 1;
        glm::mat4 view{1.0f};
    };

    // The depths of the two halves, then the light shafts, in one frame
    // buffer; the shafts' pixels read back.
    Frame drawShafts(const Scene& scene)
    {
        if (scene.samples > 1)
            return drawMultisampledShafts(scene);
        Frame frame;
        frame.width = scene.size;
        gpu().resetRenderState();
        const Shot shot;
        frame.pixels = offscreentest::drawFrame(
            gpu(), scene.size, scene.size, glm::vec4(0.0f),
            [&](kavel::ConcreteGraphicsRenderer& renderer) {
                renderer.setCamera(shot.projection, scene.view, nullptr);
                if (scene.withDepth)
                    fillHalves(scene.size);
                if (!scene.lights.empty())
                    renderer.pushLightShaders(scene.lights);
                layertest::TestLayerInterpreter interpreter;
                light->render3d(renderer, interpreter);
                modelView = light->getModelViewMatrix(renderer);
                if (!scene.lights.empty())
                    renderer.popLightShaders(static_cast<int>(scene.lights.size()));
            },
            graphics::PixelType::hdr32Bits, scene.withDepth ? &frame.depths : nullptr);
        return frame;
    }

    // The same into a multisampled target, read back once resolved.
    Frame drawMultisampledShafts(const Scene& scene)
    {
        Frame frame;
        frame.width = scene.size;
        kavel::FrameBufferRenderer target;
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        quality.multiSampling.setValue(scene.samples);
        target.configure(quality, {static_cast<float>(scene.size), static_cast<float>(scene.size)}, true, true);
        target.initialize(&gpu(), nullptr, "multisampled shafts", false);
        gpu().resetRenderState();
        if (!target.bindFrameBuffer())
        {
            ADD_FAILURE() << "no multisampled target";
            return frame;
        }
        EXPECT_EQ(target.frameBuffer->getParameters().multiSampling.getValue(), scene.samples);
        gpu().resetRenderState();
        target.beginRender(glm::vec4(0.0f), true);
        kavel::ConcreteGraphicsRenderer& renderer = *target.renderer;
        renderer.setCamera(Shot().projection, scene.view, nullptr);
        fillHalves(scene.size);
        renderer.pushLightShaders(scene.lights);
        layertest::TestLayerInterpreter interpreter;
        light->render3d(renderer, interpreter);
        renderer.popLightShaders(static_cast<int>(scene.lights.size()));
        target.endRender(1);
        auto* resampled = dynamic_cast<graphics::GLResampledFrameBuffer*>(target.frameBuffer);
        graphics::GLFrameBuffer* resolved = resampled != nullptr ? resampled->getResolvedFrameBuffer() : nullptr;
        if (resolved == nullptr || !resolved->bind())
        {
            ADD_FAILURE() << "no resolved target";
            target.release();
            return frame;
        }
        std::vector<float> raw(static_cast<size_t>(4 * scene.size * scene.size));
        gpu().getCurrentFunctions()->readPixels(0, 0, scene.size, scene.size, GL_RGBA, GL_FLOAT, raw.data());
        resolved->unbind();
        for (size_t k = 0; k + 3 < raw.size(); k += 4)
            frame.pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
        target.release();
        return frame;
    }

    void fillHalves(int size)
    {
        gpu().setScissorBox({0, 0, size / 2, size});
        gpu().setScissorTest(true);
        glClearDepth(windowDepthAt(leftDepth));
        gpu().clearDepthBuffer();
        gpu().setScissorBox({size / 2, 0, size - size / 2, size});
        glClearDepth(windowDepthAt(rightDepth));
        gpu().clearDepthBuffer();
        glClearDepth(1.0);
        gpu().setScissorTest(false);
    }

    qix::Ref<ClosedFormTestLight> makeLight(const glm::vec3& scale)
    {
        auto made = make<ClosedFormTestLight>("ClosedFormTestLight");
        if (made.get() != nullptr)
            made->scale.setValues(scale.x, scale.y, scale.z);
        return made;
    }

    // What the target holds for an accumulated colour: the shader's
    // (rgb / m, m) blended over transparent black, which is the colour itself
    // with m as alpha; transparent black when m is 0.
    static glm::vec4 expectedPixel(const glm::vec3& accumulated)
    {
        const float m = std::max({accumulated.r, accumulated.g, accumulated.b});
        return m <= 0.0f ? glm::vec4(0.0f) : glm::vec4(accumulated, m);
    }

    // Every pixel of each half against its accumulated colour; the two
    // columns at the seam read the depth texture filtered across it.
    static ::testing::AssertionResult showsHalves(const Frame& frame, const glm::vec3& left, const glm::vec3& right)
    {
        int mismatches = 0;
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        const int height = static_cast<int>(frame.pixels.size()) / frame.width;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < frame.width; ++x)
            {
                if (x == frame.width / 2 - 1 || x == frame.width / 2)
                    continue;
                const glm::vec4 expected = expectedPixel(x < frame.width / 2 ? left : right);
                const glm::vec4 seen = frame.at(x, row);
                if (!(glm::distance(seen, expected) <= 2e-3f) && ++mismatches <= 4)
                    result << "pixel (" << x << ", " << row << ") is (" << seen.r << ", " << seen.g << ", " << seen.b
                           << ", " << seen.a << ") instead of (" << expected.r << ", " << expected.g << ", "
                           << expected.b << ", " << expected.a << "); ";
            }
        if (mismatches == 0)
            return ::testing::AssertionSuccess();
        return result << mismatches << " pixels differ";
    }

    // The closed form of one light of unit scale.
    static glm::vec3 scattered(float far, int samples)
    {
        return {far / 100.0f, nearPlane, static_cast<float>(samples) / 100.0f};
    }

    qix::Ref<kavel::VolumetricLightRenderable> light;
    glm::mat4 modelView{0.0f};
};

TEST_F(VolumetricLights, EachPixelShowsItsLightsScatteredFromTheNearPlaneToTheSceneOrTheFarPlane)
{
    const auto one = makeLight(glm::vec3(1.0f));
    const auto half = makeLight(glm::vec3(0.5f, 0.25f, 2.0f));
    ASSERT_TRUE(one.get() != nullptr && half.get() != nullptr);
    struct Case
    {
        const char* what;
        std::vector<kavel::LightShader*> lights;
        double brightness;
        int quality;
        bool depthTest;
        bool targetDepth;
        glm::vec3 left, right;
    };
    const glm::vec3 halfScale(0.5f, 0.25f, 2.0f);
    const Case cases[] = {
        {"the scene's depth through the copy",
         {one.get()},
         1.0,
         10,
         true,
         true,
         scattered(leftDepth, 10),
         scattered(rightDepth, 10)},
        {"the sample count is the quality",
         {one.get()},
         1.0,
         50,
         true,
         true,
         scattered(leftDepth, 50),
         scattered(rightDepth, 50)},
        {"brightness scales the sum",
         {one.get()},
         2.0,
         10,
         true,
         true,
         2.0f * scattered(leftDepth, 10),
         2.0f * scattered(rightDepth, 10)},
        {"two lights add up",
         {one.get(), half.get()},
         1.0,
         10,
         true,
         true,
         scattered(leftDepth, 10) * (1.0f + halfScale),
         scattered(rightDepth, 10) * (1.0f + halfScale)},
        {"without depth test the far plane",
         {one.get()},
         1.0,
         10,
         false,
         true,
         scattered(farPlane, 10),
         scattered(farPlane, 10)},
        {"a target without depth gives the far plane",
         {one.get()},
         1.0,
         10,
         true,
         false,
         scattered(farPlane, 10),
         scattered(farPlane, 10)},
        {"the default light scatters nothing", {}, 1.0, 10, true, true, glm::vec3(0.0f), glm::vec3(0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        light->brightness.setValue(c.brightness, true);
        light->quality.setValue(c.quality, true);
        light->enableDepthTest.setValue(c.depthTest, true);
        Scene scene;
        scene.lights = c.lights;
        scene.withDepth = c.targetDepth;
        const Frame frame = drawShafts(scene);
        EXPECT_TRUE(showsHalves(frame, c.left, c.right));
        if (c.targetDepth)
        {
            // The shafts wrote no depth: the halves are as the scene left them.
            EXPECT_NEAR(frame.depthAt(0, 0), windowDepthAt(leftDepth), 1e-5f);
            EXPECT_NEAR(frame.depthAt(63, 63), windowDepthAt(rightDepth), 1e-5f);
        }
        const kavel::DepthMap* depth = light->getTexture().depthMap.get();
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth->getClass() == qix::findClass("EmptyDepthMap"), !c.depthTest || !c.targetDepth);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(VolumetricLights, BrightnessZeroIsTransparentWithoutAskingTheLights)
{
    const auto poisoned = makeLight(glm::vec3(1.0f));
    ASSERT_NE(poisoned.get(), nullptr);
    poisoned->poisoned.setValue(true, true);
    Scene scene;
    scene.lights = {poisoned.get()};
    // Asked, the light spoils every pixel.
    const Frame asked = drawShafts(scene);
    const glm::vec4 spoiled = asked.at(10, 10);
    EXPECT_TRUE(!std::isfinite(spoiled.a) || spoiled != glm::vec4(0.0f)) << "the poisoned light shows when asked";
    light->brightness.setValue(0.0, true);
    const Frame frame = drawShafts(scene);
    EXPECT_EQ(countDrawn(frame), 0);
    for (const glm::vec4& p : frame.pixels)
        ASSERT_EQ(p, glm::vec4(0.0f));
}

TEST_F(VolumetricLights, TheRaysRunInViewSpaceWhateverTheCameraIsTurnedTo)
{
    const auto one = makeLight(glm::vec3(1.0f));
    ASSERT_NE(one.get(), nullptr);
    Scene scene;
    scene.lights = {one.get()};
    scene.view = glm::lookAt(glm::vec3(3.0f, 1.0f, 2.0f), glm::vec3(-1.0f, 0.0f, -4.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const Frame frame = drawShafts(scene);
    EXPECT_EQ(modelView, glm::mat4(1.0f));
    EXPECT_TRUE(showsHalves(frame, scattered(leftDepth, 10), scattered(rightDepth, 10)));
}

TEST_F(VolumetricLights, ThePrivateDepthCopyIsMadeOnceKeptRemadeAfterAResizeAndReleasedAtDeactivation)
{
    const auto one = makeLight(glm::vec3(1.0f));
    ASSERT_NE(one.get(), nullptr);
    Scene scene;
    scene.lights = {one.get()};
    scene.withDepth = false;
    drawShafts(scene);
    EXPECT_EQ(light->getDepthCopy(), nullptr) << "nothing to copy";

    scene.withDepth = true;
    drawShafts(scene);
    graphics::FrameBuffer* first = light->getDepthCopy();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParameters().width.getValue(), 64);
    ASSERT_EQ(first->getParameters().renderTargets.size(), 1) << "depth only";
    EXPECT_NE(dynamic_cast<graphics::DepthRenderTargetParameters*>(first->getParameters().renderTargets[0]), nullptr);
    EXPECT_EQ(first->getName(), light->getPath());
    drawShafts(scene);
    EXPECT_EQ(light->getDepthCopy(), first) << "an unchanged target keeps it";

    scene.size = 96;
    const Frame resized = drawShafts(scene);
    graphics::FrameBuffer* second = light->getDepthCopy();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getParameters().width.getValue(), 96);
    EXPECT_TRUE(showsHalves(resized, scattered(leftDepth, 10), scattered(rightDepth, 10)));
    drawShafts(scene);
    EXPECT_EQ(light->getDepthCopy(), second) << "made again once";

    light->onDeactivate();
    EXPECT_EQ(light->getDepthCopy(), nullptr);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(VolumetricLights, AMultisampledTargetsDepthIsCopiedResolved)
{
    const auto one = makeLight(glm::vec3(1.0f));
    ASSERT_NE(one.get(), nullptr);
    Scene scene;
    scene.lights = {one.get()};
    scene.samples = 4;
    const Frame frame = drawMultisampledShafts(scene);
    EXPECT_TRUE(showsHalves(frame, scattered(leftDepth, 10), scattered(rightDepth, 10)));
    ASSERT_NE(light->getDepthCopy(), nullptr);
    EXPECT_EQ(light->getDepthCopy()->getParameters().multiSampling.getValue(), 4);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(VolumetricLights, ItNeitherTestsNorWritesDepthAndDrawsUnderAnOrthographicCamera)
{
    bool test = true;
    bool write = true;
    light->getDepthState(test, write);
    EXPECT_FALSE(test);
    EXPECT_FALSE(write);
    EXPECT_FALSE(light->writesDepth());
    EXPECT_TRUE(light->rendersWithoutPerspective());
    const auto one = makeLight(glm::vec3(1.0f));
    Shot shot;
    shot.projection = raytracedtest::orthographicProjection();
    layertest::TestLayerInterpreter interpreter;
    const Frame frame = draw({light.get()}, shot, interpreter);
    EXPECT_EQ(countDepthWritten(frame), 0);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(VolumetricLights, ItsProgramLinksAsGlslWithLightsAndWithTheSceneDepth)
{
    const auto one = makeLight(glm::vec3(1.0f));
    ASSERT_NE(one.get(), nullptr);
    kavel::VolumetricLightTexture& texture = light->getTexture();
    kavel::DummyGraphicsRenderer dummy;
    ASSERT_EQ(light->getRayTracedTexture(dummy), &texture);
    kavel::EmptyDepthMap empty;
    kavel::Sampler2dDepthMap sampled;
    for (kavel::DepthMap* depth : std::initializer_list<kavel::DepthMap*>{&empty, &sampled})
    {
        texture.lights.setElements(std::vector<qix::Object*>{one.get()}, false);
        texture.depthMap.set(depth, false);
        kavel::TextureFragmentColorShader colour;
        colour.texture.set(&texture, false);
        kavel::StraightBlendFragmentShader blend;
        blend.colorShader.set(&colour, false);
        kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
        kavel::GraphicsRendererGlobals globals;
        const juce::String vertexText = sdkshadertest::generateStage(gpu(), vertexStage, kglsl::VertexStage, &globals);
        const juce::String fragmentText = sdkshadertest::generateStage(gpu(), blend, kglsl::FragmentStage, &globals);
        ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty());
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        blend.colorShader.set(nullptr, false);
    }
    texture.depthMap.set(nullptr, false);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
