// The sharpen, emboss, Sobel, colour separation and pixelate modifiers drawn
// on the test bed into 32 x 32 float targets, against their steps on the
// CPU; and the pixelate's grid, computed on the CPU from the canvas.

#include "Plugins/Layer/Modifier/Stylize/StylizeTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Canvas.h>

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
using namespace stylizetest;

constexpr int pictureSide = 32;
constexpr float pixel = 1.0f / pictureSide;

// Colour, alpha and both steps and ramps, so that every kernel sees
// something.
const Picture& fixturePicture()
{
    static const Picture picture = makePicture(pictureSide, [](int x, int y) {
        return glm::vec4(static_cast<float>(x) / 31.0f, static_cast<float>(y) / 31.0f,
                         static_cast<float>((x + 2 * y) % 7) / 6.0f,
                         0.4f + 0.6f * static_cast<float>((3 * x + y) % 5) / 4.0f);
    });
    return picture;
}

const Picture& flatPicture()
{
    static const Picture picture = makePicture(pictureSide, [](int, int) { return glm::vec4(0.3f, 0.6f, 0.2f, 1.0f); });
    return picture;
}

// A vertical step edge between two opaque colours.
const Picture& stepPicture()
{
    static const Picture picture = makePicture(pictureSide, [](int x, int) {
        return x < pictureSide / 2 ? glm::vec4(0.1f, 0.2f, 0.3f, 1.0f) : glm::vec4(0.9f, 0.8f, 0.7f, 1.0f);
    });
    return picture;
}

// An opaque ramp steep enough for the emboss to leave [0, 1].
const Picture& rampPicture()
{
    static const Picture picture = makePicture(pictureSide, [](int x, int y) {
        return glm::vec4(static_cast<float>(x) / 4.0f, static_cast<float>(y) / 8.0f, 0.5f, 1.0f);
    });
    return picture;
}

// Black, and red 0.25 from the middle on: the gradient's luminance at the
// step is exactly 4 x 0.25 x 0.2126.
const Picture& redStepPicture()
{
    static const Picture picture = makePicture(pictureSide, [](int x, int) {
        return x < pictureSide / 2 ? glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(0.25f, 0.0f, 0.0f, 1.0f);
    });
    return picture;
}

class StylizeBlockDrawing : public StylizeDrawing
{
protected:
    void SetUp() override
    {
        StylizeDrawing::SetUp();
        canvas.resolution = {static_cast<float>(pictureSide), static_cast<float>(pictureSide)};
    }

    void TearDown() override
    {
        for (int i = 0; i < modifiers.size(); ++i)
            modifiers[i]->onUnload();
        modifiers.clear(false);
        StylizeDrawing::TearDown();
    }

    kavel::ModifiedTextureLayerModifier* make(const char* className)
    {
        for (int i = 0; i < modifiers.size(); ++i)
            modifiers[i]->onUnload();
        modifiers.clear(false);
        auto* made = append<kavel::ModifiedTextureLayerModifier>(modifiers, className);
        if (made != nullptr)
            EXPECT_TRUE(made->onPreload());
        return made;
    }

    // The picture through the stack, drawn and read back; `result` receives
    // what the stack gave.
    Picture draw(const Picture& picture, kavel::Texture** result = nullptr)
    {
        NearestPicture input(gpu(), picture, pictureSide);
        kavel::Texture* out = kavel::applyLayerModifiers(modifiers, {&input.texture.texture, nullptr, &canvas});
        if (result != nullptr)
            *result = out;
        EXPECT_NE(out, nullptr);
        return out != nullptr ? renderTexture(out, pictureSide, pictureSide) : Picture();
    }

    // The reference at every pixel centre, premultiplied as a draw writes.
    static Picture expected(const std::function<glm::vec4(const glm::vec2&)>& at)
    {
        Picture out;
        for (int y = 0; y < pictureSide; ++y)
            for (int x = 0; x < pictureSide; ++x)
                out.push_back(at(pixelCentre(x, y, pictureSide, pictureSide)));
        return premultiplied(out);
    }

