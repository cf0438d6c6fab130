// The depth of field: its members, and its three cuts, blurs and
// recomposition drawn over synthetic depth maps against CPU references of
// the same cuts (read back from its 8-bit targets) and of the blur.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/Modifier/DepthTestSupport.h"
#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"

#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>
#include <Plugins/Layer/Modifier/Blur/DepthOfField.h>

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
using Layer = kavel::DepthOfFieldLayerModifier::Target;

constexpr int side = 64;
constexpr float eightBits = 1.5f / 255.0f;

// The cuts as the modifier's settings describe them, d the distance from
// the camera: each ramp linear and clamped.
struct Cuts
{
    double focalDistance = 10.0, focalRegion = 6.0, nearTransition = 3.0, farTransition = 3.0;

    static float ramp(double from, double to, double d)
    {
        return static_cast<float>(std::clamp((d - from) / (to - from), 0.0, 1.0));
    }
    double n() const { return std::max(nearTransition, 1e-4); }
    double f() const { return std::max(farTransition, 1e-4); }
    double sharpBegin() const { return focalDistance - focalRegion * 0.5; }
    double sharpEnd() const { return focalDistance + focalRegion * 0.5; }

    // Full up to D - h - N, gone from D - h.
    float nearLayer(double d) const { return 1.0f - ramp(sharpBegin() - n(), sharpBegin(), d); }
    // Rising from D - h - 2N to D - h - N, falling from D + h to D + h + F.
    float focusLayer(double d) const
    {
        return ramp(sharpBegin() - 2.0 * n(), sharpBegin() - n(), d) * (1.0f - ramp(sharpEnd(), sharpEnd() + f(), d));
    }
    // Rising from D + h - F to D + h, and within the first metre.
    float farLayer(double d) const
    {
        return ramp(sharpEnd() - f(), sharpEnd(), d) * static_cast<float>(std::clamp(d, 0.0, 1.0));
    }
    float layer(Layer which, double d) const
    {
        return which == Layer::nearLayer ? nearLayer(d) : which == Layer::focusLayer ? focusLayer(d) : farLayer(d);
    }
};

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

// The recomposition of three straight layers, tinted when asked, at the
// intensity.
glm::vec4 recompose(glm::vec4 n, glm::vec4 f, glm::vec4 r, bool tinted, float intensity)
{
    if (tinted)
    {
        n = n * glm::vec4(0.2f, 0.1f, 0.0f, 1.0f) + glm::vec4(0.7f, 0.3f, 0.0f, 0.0f);
        f = f * glm::vec4(0.1f, 0.1f, 0.1f, 1.0f) + glm::vec4(0.7f, 0.7f, 0.7f, 0.0f);
        r = r * glm::vec4(0.0f, 0.1f, 0.2f, 1.0f) + glm::vec4(0.0f, 0.3f, 0.7f, 0.0f);
    }
    glm::vec4 res = r;
    res = glm::vec4(glm::mix(glm::vec3(res), glm::vec3(f), f.a), std::clamp(res.a + f.a, 0.0f, 1.0f));
    res = glm::vec4(glm::mix(glm::vec3(res), glm::vec3(n), n.a), std::clamp(res.a + n.a, 0.0f, 1.0f) * intensity);
    return res;
}

class DepthOfFieldDrawing : public ModifierDrawing
{
protected:
    void SetUp() override
    {
        ModifierDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        dof = layerplugintest::makeByName<kavel::DepthOfFieldLayerModifier>("DepthOfFieldLayerModifier");
        ASSERT_NE(dof.get(), nullptr);
        ASSERT_TRUE(dof->onPreload());
        ASSERT_TRUE(dof->blurModifier.onPreload());
        ASSERT_TRUE(dof->blurModifier.shape.get()->onPreload());
        readBilinearly();
        canvas.resolution = {static_cast<float>(side), static_cast<float>(side)};
    }

