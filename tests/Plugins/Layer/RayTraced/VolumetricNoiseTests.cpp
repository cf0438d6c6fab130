// The cloud drawn under a perspective camera with a noise and masks of the
// tests' own, each frame against a reference of the same march on the CPU:
// where the samples lie, which masks limit the density, how samples
// composite and fade to the background, and its members, which are partly
// its texture's.

#include "Plugins/Layer/RayTraced/RayTracedTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/RayTraced/VolumetricRenderables.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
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

// `inside` where the sample lies within `width` of the distance `radius`
// from the origin, `outside` elsewhere.
class ShellTestNoise : public kavel::NoiseFunction
{
public:
    qix::Real radius;
    qix::Real width;
    qix::Real inside;
    qix::Real outside;

    QIX_CLASS(ShellTestNoise, NoiseFunction, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "NoiseFunction.kglsl"
struct ShellTestNoise : NoiseFunction
{
    float radius;
    float width;
    float inside;
    float outside;

    float compute4D(vec4 c)
    {
        return abs(length(c.xyz) - radius) <= width ? inside : outside;
    }
};
)")}},
              .members = {{QIX_MEMBER(radius)}, {QIX_MEMBER(width)}, {QIX_MEMBER(inside)}, {QIX_MEMBER(outside)}})
};

// A plane's value at the vertex position: dot(plane.xyz, position) + plane.w.
class PlaneTestMask : public kavel::VertexMask
{
public:
    graphics::Vector4d plane;

    QIX_CLASS(PlaneTestMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct PlaneTestMask : VertexMask
{
    vec4 plane;

    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return vec3(dot(plane.xyz, attributes.position) + plane.w, 0.0, 0.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(plane)}})
};

// Full everywhere, and only on geometries with texture coordinates.
class TexCoordsTestMask : public kavel::VertexMask
{
    QIX_CLASS(TexCoordsTestMask, VertexMask,
              .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct TexCoordsTestMask : VertexMask
{
    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return vec3(1.0, 0.0, 0.0);
    }
};
)")},
                             {"geometryRequirement", "\"texCoords\""}})
};

class VolumetricNoiseTestClasses : public qix::Library
{
public:
    VolumetricNoiseTestClasses()
    {
        declare<ShellTestNoise>();
        declare<PlaneTestMask>();
        declare<TexCoordsTestMask>();
    }
    juce::String getName() const override { return "VolumetricNoiseTest"; }
};

// The masks of the reference: value, blending mode, opacity, inversion.
struct ReferenceMask
{
    glm::vec4 plane;
    int mode = 0;
    float opacity = 1.0f;
    bool inverse = false;
};

struct Reference
{
    float begin = 0.0f, end = 30.0f;
    int steps = 30;
    glm::vec4 background{0.0f}, low{1.0f, 1.0f, 1.0f, 0.0f}, high{1.0f};
    float radius = 0.0f, width = 1e9f, inside = 0.0f, outside = 0.0f;
    std::vector<ReferenceMask> masks; // none: the full mask
    bool stopsEarly = true;
};

float blend1(int mode, float target, float source, float opacity)
{
    switch (mode)
    {
        case 0: return target + opacity * source;
        case 1: return target - opacity * source;
        case 2: return target * (1.0f + (source - 1.0f) * opacity);
        case 3: return target + (source - target) * opacity;
        default: return target;
    }
}

float maskAt(const Reference& r, const glm::vec3& q)
{
    if (r.masks.empty())
        return 1.0f;
    float total = 0.0f;
    for (const ReferenceMask& m : r.masks)
    {
        float v = std::clamp(glm::dot(glm::vec3(m.plane), q) + m.plane.w, 0.0f, 1.0f);
        if (m.inverse)
            v = 1.0f - v;
        total = blend1(m.mode, total, v, m.opacity);
    }
    return std::clamp(total, 0.0f, 1.0f);
}

