// The standard output drawn for real: made by its factory on the rendering
// context of the test thread, it fits its source and draws it into a
// frame-buffer renderer standing for its graphics window, read back against
// a reference computed here.

#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"

#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Type/FitMode.h>
#include <Plugins/Control/ControlLibrary.h>
#include <Plugins/Control/VideoOutput/StandardVideoOutputDevice.h>

#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsOutput.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/ObjectSpace.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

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
using offscreentest::Rgba;

constexpr int windowWidth = 1920, windowHeight = 1080;
const Rgba windowColor = {0, 0, 255, 255};

// 640 x 480, linear along both axes: a bilinear lookup anywhere between texel
// centres finds the straight line through them, which the reference computes.
constexpr int smallWidth = 640, smallHeight = 480;

juce::Image linearImage()
{
    juce::Image image(juce::Image::ARGB, smallWidth, smallHeight, false);
    for (int y = 0; y < smallHeight; ++y)
        for (int x = 0; x < smallWidth; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<uint8_t>(std::lround(x * 255.0 / (smallWidth - 1))),
                                          static_cast<uint8_t>(std::lround(y * 255.0 / (smallHeight - 1))),
                                          static_cast<uint8_t>(64), static_cast<uint8_t>(255)));
    return image;
}

// The linear image at texel coordinates (u, v), texel centres at i + 0.5.
Rgba linearAt(double u, double v, double level)
{
    const double r = std::clamp(u - 0.5, 0.0, smallWidth - 1.0) * 255.0 / (smallWidth - 1);
    const double g = std::clamp(v - 0.5, 0.0, smallHeight - 1.0) * 255.0 / (smallHeight - 1);
    return {static_cast<int>(std::lround(r * level)), static_cast<int>(std::lround(g * level)),
            static_cast<int>(std::lround(64.0 * level)), static_cast<int>(std::lround(255.0 * level))};
}

// 1920 x 1080 with a colour of its own at every pixel, for 1:1 lookups.
constexpr int largeWidth = 1920, largeHeight = 1080;

Rgba distinctAt(int x, int y)
{
    return {x & 255, y & 255, (x >> 8) * 32 + (y >> 8) * 4, 255};
}

juce::Image distinctImage()
{
    juce::Image image(juce::Image::ARGB, largeWidth, largeHeight, false);
    for (int y = 0; y < largeHeight; ++y)
        for (int x = 0; x < largeWidth; ++x)
        {
            const Rgba c = distinctAt(x, y);
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                                          static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[3])));
        }
    return image;
}

// Where the output draws in the window, and where its source lies inside it.
struct Placement
{
    int x, y, width, height; // the output's rectangle in the window
    double imageX, imageY;   // the source's top-left corner in the output
    double scaleX, scaleY;   // output pixels per source texel
    double level;
};

// The linear source placed as given: the window colour outside the output,
// transparent black in the output around the source, nothing checked within
// a pixel of the source's edges.
std::optional<Rgba> placedLinear(const Placement& p, int x, int y)
{
    if (x < p.x || x >= p.x + p.width || y < p.y || y >= p.y + p.height)
        return windowColor;
    const double cx = x + 0.5 - p.x - p.imageX, cy = y + 0.5 - p.y - p.imageY;
    const double right = smallWidth * p.scaleX, bottom = smallHeight * p.scaleY;
    const auto near = [](double c, double edge) { return std::abs(c - edge) < 1.0; };
    if (near(cx, 0.0) || near(cx, right) || near(cy, 0.0) || near(cy, bottom))
        return std::nullopt;
    if (cx < 0.0 || cx > right || cy < 0.0 || cy > bottom)
        return Rgba{0, 0, 0, 0};
    return linearAt(cx / p.scaleX, cy / p.scaleY, p.level);
}

class StandardOutputDrawing : public offscreentest::OffscreenDrawingTest
{
protected:
    qix::Library* createTestLibrary() override
    {
        kavel::PluginLibrary* control = kavel::createControlLibrary();
        control->initialize();
        return control;
    }

    void SetUp() override
    {
        OffscreenDrawingTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        factory = dynamic_cast<kavel::StandardVideoOutputDeviceFactory*>(
            kavel::DeviceFactories::getInstance().findInstanceOfClassNamed("StandardVideoOutputDeviceFactory"));
        ASSERT_NE(factory, nullptr);
        juce::String message;
        ASSERT_TRUE(factory->initialize(nullptr, message)) << message;

        engineSpace = std::make_unique<qix::ObjectSpace>("engine");
        const qix::Ref<qix::Object> made(kavel::Engine::getStaticClass()->createObject());
        engine = dynamic_cast<kavel::Engine*>(made.get());
        ASSERT_NE(engine, nullptr);
        engineSpace->setRootObject(engine, true);
        engine->configuration.graphicsWindows.clear(false);
        window = new graphics::GraphicsWindowConfiguration();
        window->setName("Window", false);
        window->bounds.size.width.setValue(windowWidth, false);
        window->bounds.size.height.setValue(windowHeight, false);
        engine->configuration.graphicsWindows.append(window, false);
    }

