// The blur modifier drawn on the common test bed: its road through the
// down-sampling, kernel, shape and final mix, and the Gaussian, box and
// directional shapes against a CPU convolution with the same kernel and
// centred taps.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"

#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>

#include <KavelSDK/Layer/Canvas.h>

#include <graphics/SamplingParameters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::FloatColourTexture;
using modifiertest::ModifierDrawing;

// A Gaussian shape that counts its kernel computations, and can refuse them.
class BlurTestCountingShape : public kavel::GaussianBlurShape
{
public:
    int computed = 0;
    bool refuses = false;

    bool computeKernel(qix::Float32Buffer& kernel) override
    {
        ++computed;
        return !refuses && GaussianBlurShape::computeKernel(kernel);
    }

    QIX_CLASS(BlurTestCountingShape, GaussianBlurShape)
};

// Answers, everywhere, the resolution its probed texture reports.
class BlurTestResolutionProbe : public kavel::Texture
{
public:
    qix::WeakPointer<kavel::Texture> probed;

    QIX_CLASS(BlurTestResolutionProbe, Texture,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"Texture.kglsl\\\"\n"
                              "struct BlurTestResolutionProbe : Texture { Texture probed;\n"
                              "  vec4 compute(mat3 coordinates) { return vec4(vec2(probed.getResolution()), 0.0, 1.0); "
                              "} };\n\""}},
              .members = {{QIX_MEMBER(probed)}})
};

class BlurTestClasses : public qix::Library
{
public:
    BlurTestClasses()
    {
        declare<BlurTestCountingShape>();
        declare<BlurTestResolutionProbe>();
    }
    juce::String getName() const override { return "BlurTest"; }
};

constexpr int pictureSide = 64;