// The march of one ray, as the target holds it (premultiplied).
glm::vec4 march(const Reference& r, const glm::vec3& origin, const glm::vec3& direction)
{
    const float l0 = std::log(std::max(0.001f, r.begin));
    const float l1 = std::log(std::max(0.001f, r.end));
    glm::vec4 sum(0.0f);
    for (int i = 0; i < r.steps; ++i)
    {
        const float k = r.steps > 1 ? static_cast<float>(i) / static_cast<float>(r.steps - 1) : 0.0f;
        const float t = std::exp((1.0f - k) * l0 + k * l1);
        const glm::vec3 q = origin + t * direction;
        const float noise = std::abs(glm::length(q) - r.radius) <= r.width ? r.inside : r.outside;
        const float density = noise * maskAt(r, q);
        if (density > 0.0f)
        {
            const glm::vec4 volume = glm::mix(r.low, r.high, density);
            glm::vec4 colour = glm::mix(volume, r.background, k * k * k * k);
            colour = glm::vec4(glm::vec3(colour) * colour.a, colour.a);
            sum += colour * (1.0f - sum.a);
            if (r.stopsEarly && sum.a > 0.99f)
                break;
        }
    }
    if (sum.a > 0.0f)
        sum = glm::vec4(glm::vec3(sum) / sum.a, sum.a);
    sum = glm::clamp(sum, 0.0f, 1.0f);
    const glm::vec4& b = r.background;
    const float alpha = sum.a + b.a * (1.0f - sum.a);
    if (alpha <= 0.0f)
        return glm::vec4(0.0f);
    const glm::vec3 rgb = (glm::vec3(sum) * sum.a + glm::vec3(b) * b.a * (1.0f - sum.a)) / alpha;
    return {rgb * alpha, alpha};
}