    void TearDown() override
    {
        if (dof.get() != nullptr)
        {
            if (dof->blurModifier.shape.get() != nullptr)
                dof->blurModifier.shape.get()->onUnload();
            dof->blurModifier.onUnload();
            dof->onUnload();
        }
        dof = nullptr;
        ModifierDrawing::TearDown();
    }

    // Every picture the modifier and its blur draw is read without
    // anisotropic filtering, which Mesa's software rasterizer applies even
    // to reads one texel to one pixel.
    void readBilinearly()
    {
        graphics::SamplingParameters bilinear;
        bilinear.anisotropy.setValue(1, false);
        for (int i = 0; i < Layer::numTargets; ++i)
            dof->getTarget(static_cast<Layer>(i)).setSamplingParameters(bilinear);
        kavel::BlurLayerModifier& blur = dof->blurModifier;
        blur.getDownSampler().setSamplingParameters(bilinear);
        if (auto* twoPasses = dynamic_cast<kavel::BlurShape2d*>(blur.shape.get()))
        {
            twoPasses->getFirstPassRenderer().setSamplingParameters(bilinear);
            twoPasses->getSecondPassRenderer().setSamplingParameters(bilinear);
        }
    }

    // The blur at full resolution, one pixel between samples, in floats.
    void blurExactly()
    {
        kavel::BlurLayerModifier& blur = dof->blurModifier;
        blur.samples.downSampling.width.setValue(kavel::DownSamplingFactor::one);
        blur.samples.downSampling.height.setValue(kavel::DownSamplingFactor::one);
        blur.samples.distance.setSize(1.0 / canvas.resolution.x, 1.0 / canvas.resolution.y, true);
        blur.pixelType.setValue(graphics::PixelType::hdr32Bits);
    }

    void set(const Cuts& cuts)
    {
        dof->focalDistance.setValue(cuts.focalDistance, true);
        dof->focalRegion.setValue(cuts.focalRegion, true);
        dof->nearTransition.setValue(cuts.nearTransition, true);
        dof->farTransition.setValue(cuts.farTransition, true);
    }

    // A target as it stands, row by row from the bottom.
    std::vector<glm::vec4> readTarget(kavel::FrameBufferRenderer& target)
    {
        const glm::ivec2 size = target.getResolution();
        std::vector<glm::vec4> pixels(static_cast<size_t>(size.x * size.y));
        if (!target.bindFrameBuffer())
        {
            ADD_FAILURE() << "no target " << target.name;
            return {};
        }
        gpu().getCurrentFunctions()->readPixels(0, 0, size.x, size.y, GL_RGBA, GL_FLOAT, pixels.data());
        target.endRender(-1);
        return pixels;
    }

    // Whether each pixel of a cut lies within 8-bit rounding of the
    // picture's colour with the alpha of its reference; the colour only
    // counts where the cut keeps something.
    ::testing::AssertionResult cutMatches(const std::vector<glm::vec4>& actual, Layer which, const Cuts& cuts,
                                          SyntheticDepth& depth)
    {
        if (actual.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << actual.size() << " pixels";
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const glm::vec4 a = actual[static_cast<size_t>(y * side + x)];
                const float d = -depth.depth(depth.coordinatesOf(x, y));
                const float alpha = cuts.layer(which, d);
                const glm::vec4 c = pictureColour(x, y);
                bool ok = std::abs(a.a - alpha) <= eightBits;
                for (int k = 0; k < 3 && alpha >= 2.0f / 255.0f; ++k)
                    ok = ok && std::abs(a[k] - c[k]) <= eightBits;
                if (!ok || std::isnan(a.r + a.g + a.b + a.a))
                    return ::testing::AssertionFailure()
                           << "pixel " << x << ", " << y << " at " << d << " m is " << a.r << ", " << a.g << ", " << a.b
                           << ", " << a.a << " instead of alpha " << alpha;
            }
        return ::testing::AssertionSuccess();
    }

