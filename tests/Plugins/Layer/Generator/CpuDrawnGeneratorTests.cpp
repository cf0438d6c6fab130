#include "Plugins/Layer/Generator/ProceduralTestSupport.h"

#include <Plugins/Layer/Generator/CpuDrawnGenerators.h>

#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Device/DeviceIdentifier.h>
#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Stage/VideoProjector.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>

#include <graphics/JuceImageColor2dBuffer.h>

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A picture drawn on the processor that counts its drawings: a red top row
// over blue. Its drawing change count is the test's to set; `note` is a
// member of its own.
class CountedDrawingGenerator : public kavel::JuceBasedLayerGenerator
{
public:
    qix::StringObject note;
    int64_t drawingCount = 0;
    int draws = 0;
    glm::vec2 drawnSize{0.0f};

    int64_t getDrawingChangeCount() const override { return drawingCount; }
    void drawImage(juce::Graphics& graphics, const glm::vec2& size) override
    {
        ++draws;
        drawnSize = size;
        graphics.fillAll(juce::Colours::blue);
        graphics.setColour(juce::Colours::red);
        graphics.fillRect(0, 0, static_cast<int>(size.x), 1);
    }

    QIX_CLASS(CountedDrawingGenerator, JuceBasedLayerGenerator, .members = {{QIX_MEMBER(note)}})
};

// An output that presents nothing: the tests read its signal monitor.
class PatternTestOutput : public kavel::VideoOutputDevice
{
public:
    using VideoOutputDevice::VideoOutputDevice;
    void present(kavel::GraphicsRenderer& /*renderer*/, kavel::Texture& /*texture*/) override {}

    QIX_CLASS(PatternTestOutput, VideoOutputDevice)
};

class CpuDrawnTestClasses : public qix::Library
{
public:
    CpuDrawnTestClasses()
    {
        declare<CountedDrawingGenerator>();
        declare<PatternTestOutput>();
    }
    juce::String getName() const override { return "CpuDrawnTest"; }
};

// 8-bit straight colours of JUCE images.
struct Pixel
{
    int r = 0, g = 0, b = 0, a = 0;
};

Pixel pixelOf(const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const juce::Colour c = data.getPixelColour(x, y);
    return {c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()};
}

::testing::AssertionResult near(const Pixel& p, const Pixel& q, int tolerance)
{
    if (std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance
        && std::abs(p.a - q.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ") for (" << q.r
                                         << ", " << q.g << ", " << q.b << ", " << q.a << ")";
}

// The pixels of the box whose alpha or red is not 0.
int coveredPixels(const juce::Image& image, const juce::Rectangle<int>& box)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    int covered = 0;
    const juce::Rectangle<int> inside = box.getIntersection(image.getBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
        {
            const juce::PixelARGB p = *reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(x, y));
            if (p.getRed() != 0 || (p.getAlpha() != 0 && p.getAlpha() != 255))
                ++covered;
        }
    return covered;
}

// The number of pixels in which two images of one size differ.
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour(x, y) != db.getPixelColour(x, y))
                ++differing;
    return differing;
}

// What JUCE draws of the text in white with the font over a transparent
// image, fitted into the whole image on at most 10 lines.
juce::Image drawnText(int width, int height, const juce::String& text, const juce::Font& font,
                      juce::Justification justification)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawFittedText(text, 0, 0, width, height, justification, 10, 0.0f);
    return image;
}

class CpuDrawnGenerators : public proceduraltest::ProceduralGeneratorTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ProceduralGeneratorTest::addLibraries(top);
        top.addSubLibrary(new CpuDrawnTestClasses());
    }

    // The image the generator drew last.
    static juce::Image imageOf(const kavel::JuceBasedLayerGenerator& generator)
    {
        const auto* buffer = dynamic_cast<const graphics::JuceImageColor2dBuffer*>(generator.getColorBuffer());
        return buffer != nullptr ? buffer->getImage() : juce::Image();
    }

    // A test pattern shown by the layer at the size with every part off.
    kavel::TestPatternLayerGenerator* showBarePattern(int w, int h)
    {
        auto* pattern = show<kavel::TestPatternLayerGenerator>("TestPatternLayerGenerator", w, h);
        for (kavel::TestPatternComponent* c : std::initializer_list<kavel::TestPatternComponent*>{
                 &pattern->grid, &pattern->cornerCircles, &pattern->centeredCircles, &pattern->diagonals,
                 &pattern->edges, &pattern->corners, &pattern->labelText, &pattern->resolutionText})
            c->enable.setValue(false, true);
        return pattern;
    }

    // The image the pattern draws at its resolution.
    juce::Image drawPattern(kavel::TestPatternLayerGenerator& pattern)
    {
        EXPECT_NE(pattern.updateTexture(), nullptr);
        return imageOf(pattern);
    }

    const kavel::FrameInformation& frame() { return task->context.frameInformation; }
};