// Texel (x, y) of a pictureSide x pictureSide picture stored row by row from the bottom,
// read bilinearly at a position in texels (centres on whole numbers), the
// edge repeated outside.
glm::vec4 bilinear(const std::vector<glm::vec4>& picture, float x, float y)
{
    const auto at = [&](int i, int j) {
        i = std::clamp(i, 0, pictureSide - 1);
        j = std::clamp(j, 0, pictureSide - 1);
        return picture[static_cast<size_t>(j * pictureSide + i)];
    };
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    return (at(x0, y0) * (1.0f - fx) + at(x0 + 1, y0) * fx) * (1.0f - fy)
           + (at(x0, y0 + 1) * (1.0f - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// One pass of the kernel along the step (in texels), its taps centred on
// each pixel.
std::vector<glm::vec4> convolve(const std::vector<glm::vec4>& picture, const std::vector<float>& kernel,
                                const glm::vec2& step)
{
    std::vector<glm::vec4> out(picture.size());
    const float centre = 0.5f * static_cast<float>(kernel.size() - 1);
    for (int y = 0; y < pictureSide; ++y)
        for (int x = 0; x < pictureSide; ++x)
        {
            glm::vec4 sum(0.0f);
            for (size_t i = 0; i < kernel.size(); ++i)
            {
                const float offset = static_cast<float>(i) - centre;
                sum += kernel[i]
                       * bilinear(picture, static_cast<float>(x) + offset * step.x,
                                  static_cast<float>(y) + offset * step.y);
            }
            out[static_cast<size_t>(y * pictureSide + x)] = sum;
        }
    return out;
}

std::vector<glm::vec4> uniformPicture(const glm::vec4& colour)
{
    return std::vector<glm::vec4>(static_cast<size_t>(pictureSide * pictureSide), colour);
}

std::vector<glm::vec4> whitePixelPicture()
{
    std::vector<glm::vec4> picture = uniformPicture({0.0f, 0.0f, 0.0f, 1.0f});
    picture[static_cast<size_t>(32 * pictureSide + 32)] = glm::vec4(1.0f);
    return picture;
}

// Smooth and sharp changes in each channel, opaque.
std::vector<glm::vec4> testPicture()
{
    std::vector<glm::vec4> picture;
    for (int y = 0; y < pictureSide; ++y)
        for (int x = 0; x < pictureSide; ++x)
            picture.emplace_back(0.5f + 0.5f * std::sin(0.3f * static_cast<float>(x) + 0.2f * static_cast<float>(y)),
                                 ((x / 4 + y / 4) % 2 == 0) ? 0.9f : 0.1f, static_cast<float>(x) / pictureSide, 1.0f);
    return picture;
}

class BlurDrawing : public ModifierDrawing
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ModifierDrawing::addLibraries(top);
        top.addSubLibrary(new BlurTestClasses());
    }

    void SetUp() override
    {
        ModifierDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        blur = append<kavel::BlurLayerModifier>(modifiers, "BlurLayerModifier");
        ASSERT_NE(blur, nullptr);
        ASSERT_TRUE(blur->onPreload());
        ASSERT_TRUE(blur->shape.get()->onPreload());
        canvas.resolution = {static_cast<float>(pictureSide), static_cast<float>(pictureSide)};
    }

    void TearDown() override
    {
        if (blur != nullptr)
        {
            if (blur->shape.get() != nullptr)
                blur->shape.get()->onUnload();
            blur->onUnload();
        }
        modifiers.clear(false);
        ModifierDrawing::TearDown();
    }

    // A new shape of the class in place of the modifier's, preloaded.
    template <class T = kavel::BlurShape>
    T* replaceShape(const juce::String& className)
    {
        if (blur->shape.get() != nullptr)
            blur->shape.get()->onUnload();
        const qix::Ref<T> made = layerplugintest::makeByName<T>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        if (made.get() == nullptr)
            return nullptr;
        blur->shape.set(made.get(), true);
        EXPECT_TRUE(made->onPreload());
        return made.get();
    }

    // Full resolution, float targets, samples one pixel apart.
    void blurExactly()
    {
        blur->samples.downSampling.width.setValue(kavel::DownSamplingFactor::one);
        blur->samples.downSampling.height.setValue(kavel::DownSamplingFactor::one);
        blur->samples.distance.setSize(1.0 / pictureSide, 1.0 / pictureSide, true);
        blur->pixelType.setValue(graphics::PixelType::hdr32Bits);
    }

    kavel::Texture* modify(kavel::Texture& input)
    {
        return kavel::applyLayerModifiers(modifiers, {&input, nullptr, &canvas});
    }

    // The passes' pictures read without anisotropic filtering, which Mesa's
    // software rasterizer applies even to reads one texel to one pixel,
    // mixing in the neighbouring texels; the reference reads bilinearly.
    void readPassesBilinearly()
    {
        graphics::SamplingParameters bilinear;
        bilinear.anisotropy.setValue(1, false);
        blur->getDownSampler().setSamplingParameters(bilinear);
        if (auto* twoPasses = dynamic_cast<kavel::BlurShape2d*>(blur->shape.get()))
        {
            twoPasses->getFirstPassRenderer().setSamplingParameters(bilinear);
            twoPasses->getSecondPassRenderer().setSamplingParameters(bilinear);
        }
        if (auto* onePass = dynamic_cast<kavel::BlurShape1d*>(blur->shape.get()))
            onePass->getRenderer().setSamplingParameters(bilinear);
    }

    // The picture through the stack, drawn and read back; the passes made at
    // the first frame are read bilinearly at the second.
    std::vector<glm::vec4> blurPicture(const std::vector<glm::vec4>& picture)
    {
        FloatColourTexture input(gpu(), picture, pictureSide);
        modify(input.texture);
        readPassesBilinearly();
        kavel::Texture* result = modify(input.texture);
        EXPECT_NE(result, nullptr);
        if (result == nullptr)
            return {};
        return renderTexture(result, pictureSide, pictureSide);
    }

    std::vector<float> kernelValues() const
    {
        const qix::Float32Buffer& kernel = blur->getKernel();
        return {kernel.getData(), kernel.getData() + kernel.size()};
    }

    // Whether the pixels at least `margin` from each pictureSide lie within the
    // tolerance of the reference, and none is NaN anywhere.
    static ::testing::AssertionResult interiorNear(const std::vector<glm::vec4>& actual,
                                                   const std::vector<glm::vec4>& expected, int margin, float tolerance)
    {
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << actual.size() << " pixels instead of " << expected.size();
        for (int y = 0; y < pictureSide; ++y)
            for (int x = 0; x < pictureSide; ++x)
                for (int k = 0; k < 4; ++k)
                {
                    const float a = actual[static_cast<size_t>(y * pictureSide + x)][k];
                    const float e = expected[static_cast<size_t>(y * pictureSide + x)][k];
                    if (std::isnan(a))
                        return ::testing::AssertionFailure() << "NaN at " << x << ", " << y;
                    const bool inside =
                        x >= margin && y >= margin && x < pictureSide - margin && y < pictureSide - margin;
                    if (inside && !(std::abs(a - e) <= tolerance))
                        return ::testing::AssertionFailure()
                               << "pixel " << x << ", " << y << " channel " << k << " is " << a << " instead of " << e;
                }
        return ::testing::AssertionSuccess();
    }

    qix::OwnedVector<kavel::LayerModifier> modifiers;
    kavel::BlurLayerModifier* blur = nullptr;
    kavel::SimpleCanvas canvas;
};

// Each shape's passes against the CPU passes with its kernel: the white
// pixel stays where it was (the taps are centred) and spreads as the
// kernel says, and a picture with smooth and sharp changes matches inside.
TEST_F(BlurDrawing, TheSeparableAndDirectionalShapesMatchTheirConvolutionsWithCentredTaps)
{
    blurExactly();
    struct Case
    {
        const char* shape;
        double direction;
        bool horizontal, vertical;
    };
    const Case cases[] = {{"GaussianBlurShape", 0.0, true, true},
                          {"BoxBlurShape", 0.0, true, true},
                          {"DirectionalBlurShape", 0.0, true, false},
                          {"DirectionalBlurShape", M_PI / 2.0, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.shape) + " at " + juce::String(c.direction));
        kavel::BlurShape* shape = replaceShape(c.shape);
        ASSERT_NE(shape, nullptr);
        if (auto* directional = dynamic_cast<kavel::DirectionalBlurShape*>(shape))
            directional->direction.setValue(c.direction, true);
        for (const auto& picture : {whitePixelPicture(), testPicture()})
        {
            const std::vector<glm::vec4> blurred = blurPicture(picture);
            ASSERT_TRUE(rendered);
            const std::vector<float> kernel = kernelValues();
            ASSERT_EQ(kernel.size(), 16u);
            std::vector<glm::vec4> expected = picture;
            if (c.horizontal)
                expected = convolve(expected, kernel, {1.0f, 0.0f});
            if (c.vertical)
                expected = convolve(expected, kernel, {0.0f, 1.0f});
            EXPECT_TRUE(interiorNear(blurred, expected, 16, 1e-3f));
        }
        const std::vector<glm::vec4> white = blurPicture(whitePixelPicture());
        ASSERT_EQ(white.size(), static_cast<size_t>(pictureSide * pictureSide));
        glm::dvec2 weighted(0.0);
        double total = 0.0;
        for (int y = 0; y < pictureSide; ++y)
            for (int x = 0; x < pictureSide; ++x)
            {
                const double v = white[static_cast<size_t>(y * pictureSide + x)].r;
                weighted += v * glm::dvec2(x, y);
                total += v;
            }
        ASSERT_GT(total, 0.5);
        EXPECT_NEAR(weighted.x / total, 32.0, 1e-3);
        EXPECT_NEAR(weighted.y / total, 32.0, 1e-3);
    }
}

