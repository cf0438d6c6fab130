// Light shading on a real Mesa context: a unit sphere under a perspective
// camera, coloured by a test lit surface, read back from a float target and
// compared with the lighting computed here on the CPU from the sphere's
// geometry and the camera.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"
#include "KavelSDK/Node/LightTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/Light.h>

#include <qix/values/Real.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A surface of one diffuse and specular reflectance, shininess and opacity;
// its diffuse is premultiplied by the opacity, as surface states hold it.
class SurfaceTestColorShader : public kavel::LightFragmentColorShader
{
public:
    graphics::Vector3d reflectance{qix::Real::getStaticClass(), 0.8, 0.6, 0.4};
    qix::Real specularLevel{1.0};
    qix::Real exponent{16.0};
    qix::Real surfaceOpacity{1.0};

    QIX_CLASS(
        SurfaceTestColorShader, LightFragmentColorShader, .abstract = false,
        .attributes = {{"shaderSourceCode",
                        "\"#include \\\"LightFragmentColorShader.kglsl\\\"\n"
                        "struct SurfaceTestColorShader : LightFragmentColorShader {\n"
                        "  vec3 reflectance; float specularLevel; float exponent; float surfaceOpacity;\n"
                        "  void computeSurfaceState(const in FragmentAttributes attributes, inout SurfaceState "
                        "state) {\n"
                        "    state.diffuse = reflectance * surfaceOpacity; state.specular = vec3(specularLevel);\n"
                        "    state.shininess = exponent; state.opacity = surfaceOpacity; } };\n\""}},
        .members = {{QIX_MEMBER(reflectance), .type = "Vector3d(Real)"},
                    {QIX_MEMBER(specularLevel)},
                    {QIX_MEMBER(exponent)},
                    {QIX_MEMBER(surfaceOpacity)}})
};

// Shows the ray colour of its standard light as the surface colour; the
// scattering it would add before the volumetric colour is 1.
class RayProbeTestLightShader : public kavel::StandardLightShader
{
    QIX_CLASS(RayProbeTestLightShader, StandardLightShader, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"StandardLightShader.kglsl\\\"\n"
                              "struct RayProbeTestLightShader : StandardLightShader {\n"
                              "  vec3 computeRayColorImpl(const in vec3 rayDirection, const in int numSamples, const "
                              "in float nearDistance, const in float farDistance) { return vec3(1.0); }\n"
                              "  vec3 computeSurfaceColor(const in SurfaceState surface) {\n"
                              "    return computeRayColor(vec3(0.0, 0.0, -1.0), 8, 0.1, 10.0); } };\n\""}})
};

class LightShadingTestLibrary : public lighttest::LightTestLibrary
{
public:
    LightShadingTestLibrary()
    {
        declare<SurfaceTestColorShader>();
        declare<RayProbeTestLightShader>();
    }
    juce::String getName() const override { return "LightShadingTest"; }
};

constexpr int shadingSize = 64;
const glm::vec3 pointLightPosition(2.0f, 2.0f, 3.0f);
const glm::vec3 sphereEye(0.0f, 0.0f, 4.0f);

// What a fragment of the sphere is, on the CPU: the ray of the pixel through
// the camera, met with the unit sphere.
struct SurfacePoint
{
    glm::vec3 position;
    glm::vec3 normal;
};

// The Blinn-Phong term of a light at lightPosition, white components, for a
// surface of the test shader's reflectances seen from the eye.
glm::vec3 blinnPhong(const SurfacePoint& point, const glm::vec3& eye, const glm::vec3& lightPosition,
                     const glm::vec3& diffuse, float specular, float shininess)
{
    const glm::vec3 toLight = glm::normalize(lightPosition - point.position);
    const glm::vec3 halfway = glm::normalize(glm::normalize(eye - point.position) + toLight);
    glm::vec3 result = std::clamp(glm::dot(toLight, point.normal), 0.0f, 1.0f) * diffuse;
    if (shininess > 0.0f)
        result += std::pow(std::clamp(glm::dot(halfway, point.normal), 0.0f, 1.0f), shininess) * specular;
    return result;
}

class LightShadingOnMesa : public offscreentest::OffscreenDrawingTest
{
protected:
    qix::Library* createTestLibrary() override { return new LightShadingTestLibrary(); }

    void SetUp() override
    {
        OffscreenDrawingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pointLight.lightWorldMatrix.setMatrix(glm::translate(glm::mat4(1.0f), pointLightPosition));
        sphere = qix::Object::castTo<kavel::SphereGeometry>(qix::findClass("SphereGeometry")->createObject());
        plane = qix::Object::castTo<kavel::PlaneGeometry>(qix::findClass("PlaneGeometry")->createObject());
        ASSERT_TRUE(sphere.get() != nullptr && plane.get() != nullptr);
        // Fine enough that the facets' normals stay within the tolerance of
        // the sphere's under a highlight of exponent 16.
        sphere->precision.x.setValue(320);
        sphere->precision.y.setValue(200);
    }

