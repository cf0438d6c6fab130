// The stage's two shaders on a real Mesa context, against what is computed
// here: the mapping shader's grazing-angle fade on a plane tilted under an
// orthographic camera, with fragments its mapping drops left as they were;
// the surface light lighting a plane by the texel under each point, weighted
// by its alpha. Both sources go through the validator in the renderer's
// programs.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/Mapping3d.h>
#include <KavelSDK/Stage/SurfaceShaders.h>

#include <graphics/Vector.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A surface of one diffuse reflectance, lit by its lights.
class ReflectingTestColorShader : public kavel::LightFragmentColorShader
{
public:
    graphics::Vector3d reflectance{qix::Real::getStaticClass(), 0.8, 0.6, 0.4};

    QIX_CLASS(ReflectingTestColorShader, LightFragmentColorShader, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"LightFragmentColorShader.kglsl\\\"\n"
                              "struct ReflectingTestColorShader : LightFragmentColorShader {\n"
                              "  vec3 reflectance;\n"
                              "  void computeSurfaceState(const in FragmentAttributes attributes, inout SurfaceState "
                              "state) {\n"
                              "    state.diffuse = reflectance; state.opacity = 1.0; } };\n\""}},
              .members = {{QIX_MEMBER(reflectance), .type = "Vector3d(Real)"}})
};

class SurfaceShaderTestLibrary : public qix::Library
{
public:
    SurfaceShaderTestLibrary() { declare<ReflectingTestColorShader>(); }
    juce::String getName() const override { return "SurfaceShaderTest"; }
};

constexpr int targetSize = 64;
constexpr double pi = 3.14159265358979323846;
const glm::vec4 picture(0.8f, 0.6f, 0.4f, 1.0f);
const glm::vec3 reflectance(0.8f, 0.6f, 0.4f);
// The texels, (column, row) with row 0 the image's first, and their alphas.
const glm::vec4 texels[2][2] = {{{0.9f, 0.2f, 0.1f, 1.0f}, {0.2f, 0.3f, 0.9f, 0.5f}},
                                {{0.1f, 0.8f, 0.3f, 0.25f}, {0.7f, 0.7f, 0.2f, 1.0f}}};

class SurfaceShadersOnMesa : public offscreentest::OffscreenDrawingTest
{
protected:
    qix::Library* createTestLibrary() override { return new SurfaceShaderTestLibrary(); }

    void SetUp() override
    {
        OffscreenDrawingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        plane = qix::Object::castTo<kavel::PlaneGeometry>(qix::findClass("PlaneGeometry")->createObject());
        ASSERT_NE(plane.get(), nullptr);
        uvMapping = std::make_unique<kavel::UVMapping>();
        frustum = std::make_unique<kavel::OrthographicFrustum>();
        frustum->projectionMatrix.setMatrix(glm::mat4(1.0f));
        uniform.color.setValue(picture.r, picture.g, picture.b, picture.a);
    }

    void TearDown() override
    {
        mapped.mapping.set(nullptr, false);
        if (plane.get() != nullptr && context != nullptr)
            plane->releaseGraphicsResources(*context);
        image.releaseImage();
        plane = nullptr;
        uvMapping.reset();
        frustum.reset();
        OffscreenDrawingTest::TearDown();
    }