    kavel::Texture* modify(kavel::Texture* input, kavel::DepthMap* depth)
    {
        return kavel::LayerModifier::callModify(*dof, {input, depth, &canvas});
    }

    qix::Ref<kavel::DepthOfFieldLayerModifier> dof;
    kavel::SimpleCanvas canvas;
};

class DepthOfFieldRegistry : public layerplugintest::LayerPluginTest
{
};

TEST_F(DepthOfFieldRegistry, ItsClassesDeclareTheirMembersAfterTheirBases)
{
    qix::Class* modifier = qix::findClass("DepthOfFieldLayerModifier");
    ASSERT_NE(modifier, nullptr);
    ASSERT_NE(modifier->getBaseClass(), nullptr);
    EXPECT_EQ(modifier->getBaseClass(),
              qix::findClass("ModifiedTextureLayerModifier(DepthOfFieldDecomposerModifiedTexture)"));
    EXPECT_EQ(modifier->getBaseClass()->getNumVariables(),
              kavel::PreRasterizableLayerModifier::getStaticClass()->getNumVariables());
    const sdktest::MemberRow modifierRows[] = {
        {"visualizeLayers", "Boolean"},        {"blurLayerVisualization", "Boolean"},
        {"blurModifier", "BlurLayerModifier"}, {"focalDistance", "PositiveMeters"},
        {"focalRegion", "PositiveMeters"},     {"nearTransition", "PositiveMeters"},
        {"farTransition", "PositiveMeters"}};
    sdktest::expectMemberRows(modifier, modifierRows, modifier->getBaseClass()->getNumVariables());
    const int blockBase = kavel::ModifiedTexture::getStaticClass()->getNumVariables();
    const sdktest::MemberRow decomposerRows[] = {{"depthMap", "WeakPointer(DepthMap)"}, {"range", "Vector4d"}};
    sdktest::expectMemberRows(qix::findClass("DepthOfFieldDecomposerModifiedTexture"), decomposerRows, blockBase);
    const sdktest::MemberRow recomposerRows[] = {{"nearTexture", "WeakPointer(Texture)"},
                                                 {"focusTexture", "WeakPointer(Texture)"},
                                                 {"farTexture", "WeakPointer(Texture)"},
                                                 {"visualizeLayers", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("DepthOfFieldRecomposerModifiedTexture"), recomposerRows, blockBase);

    const sdktest::MemberAttributeRow attributes[] = {
        {"DepthOfFieldLayerModifier", "visualizeLayers", "default", "False"},
        {"DepthOfFieldLayerModifier", "blurLayerVisualization", "default", "False"},
        {"DepthOfFieldLayerModifier", "blurModifier", "default", nullptr},
        {"DepthOfFieldLayerModifier", "focalDistance", "default", "10.0"},
        {"DepthOfFieldLayerModifier", "focalRegion", "default", "6.0"},
        {"DepthOfFieldLayerModifier", "nearTransition", "default", "3.0"},
        {"DepthOfFieldLayerModifier", "farTransition", "default", "3.0"}};
    sdktest::expectMemberAttributes(attributes);
    const sdktest::ClassAttributeRow classAttributes[] = {
        {"DepthOfFieldDecomposerModifiedTexture", "shaderSourceCodeOrigin",
         "\"Plugins/Layer/Modifier/Blur/DepthOfFieldDecomposerModifiedTexture.kglsl\""},
        {"DepthOfFieldRecomposerModifiedTexture", "shaderSourceCodeOrigin",
         "\"Plugins/Layer/Modifier/Blur/DepthOfFieldRecomposerModifiedTexture.kglsl\""},
        {"DepthOfFieldRecomposerModifiedTexture", "baseLookupCost", "1.0"},
        {"DepthOfFieldDecomposerModifiedTexture", "baseLookupCost", nullptr}};
    sdktest::expectClassAttributes(classAttributes);

    // The embedded blur has its own defaults and is saved with its owner.
    const auto made = layerplugintest::makeByName<kavel::DepthOfFieldLayerModifier>("DepthOfFieldLayerModifier");
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getVariableByName("blurModifier"), &made->blurModifier);
    EXPECT_EQ(made->blurModifier.getOwner(), made.get());
    EXPECT_NE(dynamic_cast<kavel::GaussianBlurShape*>(made->blurModifier.shape.get()), nullptr);
    EXPECT_EQ(made->blurModifier.samples.number.getValue(), 15);
    EXPECT_EQ(made->focalDistance.getValue(), 10.0);
}