    void TearDown() override
    {
        for (kavel::Geometry* geometry :
             {static_cast<kavel::Geometry*>(sphere.get()), static_cast<kavel::Geometry*>(plane.get())})
            if (geometry != nullptr && context != nullptr)
                geometry->releaseGraphicsResources(*context);
        sphere = nullptr;
        plane = nullptr;
        OffscreenDrawingTest::TearDown();
    }

    // The camera at the eye looking at the origin; its projection leaves the
    // window's unit square to the renderer.
    void setCamera(const glm::vec3& eye, const glm::vec3& up)
    {
        projection = glm::perspective(glm::radians(45.0f), 1.0f, 0.5f, 20.0f);
        view = glm::lookAt(eye, glm::vec3(0.0f), up);
    }

    // Draws the geometry with the surface lit by the lights into a cleared
    // float target with a depth buffer, and reads every pixel back, rows
    // from the bottom.
    std::vector<glm::vec4> draw(kavel::Geometry& geometry, std::vector<kavel::LightShader*> lights)
    {
        surface.lights.clear(false);
        for (kavel::LightShader* light : lights)
            surface.lights.add(light, false, false);
        std::vector<float> depths;
        return offscreentest::drawFrame(
            *context, shadingSize, shadingSize, glm::vec4(0.0f),
            [&](kavel::ConcreteGraphicsRenderer& renderer) {
                renderer.setCamera(kavel::Frustum::getImageBiasMatrix() * projection, view, nullptr);
                renderer.pushDepthState(true, true);
                renderer.enterCamera();
                renderer.drawGeometry(surface, geometry, graphics::GeometryType::triangles);
                renderer.leaveCamera();
                renderer.popDepthState();
            },
            graphics::PixelType::hdr32Bits, &depths);
    }

    // Where the pixel's ray, from the bottom row up, meets the unit sphere
    // first; none off the sphere.
    std::optional<SurfacePoint> sphereAt(int x, int y) const
    {
        const glm::mat4 inverse = glm::inverse(projection * view);
        const glm::vec2 ndc((x + 0.5f) / shadingSize * 2.0f - 1.0f, (y + 0.5f) / shadingSize * 2.0f - 1.0f);
        const glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
        const glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
        const glm::vec3 origin = glm::vec3(nearPoint) / nearPoint.w;
        const glm::vec3 direction = glm::normalize(glm::vec3(farPoint) / farPoint.w - origin);
        const float b = glm::dot(origin, direction);
        const float c = glm::dot(origin, origin) - 1.0f;
        const float discriminant = b * b - c;
        if (discriminant < 0.0f)
            return std::nullopt;
        const glm::vec3 position = origin + (-b - std::sqrt(discriminant)) * direction;
        return SurfacePoint{position, glm::normalize(position)};
    }

    // Pixels well inside the sphere's disc and the brightest highlight.
    std::vector<glm::ivec2> samplePixels() const
    {
        std::vector<glm::ivec2> chosen;
        for (const int x : {22, 28, 34, 40})
            for (const int y : {22, 28, 34, 40})
                chosen.emplace_back(x, y);
        glm::ivec2 highlight(0);
        float best = -1.0f;
        for (int y = 0; y < shadingSize; ++y)
            for (int x = 0; x < shadingSize; ++x)
                if (const auto point = sphereAt(x, y))
                {
                    const float s = blinnPhong(*point, sphereEye, pointLightPosition, glm::vec3(0.0f), 1.0f, 16.0f).x;
                    if (s > best)
                    {
                        best = s;
                        highlight = {x, y};
                    }
                }
        chosen.push_back(highlight);
        return chosen;
    }

    // Each chosen pixel against the reference at its surface point.
    void expectSphere(const std::vector<glm::vec4>& pixels,
                      const std::function<glm::vec4(const SurfacePoint&)>& reference, float tolerance = 2.0f / 255.0f)
    {
        ASSERT_EQ(pixels.size(), static_cast<size_t>(shadingSize * shadingSize));
        for (const glm::ivec2& p : samplePixels())
        {
            const auto point = sphereAt(p.x, p.y);
            ASSERT_TRUE(point.has_value()) << p.x << "," << p.y;
            const glm::vec4 expected = reference(*point);
            const glm::vec4 actual = pixels[static_cast<size_t>(p.y * shadingSize + p.x)];
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(actual[k], expected[k], tolerance) << "pixel " << p.x << "," << p.y << " channel " << k;
        }
    }