    qix::OwnedVector<kavel::LayerModifier> modifiers;
    kavel::SimpleCanvas canvas;
};

template <class T>
T* blockOf(kavel::ModifiedTextureLayerModifier* modifier)
{
    return modifier != nullptr ? dynamic_cast<T*>(modifier->getShader()) : nullptr;
}

// Each case sets up its modifier and gives its reference at a texture
// coordinate, reading the picture plainly or through the default wrap modes.
struct BlockCase
{
    const char* what;
    const char* modifier;
    const Picture* picture;
    float intensity;
    std::function<void(kavel::ModifiedTextureLayerModifier&)> setUp;
    std::function<glm::vec4(const Reader& plain, const Reader& wrapped, const glm::vec2& p, float intensity)> reference;
};

void setStep(kavel::Canvas2dSize& size)
{
    size.setSize(pixel, pixel, true);
}

TEST_F(StylizeBlockDrawing, EveryBlockMatchesItsReference)
{
    const glm::vec2 step(pixel);
    const auto sharpenCase = [](bool more) {
        return [more](kavel::ModifiedTextureLayerModifier& m) {
            auto* block = blockOf<kavel::SharpenModifiedTexture>(&m);
            setStep(block->size);
            block->sharpenMore.setValue(more, true);
        };
    };
    const auto embossCase = [](int type) {
        return [type](kavel::ModifiedTextureLayerModifier& m) {
            auto* block = blockOf<kavel::EmbossModifiedTexture>(&m);
            setStep(block->size);
            block->type.setValue(type);
        };
    };
    const auto sobelCase = [](SobelParameters s, int mode) {
        return [s, mode](kavel::ModifiedTextureLayerModifier& m) {
            auto* block = blockOf<kavel::SobelModifiedTexture>(&m);
            setStep(block->size);
            block->threshold.setValue(s.threshold, true);
            block->edgesColor.setValue(s.edgesColor.r, s.edgesColor.g, s.edgesColor.b, s.edgesColor.a);
            block->colorizeEdgesWithSource.setValue(s.colorizeEdgesWithSource, true);
            block->sourceLevel.setValue(s.sourceLevel, true);
            static_cast<kavel::SobelLayerModifier&>(m).blendingMode.setValue(mode);
        };
    };
    const auto separateCase = [](SeparateParameters s) {
        return [s](kavel::ModifiedTextureLayerModifier& m) {
            auto* block = blockOf<kavel::RGBSeparateModifiedTexture>(&m);
            setStep(block->size);
            block->sourceLevel.setValue(s.sourceLevel, true);
            block->hue.setValue(s.hue, true);
            block->scale.setValue(s.scale, true);
            block->radius.setSize(s.radius.x, s.radius.y, s.radius.z);
            block->redAngle.setValue(s.angles.x, true);
            block->greenAngle.setValue(s.angles.y, true);
            block->blueAngle.setValue(s.angles.z, true);
            block->normalized.setValue(s.normalized, true);
            block->alphaProcessing.setValue(s.conserveAlpha ? 1 : 0);
        };
    };
    const auto aberrationCase = [](int iteration, float distortion) {
        return [iteration, distortion](kavel::ModifiedTextureLayerModifier& m) {
            auto* block = blockOf<kavel::ChromaticAberrationModifiedTexture>(&m);
            block->iteration.setValue(iteration, true);
            block->distortion.setValue(distortion, true);
        };
    };
    const auto pixelateCase = [](int mode, double value) {
        return [mode, value](kavel::ModifiedTextureLayerModifier& m) {
            auto& pixelate = static_cast<kavel::PixelateLayerModifier&>(m);
            pixelate.mode.setValue(mode);
            pixelate.value.setValue(value, true);
        };
    };

    SobelParameters sobelDefaults;
    sobelDefaults.step = step;
    SobelParameters atThreshold = sobelDefaults, aboveThreshold = sobelDefaults;
    atThreshold.threshold = 0.2126f;
    aboveThreshold.threshold = 0.2127f;
    SobelParameters colourised = sobelDefaults;
    colourised.colorizeEdgesWithSource = true;
    colourised.edgesColor = {0.2f, 0.9f, 0.4f, 0.6f};
    colourised.threshold = 0.1f;
    SobelParameters overNormal = sobelDefaults, overScreen = sobelDefaults;
    overNormal.sourceLevel = overScreen.sourceLevel = 0.5f;
    overNormal.edgesColor = overScreen.edgesColor = {0.8f, 0.3f, 0.1f, 0.7f};
    overNormal.threshold = overScreen.threshold = 0.1f;
    overScreen.mode = Blend::screen;

    SeparateParameters still;
    still.size = step;
    still.radius = glm::vec3(0.0f);
    still.scale = 0.0f;
    SeparateParameters defaults;
    defaults.size = step;
    SeparateParameters sourceOnly = defaults;
    sourceOnly.sourceLevel = 1.0f;
    // Whole-pixel shifts: right, up, left.
    SeparateParameters conserving = still;
    conserving.radius = glm::vec3(2.0f);
    conserving.angles = {0.0f, 1.5707963f, 3.1415927f};
    conserving.conserveAlpha = true;
    SeparateParameters turned = still;
    turned.hue = 1.0f / 12.0f;
    SeparateParameters normalised = conserving;
    normalised.normalized = true;
    normalised.hue = 0.3f;

    const glm::vec2 centre(0.5f);
    const BlockCase cases[] = {
        {"sharpen", "SharpenLayerModifier", &fixturePicture(), 1.0f, sharpenCase(false),
         [&](auto& read, auto&, auto& p, float i) { return sharpen(read, p, step, false, i); }},
        {"sharpen more", "SharpenLayerModifier", &fixturePicture(), 0.7f, sharpenCase(true),
         [&](auto& read, auto&, auto& p, float i) { return sharpen(read, p, step, true, i); }},
        {"sharpen keeps a flat colour", "SharpenLayerModifier", &flatPicture(), 1.0f, sharpenCase(false),
         [](auto&, auto&, auto&, float) { return glm::vec4(0.3f, 0.6f, 0.2f, 1.0f); }},
        {"sharpen more keeps a flat colour", "SharpenLayerModifier", &flatPicture(), 1.0f, sharpenCase(true),
         [](auto&, auto&, auto&, float) { return glm::vec4(0.3f, 0.6f, 0.2f, 1.0f); }},
        {"sharpen clamps a step", "SharpenLayerModifier", &stepPicture(), 1.0f, sharpenCase(true),
         [&](auto& read, auto&, auto& p, float i) { return sharpen(read, p, step, true, i); }},
        {"emboss", "EmbossLayerModifier", &fixturePicture(), 1.0f, embossCase(0),
         [&](auto& read, auto&, auto& p, float i) { return emboss(read, p, step, 0, i); }},
        {"edge detection", "EmbossLayerModifier", &fixturePicture(), 0.6f, embossCase(1),
         [&](auto& read, auto&, auto& p, float i) { return emboss(read, p, step, 1, i); }},
        {"emboss of a flat opaque picture", "EmbossLayerModifier", &flatPicture(), 1.0f, embossCase(0),
         [](auto&, auto&, auto&, float) { return glm::vec4(0.5f, 0.5f, 0.5f, 1.0f); }},
        {"edge detection of a flat opaque picture", "EmbossLayerModifier", &flatPicture(), 1.0f, embossCase(1),
         [](auto&, auto&, auto&, float) { return glm::vec4(0.5f, 0.5f, 0.5f, 1.0f); }},
        {"emboss of a ramp, unclamped", "EmbossLayerModifier", &rampPicture(), 1.0f, embossCase(0),
         [&](auto& read, auto&, auto& p, float i) { return emboss(read, p, step, 0, i); }},
        {"edge detection of a ramp", "EmbossLayerModifier", &rampPicture(), 1.0f, embossCase(1),
         [&](auto& read, auto&, auto& p, float i) { return emboss(read, p, step, 1, i); }},
        {"Sobel at its defaults", "SobelLayerModifier", &stepPicture(), 1.0f,
         sobelCase(sobelDefaults, kavel::BlendingMode::normal),
         [&](auto& read, auto&, auto& p, float i) { return sobel(read, p, sobelDefaults, i); }},
        {"Sobel at the threshold", "SobelLayerModifier", &redStepPicture(), 1.0f,
         sobelCase(atThreshold, kavel::BlendingMode::normal),
         [&](auto& read, auto&, auto& p, float i) { return sobel(read, p, atThreshold, i); }},
        {"Sobel just above the threshold", "SobelLayerModifier", &redStepPicture(), 1.0f,
         sobelCase(aboveThreshold, kavel::BlendingMode::normal),
         [&](auto& read, auto&, auto& p, float i) { return sobel(read, p, aboveThreshold, i); }},
        {"Sobel in the source's colours", "SobelLayerModifier", &fixturePicture(), 1.0f,
         sobelCase(colourised, kavel::BlendingMode::normal),
         [&](auto& read, auto&, auto& p, float i) { return sobel(read, p, colourised, i); }},
        {"Sobel over half the source, normal", "SobelLayerModifier", &fixturePicture(), 0.8f,
         sobelCase(overNormal, kavel::BlendingMode::normal),
         [&](auto& read, auto&, auto& p, float i) { return sobel(read, p, overNormal, i); }},
        {"Sobel over half the source, screen", "SobelLayerModifier", &fixturePicture(), 1.0f,
         sobelCase(overScreen, kavel::BlendingMode::screen),
         [&](auto& read, auto&, auto& p, float i) { return sobel(read, p, overScreen, i); }},
        // Pass-through has no technique: it blends as normal.
        {"Sobel passing through", "SobelLayerModifier", &fixturePicture(), 1.0f,
         sobelCase(overNormal, kavel::BlendingMode::passThrough),
         [&](auto& read, auto&, auto& p, float i) { return sobel(read, p, overNormal, i); }},
        {"RGB Separate without shift or scale", "RGBSeparateLayerModifier", &fixturePicture(), 1.0f,
         separateCase(still), [](auto& read, auto&, auto& p, float) { return read(p); }},
        {"RGB Separate at its defaults", "RGBSeparateLayerModifier", &fixturePicture(), 1.0f, separateCase(defaults),
         [&](auto&, auto& wrapped, auto& p, float i) { return rgbSeparate(wrapped, p, defaults, i); }},
        {"RGB Separate at its defaults, half the mask", "RGBSeparateLayerModifier", &fixturePicture(), 0.5f,
         separateCase(defaults),
         [&](auto&, auto& wrapped, auto& p, float i) { return rgbSeparate(wrapped, p, defaults, i); }},
        {"RGB Separate at source level 1", "RGBSeparateLayerModifier", &fixturePicture(), 1.0f,
         separateCase(sourceOnly), [](auto&, auto& wrapped, auto& p, float) { return wrapped(p); }},
        {"RGB Separate conserving alpha", "RGBSeparateLayerModifier", &fixturePicture(), 1.0f, separateCase(conserving),
         [&](auto&, auto& wrapped, auto& p, float i) { return rgbSeparate(wrapped, p, conserving, i); }},
        {"RGB Separate at hue 1/12", "RGBSeparateLayerModifier", &fixturePicture(), 1.0f, separateCase(turned),
         [&](auto&, auto& wrapped, auto& p, float i) { return rgbSeparate(wrapped, p, turned, i); }},
        {"RGB Separate normalised", "RGBSeparateLayerModifier", &redStepPicture(), 1.0f, separateCase(normalised),
         [&](auto&, auto& wrapped, auto& p, float i) { return rgbSeparate(wrapped, p, normalised, i); }},
        {"chromatic aberration without distortion", "ChromaticAberrationLayerModifier", &fixturePicture(), 1.0f,
         aberrationCase(3, 0.0f), [](auto& read, auto&, auto& p, float) { return read(p); }},
        {"chromatic aberration at its defaults", "ChromaticAberrationLayerModifier", &fixturePicture(), 1.0f,
         aberrationCase(3, 1.0f),
         [&](auto& read, auto& wrapped, auto& p,
             float i) { return chromaticAberration(read, wrapped, p, centre, 3, 1.0f, 1.0f, 0.0f, i); }},
        {"chromatic aberration, strong, one iteration", "ChromaticAberrationLayerModifier", &fixturePicture(), 0.75f,
         aberrationCase(1, -20.0f),
         [&](auto& read, auto& wrapped, auto& p,
             float i) { return chromaticAberration(read, wrapped, p, centre, 1, -20.0f, 1.0f, 0.0f, i); }},
        {"pixelate by 4", "PixelateLayerModifier", &fixturePicture(), 1.0f, pixelateCase(0, 4.0),
         [](auto& read, auto&, auto& p, float i) { return pixelate(read, p, glm::vec2(8.0f), i); }},
        {"pixelate by 1", "PixelateLayerModifier", &fixturePicture(), 1.0f, pixelateCase(0, 1.0),
         [](auto& read, auto&, auto& p, float) { return read(p); }},
        {"pixelate by 4, half the mask", "PixelateLayerModifier", &fixturePicture(), 0.5f, pixelateCase(0, 4.0),
         [](auto& read, auto&, auto& p, float i) { return pixelate(read, p, glm::vec2(8.0f), i); }},
        {"pixelate 5 cells across", "PixelateLayerModifier", &fixturePicture(), 1.0f, pixelateCase(1, 5.0),
         [](auto& read, auto&, auto& p, float i) { return pixelate(read, p, glm::vec2(5.0f), i); }},
        {"pixelate 3 cells down", "PixelateLayerModifier", &fixturePicture(), 1.0f, pixelateCase(2, 3.0),
         [](auto& read, auto&, auto& p, float i) { return pixelate(read, p, glm::vec2(3.0f), i); }},
    };
    for (const BlockCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::ModifiedTextureLayerModifier* modifier = make(c.modifier);
        ASSERT_NE(modifier, nullptr);
        c.setUp(*modifier);
        modifier->intensity.setValue(c.intensity);
        const Picture& picture = *c.picture;
        const Reader plain = [&](const glm::vec2& p) { return readNearest(picture, pictureSide, p); };
        const Reader wrapped = [&](const glm::vec2& p) { return readTransparentOutside(picture, pictureSide, p); };
        const Picture drawn = draw(picture);
        EXPECT_TRUE(
            near(drawn, expected([&](const glm::vec2& p) { return c.reference(plain, wrapped, p, c.intensity); })));
        // No mask, no change, whatever the parameters.
        modifier->intensity.setValue(0.0);
        EXPECT_TRUE(near(draw(picture), premultiplied(picture))) << "mask 0";
    }
}