// What the modifier answers on its way: none without shape or input, the
// source itself or its reduced copy without steps, else the final mix; and
// the sizes it blurs at.
TEST_F(BlurDrawing, ItAnswersNoneTheSourceTheReducedCopyOrTheFinalMix)
{
    FloatColourTexture image(gpu(), uniformPicture({0.2f, 0.4f, 0.6f, 1.0f}), pictureSide);
    kavel::UniformTexture uniform;
    enum Answer
    {
        none,
        input,
        reducedCopy,
        finalMix
    };
    struct Case
    {
        const char* what;
        std::function<void(kavel::BlurLayerModifier&, kavel::SimpleCanvas&)> set;
        kavel::Texture* input;
        Answer answer;
        glm::ivec2 blurredAt;
    };
    FloatColourTexture* picture = &image;
    const auto factors = [](kavel::BlurLayerModifier& m, int64_t x, int64_t y) {
        m.samples.downSampling.link.setValue(false);
        m.samples.downSampling.width.setValue(x);
        m.samples.downSampling.height.setValue(y);
    };
    const Case cases[] = {
        {"no input", [](auto&, auto&) {}, nullptr, none, {16, 16}},
        {"defaults", [](auto&, auto&) {}, &picture->texture, finalMix, {16, 16}},
        {"no steps, full size, an image",
         [&](auto& m, auto&) {
             m.samples.number.setValue(0);
             factors(m, 0, 0);
         },
         &picture->texture,
         input,
         {64, 64}},
        {"no steps, full size, not an image",
         [&](auto& m, auto&) {
             m.samples.number.setValue(0);
             factors(m, 0, 0);
         },
         &uniform,
         reducedCopy,
         {64, 64}},
        {"no steps, reduced, masked by intensity",
         [](auto& m, auto&) {
             m.samples.number.setValue(0);
             m.intensity.setValue(0.5);
         },
         &picture->texture,
         reducedCopy,
         {16, 16}},
        {"a canvas without height",
         [](auto&, auto& c) {
             c.resolution = {64.0f, 0.0f};
         },
         &picture->texture,
         finalMix,
         {256, 256}},
        {"less than half a pixel",
         [&](auto& m, auto& c) {
             c.resolution = {64.0f, 16.0f};
             factors(m, 2, 6);
         },
         &picture->texture,
         finalMix,
         {16, 1}},
        {"full HD",
         [](auto&, auto& c) {
             c.resolution = {1920.0f, 1080.0f};
         },
         &picture->texture,
         finalMix,
         {480, 270}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<kavel::BlurLayerModifier> fresh =
            layerplugintest::makeByName<kavel::BlurLayerModifier>("BlurLayerModifier");
        ASSERT_NE(fresh.get(), nullptr);
        ASSERT_TRUE(fresh->onPreload());
        ASSERT_TRUE(fresh->shape.get()->onPreload());
        kavel::SimpleCanvas where;
        where.resolution = {64.0f, 64.0f};
        c.set(*fresh, where);
        kavel::Texture* answer = fresh->modify({c.input, nullptr, &where});
        const auto& copies = fresh->getDownSampler().outputTextures;
        switch (c.answer)
        {
            case none: EXPECT_EQ(answer, nullptr); break;
            case input: EXPECT_EQ(answer, c.input); break;
            case reducedCopy:
                ASSERT_FALSE(copies.empty());
                EXPECT_EQ(answer, copies.front().get());
                break;
            case finalMix:
                EXPECT_EQ(answer, &fresh->getFinalTexture());
                EXPECT_EQ(fresh->getFinalTexture().inputTexture.get(), c.input) << "the full-size input";
                break;
        }
        if (c.answer != none)
            EXPECT_EQ(fresh->getDownSampler().getResolution(), c.blurredAt);
        fresh->shape.get()->onUnload();
        fresh->onUnload();
    }
    blur->shape.set(nullptr, true);
    EXPECT_EQ(modify(image.texture), nullptr) << "no shape";
}

// The final mix by intensity, brightness and source level, on a uniform
// picture whose blur is the picture itself.
TEST_F(BlurDrawing, TheFinalMixFollowsIntensityBrightnessAndSourceLevel)
{
    blurExactly();
    const glm::vec4 colour(0.2f, 0.4f, 0.6f, 1.0f);
    const auto additiveBlend = [](const glm::vec4& source, const glm::vec4& destination) {
        const float alpha = destination.a + source.a * (1.0f - destination.a);
        return glm::vec4((glm::vec3(destination) * destination.a + glm::vec3(source) * source.a) / alpha, alpha);
    };
    struct Case
    {
        const char* what;
        double intensity, brightness, sourceLevel;
        glm::vec4 expected;
    };
    const Case cases[] = {
        {"intensity 0", 0.0, 0.5, 0.5, colour},
        {"intensity 1", 1.0, 0.0, 0.0, colour},
        {"brightness -1", 1.0, -1.0, 0.0, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"brightness +1", 1.0, 1.0, 0.0, glm::vec4(glm::vec3(colour) * std::exp(1.5f), 1.0f)},
        {"half the source", 1.0, 0.0, 0.5, additiveBlend({0.2f, 0.4f, 0.6f, 0.5f}, colour)},
        {"half the intensity", 0.5, -0.5, 0.0, glm::vec4(glm::vec3(colour) * 0.75f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        blur->intensity.setValue(c.intensity);
        blur->additionalBrightness.setValue(c.brightness);
        blur->getFinalTexture().sourceLevel.setValue(c.sourceLevel);
        const std::vector<glm::vec4> mixed = blurPicture(uniformPicture(colour));
        EXPECT_NEAR(blur->getFinalTexture().additionalBrightness.getValue(),
                    kavel::BlurLayerModifier::computeGain(c.brightness), 1e-12);
        EXPECT_TRUE(interiorNear(mixed, uniformPicture(c.expected), 16, 1e-4f));
    }
    EXPECT_NEAR(kavel::BlurLayerModifier::computeGain(1.0), 4.4817, 1e-4);
    EXPECT_DOUBLE_EQ(kavel::BlurLayerModifier::computeGain(-1.0), 0.0);
    EXPECT_DOUBLE_EQ(kavel::BlurLayerModifier::computeGain(0.0), 1.0);
    // Intensity 0 without mask is the input exactly, to the border.
    blur->intensity.setValue(0.0);
    const std::vector<glm::vec4> picture = testPicture();
    EXPECT_TRUE(interiorNear(blurPicture(picture), picture, 0, 0.0f));
}

// The kernel is computed once, again only after a change of the shape or of
// the number of steps, and stays out of date when the shape refuses.
TEST_F(BlurDrawing, TheKernelIsComputedAgainOnlyForANewShapeOrNumber)
{
    FloatColourTexture image(gpu(), uniformPicture({0.2f, 0.4f, 0.6f, 1.0f}), pictureSide);
    auto* counting = replaceShape<BlurTestCountingShape>("BlurTestCountingShape");
    ASSERT_NE(counting, nullptr);
    EXPECT_TRUE(blur->isKernelOutOfDate());
    ASSERT_NE(modify(image.texture), nullptr);
    EXPECT_EQ(counting->computed, 1);
    EXPECT_EQ(blur->getKernel().size(), 16);
    struct Case
    {
        const char* what;
        std::function<void()> change;
        int computedAfter;
    };
    const Case cases[] = {
        {"nothing", [] {}, 1},
        {"distance", [&] { blur->samples.distance.setSize(0.05, 0.05, true); }, 1},
        {"down-sampling", [&] { blur->samples.downSampling.width.setValue(kavel::DownSamplingFactor::oneOverTwo); }, 1},
        {"pixel type", [&] { blur->pixelType.setValue(graphics::PixelType::hdr16Bits); }, 1},
        {"brightness", [&] { blur->additionalBrightness.setValue(0.25); }, 1},
        {"number", [&] { blur->samples.number.setValue(7); }, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_NE(modify(image.texture), nullptr);
        EXPECT_EQ(counting->computed, c.computedAfter);
        EXPECT_FALSE(blur->isKernelOutOfDate());
    }
    EXPECT_EQ(blur->getKernel().size(), 8);

    auto* refusing = replaceShape<BlurTestCountingShape>("BlurTestCountingShape");
    ASSERT_NE(refusing, nullptr);
    refusing->refuses = true;
    EXPECT_EQ(modify(image.texture), nullptr);
    EXPECT_EQ(modify(image.texture), nullptr);
    EXPECT_EQ(refusing->computed, 2) << "asked again at each frame";
    EXPECT_TRUE(blur->isKernelOutOfDate());
    refusing->refuses = false;
    EXPECT_NE(modify(image.texture), nullptr);
    EXPECT_FALSE(blur->isKernelOutOfDate());
}

// On a full-HD canvas the default blur runs at a quarter of each side, and
// its output still reports the resolution of its input.
TEST_F(BlurDrawing, TheOutputReportsTheInputsResolution)
{
    FloatColourTexture image(gpu(), testPicture(), pictureSide);
    canvas.resolution = {1920.0f, 1080.0f};
    ASSERT_EQ(modify(image.texture), &blur->getFinalTexture());
    EXPECT_EQ(blur->getDownSampler().getResolution(), glm::ivec2(480, 270));
    const qix::Ref<BlurTestResolutionProbe> probe =
        layerplugintest::makeByName<BlurTestResolutionProbe>("BlurTestResolutionProbe");
    ASSERT_NE(probe.get(), nullptr);
    probe->probed.set(&blur->getFinalTexture(), true);
    const std::vector<glm::vec4> output = renderTexture(probe.get(), 1);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0], glm::vec4(pictureSide, pictureSide, 0.0f, 1.0f)) << "the input's resolution";
    probe->probed.set(blur->getFinalTexture().blurredTexture.get(), true);
    const std::vector<glm::vec4> blurred = renderTexture(probe.get(), 1);
    ASSERT_EQ(blurred.size(), 1u);
    EXPECT_EQ(blurred[0], glm::vec4(480.0f, 270.0f, 0.0f, 1.0f)) << "the blurred picture's own";
}

// A number of steps far beyond any blur's (a typing slip, "+oo") takes the
// largest kernel a texture buffer holds everywhere, not gigabytes. The shape
// refuses, so that nothing is drawn with it.
TEST_F(BlurDrawing, AHugeNumberOfStepsTakesTheLargestKernel)
{
    FloatColourTexture image(gpu(), uniformPicture({0.2f, 0.4f, 0.6f, 1.0f}), pictureSide);
    auto* refusing = replaceShape<BlurTestCountingShape>("BlurTestCountingShape");
    ASSERT_NE(refusing, nullptr);
    refusing->refuses = true;
    for (const int number : {65535, 65536, 1 << 30, std::numeric_limits<int>::max()})
    {
        SCOPED_TRACE(number);
        blur->samples.number.setValue(number);
        EXPECT_EQ(blur->samples.number.getValue(), number) << "the stored number stays as it was set";
        EXPECT_EQ(modify(image.texture), nullptr);
        EXPECT_EQ(blur->getKernel().size(), 65536);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
