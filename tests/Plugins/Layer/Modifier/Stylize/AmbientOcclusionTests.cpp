// The ambient occlusion: its members, which are its blocks', and its
// occlusion pass and depth-aware blur and merge drawn over synthetic depth
// maps against CPU references of both, in float targets.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/Modifier/DepthTestSupport.h"
#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"

#include <Plugins/Layer/Modifier/Stylize/AmbientOcclusion.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Canvas.h>

#include <graphics/SamplingParameters.h>

#include <qix/core/ClassRegistry.h>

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
using depthtest::Scene;
using depthtest::SyntheticDepth;
using modifiertest::FloatColourTexture;
using modifiertest::ModifierDrawing;

constexpr int side = 64;

// The occlusion parameters the reference is run with.
struct Occlusion
{
    glm::vec2 shadowRange{0.1f, 2.1f};
    bool hemisphere = true;
    float radius = 0.5f, luminance = 0.0f;
    int complexity = 8;
};

// The occlusion pass at the texture coordinates, as its source describes it.
float referenceOcclusion(const SyntheticDepth& depth, const glm::vec2& uv, const Occlusion& o)
{
    glm::vec3 seed(uv.x, uv.y, 1.0f);
    const auto onSphere = [&] {
        const glm::vec3 v = glm::normalize(glm::vec3(2.0f * depthtest::random3(seed) - 1.0f,
                                                     2.0f * depthtest::random3({seed.y, seed.z, seed.x}) - 1.0f,
                                                     2.0f * depthtest::random3({seed.z, seed.x, seed.y}) - 1.0f));
        seed.z += 0.001f;
        return v;
    };
    const auto inHemisphere = [&] {
        const float a = depthtest::random3(seed);
        const glm::vec3 v = glm::normalize(glm::vec3(2.0f * depthtest::random3(seed) - 1.0f,
                                                     2.0f * depthtest::random3({seed.y, seed.z, seed.x}) - 1.0f,
                                                     depthtest::random3({seed.z, seed.x, seed.y})));
        seed.z += 0.001f;
        return v * (a * a);
    };
    // The two advances of a draw in the sphere come one after the other: the
    // GLSL compiler may take them as one addition of 0.002 (llvmpipe's does),
    // which rounds once instead of twice.
    const auto inSphere = [&] {
        const float z = seed.z;
        const float a = depthtest::random3(seed);
        seed.z += 0.001f;
        const glm::vec3 v = onSphere() * (a * a);
        seed.z = z + 0.002f;
        return v;
    };
    const glm::vec3 p = depth.position(uv);
    glm::vec3 t(1.0f, 0.0f, 0.0f), b(0.0f, 1.0f, 0.0f), n(0.0f, 0.0f, 1.0f);
    if (o.hemisphere)
    {
        n = depth.normal(uv);
        const glm::vec3 r = onSphere();
        t = glm::normalize(r - glm::dot(r, n) * n);
        b = glm::cross(n, t);
    }
    float occluded = 0.0f;
    for (int i = 0; i < o.complexity; ++i)
    {
        glm::vec3 offset;
        if (o.hemisphere)
        {
            const glm::vec3 h = inHemisphere();
            offset = t * h.x + b * h.y + n * h.z;
        }
        else
            offset = inSphere();
        const glm::vec3 q = p + o.radius * offset;
        glm::vec4 projected = depth.projection * glm::vec4(q, 1.0f);
        projected /= projected.w;
        const glm::vec3 s = depth.position({projected.x, projected.y});
        const float delta = s.z - q.z;
        if (o.shadowRange.x < delta && delta < o.shadowRange.y)
            occluded += 1.0f;
    }
    occluded /= static_cast<float>(std::max(o.complexity, 1));
    return std::clamp(1.0f - occluded + o.luminance, 0.0f, 1.0f);
}

// The merge's blur and blend.
struct Merge
{
    glm::vec4 color{0.0f, 0.0f, 0.0f, 0.5f};
    float blurRadius = 0.005f, blurPrecision = 0.3f, sourceLevel = 1.0f, mask = 1.0f;
    int blurComplexity = 6;
};

