// The user-programmed ray-traced renderable drawn under a camera into float
// frames with depth: its default sphere tracer against the same tracer
// computed here, the depth of its hit points, its depth state, its
// uniforms, and the pixel position its program is given.

#include "Plugins/Layer/RayTraced/RayTracedTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/RayTraced/ShaderRayTracedRenderable.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <qix/values/Number.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using raytracedtest::Frame;
using raytracedtest::Shot;

float field(const glm::vec3& p)
{
    return std::cos(p.x) + std::sin(p.y) + std::cos(p.z);
}

struct Traced
{
    glm::vec4 color;
    glm::vec3 hit;
};

// The default program, in single precision.
Traced traceDefault(const glm::vec3& origin, const glm::vec3& direction)
{
    glm::vec3 p = origin;
    for (int i = 0; i < 64; ++i)
        p = p + direction * field(p) * 0.8f;
    const float e = 0.01f;
    const glm::vec3 n = glm::normalize(glm::vec3(field(p + glm::vec3(e, 0, 0)) - field(p - glm::vec3(e, 0, 0)),
                                                 field(p + glm::vec3(0, e, 0)) - field(p - glm::vec3(0, e, 0)),
                                                 field(p + glm::vec3(0, 0, e)) - field(p - glm::vec3(0, 0, e))));
    return {glm::vec4((n * 0.5f + 0.5f) * std::exp(-0.1f * glm::distance(p, origin)), 1.0f), p};
}

// Every pixel's colour and the depth of its hit point sits at the ray
// reaching it at distance 0.2 from the eye.
constexpr const char* nearRedProgram = "vec4 main(vec3 origin, vec3 direction, ivec2 pixel, out vec3 hit)\n"
                                       "{ hit = origin + direction * 0.2; return vec4(1.0, 0.0, 0.0, 1.0); }";

// The pixel position, over 4096.
constexpr const char* pixelProgram = "vec4 main(vec3 origin, vec3 direction, ivec2 pixel, out vec3 hit)\n"
                                     "{ hit = origin + direction; "
                                     "return vec4(float(pixel.x) / 4096.0, float(pixel.y) / 4096.0, 0.0, 1.0); }";

constexpr const char* tintProgram = "uniform float tint;\n"
                                    "vec4 main(vec3 origin, vec3 direction, ivec2 pixel, out vec3 hit)\n"
                                    "{ hit = origin + direction; return vec4(tint, 1.0 - tint, 0.25, 1.0); }";

class ShaderRayTracedRenderables : public raytracedtest::RayTracedTest
{
protected:
    qix::Ref<kavel::ShaderRayTracedRenderable> makeRenderable(const char* source = nullptr)
    {
        auto renderable = make<kavel::ShaderRayTracedRenderable>("ShaderRayTracedRenderable");
        if (renderable.get() != nullptr && source != nullptr)
            renderable->texture.sourceCode.setValue(source, true);
        return renderable;
    }