    glm::vec3 lit(const SurfacePoint& point) const
    {
        return blinnPhong(point, sphereEye, pointLightPosition, glm::vec3(0.8f, 0.6f, 0.4f), 1.0f, 16.0f);
    }

    glm::mat4 projection{1.0f};
    glm::mat4 view{1.0f};
    // Made from their classes, whose slices' declared defaults give the
    // whole surfaces.
    qix::Ref<kavel::SphereGeometry> sphere;
    qix::Ref<kavel::PlaneGeometry> plane;
    SurfaceTestColorShader surface;
    lighttest::PointTestLightShader pointLight;
};

TEST_F(LightShadingOnMesa, TheNewSourcesCompileAndATestChainValidates)
{
    for (const char* name : {"StandardLightShader", "GroupLightShader", "LightFragmentColorShader"})
    {
        SCOPED_TRACE(name);
        const juce::String unit = juce::String(name) + ".kglsl";
        EXPECT_EQ(registeredSource(unit.toStdString()),
                  qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        EXPECT_NE(shaders().getCompiledUnit(unit.toStdString()), nullptr) << reports.joinIntoString("\n");
    }
    // A lit surface with a point light and a group holding it, as the
    // renderer's vertex stage and its straight blend shader bind it.
    kavel::GroupLightShader group;
    group.lights.add(&pointLight, false, false);
    surface.lights.add(&pointLight, false, false);
    surface.lights.add(&group, false, false);
    kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
    kavel::GraphicsRendererGlobals globals;
    kavel::StraightBlendFragmentShader blend;
    blend.colorShader.set(&surface, false);
    const juce::String vertexText = generate(vertexStage, kglsl::VertexStage, &globals);
    const juce::String fragmentText = generate(blend, kglsl::FragmentStage, &globals);
    blend.colorShader.set(nullptr, false);
    ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    EXPECT_TRUE(fragmentText.contains("computeDiffuseAndSpecular")) << fragmentText;
}

TEST_F(LightShadingOnMesa, ASphereLitByAPointLightMatchesBlinnPhongMixedByAutoIlluminate)
{
    setCamera(sphereEye, {0.0f, 1.0f, 0.0f});
    const glm::vec4 unlit(0.8f, 0.6f, 0.4f, 1.0f);
    struct Case
    {
        const char* what;
        double autoIlluminate;
        bool withLight;
        std::function<glm::vec4(const glm::vec3& lit)> expected;
    };
    const Case cases[] = {
        {"the lights alone", 0.0, true, [](const glm::vec3& l) { return glm::vec4(l, 1.0f); }},
        {"the unlit colour, the lights not evaluated", 1.0, true, [&](const glm::vec3&) { return unlit; }},
        {"their midpoint", 0.5, true,
         [&](const glm::vec3& l) { return glm::vec4(0.5f * l + 0.5f * glm::vec3(unlit), 1.0f); }},
        {"no light: black with the unlit alpha", 0.0, false, [](const glm::vec3&) { return glm::vec4(0, 0, 0, 1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        surface.autoIlluminate.setValue(c.autoIlluminate);
        std::vector<kavel::LightShader*> lights;
        if (c.withLight)
            lights.push_back(&pointLight);
        const std::vector<glm::vec4> pixels = draw(*sphere, lights);
        expectSphere(pixels, [&](const SurfacePoint& point) { return c.expected(lit(point)); });
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// Whichever side of an open plane the camera sees, with the light on the
// camera's side, it is lit as a surface facing the camera.
TEST_F(LightShadingOnMesa, AnOpenSurfaceIsLitOnTheSideItIsSeenFrom)
{
    for (const float side : {1.0f, -1.0f})
    {
        SCOPED_TRACE(side > 0.0f ? "from above" : "from below");
        const glm::vec3 eye(0.0f, 3.0f * side, 0.0f);
        const glm::vec3 lightPosition(0.5f, 2.0f * side, 0.25f);
        pointLight.lightWorldMatrix.setMatrix(glm::translate(glm::mat4(1.0f), lightPosition));
        setCamera(eye, {0.0f, 0.0f, -1.0f});
        surface.autoIlluminate.setValue(0.0);
        const std::vector<glm::vec4> pixels = draw(*plane, {&pointLight});
        const glm::mat4 inverse = glm::inverse(projection * view);
        int checked = 0;
        for (const int y : {24, 32, 40})
            for (const int x : {24, 32, 40})
            {
                const glm::vec2 ndc((x + 0.5f) / shadingSize * 2.0f - 1.0f, (y + 0.5f) / shadingSize * 2.0f - 1.0f);
                const glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
                const glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
                const glm::vec3 origin = glm::vec3(nearPoint) / nearPoint.w;
                const glm::vec3 direction = glm::vec3(farPoint) / farPoint.w - origin;
                const SurfacePoint point{origin - origin.y / direction.y * direction, {0.0f, side, 0.0f}};
                const glm::vec3 expected =
                    blinnPhong(point, eye, lightPosition, glm::vec3(0.8f, 0.6f, 0.4f), 1.0f, 16.0f);
                const glm::vec4 actual = pixels[static_cast<size_t>(y * shadingSize + x)];
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(actual[k], expected[k], 2.0f / 255.0f) << "pixel " << x << "," << y << " channel " << k;
                EXPECT_NEAR(actual.a, 1.0f, 1e-6f);
                ++checked;
            }
        EXPECT_EQ(checked, 9);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(LightShadingOnMesa, LightShadersOfTheSdkShadeAsTheirFormulasSay)
{
    setCamera(sphereEye, {0.0f, 1.0f, 0.0f});
    surface.autoIlluminate.setValue(0.0);
    const glm::vec3 diffuse(0.8f, 0.6f, 0.4f);

    kavel::DefaultLightShader facing;
    facing.direction.setValues(0.0, 0.0, -1.0);
    kavel::DefaultLightShader away;
    away.direction.setValues(0.0, 0.0, 1.0);
    lighttest::PointTestLightShader twin;
    twin.lightWorldMatrix.setMatrix(glm::translate(glm::mat4(1.0f), pointLightPosition));
    kavel::GroupLightShader group;
    group.intensity.setValue(0.5);
    group.lights.add(&pointLight, false, false);
    group.lights.add(&twin, false, false);
    RayProbeTestLightShader withoutVolume;
    withoutVolume.volumetricColor.setValues(0.0, 0.0, 0.0);
    RayProbeTestLightShader withVolume;
    withVolume.volumetricColor.setValues(0.25, 0.5, 1.0);

    struct Case
    {
        const char* what;
        kavel::LightShader* light;
        double shininess;
        std::function<glm::vec4(const SurfacePoint&)> expected;
    };
    const Case cases[] = {
        // Ambient 0.05 and a full diffuse, capped at 1.
        {"the default light facing the surface", &facing, 0.0,
         [&](const SurfacePoint&) { return glm::vec4(diffuse, 1.0f); }},
        {"the default light from behind: its ambient alone", &away, 0.0,
         [&](const SurfacePoint&) { return glm::vec4(0.05f * diffuse, 1.0f); }},
        {"a group at half intensity over two identical lights", &group, 16.0,
         [&](const SurfacePoint& point) { return glm::vec4(lit(point), 1.0f); }},
        {"no volumetric colour: no scattering", &withoutVolume, 16.0,
         [](const SurfacePoint&) { return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f); }},
        {"a volumetric colour scales the scattering", &withVolume, 16.0,
         [](const SurfacePoint&) { return glm::vec4(0.25f, 0.5f, 1.0f, 1.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        surface.exponent.setValue(c.shininess);
        const std::vector<glm::vec4> pixels = draw(*sphere, {c.light});
        if (c.light == &facing)
        {
            // Only where the surface faces the viewer squarely: at the disc's centre.
            for (const glm::ivec2 p : {glm::ivec2(31, 31), glm::ivec2(32, 32), glm::ivec2(30, 33)})
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(pixels[static_cast<size_t>(p.y * shadingSize + p.x)][k], c.expected({})[k],
                                2.0f / 255.0f);
            continue;
        }
        expectSphere(pixels, c.expected);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// A surface left fully transparent has no colour to recover: it reads
// transparent black, lights or not, rather than not-a-number.
TEST_F(LightShadingOnMesa, ASurfaceOfOpacityZeroReadsTransparentBlackInAFloatTarget)
{
    setCamera(sphereEye, {0.0f, 1.0f, 0.0f});
    // The sphere covers the pixels looked at.
    surface.autoIlluminate.setValue(1.0);
    expectSphere(draw(*sphere, {}), [](const SurfacePoint&) { return glm::vec4(0.8f, 0.6f, 0.4f, 1.0f); });
    surface.surfaceOpacity.setValue(0.0);
    surface.specularLevel.setValue(0.0);
    for (const double autoIlluminate : {0.0, 0.5, 1.0})
    {
        SCOPED_TRACE(autoIlluminate);
        surface.autoIlluminate.setValue(autoIlluminate);
        const std::vector<glm::vec4> pixels = draw(*sphere, {&pointLight});
        expectSphere(
            pixels, [](const SurfacePoint&) { return glm::vec4(0.0f); }, 0.0f);
        const auto notANumber =
            std::count_if(pixels.begin(), pixels.end(), [](const glm::vec4& p) { return glm::any(glm::isnan(p)); });
        EXPECT_EQ(notANumber, 0);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