    // The unit plane (normal +y) scaled by 1.8 and turned about x so that its
    // normal makes the angle with the image plane, seen along -z through an
    // orthographic camera over x and y from -1 to 1; rows from the bottom.
    std::vector<glm::vec4> draw(kavel::FragmentColorShader& shader, double angle,
                                const std::vector<kavel::LightShader*>& lights = {})
    {
        const glm::mat4 model = glm::rotate(glm::mat4(1.0f), static_cast<float>(angle), glm::vec3(1.0f, 0.0f, 0.0f))
                                * glm::scale(glm::mat4(1.0f), glm::vec3(1.8f));
        return offscreentest::drawFrame(*context, targetSize, targetSize, glm::vec4(0.0f),
                                        [&](kavel::ConcreteGraphicsRenderer& renderer) {
                                            renderer.setCamera(kavel::Frustum::getImageBiasMatrix()
                                                                   * glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -5.0f, 5.0f),
                                                               glm::mat4(1.0f), nullptr);
                                            if (!lights.empty())
                                                renderer.pushLightShaders(lights);
                                            renderer.enterCamera();
                                            renderer.pushModelMatrix(model);
                                            renderer.drawGeometry(shader, *plane, graphics::GeometryType::triangles);
                                            renderer.popModelMatrix();
                                            renderer.leaveCamera();
                                            if (!lights.empty())
                                                renderer.popLightShaders(static_cast<int>(lights.size()));
                                        });
    }

    static glm::vec4 at(const std::vector<glm::vec4>& pixels, int x, int y)
    {
        return pixels[static_cast<size_t>(y * targetSize + x)];
    }

    static void expectNear(const glm::vec4& actual, const glm::vec4& expected, const juce::String& where)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[k], expected[k], 2e-3f) << where << " channel " << k;
    }

    qix::Ref<kavel::PlaneGeometry> plane;
    std::unique_ptr<kavel::UVMapping> uvMapping;
    std::unique_ptr<kavel::OrthographicFrustum> frustum;
    kavel::UniformTexture uniform;
    kavel::OwnedImageTexture image;
    kavel::Surface3dMappingFragmentColorShader mapped;
};

TEST_F(SurfaceShadersOnMesa, TheMappingFadesContentSeenAtAGrazingAngleAsTheReferenceSays)
{
    mapped.texture.set(&uniform, false);
    mapped.mappingInverseModelMatrix.setMatrix(glm::mat4(1.0f));
    struct Case
    {
        const char* what;
        double angle;
        double threshold;
        double exponent;
    };
    const Case cases[] = {
        {"15 degrees under a 30 degree threshold", 15.0, 30.0, 2.0},
        {"45 degrees under a 30 degree threshold", 45.0, 30.0, 2.0},
        {"20 degrees, exponent 1", 20.0, 40.0, 1.0},
        {"15 degrees, fade off", 15.0, 180.0, 2.0},
        {"facing the camera", 90.0, 30.0, 2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const double alpha = c.angle * pi / 180.0;
        const double threshold = c.threshold * pi / 180.0;
        mapped.mapping.set(uvMapping.get(), false);
        mapped.cutoffThreshold.setValue(threshold);
        mapped.cutoffExponent.setValue(c.exponent);
        const std::vector<glm::vec4> pixels = draw(mapped, alpha);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(targetSize * targetSize)) << reports.joinIntoString("\n");
        // The plane's normal makes the angle with the image plane: |z| = sin.
        const double k = threshold < pi ? std::pow(std::clamp(alpha / threshold, 0.0, 1.0), c.exponent) : 1.0;
        const glm::vec4 expected(picture.r * k, picture.g * k, picture.b * k, picture.a);
        // The middle of the tilted plane, which covers 1.8 sin(angle) of the height.
        for (const int x : {16, 32, 48})
            expectNear(at(pixels, x, targetSize / 2), expected, juce::String(x));
        if (c.angle < 90.0)
            EXPECT_EQ(at(pixels, 32, 2), glm::vec4(0.0f)) << "above the tilted plane";
    }
}

TEST_F(SurfaceShadersOnMesa, FragmentsTheMappingDropsKeepTheTarget)
{
    // The frustum of identity projection keeps what lies in the unit square
    // of x and y: of the plane facing the camera, the upper right quarter.
    mapped.texture.set(&uniform, false);
    mapped.mapping.set(frustum.get(), false);
    mapped.mappingInverseModelMatrix.setMatrix(glm::mat4(1.0f));
    mapped.cutoffThreshold.setValue(pi);
    mapped.cutoffExponent.setValue(2.0);
    const std::vector<glm::vec4> pixels = draw(mapped, pi / 2.0);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(targetSize * targetSize)) << reports.joinIntoString("\n");
    int compared = 0;
    for (int y = 0; y < targetSize; ++y)
        for (int x = 0; x < targetSize; ++x)
        {
            const glm::vec2 world((x + 0.5f) / targetSize * 2.0f - 1.0f, (y + 0.5f) / targetSize * 2.0f - 1.0f);
            // Away from the plane's and the kept square's edges.
            const auto near = [](float v, float edge) { return std::abs(v - edge) < 0.06f; };
            if (near(world.x, 0.0f) || near(world.y, 0.0f) || near(std::abs(world.x), 0.9f)
                || near(std::abs(world.y), 0.9f))
                continue;
            const bool kept = world.x > 0.0f && world.y > 0.0f && world.x < 0.9f && world.y < 0.9f;
            ++compared;
            expectNear(at(pixels, x, y), kept ? picture : glm::vec4(0.0f), juce::String(x) + "," + juce::String(y));
        }
    EXPECT_GT(compared, targetSize * targetSize / 2);
}