    // From the origin, where the field is 2, looking down a diagonal.
    static Shot tracerShot()
    {
        Shot shot;
        shot.view = glm::lookAt(glm::vec3(0.0f), glm::vec3(1.0f, 0.3f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        return shot;
    }

    static float depthOf(const Shot& shot, const glm::vec3& hit)
    {
        const glm::vec4 projected = shot.projection * shot.view * glm::vec4(hit, 1.0f);
        return std::clamp((projected.z / projected.w + 1.0f) * 0.5f, 0.0f, 1.0f);
    }
};

TEST_F(ShaderRayTracedRenderables, TheDefaultProgramDrawsTheTracedSurfaceAtTheDepthOfItsHitPoints)
{
    auto renderable = makeRenderable();
    ASSERT_NE(renderable.get(), nullptr);
    const Shot shot = tracerShot();
    const Frame frame = draw(*renderable, shot);
    ASSERT_EQ(frame.pixels.size(), 64u * 64u);

    // The iteration amplifies the rounding of each step: a few rays along
    // grazing angles end elsewhere.
    int colorsMatching = 0;
    int depthsMatching = 0;
    for (int row = 0; row < shot.height; ++row)
        for (int x = 0; x < shot.width; ++x)
        {
            const Traced expected =
                traceDefault(raytracedtest::RayTracedTest::cameraPosition(shot), rayDirection(shot, x, row));
            const glm::vec4 seen = frame.at(x, row);
            bool near = true;
            for (int c = 0; c < 4; ++c)
                near = near && std::abs(seen[c] - expected.color[c]) <= 2.0f / 255.0f;
            colorsMatching += near ? 1 : 0;
            depthsMatching += std::abs(frame.depthAt(x, row) - depthOf(shot, expected.hit)) <= 1e-3f ? 1 : 0;
        }
    const int all = shot.width * shot.height;
    EXPECT_GE(colorsMatching, all * 95 / 100);
    EXPECT_GE(depthsMatching, all * 95 / 100);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderRayTracedRenderables, ANearerDrawHidesItOnlyWhileItTestsDepth)
{
    auto nearer = makeRenderable(nearRedProgram);
    auto tracer = makeRenderable();
    ASSERT_TRUE(nearer.get() != nullptr && tracer.get() != nullptr);
    const Shot shot = tracerShot();
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    for (const bool test : {true, false})
    {
        SCOPED_TRACE(test ? "depth test on" : "depth test off");
        tracer->depthTest.setValue(test);
        layertest::TestLayerInterpreter interpreter;
        const Frame frame = draw({nearer.get(), tracer.get()}, shot, interpreter);
        int red_ = 0;
        for (const glm::vec4& p : frame.pixels)
            red_ += glm::distance(p, red) < 1e-4f ? 1 : 0;
        EXPECT_EQ(red_, test ? 64 * 64 : 0);
        // The nearer hit's depth stays where it hides the surface; drawn
        // over without the test, the surface's depth replaces it.
        const float nearDepth =
            depthOf(shot, raytracedtest::RayTracedTest::cameraPosition(shot) + rayDirection(shot, 32, 32) * 0.2f);
        if (test)
            EXPECT_NEAR(frame.depthAt(32, 32), nearDepth, 1e-4f);
        else
            EXPECT_GT(frame.depthAt(32, 32), nearDepth + 1e-3f);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderRayTracedRenderables, ItIsInDepthOnlyPassesOnlyWhileItWritesDepthAndDrawsUnderAnyProjection)
{
    auto renderable = makeRenderable(nearRedProgram);
    ASSERT_NE(renderable.get(), nullptr);
    struct Case
    {
        const char* what;
        bool depthOnly;
        bool depthWrite;
        bool orthographic;
        bool drawn;
    };
    const Case cases[] = {
        {"depth-only pass, depth written", true, true, false, true},
        {"depth-only pass, no depth written", true, false, false, false},
        {"orthographic camera", false, true, true, true},
        {"orthographic camera, no depth written", false, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        renderable->depthWrite.setValue(c.depthWrite);
        EXPECT_EQ(renderable->writesDepth(), c.depthWrite);
        Shot shot = tracerShot();
        if (c.orthographic)
            shot.projection = raytracedtest::orthographicProjection();
        layertest::TestLayerInterpreter interpreter;
        interpreter.depthOnly = c.depthOnly;
        const Frame frame = draw({renderable.get()}, shot, interpreter);
        EXPECT_EQ(countDrawn(frame), c.drawn ? 64 * 64 : 0);
        EXPECT_EQ(countDepthWritten(frame), c.drawn && c.depthWrite ? 64 * 64 : 0);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderRayTracedRenderables, AUniformBecomesAVariableWhoseValueReachesThePixels)
{
    auto renderable = makeRenderable(tintProgram);
    ASSERT_NE(renderable.get(), nullptr);
    renderable->dynamicVariables.updateVariables();
    ASSERT_EQ(renderable->dynamicVariables.size(), 1);
    EXPECT_EQ(renderable->dynamicVariables.getElement(0)->friendlyName.getValue(), "Tint");
    auto* tint = qix::Object::castTo<qix::Number>(renderable->dynamicVariables.getElement(0)->getValue());
    ASSERT_NE(tint, nullptr);
    for (const double value : {0.0, 0.75})
    {
        SCOPED_TRACE(value);
        tint->setNumericValue(value);
        const Frame frame = draw(*renderable, tracerShot());
        const glm::vec4 expected(static_cast<float>(value), 1.0f - static_cast<float>(value), 0.25f, 1.0f);
        for (const auto& [x, row] : {std::pair{0, 0}, std::pair{63, 63}, std::pair{20, 41}})
            EXPECT_LT(glm::distance(frame.at(x, row), expected), 1e-5f) << x << ", " << row;
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

// The position counts pixels of the target drawn into, from its top left.
TEST_F(ShaderRayTracedRenderables, ThePixelPositionIsThatOfTheTargetPixel)
{
    auto renderable = makeRenderable(pixelProgram);
    ASSERT_NE(renderable.get(), nullptr);
    struct Case
    {
        int width;
        int height;
    };
    for (const Case& c : {Case{64, 64}, Case{1920, 1080}})
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        Shot shot = tracerShot();
        shot.width = c.width;
        shot.height = c.height;
        const Frame frame = draw(*renderable, shot);
        ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(c.width * c.height));
        const int xs[] = {0, 1, c.width / 2, c.width - 2, c.width - 1};
        const int rows[] = {0, 1, c.height / 3, c.height - 2, c.height - 1};
        for (const int x : xs)
            for (const int row : rows)
            {
                const glm::vec4 seen = frame.at(x, row) * 4096.0f;
                EXPECT_EQ(seen.x, static_cast<float>(x)) << x << ", " << row;
                EXPECT_EQ(seen.y, static_cast<float>(c.height - 1 - row)) << x << ", " << row;
            }
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ShaderRayTracedRenderables, EveryProgramOfItsTextureLinksAsGlsl)
{
    for (const char* source : {static_cast<const char*>(nullptr), nearRedProgram, pixelProgram, tintProgram})
    {
        SCOPED_TRACE(source != nullptr ? source : "default");
        auto renderable = makeRenderable(source);
        ASSERT_NE(renderable.get(), nullptr);
        kavel::TextureFragmentColorShader colour;
        colour.texture.set(&renderable->texture, false);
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
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