// The reference's cuts at the defaults, at the distances their ramps
// begin and end: near full to 4 m and gone at 7 m, focus rising from 1 to
// 4 m, full to 13 m and gone at 16 m, far rising from 10 to 13 m.
TEST(DepthOfFieldCuts, TheDefaultCutsBeginAndEndWhereTheirSettingsSay)
{
    const Cuts defaults;
    struct Row
    {
        double d;
        float nearAlpha, focusAlpha, farAlpha;
    };
    const Row rows[] = {{0.5, 1.0f, 0.0f, 0.0f},  {1.0, 1.0f, 0.0f, 0.0f},  {2.5, 1.0f, 0.5f, 0.0f},
                        {4.0, 1.0f, 1.0f, 0.0f},  {5.5, 0.5f, 1.0f, 0.0f},  {7.0, 0.0f, 1.0f, 0.0f},
                        {10.0, 0.0f, 1.0f, 0.0f}, {11.5, 0.0f, 1.0f, 0.5f}, {13.0, 0.0f, 1.0f, 1.0f},
                        {14.5, 0.0f, 0.5f, 1.0f}, {16.0, 0.0f, 0.0f, 1.0f}, {20.0, 0.0f, 0.0f, 1.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.d);
        EXPECT_FLOAT_EQ(defaults.nearLayer(row.d), row.nearAlpha);
        EXPECT_FLOAT_EQ(defaults.focusLayer(row.d), row.focusAlpha);
        EXPECT_FLOAT_EQ(defaults.farLayer(row.d), row.farAlpha);
    }
    // Without focal region only D itself is sharp: the near layer is gone
    // there and the focus layer full, on either side they share the point.
    Cuts point;
    point.focalRegion = 0.0;
    EXPECT_FLOAT_EQ(point.nearLayer(10.0), 0.0f);
    EXPECT_FLOAT_EQ(point.focusLayer(10.0), 1.0f);
    EXPECT_GT(point.nearLayer(9.5), 0.0f);
    EXPECT_LT(point.focusLayer(10.5), 1.0f);
}

// Over the ramp each of the three targets holds the picture with the cut's
// alpha, for the defaults, a moved focus, no focal region and hard edges.
TEST_F(DepthOfFieldDrawing, EachTargetHoldsThePictureCutByItsDistances)
{
    SyntheticDepth depth(gpu(), side, side, Scene::ramp);
    ASSERT_NE(depth.getDepthMap(), nullptr);
    for (int x = 0; x < side; ++x)
        ASSERT_NEAR(-depth.depth(depth.coordinatesOf(x, side / 2)), depthtest::rampDistance(x, side), 0.02) << x;
    FloatColourTexture input(gpu(), testPicture(), side);
    SyntheticDepth step(gpu(), side, side, Scene::step);
    struct Case
    {
        const char* what;
        Cuts cuts;
        SyntheticDepth* scene;
    };
    // The step tells the picture's rows apart: 3 m in its upper half, 6 m in
    // its lower half.
    const Case cases[] = {{"defaults", {}, &depth},
                          {"focus at 14 m", {14.0, 6.0, 3.0, 3.0}, &depth},
                          {"no focal region", {10.0, 0.0, 3.0, 3.0}, &depth},
                          {"hard edges", {10.0, 6.0, 0.0, 0.0}, &depth},
                          {"a step at the defaults", {}, &step},
                          {"a step, focus at 5 m", {5.0, 1.0, 1.0, 1.0}, &step}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        set(c.cuts);
        kavel::Texture* result = modify(&input.texture, c.scene->getDepthMap());
        ASSERT_EQ(result, &dof->getRecomposer());
        for (const Layer layer : {Layer::nearLayer, Layer::focusLayer, Layer::farLayer})
        {
            SCOPED_TRACE(dof->getTarget(layer).name);
            EXPECT_TRUE(cutMatches(readTarget(dof->getTarget(layer)), layer, c.cuts, *c.scene));
        }
        for (const glm::vec4& pixel : renderTexture(result, side, side))
            ASSERT_FALSE(std::isnan(pixel.r + pixel.g + pixel.b + pixel.a));
    }
}