    void TearDown() override
    {
        for (const qix::Ref<kavel::StandardVideoOutputDevice>& device : devices)
            device->signalMonitor.release();
        devices.clear();
        if (engineSpace)
            engineSpace->clear();
        engineSpace.reset();
        if (smallImage)
            smallImage->releaseImage();
        if (largeImage)
            largeImage->releaseImage();
        smallImage.reset();
        largeImage.reset();
        target.reset();
        rendering.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        if (top.findSubLibrary("Control") != nullptr)
            top.removeSubLibrary("Control");
        OffscreenDrawingTest::TearDown();
    }

    // An output of the engine made by the factory for "<window> 1".
    kavel::StandardVideoOutputDevice* makeDevice(const juce::String& windowName)
    {
        kavel::StandardVideoOutputDeviceIdentifier identifier;
        identifier.factory.setValue("Standard Video Output");
        identifier.graphicsWindow.setValue(windowName);
        identifier.outputIndex.setValue(1);
        const qix::Ref<kavel::Device> made = factory->createDevice(identifier);
        qix::Ref<kavel::StandardVideoOutputDevice> device(dynamic_cast<kavel::StandardVideoOutputDevice*>(made.get()));
        if (!device)
            return nullptr;
        engine->devices.append(device.get(), false);
        devices.push_back(device);
        return device.get();
    }

    // Exact texel values: no footprint filtering, which llvmpipe does
    // not do exactly; the 1:1 source also takes the nearest texel.
    void uploadImages()
    {
        smallImage = std::make_unique<kavel::OwnedImageTexture>();
        smallImage->setImage(*context, linearImage());
        smallImage->sampler.samplingParameters.anisotropy.setValue(1, false);
        largeImage = std::make_unique<kavel::OwnedImageTexture>();
        largeImage->setImage(*context, distinctImage());
        largeImage->sampler.samplingParameters.anisotropy.setValue(1, false);
        largeImage->sampler.samplingParameters.setFilters(false, false);
    }

    // One frame of the output into a window-sized target cleared to the
    // window colour, read back.
    std::vector<Rgba> drawFrame(kavel::StandardVideoOutputDevice& device, kavel::Texture* source,
                                const glm::vec2& sourceSize)
    {
        kavel::FrameBufferRenderer& fbr = makeTarget(windowWidth, windowHeight);
        const glm::vec4 clear(windowColor[0] / 255.0f, windowColor[1] / 255.0f, windowColor[2] / 255.0f,
                              windowColor[3] / 255.0f);
        if (!beginFrame(clear))
        {
            ADD_FAILURE() << "no frame buffer";
            return {};
        }
        device.render(*fbr.renderer, source, sourceSize);
        fbr.endRender(1);
        return readBack(fbr.outputTextures.at(0).get());
    }

    // Each pixel with a reference against it; the first four differences
    // beyond the tolerance are reported.
    static void expectReference(const std::vector<Rgba>& pixels,
                                const std::function<std::optional<Rgba>(int x, int y)>& reference, int tolerance)
    {
        ASSERT_EQ(pixels.size(), static_cast<size_t>(windowWidth * windowHeight));
        int mismatches = 0;
        for (int y = 0; y < windowHeight; ++y)
            for (int x = 0; x < windowWidth; ++x)
            {
                const std::optional<Rgba> expected = reference(x, y);
                if (!expected)
                    continue;
                const Rgba& actual = pixels[static_cast<size_t>(y * windowWidth + x)];
                for (int k = 0; k < 4; ++k)
                    if (std::abs(actual[k] - (*expected)[k]) > tolerance && ++mismatches <= 4)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << actual[k]
                                      << " instead of " << (*expected)[k];
            }
        EXPECT_EQ(mismatches, 0);
    }

    kavel::StandardVideoOutputDeviceFactory* factory = nullptr;
    std::unique_ptr<qix::ObjectSpace> engineSpace;
    kavel::Engine* engine = nullptr;
    graphics::GraphicsWindowConfiguration* window = nullptr;
    std::vector<qix::Ref<kavel::StandardVideoOutputDevice>> devices;
    std::unique_ptr<kavel::OwnedImageTexture> smallImage;
    std::unique_ptr<kavel::OwnedImageTexture> largeImage;
};