// The grey occlusion picture (rows from the bottom) read bilinearly at
// texture coordinates that run down the picture.
float occlusionAt(const std::vector<float>& grey, int w, int h, const glm::vec2& uv)
{
    const auto texel = [&](int i, int j) {
        return grey[static_cast<size_t>(std::clamp(j, 0, h - 1) * w + std::clamp(i, 0, w - 1))];
    };
    const float x = uv.x * static_cast<float>(w) - 0.5f, y = (1.0f - uv.y) * static_cast<float>(h) - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    return (texel(x0, y0) * (1.0f - fx) + texel(x0 + 1, y0) * fx) * (1.0f - fy)
           + (texel(x0, y0 + 1) * (1.0f - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
}

// The merged colour (straight) over the input colour at the coordinates.
glm::vec4 referenceMerge(const SyntheticDepth& depth, const std::vector<float>& grey, int w, int h, const glm::vec2& uv,
                         const glm::vec4& input, const Merge& m)
{
    const float centre = occlusionAt(grey, w, h, uv);
    const float d0 = depth.depth(uv);
    float sum = centre, count = 1.0f;
    for (int i = 0; i < m.blurComplexity; ++i)
    {
        float distance = depthtest::random2(uv + glm::vec2(static_cast<float>(i))) * m.blurRadius;
        distance *= distance;
        const float angle = static_cast<float>(i) * 3.14159f * 2.0f / static_cast<float>(m.blurComplexity);
        const glm::vec2 tap = uv + glm::vec2(std::sin(angle), std::cos(angle)) * distance;
        if (std::abs(d0 - depth.depth(tap)) < m.blurPrecision)
        {
            sum += occlusionAt(grey, w, h, tap);
            count += 1.0f;
        }
    }
    const float blur = sum / count;
    const float occlusion = std::clamp(m.mask - blur, 0.0f, 1.0f) * m.color.a * 2.0f;
    const glm::vec4 target = input * std::clamp(1.0f - m.mask + m.sourceLevel, 0.0f, 1.0f);
    const glm::vec4 source = glm::clamp(m.color * occlusion, 0.0f, 1.0f);
    if (target.a == 0.0f)
        return source;
    if (source.a == 0.0f)
        return target;
    return {glm::vec3(source) + glm::vec3(target) * (1.0f - source.a), source.a + target.a - source.a * target.a};
}

glm::vec4 pictureColour(int x, int y)
{
    return {0.2f + 0.6f * static_cast<float>(x) / (side - 1), 0.3f + 0.4f * static_cast<float>(y) / (side - 1), 0.5f,
            1.0f};
}

std::vector<glm::vec4> testPicture()
{
    std::vector<glm::vec4> picture;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.push_back(pictureColour(x, y));
    return picture;
}

// A canvas with a rendering quality of its own, provided to what its owner
// object owns.
class AmbientOcclusionTestCanvasOwner : public qix::Object, public kavel::CanvasProvider
{
public:
    struct QualityCanvas : kavel::SimpleCanvas
    {
        kavel::RenderingQuality quality;
        kavel::RenderingQuality* getRenderingQuality() const override
        {
            return const_cast<kavel::RenderingQuality*>(&quality);
        }
    };

    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    QualityCanvas canvas;
};

class AmbientOcclusionRegistry : public layerplugintest::LayerPluginTest
{
};

TEST_F(AmbientOcclusionRegistry, TheModifierOffersItsBlocksMembersInTheirPlaces)
{
    qix::Class* modifier = qix::findClass("AmbientOcclusionLayerModifier");
    ASSERT_NE(modifier, nullptr);
    const sdktest::MemberRow rows[] = {{"sourceLevel", "Percentage"},
                                       {"quality", "RenderingQuality"},
                                       {"shadowRange", "Interval(PositiveMeters)"},
                                       {"projectInHemisphere", "Boolean"},
                                       {"radius", "PositiveReal"},
                                       {"luminance", "PositiveReal"},
                                       {"complexity", "PositiveInteger"},
                                       {"blurRadius", "PositiveReal"},
                                       {"blurPrecision", "PositiveReal"},
                                       {"blurComplexity", "PositiveInteger"},
                                       {"color", "ColorWithAlpha"},
                                       {"blendingMode", "BlendingMode"}};
    sdktest::expectMemberRows(modifier, rows, kavel::LayerModifier::getStaticClass()->getNumVariables());
    const sdktest::MemberRow occlusionRows[] = {{"resolution", "PixelSize"},
                                                {"depthMap", "WeakPointer(DepthMap)"},
                                                {"shadowRange", "Interval(PositiveMeters)"},
                                                {"projectInHemisphere", "Boolean"},
                                                {"radius", "PositiveReal"},
                                                {"luminance", "PositiveReal"},
                                                {"complexity", "PositiveInteger"}};
    sdktest::expectMemberRows(qix::findClass("AmbientOcclusionTexture"), occlusionRows);
    const sdktest::MemberRow mergerRows[] = {{"resolution", "PixelSize"},
                                             {"depthMap", "WeakPointer(DepthMap)"},
                                             {"occlusionTexture", "WeakPointer(Texture)"},
                                             {"color", "ColorWithAlpha"},
                                             {"blurRadius", "PositiveReal"},
                                             {"blurPrecision", "PositiveReal"},
                                             {"blurComplexity", "PositiveInteger"},
                                             {"sourceLevel", "Percentage"},
                                             {"blendingMode", "WeakPointer(BlendingModeTechnique)"}};
    sdktest::expectMemberRows(qix::findClass("AmbientOcclusionBlurMergerTexture"), mergerRows,
                              kavel::ModifiedTexture::getStaticClass()->getNumVariables());

    const sdktest::MemberAttributeRow attributes[] = {
        {"AmbientOcclusionLayerModifier", "sourceLevel", "default", "1"},
        {"AmbientOcclusionLayerModifier", "sourceLevel", "advanced", "True"},
        {"AmbientOcclusionLayerModifier", "quality", "advanced", "True"},
        {"AmbientOcclusionLayerModifier", "shadowRange", "default", "{center = 1.1, size = 2, begin = 0.1, end = 2.1}"},
        {"AmbientOcclusionLayerModifier", "projectInHemisphere", "default", "True"},
        {"AmbientOcclusionLayerModifier", "radius", "default", "0.5"},
        {"AmbientOcclusionLayerModifier", "luminance", "default", "0"},
        {"AmbientOcclusionLayerModifier", "complexity", "default", "8"},
        {"AmbientOcclusionLayerModifier", "blurRadius", "default", "0.005"},
        {"AmbientOcclusionLayerModifier", "blurRadius", "advanced", "True"},
        {"AmbientOcclusionLayerModifier", "blurPrecision", "default", "0.3"},
        {"AmbientOcclusionLayerModifier", "blurPrecision", "advanced", "True"},
        {"AmbientOcclusionLayerModifier", "blurComplexity", "default", "6"},
        {"AmbientOcclusionLayerModifier", "blurComplexity", "advanced", nullptr},
        {"AmbientOcclusionLayerModifier", "color", "default", "{red=0., green=0., blue=0., alpha=.5}"},
        {"AmbientOcclusionLayerModifier", "blendingMode", "default", "\"normal\""},
        {"AmbientOcclusionBlurMergerTexture", "color", "default", nullptr}};
    sdktest::expectMemberAttributes(attributes);
    const sdktest::ClassAttributeRow classAttributes[] = {
        {"AmbientOcclusionTexture", "shaderSourceCodeOrigin",
         "\"Plugins/Layer/Modifier/Stylize/AmbientOcclusionTexture.kglsl\""},
        {"AmbientOcclusionBlurMergerTexture", "shaderSourceCodeOrigin",
         "\"Plugins/Layer/Modifier/Stylize/AmbientOcclusionBlurMergerTexture.kglsl\""},
        {"AmbientOcclusionBlurMergerTexture", "baseLookupCost", "1.0"},
        {"AmbientOcclusionLayerModifier", "shader", nullptr}};
    sdktest::expectClassAttributes(classAttributes);
}

// Its parameters are the blocks' own members, with the declared defaults.
TEST_F(AmbientOcclusionRegistry, ANewModifiersParametersAreItsBlocksMembers)
{
    const auto ao = layerplugintest::makeByName<kavel::AmbientOcclusionLayerModifier>("AmbientOcclusionLayerModifier");
    ASSERT_NE(ao.get(), nullptr);
    kavel::AmbientOcclusionTexture& occlusion = ao->getOcclusion();
    kavel::AmbientOcclusionBlurMergerTexture& merger = ao->getMerger();
    struct Row
    {
        const char* name;
        qix::Object* member;
    };
    const Row rows[] = {{"sourceLevel", &merger.sourceLevel},
                        {"quality", &ao->quality},
                        {"shadowRange", &occlusion.shadowRange},
                        {"projectInHemisphere", &occlusion.projectInHemisphere},
                        {"radius", &occlusion.radius},
                        {"luminance", &occlusion.luminance},
                        {"complexity", &occlusion.complexity},
                        {"blurRadius", &merger.blurRadius},
                        {"blurPrecision", &merger.blurPrecision},
                        {"blurComplexity", &merger.blurComplexity},
                        {"color", &merger.color},
                        {"blendingMode", &ao->blendingMode}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(ao->getVariableByName(row.name), row.member) << row.name;
        EXPECT_EQ(row.member->getOwner(), ao.get()) << row.name;
    }
    EXPECT_DOUBLE_EQ(occlusion.shadowRange.getBeginValue(), 0.1);
    EXPECT_DOUBLE_EQ(occlusion.shadowRange.getEndValue(), 2.1);
    EXPECT_TRUE(occlusion.projectInHemisphere.getValue());
    EXPECT_EQ(occlusion.complexity.getValue(), 8);
    EXPECT_EQ(merger.blurComplexity.getValue(), 6);
    EXPECT_DOUBLE_EQ(merger.color.alpha.getValue(), 0.5);
    EXPECT_EQ(ao->blendingMode.getValue(), kavel::BlendingMode::normal);
    // Setting the modifier's radius sets the occlusion block's.
    auto* radius = dynamic_cast<qix::PositiveReal*>(ao->getVariableByName("radius"));
    ASSERT_NE(radius, nullptr);
    radius->setValue(0.75, true);
    EXPECT_DOUBLE_EQ(occlusion.radius.getValue(), 0.75);
}

// 1.5 per tap, 1 for the centre, and the input once per tap and once more.
TEST_F(AmbientOcclusionRegistry, TheMergersLookupCostCountsItsTapsAndItsInput)
{
    const auto merger =
        layerplugintest::makeByName<kavel::AmbientOcclusionBlurMergerTexture>("AmbientOcclusionBlurMergerTexture");
    ASSERT_NE(merger.get(), nullptr);
    kavel::UniformTexture uniform;
    modifiertest::CostSixTexture costly;
    struct Case
    {
        int taps;
        kavel::Texture* input;
    };
    for (const Case& c : {Case{6, nullptr}, Case{6, &uniform}, Case{0, &uniform}, Case{3, &costly}})
    {
        merger->blurComplexity.setValue(c.taps, true);
        merger->inputTexture.set(c.input, true);
        const double inputCost = c.input != nullptr ? c.input->getLookupCost() : 0.0;
        EXPECT_DOUBLE_EQ(merger->getLookupCost(), 1.5 * c.taps + 1.0 + inputCost * (c.taps + 1)) << c.taps;
    }
    merger->inputTexture.set(nullptr, true);
}

// The occlusion target's size: the render resolution by the down-sampling
// factors and the number of samples, each side at least 1 and within the
// largest side.
TEST(AmbientOcclusionTargetSize, EachSideFollowsItsFactorsWithinTheLargestSide)
{
    struct Case
    {
        glm::ivec2 resolution;
        int samples;
        int64_t width, height;
        int largest;
        glm::ivec2 expected;
    };
    const Case cases[] = {{{64, 64}, 1, 0, 0, 16384, {64, 64}},         {{64, 64}, 1, 1, 0, 16384, {32, 64}},
                          {{1920, 1080}, 4, 0, 0, 16384, {7680, 4320}}, {{5000, 4}, 4, 0, 0, 16384, {16384, 16}},
                          {{5000, 4}, 4, 0, 0, 8192, {8192, 16}},       {{3, 3}, 1, 6, 6, 16384, {1, 1}},
                          {{1920, 1080}, 1, 2, 3, 16384, {480, 135}}};
    for (const Case& c : cases)
    {
        kavel::RenderingQuality quality;
        quality.multiSampling.setValue(c.samples);
        quality.downSampling.link.setValue(false);
        quality.downSampling.width.setValue(c.width);
        quality.downSampling.height.setValue(c.height);
        EXPECT_EQ(kavel::AmbientOcclusionLayerModifier::computeTargetSize(c.resolution, quality, c.largest), c.expected)
            << c.resolution.x << " x " << c.resolution.y << " at " << c.samples;
    }
}

class AmbientOcclusionDrawing : public ModifierDrawing
{
protected:
    void SetUp() override
    {
        ModifierDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ao = layerplugintest::makeByName<kavel::AmbientOcclusionLayerModifier>("AmbientOcclusionLayerModifier");
        ASSERT_NE(ao.get(), nullptr);
        ASSERT_TRUE(ao->onPreload());
        // Its own quality: full size, one sample, float.
        ao->quality.automatic.setValue(false, true);
        ao->quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        graphics::SamplingParameters bilinear;
        bilinear.anisotropy.setValue(1, false);
        ao->getOcclusionRenderer().setSamplingParameters(bilinear);
        canvas.resolution = {static_cast<float>(side), static_cast<float>(side)};
    }

    void TearDown() override
    {
        if (ao.get() != nullptr)
            ao->onUnload();
        ao = nullptr;
        ModifierDrawing::TearDown();
    }

    kavel::Texture* modify(kavel::Texture* input, kavel::DepthMap* depth, const kavel::Canvas* on = nullptr)
    {
        return kavel::LayerModifier::callModify(*ao, {input, depth, on != nullptr ? on : &canvas});
    }

    // The occlusion pass as drawn, row by row from the bottom.
    std::vector<float> readOcclusion()
    {
        kavel::FrameBufferRenderer& target = ao->getOcclusionRenderer();
        const glm::ivec2 size = target.getResolution();
        std::vector<float> grey(static_cast<size_t>(size.x * size.y));
        if (!target.bindFrameBuffer())
        {
            ADD_FAILURE() << "no occlusion target";
            return {};
        }
        gpu().getCurrentFunctions()->readPixels(0, 0, size.x, size.y, GL_RED, GL_FLOAT, grey.data());
        target.endRender(-1);
        return grey;
    }

    // Whether the occlusion pass matches the reference within 1e-3 but for
    // pixels where a sample lies on the edge of the shadow range (at most
    // `share` of them, which a last bit of rounding decides).
    ::testing::AssertionResult occlusionMatches(const std::vector<float>& grey, const SyntheticDepth& depth,
                                                const Occlusion& o, double share = 0.02)
    {
        if (grey.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << grey.size() << " pixels";
        int differing = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const float a = grey[static_cast<size_t>(y * side + x)];
                const float e = referenceOcclusion(depth, depth.coordinatesOf(x, y), o);
                if (std::isnan(a))
                    return ::testing::AssertionFailure() << "NaN at " << x << ", " << y;
                if (std::abs(a - e) > 1e-3f)
                    ++differing;
            }
        if (differing > share * side * side)
            return ::testing::AssertionFailure() << differing << " pixels differ";
        return ::testing::AssertionSuccess() << differing << " pixels differ";
    }

    static float minimum(const std::vector<float>& values)
    {
        return values.empty() ? 0.0f : *std::min_element(values.begin(), values.end());
    }

    qix::Ref<kavel::AmbientOcclusionLayerModifier> ao;
    kavel::SimpleCanvas canvas;
};

// The occlusion pass over the plane, the crease and the step against its
// reference: a plane facing the camera is not occluded in the hemisphere
// over it, but is in the sphere around its points; the crease's valley is;
// luminance 1 clears everything.
TEST_F(AmbientOcclusionDrawing, TheOcclusionPassMatchesItsReference)
{
    FloatColourTexture input(gpu(), testPicture(), side);
    struct Case
    {
        const char* what;
        Scene scene;
        Occlusion o;
        float expectedMinimum;
    };
    Occlusion sphere;
    sphere.hemisphere = false;
    Occlusion bright;
    bright.luminance = 1.0f;
    Occlusion wide;
    wide.radius = 0.75f;
    wide.complexity = 12;
    const Case cases[] = {{"plane, hemisphere", Scene::plane, {}, 1.0f},
                          {"plane, sphere", Scene::plane, sphere, -1.0f},
                          {"crease", Scene::crease, {}, -1.0f},
                          {"crease, wider, more samples", Scene::crease, wide, -1.0f},
                          {"crease, luminance 1", Scene::crease, bright, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SyntheticDepth depth(gpu(), side, side, c.scene);
        ASSERT_NE(depth.getDepthMap(), nullptr);
        kavel::AmbientOcclusionTexture& block = ao->getOcclusion();
        block.projectInHemisphere.setValue(c.o.hemisphere, true);
        block.radius.setValue(c.o.radius, true);
        block.luminance.setValue(c.o.luminance, true);
        block.complexity.setValue(c.o.complexity, true);
        ASSERT_EQ(modify(&input.texture, depth.getDepthMap()), &ao->getMerger());
        EXPECT_EQ(ao->getOcclusionRenderer().getResolution(), glm::ivec2(side));
        const std::vector<float> grey = readOcclusion();
        EXPECT_TRUE(occlusionMatches(grey, depth, c.o)) << "radius " << c.o.radius;
        if (c.expectedMinimum >= 0.0f)
        {
            EXPECT_NEAR(minimum(grey), c.expectedMinimum, 1e-3f);
        }
        else
        {
            EXPECT_LT(minimum(grey), 0.9f) << "something is occluded";
        }
    }
}

// The blur and merge of the crease's occlusion over the picture against
// its reference, for the defaults and for a blur that reaches further.
TEST_F(AmbientOcclusionDrawing, TheMergeMatchesItsReference)
{
    FloatColourTexture input(gpu(), testPicture(), side);
    SyntheticDepth depth(gpu(), side, side, Scene::crease);
    struct Case
    {
        const char* what;
        Merge m;
    };
    Merge reaching;
    reaching.blurRadius = 0.2f;
    reaching.blurComplexity = 4;
    Merge coloured;
    coloured.color = {0.8f, 0.2f, 0.1f, 0.6f};
    coloured.sourceLevel = 0.5f;
    const Case cases[] = {{"defaults", {}}, {"reaching", reaching}, {"coloured", coloured}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::AmbientOcclusionBlurMergerTexture& merger = ao->getMerger();
        merger.blurRadius.setValue(c.m.blurRadius, true);
        merger.blurComplexity.setValue(c.m.blurComplexity, true);
        merger.color.setValue(c.m.color.r, c.m.color.g, c.m.color.b, c.m.color.a);
        merger.sourceLevel.setValue(c.m.sourceLevel, true);
        kavel::Texture* result = modify(&input.texture, depth.getDepthMap());
        ASSERT_EQ(result, &merger);
        EXPECT_EQ(merger.occlusionTexture.get(), ao->getOcclusionRenderer().outputTextures[0].get());
        EXPECT_EQ(merger.inputTexture.get(), &input.texture);
        EXPECT_EQ(merger.depthMap.get(), depth.getDepthMap());
        EXPECT_EQ(merger.resolution.width.getValue(), side);
        const std::vector<float> grey = readOcclusion();
        const std::vector<glm::vec4> drawn = renderTexture(result, side, side);
        ASSERT_EQ(drawn.size(), grey.size());
        std::vector<glm::vec4> expected;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                expected.push_back(
                    referenceMerge(depth, grey, side, side, depth.coordinatesOf(x, y), pictureColour(x, y), c.m));
        expected = premultiplied(expected);
        int differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            for (int k = 0; k < 4; ++k)
            {
                ASSERT_FALSE(std::isnan(drawn[i][k])) << i;
                differing += std::abs(drawn[i][k] - expected[i][k]) > 1e-3f ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
    }
}

// The merge block over a step of the depth map (3 m above, 6 m below) whose
// upper half is fully occluded: the blur keeps to its side of a step larger
// than its precision and crosses it otherwise; the occlusion colour covers
// the occluded half as far as its alpha says, the source level keeps the
// input, and a colour alpha above 0.71 still gives an alpha of at most 1.
TEST_F(AmbientOcclusionDrawing, TheMergeKeepsToItsSurfaceAndBlendsTheOcclusionColour)
{
    SyntheticDepth depth(gpu(), side, side, Scene::step);
    std::vector<glm::vec4> occlusionPicture;
    std::vector<float> grey;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const float value = 2 * y >= side ? 0.0f : 1.0f;
            occlusionPicture.emplace_back(value, value, value, 1.0f);
            grey.push_back(value);
        }
    FloatColourTexture occlusion(gpu(), occlusionPicture, side);
    FloatColourTexture opaque(gpu(), testPicture(), side);
    std::vector<glm::vec4> clear(static_cast<size_t>(side * side), glm::vec4(0.3f, 0.6f, 0.9f, 0.0f));
    FloatColourTexture transparent(gpu(), clear, side);
    kavel::GraphicsStandardResources* resources = kavel::GraphicsStandardResources::getInstance();
    ASSERT_NE(resources, nullptr);
    const auto merger =
        layerplugintest::makeByName<kavel::AmbientOcclusionBlurMergerTexture>("AmbientOcclusionBlurMergerTexture");
    ASSERT_NE(merger.get(), nullptr);
    merger->occlusionTexture.set(&occlusion.texture, true);
    merger->depthMap.set(depth.getDepthMap(), true);
    merger->maskTexture.set(&resources->fullMaskTexture, true);
    merger->blendingMode.set(resources->getBlendingModeTechnique(kavel::BlendingMode::normal), true);
    struct Case
    {
        const char* what;
        Merge m;
        bool opaqueInput;
        // The pixel just above the step, straight: its expected colour, or
        // none where the reference alone decides.
        bool checkAbove;
        glm::vec4 above;
    };
    Merge within;
    within.blurRadius = 0.3f;
    within.blurComplexity = 8;
    Merge across = within;
    across.blurPrecision = 10.0f;
    Merge noSource;
    noSource.sourceLevel = 0.0f;
    Merge strong;
    strong.color = {0.2f, 0.1f, 0.0f, 0.9f};
    const glm::vec4 inputAbove = pictureColour(10, side / 2);
    const Case cases[] = {
        {"a step beyond the precision", within, true, true, {glm::vec3(inputAbove) * 0.5f, 1.0f}},
        {"a precision beyond the step", across, true, false, {}},
        {"the default colour", {}, true, true, {glm::vec3(inputAbove) * 0.5f, 1.0f}},
        {"no source", noSource, true, true, {0.0f, 0.0f, 0.0f, 0.5f}},
        {"a strong colour over nothing", strong, false, true, {0.36f, 0.18f, 0.0f, 1.0f}},
    };
    std::vector<glm::vec4> withinDrawn;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        merger->blurRadius.setValue(c.m.blurRadius, true);
        merger->blurComplexity.setValue(c.m.blurComplexity, true);
        merger->blurPrecision.setValue(c.m.blurPrecision, true);
        merger->color.setValue(c.m.color.r, c.m.color.g, c.m.color.b, c.m.color.a);
        merger->sourceLevel.setValue(c.m.sourceLevel, true);
        merger->inputTexture.set(c.opaqueInput ? &opaque.texture : &transparent.texture, true);
        const std::vector<glm::vec4> drawn = renderTexture(merger.get(), side, side);
        ASSERT_EQ(drawn.size(), grey.size());
        std::vector<glm::vec4> expected;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                expected.push_back(referenceMerge(depth, grey, side, side, depth.coordinatesOf(x, y),
                                                  c.opaqueInput ? pictureColour(x, y) : clear[0], c.m));
        EXPECT_TRUE(near(drawn, premultiplied(expected)));
        for (const glm::vec4& pixel : drawn)
            ASSERT_LE(pixel.a, 1.0f);
        if (c.checkAbove)
        {
            const glm::vec4 above = drawn[static_cast<size_t>((side / 2) * side + 10)];
            const glm::vec4 wanted = premultiplied({c.above})[0];
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(above[k], wanted[k], 1e-3f) << k;
        }
        if (c.m.blurPrecision == within.blurPrecision && c.m.blurRadius == within.blurRadius)
            withinDrawn = drawn;
        if (c.m.blurPrecision == across.blurPrecision)
        {
            ASSERT_EQ(withinDrawn.size(), drawn.size());
            const size_t above = static_cast<size_t>((side / 2) * side + 10);
            EXPECT_GT(std::abs(drawn[above].r - withinDrawn[above].r), 1e-2f) << "the blur crosses the step";
        }
    }
    merger->inputTexture.set(nullptr, true);
}

// What the modifier answers and at which size it draws the occlusion.
TEST_F(AmbientOcclusionDrawing, ItAnswersByItsInputAndSizesItsTargetByItsQuality)
{
    SyntheticDepth depth(gpu(), side, side, Scene::plane);
    FloatColourTexture input(gpu(), testPicture(), side);
    EXPECT_EQ(modify(nullptr, depth.getDepthMap()), nullptr) << "no input";
    EXPECT_EQ(modify(&input.texture, nullptr), &input.texture) << "no depth map";
    EXPECT_TRUE(ao->getOcclusionRenderer().outputTextures.empty()) << "nothing drawn";

    // A complexity of 0 is 1 once a frame has run.
    ao->getOcclusion().complexity.setValue(0, true);
    ASSERT_EQ(modify(&input.texture, depth.getDepthMap()), &ao->getMerger());
    EXPECT_EQ(ao->getOcclusion().complexity.getValue(), 1);
    EXPECT_EQ(ao->getOcclusion().resolution.width.getValue(), side);

    struct Case
    {
        const char* what;
        glm::vec2 canvasResolution;
        int samples;
        int64_t widthFactor;
        glm::ivec2 expected;
    };
    const Case cases[] = {{"half the width", {64.0f, 64.0f}, 1, kavel::DownSamplingFactor::oneOverTwo, {32, 64}},
                          {"four samples", {16.0f, 8.0f}, 4, kavel::DownSamplingFactor::one, {64, 32}},
                          {"no canvas height", {64.0f, 0.0f}, 1, kavel::DownSamplingFactor::oneOverFour, {256, 1024}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ao->quality.downSampling.link.setValue(false);
        ao->quality.downSampling.width.setValue(c.widthFactor);
        ao->quality.multiSampling.setValue(c.samples);
        kavel::SimpleCanvas on;
        on.resolution = c.canvasResolution;
        ASSERT_EQ(modify(&input.texture, depth.getDepthMap(), &on), &ao->getMerger());
        EXPECT_EQ(ao->getOcclusionRenderer().getResolution(), c.expected);
        EXPECT_FALSE(ao->getOcclusionRenderer().outputTextures.empty());
        EXPECT_EQ(ao->getMerger().resolution.width.getValue(), static_cast<int>(c.canvasResolution.x));
        EXPECT_EQ(ao->getMerger().resolution.height.getValue(), static_cast<int>(c.canvasResolution.y));
    }
}

// Four samples on a canvas wider than a quarter of the largest side: the
// target keeps within the largest side, and the occlusion is drawn.
TEST_F(AmbientOcclusionDrawing, FourSamplesOnAVeryWideCanvasStillDraw)
{
    SyntheticDepth depth(gpu(), side, side, Scene::plane);
    FloatColourTexture input(gpu(), testPicture(), side);
    ao->quality.multiSampling.setValue(4);
    ao->getOcclusion().complexity.setValue(1, true);
    kavel::SimpleCanvas wide;
    wide.resolution = {5000.0f, 4.0f};
    const int largest = gpu().getCurrentFunctions()->getMaxTextureSize();
    ASSERT_GT(largest, 0);
    ASSERT_LT(largest, 20000) << "the canvas must pass the largest side";
    ASSERT_EQ(modify(&input.texture, depth.getDepthMap(), &wide), &ao->getMerger());
    EXPECT_EQ(ao->getOcclusionRenderer().getResolution(), glm::ivec2(largest, 16));
    ASSERT_FALSE(ao->getOcclusionRenderer().outputTextures.empty());
    EXPECT_EQ(ao->getMerger().occlusionTexture.get(), ao->getOcclusionRenderer().outputTextures[0].get());
}

// With `automatic` the canvas's quality sets the target's size at each
// frame's update; without it the modifier's own.
TEST_F(AmbientOcclusionDrawing, TheCanvasQualitySetsTheSizeEachFrameWhenAutomatic)
{
    SyntheticDepth depth(gpu(), side, side, Scene::plane);
    FloatColourTexture input(gpu(), testPicture(), side);
    AmbientOcclusionTestCanvasOwner owner;
    owner.canvas.resolution = {64.0f, 64.0f};
    ao->setOwner(&owner);
    ao->quality.automatic.setValue(true, true);
    struct Case
    {
        int64_t canvasFactor;
        int canvasSamples;
        bool automatic;
        glm::ivec2 expected;
    };
    const Case cases[] = {{kavel::DownSamplingFactor::oneOverTwo, 1, true, {32, 32}},
                          {kavel::DownSamplingFactor::oneOverFour, 1, true, {16, 16}},
                          {kavel::DownSamplingFactor::one, 2, true, {128, 128}},
                          {kavel::DownSamplingFactor::oneOverEight, 1, false, {128, 128}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.x);
        ao->quality.automatic.setValue(c.automatic, true);
        owner.canvas.quality.downSampling.width.setValue(c.canvasFactor);
        owner.canvas.quality.downSampling.height.setValue(c.canvasFactor);
        owner.canvas.quality.multiSampling.setValue(c.canvasSamples);
        ao->update(task->context.frameInformation);
        ASSERT_EQ(modify(&input.texture, depth.getDepthMap(), &owner.canvas), &ao->getMerger());
        EXPECT_EQ(ao->getOcclusionRenderer().getResolution(), c.expected);
    }
    ao->setOwner(nullptr);
}

using modifiertest::ModifierShaderProgram;

TEST_F(ModifierShaderProgram, TheAmbientOcclusionsProgramsValidate)
{
    expectSourcesRegistered({"AmbientOcclusionTexture", "AmbientOcclusionBlurMergerTexture"});
    SyntheticDepth depth(gpu(), 16, 16, Scene::plane);
    FloatColourTexture input(gpu(), {{0.5f, 0.25f, 0.75f, 1.0f}});
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 9.0f};
    const auto ao = layerplugintest::makeByName<kavel::AmbientOcclusionLayerModifier>("AmbientOcclusionLayerModifier");
    ASSERT_NE(ao.get(), nullptr);
    ASSERT_TRUE(ao->onPreload());
    // Every technique the mode can name is chained in; pass-through blends
    // as the normal mode.
    for (const int mode : {kavel::BlendingMode::normal, kavel::BlendingMode::screen, kavel::BlendingMode::passThrough})
    {
        ao->blendingMode.setValue(mode);
        validate("the merge", kavel::LayerModifier::callModify(*ao, {&input.texture, depth.getDepthMap(), &canvas}));
        EXPECT_NE(ao->getMerger().blendingMode.get(), nullptr);
    }
    for (const bool hemisphere : {true, false})
    {
        ao->getOcclusion().projectInHemisphere.setValue(hemisphere, true);
        validate("the occlusion", &ao->getOcclusion());
    }
    ao->onUnload();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