// Without depth map or without input there is nothing to show.
TEST_F(DepthOfFieldDrawing, ItAnswersNoneWithoutDepthMapOrInput)
{
    SyntheticDepth depth(gpu(), side, side, Scene::plane);
    FloatColourTexture input(gpu(), testPicture(), side);
    EXPECT_EQ(modify(&input.texture, nullptr), nullptr) << "no depth map";
    EXPECT_EQ(modify(nullptr, depth.getDepthMap()), nullptr) << "no input";
    EXPECT_EQ(modify(&input.texture, depth.getDepthMap()), &dof->getRecomposer());
    // The targets are named after the modifier's path.
    EXPECT_EQ(dof->getTarget(Layer::nearLayer).name, dof->getPath() + " Near");
    EXPECT_EQ(dof->getTarget(Layer::focusLayer).name, dof->getPath() + " Focus");
    EXPECT_EQ(dof->getTarget(Layer::farLayer).name, dof->getPath() + " Far");
    EXPECT_EQ(dof->getTarget(Layer::blurredNearLayer).name, dof->getPath() + " Near Blurred");
    EXPECT_EQ(dof->getTarget(Layer::blurredFarLayer).name, dof->getPath() + " Far Blurred");
}

// The recomposition of the layers it reads: the blurred near and far layers
// and the sharp focus layer, the cut layers themselves when only the tints
// are shown, tinted near orange, focus grey and far blue; at the intensity.
TEST_F(DepthOfFieldDrawing, TheRecompositionLaysTheLayersOverOneAnotherAtTheIntensity)
{
    SyntheticDepth depth(gpu(), side, side, Scene::ramp);
    FloatColourTexture input(gpu(), testPicture(), side);
    struct Case
    {
        const char* what;
        double intensity;
        bool visualize, blurVisualization;
        Layer nearRead, farRead;
    };
    const Case cases[] = {
        {"defaults", 1.0, false, false, Layer::blurredNearLayer, Layer::blurredFarLayer},
        {"half the intensity", 0.5, false, false, Layer::blurredNearLayer, Layer::blurredFarLayer},
        {"tints, sharp", 1.0, true, false, Layer::nearLayer, Layer::farLayer},
        {"tints, blurred", 1.0, true, true, Layer::blurredNearLayer, Layer::blurredFarLayer},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dof->intensity.setValue(c.intensity, true);
        dof->visualizeLayers.setValue(c.visualize, true);
        dof->blurLayerVisualization.setValue(c.blurVisualization, true);
        kavel::Texture* result = modify(&input.texture, depth.getDepthMap());
        ASSERT_EQ(result, &dof->getRecomposer());
        kavel::DepthOfFieldRecomposerModifiedTexture& recomposer = dof->getRecomposer();
        ASSERT_FALSE(dof->getTarget(c.nearRead).outputTextures.empty());
        EXPECT_EQ(recomposer.nearTexture.get(), dof->getTarget(c.nearRead).outputTextures[0].get());
        EXPECT_EQ(recomposer.focusTexture.get(), dof->getTarget(Layer::focusLayer).outputTextures[0].get());
        EXPECT_EQ(recomposer.farTexture.get(), dof->getTarget(c.farRead).outputTextures[0].get());
        EXPECT_EQ(recomposer.visualizeLayers.getValue(), c.visualize);
        const std::vector<glm::vec4> n = readTarget(dof->getTarget(c.nearRead));
        const std::vector<glm::vec4> f = readTarget(dof->getTarget(Layer::focusLayer));
        const std::vector<glm::vec4> r = readTarget(dof->getTarget(c.farRead));
        const std::vector<glm::vec4> drawn = renderTexture(result, side, side);
        ASSERT_EQ(drawn.size(), n.size());
        std::vector<glm::vec4> expected;
        for (size_t i = 0; i < n.size(); ++i)
            expected.push_back(recompose(n[i], f[i], r[i], c.visualize, static_cast<float>(c.intensity)));
        EXPECT_TRUE(near(drawn, premultiplied(expected)));
        if (c.intensity == 1.0 && !c.visualize)
        {
            // In the sharp zone the picture itself shows.
            const int x = 30;
            ASSERT_GT(-depth.depth(depth.coordinatesOf(x, 0)), 7.0f);
            ASSERT_LT(-depth.depth(depth.coordinatesOf(x, 0)), 13.0f);
            const glm::vec4 sharp = drawn[static_cast<size_t>(10 * side + x)];
            const glm::vec4 colour = pictureColour(x, 10);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(sharp[k], colour[k], eightBits) << k;
        }
    }
}