// The image is drawn when its size, the drawing change count or a member of
// the derived class changed, after an unload and a preload, and not
// otherwise; each image bears the generator's name at its drawing.
TEST_F(CpuDrawnGenerators, TheImageIsDrawnAgainOnlyWhenItsSizeItsDrawingCountOrAMemberOfItsOwnChanged)
{
    auto* counted = show<CountedDrawingGenerator>("CountedDrawingGenerator", 0, 0);
    ASSERT_NE(counted, nullptr);
    counted->label.setValue("first", true);
    ASSERT_NE(counted->updateTexture(), nullptr);
    EXPECT_EQ(counted->draws, 1);
    EXPECT_EQ(counted->drawnSize, glm::vec2(1.0f, 1.0f)) << "a side of 0 draws one pixel";
    ASSERT_NE(counted->getColorBuffer(), nullptr);
    EXPECT_EQ(counted->getColorBuffer()->getName(), counted->getFriendlyName());
    counted->updateTexture();
    EXPECT_EQ(counted->draws, 1) << "same size, same count";

    counted->resolution.width.setValue(1920, true);
    counted->updateTexture();
    EXPECT_EQ(counted->draws, 2);
    EXPECT_EQ(counted->drawnSize, glm::vec2(1920.0f, 1.0f));
    EXPECT_EQ(imageOf(*counted).getWidth(), 1920);

    counted->note.setValue("changed", true);
    counted->updateTexture();
    EXPECT_EQ(counted->draws, 3) << "a member of the derived class";

    counted->label.setValue("second", true);
    counted->updateTexture();
    EXPECT_EQ(counted->draws, 3) << "the label is none of the derived class's members";
    ++counted->drawingCount;
    counted->updateTexture();
    EXPECT_EQ(counted->draws, 4);
    EXPECT_EQ(counted->getColorBuffer()->getName(), "second");

    counted->unload(false);
    EXPECT_EQ(counted->getColorBuffer(), nullptr);
    counted->updateTexture();
    EXPECT_EQ(counted->draws, 5) << "after unload and preload";

    // A document asking for more than the largest side gets the largest.
    counted->resolution.height.setValue(1 << 20, false);
    counted->resolution.width.setValue(2, true);
    EXPECT_EQ(counted->getDrawingSize(), glm::vec2(2.0f, 16384.0f));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

// The drawn rows reach the layer from the top down, and the sampler reads
// JUCE's premultiplied pixels as they are.
TEST_F(CpuDrawnGenerators, TheDrawnPixelsReachTheLayerRightSideUp)
{
    show<CountedDrawingGenerator>("CountedDrawingGenerator", side, side);
    const std::vector<layertest::Rgba> pixels = renderLayer();
    EXPECT_EQ(at(pixels, 10, 0), (layertest::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(pixels, 10, 1), (layertest::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(pixels, 10, side - 1), (layertest::Rgba{0, 0, 255, 255}));
}

TEST_F(CpuDrawnGenerators, TheGridStepIsTheChosenOneOrTheSmallestLeavingAtMostAHundredCells)
{
    struct Case
    {
        int64_t value;
        int width, height, step;
    };
    const Case cases[] = {{kavel::TestPatternGridSize::automatic, 1920, 1080, 32},
                          {kavel::TestPatternGridSize::automatic, 800, 800, 8},
                          {kavel::TestPatternGridSize::automatic, 808, 10, 16},
                          {kavel::TestPatternGridSize::automatic, 1, 1, 8},
                          {kavel::TestPatternGridSize::automatic, 16384, 16384, 256},
                          {kavel::TestPatternGridSize::twoPx, 1920, 1080, 2},
                          {kavel::TestPatternGridSize::tenPx, 1920, 1080, 10},
                          {kavel::TestPatternGridSize::hundredTwentyHeightPx, 1920, 1080, 128},
                          {kavel::TestPatternGridSize::fiveHundredTwelvePx, 64, 64, 512}};
    for (const Case& c : cases)
        EXPECT_EQ(kavel::TestPatternGridSize::getStep(c.value, c.width, c.height), c.step)
            << c.value << " at " << c.width << " x " << c.height;
    auto* pattern = show<kavel::TestPatternLayerGenerator>("TestPatternLayerGenerator", 1920, 1080);
    EXPECT_EQ(pattern->gridSize.getValue(), kavel::TestPatternGridSize::automatic);
    EXPECT_EQ(pattern->grid.color.alpha.getValue(), 0.7);
    EXPECT_EQ(pattern->grid.color.red.getValue(), 1.0) << "unlisted fields keep the component's defaults";
    EXPECT_EQ(pattern->edges.color.blue.getValue(), 1.0);
    EXPECT_FALSE(pattern->resolutionText.enable.getValue());
}

// At 1920 x 1080 the grid lines of step 32 cover the pixel columns 0, 32,
// …, 1888 (the 61st line, at 1920.5, lies past the image) and the rows 0,
// …, 1056 (34 lines): each such pixel is the grid's white at 70 % over the
// black, a crossing twice that, every other pixel black.
TEST_F(CpuDrawnGenerators, TheGridCoversEveryStepthColumnAndRowOnly)
{
    auto* pattern = showBarePattern(1920, 1080);
    pattern->grid.enable.setValue(true, true);
    const juce::Image image = drawPattern(*pattern);
    ASSERT_EQ(image.getWidth(), 1920);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    int columns = 0, rows = 0, wrong = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
        {
            const int lines = (x % 32 == 0 ? 1 : 0) + (y % 32 == 0 ? 1 : 0);
            const int expected = lines == 0 ? 0 : lines == 1 ? 179 : 230;
            const int seen = data.getPixelColour(x, y).getRed();
            // JUCE's edge table covers the last pixel of a line that ends on
            // the image's right side a little less.
            if (std::abs(seen - expected) > (x == 1919 ? 5 : 2) || data.getPixelColour(x, y).getAlpha() != 255)
            {
                if (++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << seen << " for " << expected;
            }
            columns += y == 500 && x % 32 == 0 ? 1 : 0;
            rows += x == 500 && y % 32 == 0 ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(columns, 60);
    EXPECT_EQ(rows, 34);
}

// The centred circles of radii 32 to 512, the corner circles of radius 32
// (a quarter of each inside), the blue outline and the red brackets of
// length 32 over it.
TEST_F(CpuDrawnGenerators, CirclesOutlineAndBracketsLieWhereTheStepPutsThem)
{
    auto* pattern = showBarePattern(1920, 1080);
    for (kavel::TestPatternComponent* c : std::initializer_list<kavel::TestPatternComponent*>{
             &pattern->cornerCircles, &pattern->centeredCircles, &pattern->edges, &pattern->corners})
        c->enable.setValue(true, true);
    const juce::Image image = drawPattern(*pattern);
    const Pixel black{0, 0, 0, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255}, circle{179, 179, 179, 255};
    for (int r : {32, 64, 128, 256, 512})
    {
        EXPECT_TRUE(near(pixelOf(image, 960 + r - 1, 540), circle, 3)) << r;
        EXPECT_TRUE(near(pixelOf(image, 960 - r, 540), circle, 3)) << r;
        EXPECT_TRUE(near(pixelOf(image, 960 + r + 3, 540), black, 0)) << r;
        EXPECT_TRUE(near(pixelOf(image, 960 + r - 5, 540), black, 0)) << r;
    }
    // At 30 degrees from each corner point, the pixel whose centre lies 32
    // pixels away, and the one 21 pixels away.
    const struct
    {
        int x, y, innerX, innerY;
    } onCorners[] = {{27, 16, 18, 10}, {1891, 16, 1900, 10}, {1891, 1062, 1900, 1068}, {27, 1062, 18, 1068}};
    for (const auto& p : onCorners)
    {
        EXPECT_TRUE(near(pixelOf(image, p.x, p.y), circle, 40)) << p.x << ", " << p.y;
        EXPECT_TRUE(near(pixelOf(image, p.innerX, p.innerY), black, 0)) << p.x << ", " << p.y;
    }
    // A line ending on the right or bottom side covers its last pixel a
    // little less there.
    for (int k = 0; k < 32; ++k)
    {
        EXPECT_TRUE(near(pixelOf(image, k, 0), red, 3)) << k;
        EXPECT_TRUE(near(pixelOf(image, 0, k), red, 3)) << k;
        EXPECT_TRUE(near(pixelOf(image, 1919 - k, 1079), red, 3)) << k;
        EXPECT_TRUE(near(pixelOf(image, 1919, 1079 - k), red, 3)) << k;
    }
    EXPECT_TRUE(near(pixelOf(image, 32, 0), blue, 0));
    EXPECT_TRUE(near(pixelOf(image, 0, 32), blue, 0));
    EXPECT_TRUE(near(pixelOf(image, 0, 540), blue, 0));
    EXPECT_TRUE(near(pixelOf(image, 1919, 540), blue, 0));
    EXPECT_TRUE(near(pixelOf(image, 900, 1079), blue, 0));
    EXPECT_TRUE(near(pixelOf(image, 1, 540), black, 0));

    // Counts a document makes huge draw the circles that show, and end.
    pattern->centeredCirclesCount.setValue(1 << 30, true);
    pattern->cornerCirclesCount.setValue(1 << 30, true);
    const juce::Image many = drawPattern(*pattern);
    EXPECT_TRUE(near(pixelOf(many, 960 + 512 - 1, 540), circle, 3));
}

// The label names the layer, the device configuration of a device that
// shows the pattern (empty without one), or the projector whose processor
// composition a layer lies in.
TEST_F(CpuDrawnGenerators, TheLabelNamesTheLayerTheDeviceConfigurationOrTheProjector)
{
    auto* inLayer = show<kavel::TestPatternLayerGenerator>("TestPatternLayerGenerator", 64, 64);
    inLayer->update(frame());
    EXPECT_EQ(inLayer->getLabel(), layer->getFriendlyName());
    EXPECT_EQ(inLayer->getLabel(), "layer");

    const qix::Ref<kavel::VideoProjector> projector(
        qix::Object::castTo<kavel::VideoProjector>(qix::findClass("VideoProjector")->createObject()));
    ASSERT_NE(projector.get(), nullptr);
    projector->label.setValue("Left projector", false);
    auto* projected = new kavel::Layer();
    projected->label.setValue("projected layer", false);
    projector->processor.renderables.append(projected, false);
    auto* onProjector = layertest::put<kavel::TestPatternLayerGenerator>(projected->generator);
    onProjector->update(frame());
    EXPECT_EQ(onProjector->getLabel(), "Left projector");

    kavel::Engine* engine = program->rendering()->engineSpace.getEngine();
    ASSERT_NE(engine, nullptr);
    auto* configured = new PatternTestOutput(kavel::StringDeviceIdentifier("PatternTest", "side"));
    auto* unconfigured = new PatternTestOutput(kavel::StringDeviceIdentifier("PatternTest", "other"));
    engine->devices.append(configured, true);
    engine->devices.append(unconfigured, true);
    auto* configuration = new kavel::VideoOutputDeviceConfiguration();
    configuration->setName("Side screen", false);
    configuration->deviceIdentifier.set(new kavel::StringDeviceIdentifier("PatternTest", "side"), false);
    engine->configuration.additionalVideoOutputs.append(configuration, true);
    for (auto* device : {configured, unconfigured})
    {
        auto* pattern = qix::Object::castTo<kavel::TestPatternLayerGenerator>(
            qix::findClass("TestPatternLayerGenerator")->createObject());
        device->signalMonitor.testPattern.set(pattern, true);
        pattern->update(frame());
        EXPECT_EQ(pattern->getLabel(), device == configured ? "Side screen" : "");
    }

    // The output's signal monitor shows the pattern, drawn at its size with
    // its red brackets and blue outline.
    configured->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::testPattern);
    auto* shown = qix::Object::castTo<kavel::TestPatternLayerGenerator>(configured->signalMonitor.testPattern.get());
    kavel::Texture* signal = configured->signalMonitor.process(&gpu(), nullptr);
    ASSERT_NE(signal, nullptr);
    EXPECT_TRUE(shown->isLoaded());
    EXPECT_EQ(shown->getLabel(), "Side screen");
    const juce::Image pattern = imageOf(*shown);
    ASSERT_TRUE(pattern.isValid());
    EXPECT_EQ(glm::vec2(pattern.getWidth(), pattern.getHeight()), shown->getDrawingSize());
    EXPECT_TRUE(near(pixelOf(pattern, 3, 0), Pixel{255, 0, 0, 255}, 3));
    EXPECT_TRUE(near(pixelOf(pattern, 0, pattern.getHeight() / 2), Pixel{0, 0, 255, 255}, 3));
    const std::vector<layertest::Rgba> pixels =
        renderFrame([&](kavel::GraphicsRenderer& renderer) { renderer.drawTexture(signal, 1.0); });
    EXPECT_FALSE(allPixelsNear(pixels, layertest::Rgba{255, 255, 255, 255}, 0)) << "not the white fallback";
    EXPECT_TRUE(allPixelsNear(pixels, layertest::Rgba{128, 128, 128, 255}, 128)) << "opaque";
    configured->signalMonitor.release();

    engine->configuration.additionalVideoOutputs.remove(configuration, true);
    engine->devices.remove(configured, true);
    engine->devices.remove(unconfigured, true);
}

// Without a canvas size the resolution text is its pixel line only; with
// one, a second line gives the size in meters.
TEST_F(CpuDrawnGenerators, TheResolutionTextShowsTheCanvasSizeOnlyWhenItHasOne)
{
    constexpr int w = 640, h = 480;
    auto* pattern = showBarePattern(w, h);
    pattern->resolutionText.enable.setValue(true, true);
    pattern->inheritedSize = glm::vec2(0.0f);
    pattern->update(frame());
    const juce::Image image = drawPattern(*pattern);
    const float f = 0.1f * 480.0f;
    const int line = static_cast<int>(f);
    juce::Image reference(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g(reference);
        g.fillAll(juce::Colours::black);
        g.setColour(juce::Colours::white.withAlpha(0.7f));
        g.setFont(juce::Font("Arial", f, juce::Font::plain));
        g.drawText("640x480 px", 0, 360, w, line, juce::Justification::centredTop, false);
    }
    const juce::Rectangle<int> first(0, 360, w, line), second(0, 360 + line, w, line);
    ASSERT_GT(coveredPixels(reference, first), 100);
    EXPECT_EQ(coveredPixels(image, first), coveredPixels(reference, first));
    EXPECT_EQ(coveredPixels(image, second), coveredPixels(reference, second)) << "the descenders of the first";
    EXPECT_EQ(differingPixels(image, reference), 0);

    pattern->inheritedSize = {4.0f, 3.0f};
    pattern->update(frame());
    const juce::Image sized = drawPattern(*pattern);
    EXPECT_EQ(coveredPixels(sized, first), coveredPixels(reference, first));
    EXPECT_GT(coveredPixels(sized, second), coveredPixels(reference, second) + 100);
}

TEST_F(CpuDrawnGenerators, OlderBackgroundWordsLoadAsColours)
{
    struct Case
    {
        const char* text;
        double r, g, b, a;
    };
    const Case cases[] = {
        {"{background = \"input\"}", 0.0, 0.0, 0.0, 0.0},
        {"{colorLabel = {red=0.25, green=0.5, blue=0.75}, background = \"colorLabel\"}", 0.25, 0.5, 0.75, 1.0},
        {"{background = \"white\"}", 1.0, 1.0, 1.0, 1.0},
        {"{background = \"other\"}", 0.0, 0.0, 0.0, 1.0},
        {"{background = \"White\"}", 0.0, 0.0, 0.0, 1.0},
        {"{background = {red=0.5, green=0.25, blue=0.0, alpha=0.5}}", 0.5, 0.25, 0.0, 0.5}};
    for (const Case& c : cases)
    {
        const auto pattern = layerplugintest::makeByName<kavel::TestPatternLayerGenerator>("TestPatternLayerGenerator");
        ASSERT_NE(pattern.get(), nullptr);
        pattern->background.setValue(0.1, 0.1, 0.1, 0.1);
        EXPECT_TRUE(layerplugintest::loadText(*pattern, c.text)) << c.text;
        const qix::ColorWithAlpha& bg = pattern->background;
        EXPECT_EQ(bg.red.getValue(), c.r) << c.text;
        EXPECT_EQ(bg.green.getValue(), c.g) << c.text;
        EXPECT_EQ(bg.blue.getValue(), c.b) << c.text;
        EXPECT_EQ(bg.alpha.getValue(), c.a) << c.text;
    }
}

// The bars move on the graphics card over the cached image: at the middle
// without a period, else at the period's fraction since activation; the
// horizontal bar covers the vertical one, a thickness of 0 hides a bar and
// the opacity scales the alpha.
TEST_F(CpuDrawnGenerators, TheMovingBarsSweepOverTheCachedImage)
{
    constexpr int w = 64, h = 32;
    auto* pattern = showBarePattern(w, h);
    pattern->background.setValue(0.0, 0.0, 0.0, 1.0);
    pattern->verticalBar.enable.setValue(true, true);
    pattern->verticalBar.color.setValue(1.0, 0.0, 0.0, 1.0);
    pattern->horizontalBar.enable.setValue(true, true);
    pattern->horizontalBar.color.setValue(0.0, 1.0, 0.0, 1.0);
    pattern->movingBarsPeriod.setValue(0.0, true);
    EXPECT_EQ(pattern->getChangeCount(), pattern->kavel::Element::getChangeCount());
    EXPECT_EQ(pattern->getBarPosition(), 0.5);

    const auto bars = [&](double position, float opacity) {
        return [=](const proceduraltest::Lookup& at) {
            const float x = at.x, y = at.y;
            const bool vertical = std::abs((x - static_cast<float>(position)) * w) < 2.0f;
            const bool horizontal = std::abs((y - static_cast<float>(position)) * h) < 2.0f;
            const glm::vec4 colour = horizontal ? glm::vec4(0, 1, 0, 1)
                                     : vertical ? glm::vec4(1, 0, 0, 1)
                                                : glm::vec4(0, 0, 0, 1);
            return glm::vec4(glm::vec3(colour), colour.a * opacity);
        };
    };
    EXPECT_TRUE(matches(renderFloat(w, h), bars(0.5, 1.0f), w, h, 2e-3f));
    pattern->opacity.setValue(0.5, true);
    EXPECT_TRUE(matches(renderFloat(w, h), bars(0.5, 0.5f), w, h, 2e-3f));
    pattern->opacity.setValue(1.0, true);

    pattern->movingBarsPeriod.setValue(3.0, true);
    ASSERT_TRUE(pattern->isActive());
    EXPECT_EQ(pattern->getChangeCount(), static_cast<uint64_t>(pattern->getCurrentFrameNumber()));
    renderFloat(w, h);
    const graphics::Color2dBuffer* cached = pattern->getColorBuffer();
    ASSERT_NE(cached, nullptr);
    const double activation = pattern->getActivationTime();
    struct Moment
    {
        double since, position;
    };
    for (const Moment m : {Moment{1.5, 0.5}, Moment{4.5, 0.5}, Moment{0.75, 0.25}})
    {
        task->context.frameInformation.time.setValue(activation + m.since, false);
        EXPECT_NEAR(pattern->getBarPosition(), m.position, 1e-9) << m.since;
    }
    EXPECT_TRUE(matches(renderFloat(w, h), bars(0.25, 1.0f), w, h, 2e-3f));
    EXPECT_EQ(pattern->getColorBuffer(), cached) << "the bars move over the same image";

    pattern->horizontalBar.thickness.setValue(0.0, true);
    pattern->verticalBar.thickness.setValue(0.0, true);
    const std::vector<glm::vec4> hidden = renderFloat(w, h);
    EXPECT_TRUE(matches(
        hidden, [](const proceduraltest::Lookup&) { return glm::vec4(0, 0, 0, 1); }, w, h, 2e-3f));
    expectValidProgram(pattern->getTexture());
}

// The default text, a part of it, its lines and its justification, each
// as JUCE draws it in the same box with the same font.
TEST_F(CpuDrawnGenerators, TheTextIsWhatJuceDrawsOfItsShownCharacters)
{
    constexpr int w = 480, h = 240;
    auto* text = show<kavel::TextLayerGenerator>("TextLayerGenerator", w, h);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text.getValue(), "KAVEL");
    EXPECT_EQ(text->font.size.getValue(), 100);
    EXPECT_EQ(text->textColor.toFrameworkColour(), juce::Colours::white);
    EXPECT_EQ(text->backgroundColor.alpha.getValue(), 0.0);
    const juce::Font font = text->font.createFont();
    EXPECT_EQ(font.getHeight(), 100.0f);
    struct Case
    {
        double completion;
        const char* shown;
    };
    for (const Case c : {Case{1.0, "KAVEL"}, Case{0.5, "KA"}, Case{0.0, ""}, Case{0.7, "KAV"}})
    {
        text->completion.setValue(c.completion, true);
        EXPECT_EQ(text->getShownText(), c.shown) << c.completion;
        ASSERT_NE(text->updateTexture(), nullptr);
        const juce::Image image = imageOf(*text);
        EXPECT_EQ(differingPixels(image, drawnText(w, h, c.shown, font, juce::Justification::centred)), 0)
            << c.completion;
        EXPECT_EQ(coveredPixels(image, image.getBounds()) == 0, juce::String(c.shown).isEmpty()) << c.completion;
    }
    text->completion.setValue(1.0, true);

    // Twelve short lines: ten of them, one under the other.
    juce::StringArray lines;
    for (int k = 1; k <= 12; ++k)
        lines.add("line " + juce::String(k));
    text->text.setValue(lines.joinIntoString("\n"), true);
    text->font.size.setValue(12, true);
    ASSERT_NE(text->updateTexture(), nullptr);
    const juce::Image linesImage = imageOf(*text);
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < h; ++y)
    {
        const bool covered = coveredPixels(linesImage, {0, y, w, 1}) > 0;
        bands += covered && !inBand ? 1 : 0;
        inBand = covered;
    }
    EXPECT_EQ(bands, 10);
    juce::StringArray shown = lines;
    shown.removeRange(10, 2);
    EXPECT_EQ(differingPixels(linesImage, drawnText(w, h, shown.joinIntoString("\n"), text->font.createFont(),
                                                    juce::Justification::centred)),
              0);

    // Against the bottom-right corner.
    text->text.setValue("KAVEL", true);
    text->font.size.setValue(100, true);
    text->justification.setValue(qix::Justification::bottomRight);
    ASSERT_NE(text->updateTexture(), nullptr);
    const juce::Image corner = imageOf(*text);
    EXPECT_EQ(differingPixels(corner, drawnText(w, h, "KAVEL", font, juce::Justification::bottomRight)), 0);
    EXPECT_GT(coveredPixels(corner, {w - 40, h / 2, 40, h / 2}), 0);
    EXPECT_EQ(coveredPixels(corner, {0, 0, w / 3, h}), 0);

    // Only the label changes: drawn again, the same picture.
    const graphics::Color2dBuffer* before = text->getColorBuffer();
    text->label.setValue("renamed", true);
    ASSERT_NE(text->updateTexture(), nullptr);
    EXPECT_NE(text->getColorBuffer(), before);
    EXPECT_EQ(text->getColorBuffer()->getName(), "renamed");
    EXPECT_EQ(differingPixels(imageOf(*text), corner), 0);
    const graphics::Color2dBuffer* after = text->getColorBuffer();
    text->updateTexture();
    EXPECT_EQ(text->getColorBuffer(), after) << "nothing changed";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