TEST_F(SurfaceShadersOnMesa, TheSurfaceLightReflectsTheTexelUnderEachPointWeightedByItsAlpha)
{
    juce::Image texelImage(juce::Image::ARGB, 2, 2, false);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
        {
            const glm::vec4 t = texels[x][y];
            texelImage.setPixelAt(x, y, juce::Colour::fromFloatRGBA(t.r, t.g, t.b, t.a));
        }
    auto& sampling = image.sampler.samplingParameters;
    sampling.anisotropy.setValue(1, false);
    sampling.minificationFilter.setValue(false, false);
    sampling.magnificationFilter.setValue(false, false);
    image.setImage(*context, texelImage);
    kavel::SurfaceLightShader light;
    light.texture.set(&image, false);
    ReflectingTestColorShader surface;
    surface.reflectance.setVector(reflectance, false);
    surface.lights.add(&light, false, false);
    const std::vector<glm::vec4> pixels = draw(surface, pi / 2.0, {&light});
    surface.lights.clear(false);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(targetSize * targetSize)) << reports.joinIntoString("\n");
    // One pixel in each quadrant of the plane: which texel it shows is found
    // by colour, each must be one of the four and all four must show.
    std::vector<bool> seen(4, false);
    for (const int x : {20, 44})
        for (const int y : {20, 44})
        {
            const glm::vec4 p = at(pixels, x, y);
            int found = -1;
            for (int t = 0; t < 4; ++t)
            {
                const glm::vec4 texel = texels[t / 2][t % 2];
                const glm::vec3 expected = reflectance * glm::vec3(texel) * texel.a;
                if (glm::length(glm::vec3(p) - expected) < 4e-3f)
                    found = t;
            }
            EXPECT_GE(found, 0) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
            if (found >= 0)
                seen[static_cast<size_t>(found)] = true;
            EXPECT_NEAR(p.a, 1.0f, 1e-3f);
        }
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(seen[static_cast<size_t>(t)]) << "texel " << t;
}

TEST_F(SurfaceShadersOnMesa, BothSourcesPassTheValidatorInTheRenderersPrograms)
{
    for (const char* unit : {"Surface3dMappingFragmentColorShader", "SurfaceLightShader"})
    {
        SCOPED_TRACE(unit);
        EXPECT_EQ(registeredSource(std::string(unit) + ".kglsl"),
                  qix::findClass(unit)->getTextAttribute("shaderSourceCode").toStdString());
    }
    kavel::SurfaceLightShader light;
    light.texture.set(&uniform, false);
    ReflectingTestColorShader surface;
    surface.lights.add(&light, false, false);
    mapped.texture.set(&uniform, false);
    mapped.mapping.set(frustum.get(), false);
    kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
    kavel::GraphicsRendererGlobals globals;
    const juce::String vertexText = sdkshadertest::generateStage(*context, vertexStage, kglsl::VertexStage, &globals);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    for (kavel::FragmentColorShader* shader :
         {static_cast<kavel::FragmentColorShader*>(&mapped), static_cast<kavel::FragmentColorShader*>(&surface)})
    {
        SCOPED_TRACE(shader->getClass()->getName());
        kavel::StraightBlendFragmentShader blend;
        blend.colorShader.set(shader, false);
        const juce::String fragmentText = sdkshadertest::generateStage(*context, blend, kglsl::FragmentStage, &globals);
        blend.colorShader.set(nullptr, false);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output;
    }
    surface.lights.clear(false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