TEST_F(StylizeBlockDrawing, TheReferencesSeeWhatTheCasesClaim)
{
    // The threshold case draws edges, the case just above none.
    const Reader read = [](const glm::vec2& p) { return readNearest(redStepPicture(), pictureSide, p); };
    SobelParameters s;
    s.step = glm::vec2(pixel);
    s.threshold = 0.2126f;
    int edges = 0;
    for (int x = 0; x < pictureSide; ++x)
        edges += sobel(read, pixelCentre(x, 5, pictureSide, pictureSide), s, 1.0f).a > 0.0f ? 1 : 0;
    EXPECT_EQ(edges, 2);
    s.threshold = 0.2127f;
    for (int x = 0; x < pictureSide; ++x)
        EXPECT_EQ(sobel(read, pixelCentre(x, 5, pictureSide, pictureSide), s, 1.0f).a, 0.0f);
    // The primary at hue 1/12 lies between red and green.
    const glm::vec3 primary = glm::normalize(hslToRgb(1.0f / 12.0f, 1.0f, 0.5f));
    EXPECT_NEAR(primary.r, 0.894f, 1e-3f);
    EXPECT_NEAR(primary.g, 0.447f, 1e-3f);
    EXPECT_NEAR(primary.b, 0.0f, 1e-6f);
    // One iteration takes three samples, at 0, 1/3 and 2/3.
    std::vector<float> samples;
    chromaticAberration(read, read, glm::vec2(0.3f), glm::vec2(0.5f), 1, 1.0f, 1.0f, 0.0f, 1.0f, &samples);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_FLOAT_EQ(samples[0], 0.0f);
    EXPECT_FLOAT_EQ(samples[1], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(samples[2], 2.0f / 3.0f);
    // The Sobel at its defaults: opaque black edges on transparent black.
    const Reader steps = [](const glm::vec2& p) { return readNearest(stepPicture(), pictureSide, p); };
    s.threshold = 0.4f;
    for (int x = 0; x < pictureSide; ++x)
    {
        const glm::vec4 c = sobel(steps, pixelCentre(x, 5, pictureSide, pictureSide), s, 1.0f);
        EXPECT_EQ(glm::vec3(c), glm::vec3(0.0f));
        EXPECT_EQ(c.a, x == pictureSide / 2 - 1 || x == pictureSide / 2 ? 1.0f : 0.0f) << x;
    }
}

TEST_F(StylizeBlockDrawing, ConservingAlphaKeepsAnOpaquePixelOpaque)
{
    const Picture opaque = makePicture(pictureSide, [](int x, int y) {
        return glm::vec4(0.5f, static_cast<float>(x) / 31.0f, static_cast<float>(y) / 31.0f, 1.0f);
    });
    kavel::ModifiedTextureLayerModifier* modifier = make("RGBSeparateLayerModifier");
    ASSERT_NE(modifier, nullptr);
    auto* block = blockOf<kavel::RGBSeparateModifiedTexture>(modifier);
    setStep(block->size);
    block->alphaProcessing.setValue(kavel::RGBSeparateAlphaProcessing::conserveAlpha);
    const Picture drawn = draw(opaque);
    ASSERT_EQ(drawn.size(), opaque.size());
    for (const glm::vec4& c : drawn)
        ASSERT_EQ(c.a, 1.0f);
}

TEST_F(StylizeBlockDrawing, ANewPixelateShowsItsInputUnchangedAndSoDoesAZeroSidedCanvas)
{
    struct Case
    {
        const char* what;
        int mode;
        double value;
        glm::vec2 resolution;
    };
    const Case cases[] = {{"new", kavel::PixelateMode::downscaleFactor, 0.0, {32.0f, 32.0f}},
                          {"new, cells across", kavel::PixelateMode::numPixelsWidth, 0.0, {32.0f, 32.0f}},
                          {"negative", kavel::PixelateMode::numPixelsHeight, -3.0, {32.0f, 32.0f}},
                          {"zero-wide canvas, cells across", kavel::PixelateMode::numPixelsWidth, 4.0, {0.0f, 32.0f}},
                          {"zero-wide canvas, cells down", kavel::PixelateMode::numPixelsHeight, 4.0, {0.0f, 32.0f}},
                          {"zero-wide canvas, factor", kavel::PixelateMode::downscaleFactor, 4.0, {0.0f, 32.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* modifier = dynamic_cast<kavel::PixelateLayerModifier*>(make("PixelateLayerModifier"));
        ASSERT_NE(modifier, nullptr);
        if (c.value == 0.0)
            EXPECT_EQ(modifier->value.getValue(), 0.0);
        modifier->mode.setValue(c.mode);
        modifier->value.setValue(c.value, true);
        canvas.resolution = c.resolution;
        kavel::Texture* result = nullptr;
        const Picture drawn = draw(fixturePicture(), &result);
        EXPECT_NE(result, modifier->getShaderIfMade());
        EXPECT_TRUE(near(drawn, premultiplied(fixturePicture())));
    }
}

TEST_F(StylizeBlockDrawing, TheSobelsOwnModeChoosesTheSharedTechniqueAndPassThroughBlendsAsNormal)
{
    auto* sobel = dynamic_cast<kavel::SobelLayerModifier*>(make("SobelLayerModifier"));
    ASSERT_NE(sobel, nullptr);
    NearestPicture input(gpu(), flatPicture(), pictureSide);
    kavel::GraphicsStandardResources* resources = kavel::GraphicsStandardResources::getInstance();
    ASSERT_NE(resources, nullptr);
    struct Case
    {
        int mode;
        int technique;
    };
    const Case cases[] = {{kavel::BlendingMode::normal, kavel::BlendingMode::normal},
                          {kavel::BlendingMode::screen, kavel::BlendingMode::screen},
                          {kavel::BlendingMode::passThrough, kavel::BlendingMode::normal},
                          {kavel::BlendingMode::linearDodge, kavel::BlendingMode::linearDodge}};
    for (const Case& c : cases)
    {
        sobel->blendingMode.setValue(c.mode);
        kavel::Texture* result = kavel::applyLayerModifiers(modifiers, {&input.texture.texture, nullptr, &canvas});
        auto* block = dynamic_cast<kavel::SobelModifiedTexture*>(result);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->blendingMode.get(), resources->getBlendingModeTechnique(c.technique)) << c.mode;
        EXPECT_NE(block->blendingMode.get(), nullptr);
    }
    // Without input, none, and the technique is left alone.
    EXPECT_EQ(sobel->modify({nullptr, nullptr, &canvas}), nullptr);
}

// The grid on the CPU: canvases of full size need no draw.
class PixelateGrid : public StylizeBlockDrawing
{
};

TEST_F(PixelateGrid, ItFollowsTheCanvasAndTheModeAndStaysQuietWhileNothingChanges)
{
    struct Case
    {
        int mode;
        double value;
        glm::vec2 canvas;
        glm::vec2 grid;
    };
    const Case cases[] = {{kavel::PixelateMode::downscaleFactor, 8.0, {1920.0f, 1080.0f}, {240.0f, 135.0f}},
                          {kavel::PixelateMode::numPixelsWidth, 10.0, {1920.0f, 1080.0f}, {10.0f, 5.625f}},
                          {kavel::PixelateMode::numPixelsHeight, 10.0, {1080.0f, 1920.0f}, {5.625f, 10.0f}},
                          {kavel::PixelateMode::downscaleFactor, 1.0, {32.0f, 16.0f}, {32.0f, 16.0f}}};
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.5f, 0.5f, 1.0f}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        auto* modifier = dynamic_cast<kavel::PixelateLayerModifier*>(make("PixelateLayerModifier"));
        ASSERT_NE(modifier, nullptr);
        modifier->mode.setValue(c.mode);
        modifier->value.setValue(c.value, true);
        canvas.resolution = c.canvas;
        auto* block =
            dynamic_cast<kavel::PixelateModifiedTexture*>(modifier->modify({&input.texture, nullptr, &canvas}));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->downscaledResolution.x.getValue(), c.grid.x);
        EXPECT_EQ(block->downscaledResolution.y.getValue(), c.grid.y);
        // Frame after frame on the same canvas: no change notification.
        const uint64_t before = block->getNumChanges();
        const uint64_t modifierBefore = modifier->getNumChanges();
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(modifier->modify({&input.texture, nullptr, &canvas}), block);
        EXPECT_EQ(block->getNumChanges(), before);
        EXPECT_EQ(modifier->getNumChanges(), modifierBefore);
        // Another aspect moves the grid.
        canvas.resolution = {c.canvas.x, c.canvas.y * 2.0f};
        EXPECT_EQ(modifier->modify({&input.texture, nullptr, &canvas}), block);
        EXPECT_GT(block->getNumChanges(), before);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