TEST_F(StandardOutputDrawing, FactoryMadeDevicesStartAtTheirDefaultsOnTheRememberedContext)
{
    ASSERT_NE(context.get(), nullptr);
    EXPECT_EQ(graphics::getGraphicsContext(), context.get());
    EXPECT_EQ(factory->getRememberedGraphicsContext(), context.get());
    kavel::StandardVideoOutputDevice* device = makeDevice("Window");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getFriendlyName(), "Window 1");
    EXPECT_EQ(device->getDeviceGraphicsContext(), context.get());
    EXPECT_EQ(device->position.x.getValue(), 0);
    EXPECT_EQ(device->position.y.getValue(), 0);
    EXPECT_EQ(device->monitor.getValue(), "Custom size and position");
    EXPECT_DOUBLE_EQ(device->level.getValue(), 1.0);
    EXPECT_EQ(kavel::findEngine(device), engine);
}

// Fit, placement and level of the output in its window, drawn and read back.
TEST_F(StandardOutputDrawing, TheOutputDrawsItsFittedSourceIntoItsRectangleOfTheWindow)
{
    uploadImages();
    const glm::vec2 smallSize(smallWidth, smallHeight), largeSize(largeWidth, largeHeight);
    struct Case
    {
        const char* name;
        const char* window;
        glm::ivec2 windowAt;
        glm::ivec2 position;
        glm::ivec2 resolution;
        int64_t fitMode;
        double level;
        kavel::Texture* source;
        glm::vec2 sourceSize;
        std::function<std::optional<Rgba>(int x, int y)> reference;
    };
    const Case cases[] = {
        // Scaled by 2.25 into the middle 1440 x 1080; the sides transparent.
        {"fitInside",
         "Window",
         {0, 0},
         {0, 0},
         {1920, 1080},
         kavel::FitMode::fitInside,
         1.0,
         smallImage.get(),
         smallSize,
         [](int x, int y) {
             return placedLinear({0, 0, 1920, 1080, 240.0, 0.0, 2.25, 2.25, 1.0}, x, y);
         }},
        {"stretch",
         "Window",
         {0, 0},
         {0, 0},
         {1920, 1080},
         kavel::FitMode::stretch,
         1.0,
         smallImage.get(),
         smallSize,
         [](int x, int y) {
             return placedLinear({0, 0, 1920, 1080, 0.0, 0.0, 3.0, 2.25, 1.0}, x, y);
         }},
        // The centre 1280 x 720 of the source, 1:1: cropped by 320 and 180 on each side.
        {"pixelPerfect",
         "Window",
         {0, 0},
         {0, 0},
         {1280, 720},
         kavel::FitMode::pixelPerfect,
         1.0,
         largeImage.get(),
         largeSize,
         [](int x, int y) -> std::optional<Rgba> {
             if (x >= 1280 || y >= 720)
                 return windowColor;
             return distinctAt(x + 320, y + 180);
         }},
        {"no texture",
         "Window",
         {0, 0},
         {0, 0},
         {1920, 1080},
         kavel::FitMode::pixelPerfect,
         1.0,
         nullptr,
         {0.0f, 0.0f},
         [](int, int) -> std::optional<Rgba> {
             return Rgba{0, 0, 0, 0};
         }},
        {"placed",
         "Window",
         {0, 0},
         {100, 50},
         {800, 600},
         kavel::FitMode::stretch,
         1.0,
         smallImage.get(),
         smallSize,
         [](int x, int y) {
             return placedLinear({100, 50, 800, 600, 0.0, 0.0, 1.25, 1.25, 1.0}, x, y);
         }},
        // Premultiplied: colour and alpha both halved.
        {"placed at half level",
         "Window",
         {0, 0},
         {100, 50},
         {800, 600},
         kavel::FitMode::stretch,
         0.5,
         smallImage.get(),
         smallSize,
         [](int x, int y) {
             return placedLinear({100, 50, 800, 600, 0.0, 0.0, 1.25, 1.25, 0.5}, x, y);
         }},
        // The position is on the desktop: the window's own position is taken off.
        {"window right of the first monitor",
         "Window",
         {1920, 0},
         {2020, 50},
         {800, 600},
         kavel::FitMode::stretch,
         1.0,
         smallImage.get(),
         smallSize,
         [](int x, int y) {
             return placedLinear({100, 50, 800, 600, 0.0, 0.0, 1.25, 1.25, 1.0}, x, y);
         }},
        {"missing window",
         "Elsewhere",
         {0, 0},
         {0, 0},
         {1920, 1080},
         kavel::FitMode::stretch,
         1.0,
         smallImage.get(),
         smallSize,
         [](int, int) -> std::optional<Rgba> { return windowColor; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        window->bounds.position.x.setValue(c.windowAt.x, false);
        window->bounds.position.y.setValue(c.windowAt.y, false);
        kavel::StandardVideoOutputDevice* device = makeDevice(c.window);
        ASSERT_NE(device, nullptr);
        device->position.x.setValue(c.position.x);
        device->position.y.setValue(c.position.y);
        device->resolution.setSize(c.resolution, true);
        device->fitMode.setValue(c.fitMode);
        device->level.setValue(c.level);
        expectReference(drawFrame(*device, c.source, c.sourceSize), c.reference, 2);
        engine->devices.clear(false);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