// Where the mask is 0 nothing is cut: every layer holds the picture as it
// is, and so does the recomposition, whatever the depth there.
TEST_F(DepthOfFieldDrawing, WhereTheMaskIsZeroEveryLayerHoldsThePictureAsItIs)
{
    SyntheticDepth depth(gpu(), side, side, Scene::ramp);
    FloatColourTexture input(gpu(), testPicture(), side);
    dof->intensity.setValue(0.0, true);
    kavel::Texture* result = modify(&input.texture, depth.getDepthMap());
    ASSERT_EQ(result, &dof->getRecomposer());
    const auto holdsThePicture = [](const std::vector<glm::vec4>& pixels) -> ::testing::AssertionResult {
        if (pixels.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << pixels.size() << " pixels";
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const glm::vec4 a = pixels[static_cast<size_t>(y * side + x)];
                const glm::vec4 c = pictureColour(x, y);
                for (int k = 0; k < 4; ++k)
                    if (std::abs(a[k] - c[k]) > eightBits)
                        return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " component " << k
                                                             << " is " << a[k] << " instead of " << c[k];
            }
        return ::testing::AssertionSuccess();
    };
    for (const Layer layer : {Layer::nearLayer, Layer::focusLayer, Layer::farLayer})
    {
        SCOPED_TRACE(dof->getTarget(layer).name);
        EXPECT_TRUE(holdsThePicture(readTarget(dof->getTarget(layer))));
    }
    EXPECT_TRUE(holdsThePicture(renderTexture(result, side, side)));
}