class VolumetricNoises : public raytracedtest::RayTracedTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        RayTracedTest::addLibraries(top);
        top.addSubLibrary(new VolumetricNoiseTestClasses());
    }

    void SetUp() override
    {
        RayTracedTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        cloud = make<kavel::VolumetricNoiseRenderable>("VolumetricNoiseRenderable");
        ASSERT_NE(cloud.get(), nullptr);
        texture = cloud->getMemberTexture();
        auto* made = qix::Object::castTo<ShellTestNoise>(qix::findClass("ShellTestNoise")->createObject());
        ASSERT_NE(made, nullptr);
        texture->noise.set(made, true);
        noise = made;
    }

    void TearDown() override
    {
        noise = nullptr;
        texture = nullptr;
        cloud = nullptr;
        RayTracedTest::TearDown();
    }

    static void setColour(qix::ColorWithAlpha& colour, const glm::vec4& value)
    {
        colour.setValue(value.r, value.g, value.b, value.a);
    }

    // The renderable set as the reference says; masks added in its order.
    void configure(const Reference& r)
    {
        cloud->distanceRange.setBounds(r.begin, r.end);
        texture->steps.setValue(r.steps, true);
        setColour(texture->backgroundColor, r.background);
        setColour(texture->lowDensityColor, r.low);
        setColour(texture->highDensityColor, r.high);
        noise->radius.setValue(r.radius, true);
        noise->width.setValue(r.width, true);
        noise->inside.setValue(r.inside, true);
        noise->outside.setValue(r.outside, true);
        cloud->masks.clear(true);
        for (const ReferenceMask& m : r.masks)
            cloud->masks.append(makePlane(m), true);
    }

    kavel::VertexMask* makePlane(const ReferenceMask& m)
    {
        auto* mask = qix::Object::castTo<PlaneTestMask>(qix::findClass("PlaneTestMask")->createObject());
        mask->plane.setValues(m.plane.x, m.plane.y, m.plane.z, m.plane.w);
        mask->blendingMode.setValue(m.mode);
        mask->opacity.setValue(m.opacity, true);
        mask->inverse.setValue(m.inverse, true);
        return mask;
    }

    // The frame against the reference march of each pixel's ray.
    ::testing::AssertionResult matches(const Frame& frame, const Shot& shot, const Reference& r,
                                       float tolerance = 2e-3f)
    {
        int mismatches = 0;
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        const glm::vec3 eye = cameraPosition(shot);
        for (int row = 0; row < shot.height; ++row)
            for (int x = 0; x < shot.width; ++x)
            {
                const glm::vec4 expected = march(r, eye, rayDirection(shot, x, row));
                const glm::vec4 seen = frame.at(x, row);
                if (!(glm::distance(seen, expected) <= tolerance) && ++mismatches <= 4)
                    result << "pixel (" << x << ", " << row << ") is (" << seen.r << ", " << seen.g << ", " << seen.b
                           << ", " << seen.a << ") instead of (" << expected.r << ", " << expected.g << ", "
                           << expected.b << ", " << expected.a << "); ";
            }
        if (mismatches == 0)
            return ::testing::AssertionSuccess();
        return result << mismatches << " pixels differ";
    }

    static Shot camera()
    {
        Shot shot;
        shot.view = glm::lookAt(glm::vec3(0.0f), glm::vec3(0.2f, -0.1f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        return shot;
    }

    qix::Ref<kavel::VolumetricNoiseRenderable> cloud;
    kavel::VolumetricNoiseTexture* texture = nullptr;
    ShellTestNoise* noise = nullptr;
};

// The distance of sample i of n spaced geometrically from 0.001 to 30.
float sampleDistance(int i, int n)
{
    return 0.001f * std::pow(30.0f / 0.001f, static_cast<float>(i) / static_cast<float>(n - 1));
}

TEST_F(VolumetricNoises, TheSamplesLieGeometricallyFromAThousandthToTheRangesEnd)
{
    struct Case
    {
        const char* what;
        float distance;
        glm::vec4 background;
        bool found;
    };
    const glm::vec4 halfBlue(0.0f, 0.0f, 1.0f, 0.5f);
    const Case cases[] = {
        {"the first sample at 0.001", 0.001f, glm::vec4(0.0f), true},
        {"nothing a little beyond it", 0.0012f, glm::vec4(0.0f), false},
        {"the sixteenth sample", sampleDistance(15, 30), glm::vec4(0.0f), true},
        {"nothing at the range's middle", 15.0f, glm::vec4(0.0f), false},
        // The last sample takes the background colour: a half-transparent one
        // shows whether it was found.
        {"the thirtieth sample at 30", 30.0f, halfBlue, true},
        {"nothing short of it", 27.0f, halfBlue, false},
    };
    const Shot shot = camera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reference r;
        r.background = c.background;
        r.radius = c.distance;
        r.width = c.distance * 1e-4f;
        r.inside = 0.5f;
        configure(r);
        const Frame frame = draw(*cloud, shot);
        EXPECT_TRUE(matches(frame, shot, r));
        const float backgroundAlpha = c.background.a;
        const float centreAlpha = frame.at(32, 32).a;
        if (c.found)
            EXPECT_GT(centreAlpha, backgroundAlpha + 0.1f);
        else
            EXPECT_NEAR(centreAlpha, backgroundAlpha, 1e-4f);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(VolumetricNoises, TheDensityAccumulatesFrontToBackOverTheBackgroundAsTheReferenceMarches)
{
    struct Case
    {
        const char* what;
        Reference r;
    };
    std::vector<Case> cases;
    {
        Reference r;
        r.inside = r.outside = 0.05f;
        cases.push_back({"a thin haze, transparent background", r});
    }
    {
        Reference r;
        r.outside = -0.3f;
        cases.push_back({"density below 0 adds nothing", r});
        r.background = glm::vec4(0.2f, 0.4f, 0.6f, 1.0f);
        cases.push_back({"an opaque background shows where there is no density", r});
    }
    {
        Reference r;
        r.outside = 0.0f;
        r.background = glm::vec4(0.0f);
        cases.push_back({"density 0 adds nothing", r});
    }
    {
        Reference r;
        r.radius = 25.0f;
        r.width = 5.0f;
        r.inside = 0.6f;
        r.low = glm::vec4(1.0f, 0.0f, 0.0f, 0.2f);
        r.high = glm::vec4(0.0f, 1.0f, 0.0f, 0.9f);
        r.background = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
        cases.push_back({"far samples fade to an opaque background", r});
    }
    {
        Reference r;
        r.radius = 0.0f;
        r.width = 1.0f;
        r.inside = 0.4f;
        r.low = glm::vec4(1.0f, 0.0f, 0.0f, 0.3f);
        r.high = glm::vec4(0.0f, 1.0f, 0.0f, 0.8f);
        r.background = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
        cases.push_back({"near samples over an opaque background", r});
    }
    {
        Reference r;
        r.begin = 2.0f;
        r.end = 12.0f;
        r.steps = 7;
        r.inside = r.outside = 0.3f;
        r.low = glm::vec4(0.5f, 0.2f, 0.0f, 0.1f);
        cases.push_back({"a range of its own", r});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        configure(c.r);
        const Shot shot = camera();
        EXPECT_TRUE(matches(draw(*cloud, shot), shot, c.r));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(VolumetricNoises, AccumulationStopsOnceAlphaExceedsNinetyNineHundredths)
{
    Reference r;
    r.radius = 0.0f;
    r.width = 0.0015f; // the first sample only
    r.inside = 0.995f;
    r.outside = 1.0f;
    r.low = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    r.high = glm::vec4(0.0f, 1.0f, 0.0f, 1.0f);
    Reference goingOn = r;
    goingOn.stopsEarly = false;
    const glm::vec3 ahead(0.0f, 0.0f, -1.0f);
    ASSERT_GT(glm::distance(march(r, glm::vec3(0.0f), ahead), march(goingOn, glm::vec3(0.0f), ahead)), 3e-3f)
        << "the case tells stopping from going on";
    configure(r);
    const Shot shot = camera();
    EXPECT_TRUE(matches(draw(*cloud, shot), shot, r, 1e-3f));
}

TEST_F(VolumetricNoises, OneStepSamplesTheStartOfTheRangeOnce)
{
    Reference r;
    r.begin = 2.0f;
    r.end = 30.0f;
    r.steps = 1;
    r.radius = 2.0f;
    r.width = 2e-3f;
    r.inside = 0.5f;
    configure(r);
    const Shot shot = camera();
    const Frame frame = draw(*cloud, shot);
    EXPECT_TRUE(matches(frame, shot, r));
    for (const glm::vec4& p : frame.pixels)
        ASSERT_TRUE(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b) && std::isfinite(p.a));
    EXPECT_NEAR(frame.at(32, 32).a, 0.5f, 1e-3f) << "the one sample at 2";
    r.radius = 30.0f;
    configure(r);
    EXPECT_EQ(countDrawn(draw(*cloud, shot)), 0) << "and none at the end";
}

TEST_F(VolumetricNoises, TheMasksThatWorkWithoutVertexDataLimitTheDensityInOrder)
{
    Reference r;
    r.inside = r.outside = 0.6f;
    r.masks = {{glm::vec4(0.05f, 0.0f, 0.0f, 0.5f)}, {glm::vec4(0.0f, -0.02f, 0.0f, 0.4f), 2, 0.5f}};
    configure(r);
    // Left out: an inactive mask and one that needs texture coordinates.
    kavel::VertexMask* inactive = makePlane({glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)});
    inactive->activation.setValue(qix::ActivationState::inactive);
    auto* refused = qix::Object::castTo<kavel::VertexMask>(qix::findClass("TexCoordsTestMask")->createObject());
    ASSERT_NE(refused, nullptr);
    cloud->masks.append(inactive, true);
    cloud->masks.append(refused, true);
    const Shot shot = camera();
    EXPECT_TRUE(matches(draw(*cloud, shot), shot, r));

    kavel::CompositeVertexMask& composite = cloud->getCompositeMask();
    EXPECT_EQ(texture->mask.get(), &composite);
    ASSERT_EQ(composite.masks.getHeldCount(), 2);
    EXPECT_EQ(composite.masks.getHeldTarget(0), cloud->masks.getElement(0));
    EXPECT_EQ(composite.masks.getHeldTarget(1), cloud->masks.getElement(1));
    EXPECT_EQ(composite.opacity.getValue(), 1.0);
    EXPECT_EQ(composite.blendingMode.getValue(), 0);
    EXPECT_FALSE(composite.inverse.getValue());
    EXPECT_EQ(refused->status.getMessage(), "No texCoords information in geometry");

    // Without masks, the full mask alone.
    cloud->masks.clear(true);
    r.masks.clear();
    EXPECT_TRUE(matches(draw(*cloud, shot), shot, r));
    ASSERT_EQ(composite.masks.getHeldCount(), 1);
    EXPECT_EQ(composite.masks.getHeldTarget(0), &cloud->getFullMask());
    EXPECT_EQ(cloud->getFullMask().opacity.getValue(), 1.0);
}

TEST_F(VolumetricNoises, ItsMembersAreItsRangeItsMasksAndItsTexturesOwnFromTheStepsOn)
{
    qix::Class* c = qix::findClass("VolumetricNoiseRenderable");
    ASSERT_NE(c, nullptr);
    const char* const copied[] = {"steps", "backgroundColor", "lowDensityColor", "highDensityColor", "transport",
                                  "noise"};
    const int first = c->getNumVariables() - 8;
    ASSERT_GE(first, 0);
    EXPECT_EQ(c->getVariableDeclaration(first)->name, "distanceRange");
    EXPECT_EQ(c->getVariableDeclaration(first + 1)->name, "masks");
    const qix::Ref<kavel::VolumetricNoiseRenderable> fresh(
        qix::Object::castTo<kavel::VolumetricNoiseRenderable>(c->createObject()));
    ASSERT_NE(fresh.get(), nullptr);
    kavel::VolumetricNoiseTexture* own = fresh->getMemberTexture();
    // Its own two members are found by their place and by their names, and
    // the members before them are the base's.
    EXPECT_EQ(fresh->getVariable(first), &fresh->distanceRange);
    EXPECT_EQ(fresh->getVariable(first + 1), &fresh->masks);
    EXPECT_EQ(fresh->getVariableByName("masks"), &fresh->masks);
    EXPECT_TRUE(c->isVariableAtFixedPlace(first + 1));
    for (int i = 0; i < first; ++i)
        EXPECT_EQ(fresh->getVariable(i), fresh->getVariableByName(c->getVariableDeclaration(i)->name)) << i;
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(copied[i]);
        EXPECT_EQ(c->getVariableDeclaration(first + 2 + i)->name, copied[i]);
        EXPECT_EQ(fresh->getVariable(first + 2 + i), own->getVariableByName(copied[i]));
        EXPECT_EQ(fresh->getVariable(first + 2 + i)->getOwner(), fresh.get());
    }
    EXPECT_EQ(fresh->distanceRange.getBeginValue(), 0.0);
    EXPECT_EQ(fresh->distanceRange.getEndValue(), 30.0);
    EXPECT_EQ(own->steps.getValue(), 30);
    EXPECT_EQ(own->highDensityColor.alpha.getValue(), 1.0);
    EXPECT_EQ(own->lowDensityColor.alpha.getValue(), 0.0);
    ASSERT_NE(own->noise.get(), nullptr);
    EXPECT_EQ(own->noise->getClass(), qix::findClass("ProcessedNoiseFunction"));
    EXPECT_EQ(fresh->findTransport(), &own->transport);

    // Loaded through the renderable, the values are the texture's.
    ASSERT_TRUE(layerplugintest::loadText(*fresh, "{steps = 12}"));
    EXPECT_EQ(own->steps.getValue(), 12);
    // And the renderable's own, by name.
    ASSERT_TRUE(layerplugintest::loadText(*fresh, "{distanceRange = {begin = 2.0, end = 9.0}}"));
    EXPECT_EQ(fresh->distanceRange.getBeginValue(), 2.0);
    EXPECT_EQ(fresh->distanceRange.getEndValue(), 9.0);
    fresh->distanceRange.setBounds(1.0, 8.0);
    kavel::DummyGraphicsRenderer dummy;
    ASSERT_EQ(fresh->getRayTracedTexture(dummy), own);
    EXPECT_NEAR(own->logDistanceRange.x.getValue(), std::log(1.0), 1e-12);
    EXPECT_NEAR(own->logDistanceRange.y.getValue(), std::log(8.0), 1e-12);
    bool test = true;
    bool write = true;
    fresh->getDepthState(test, write);
    EXPECT_FALSE(test || write);
    EXPECT_TRUE(fresh->rendersWithoutPerspective());
}

TEST_F(VolumetricNoises, ItsProgramLinksAsGlslWithTheDefaultNoiseAndWithMasks)
{
    const qix::Ref<kavel::VolumetricNoiseRenderable> fresh =
        make<kavel::VolumetricNoiseRenderable>("VolumetricNoiseRenderable");
    ASSERT_NE(fresh.get(), nullptr);
    // The processed noise over a noise of the tests' own: the plug-in of the
    // noise functions is not loaded here.
    auto* processed = qix::Object::castTo<kavel::ProcessedNoiseFunction>(fresh->getMemberTexture()->noise.get());
    ASSERT_NE(processed, nullptr);
    processed->function.set(qix::Object::castTo<kavel::NoiseFunction>(qix::findClass("ShellTestNoise")->createObject()),
                            true);
    for (kavel::VolumetricNoiseRenderable* renderable : {fresh.get(), cloud.get()})
    {
        if (renderable == cloud.get())
            renderable->masks.append(makePlane({glm::vec4(0.1f)}), true);
        kavel::DummyGraphicsRenderer dummy;
        kavel::RayTracedTexture* own = renderable->getRayTracedTexture(dummy);
        ASSERT_NE(own, nullptr);
        kavel::TextureFragmentColorShader colour;
        colour.texture.set(own, false);
        kavel::StraightBlendFragmentShader blend;
        blend.colorShader.set(&colour, false);
        kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
        kavel::GraphicsRendererGlobals globals;
        const juce::String vertexText = sdkshadertest::generateStage(gpu(), vertexStage, kglsl::VertexStage, &globals);
        const juce::String fragmentText = sdkshadertest::generateStage(gpu(), blend, kglsl::FragmentStage, &globals);
        ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty())
            << (reportedStartingWith("error").empty() ? juce::String() : reportedStartingWith("error").front());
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