// On a 640 x 360 canvas every target is 640 x 360, and the blurred far layer
// is the CPU blur of the far cut, drawn into a target of its own.
TEST_F(DepthOfFieldDrawing, TheTargetsTakeTheCanvasSizeAndTheBlurredLayersTheirOwnTargets)
{
    SyntheticDepth depth(gpu(), side, side, Scene::ramp);
    FloatColourTexture input(gpu(), testPicture(), side);
    canvas.resolution = {640.0f, 360.0f};
    blurExactly();
    ASSERT_EQ(modify(&input.texture, depth.getDepthMap()), &dof->getRecomposer());
    for (int i = 0; i < Layer::numTargets; ++i)
        EXPECT_EQ(dof->getTarget(static_cast<Layer>(i)).getResolution(), glm::ivec2(640, 360))
            << dof->getTarget(static_cast<Layer>(i)).name;
    const qix::Float32Buffer& kernelBuffer = dof->blurModifier.getKernel();
    const std::vector<float> kernel(kernelBuffer.getData(), kernelBuffer.getData() + kernelBuffer.size());
    ASSERT_EQ(kernel.size(), 16u);
    const int w = 640, h = 360;
    const std::vector<glm::vec4> cut = readTarget(dof->getTarget(Layer::farLayer));
    const std::vector<glm::vec4> blurred = readTarget(dof->getTarget(Layer::blurredFarLayer));
    ASSERT_EQ(cut.size(), static_cast<size_t>(w * h));
    ASSERT_EQ(blurred.size(), cut.size());
    const auto at = [&](const std::vector<glm::vec4>& p, float x, float y) {
        const auto texel = [&](int i, int j) {
            return p[static_cast<size_t>(std::clamp(j, 0, h - 1) * w + std::clamp(i, 0, w - 1))];
        };
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
        return (texel(x0, y0) * (1.0f - fx) + texel(x0 + 1, y0) * fx) * (1.0f - fy)
               + (texel(x0, y0 + 1) * (1.0f - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
    };
    // The rows of a middle band, and the rows its vertical taps reach, are
    // enough to compare: the ramp runs along the rows.
    const int firstRow = h / 2 - 10, lastRow = h / 2 + 10, reach = 9;
    const float centre = 0.5f * static_cast<float>(kernel.size() - 1);
    const auto pass = [&](const std::vector<glm::vec4>& p, glm::vec2 step, int from, int to) {
        std::vector<glm::vec4> out(p.size());
        for (int y = from; y <= to; ++y)
            for (int x = 0; x < w; ++x)
            {
                glm::vec4 sum(0.0f);
                for (size_t i = 0; i < kernel.size(); ++i)
                {
                    const float offset = static_cast<float>(i) - centre;
                    sum += kernel[i]
                           * at(p, static_cast<float>(x) + offset * step.x, static_cast<float>(y) + offset * step.y);
                }
                out[static_cast<size_t>(y * w + x)] = sum;
            }
        return out;
    };
    const std::vector<glm::vec4> expected =
        pass(pass(cut, {1.0f, 0.0f}, firstRow - reach, lastRow + reach), {0.0f, 1.0f}, firstRow, lastRow);
    int checked = 0;
    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 16; x < w - 16; ++x)
        {
            const glm::vec4 a = blurred[static_cast<size_t>(y * w + x)];
            const glm::vec4 e = expected[static_cast<size_t>(y * w + x)];
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(a[k], e[k], eightBits) << x << ", " << y << " channel " << k;
            checked += e.a > 0.0f && e.a < 1.0f ? 1 : 0;
        }
    EXPECT_GT(checked, 100) << "the far layer's transition is blurred";
}

using modifiertest::ModifierShaderProgram;

TEST_F(ModifierShaderProgram, TheDepthOfFieldsProgramsValidate)
{
    expectSourcesRegistered({"DepthOfFieldDecomposerModifiedTexture", "DepthOfFieldRecomposerModifiedTexture"});
    SyntheticDepth depth(gpu(), 16, 16, Scene::plane);
    FloatColourTexture input(gpu(), {{0.5f, 0.25f, 0.75f, 1.0f}});
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 9.0f};
    const auto dof = layerplugintest::makeByName<kavel::DepthOfFieldLayerModifier>("DepthOfFieldLayerModifier");
    ASSERT_NE(dof.get(), nullptr);
    ASSERT_TRUE(dof->onPreload());
    ASSERT_TRUE(dof->blurModifier.onPreload());
    ASSERT_TRUE(dof->blurModifier.shape.get()->onPreload());
    for (const bool visualize : {false, true})
    {
        dof->visualizeLayers.setValue(visualize, true);
        validate("the recomposer",
                 kavel::LayerModifier::callModify(*dof, {&input.texture, depth.getDepthMap(), &canvas}));
        validate("the decomposer", &dof->getDecomposer());
    }
    dof->blurModifier.shape.get()->onUnload();
    dof->blurModifier.onUnload();
    dof->onUnload();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
