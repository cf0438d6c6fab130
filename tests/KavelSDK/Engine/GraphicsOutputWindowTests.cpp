// The engine callback drawing into a shown window of the X server, looked at
// after the swap as a viewer sees it.

#include "KavelSDK/Engine/RenderingEngineTestSupport.h"
#include "KavelSDK/Engine/WindowReadBack.h"

#include <KavelSDK/Engine/RenderingEngineGraphicsOutputCallback.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace renderingenginetest;

constexpr uint32_t black = 0x000000, red = 0xFF0000, green = 0x00FF00;

// The suite shares one start; each test's callback and devices go at its
// end.
class GraphicsOutputWindows : public SharedRenderingEngineTest
{
protected:
    void SetUp() override
    {
        withWindow = true;
        SharedRenderingEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window->configuration.enableOutput.setValue(true, true);
        callback = new kavel::RenderingEngineGraphicsOutputCallback(engine, &engine->videoRasterizerInfoMap);
        window->callback.set(callback, false);
        calls = std::make_unique<GLCallLog>(currentFunctions());
    }

    void giveBack() override
    {
        calls.reset();
        if (callback != nullptr)
        {
            callback->release(program->getExecutionContext());
            callback->compoCallback.layerGenerator.set(nullptr, false);
            callback->projectCallback.project.set(nullptr, false);
            window->callback.set(nullptr, false);
        }
        removeTestDevices();
        SharedRenderingEngineTest::giveBack();
    }

    void resizeWindow(int width, int height)
    {
        window->configuration.bounds.size.width.setValue(width, true);
        window->configuration.bounds.size.height.setValue(height, true);
        windowDisplay().synchronize();
    }

    int width() const { return static_cast<int>(window->configuration.bounds.size.width.getValue()); }
    int height() const { return static_cast<int>(window->configuration.bounds.size.height.getValue()); }

    // Both buffers of the window show the colour; nothing is counted yet.
    void fillWindow(const graphics::GraphicsColor& colour)
    {
        for (int i = 0; i < 2; ++i)
        {
            graphicsContext->resetRenderState();
            graphicsContext->setViewport({0, 0, width(), height()});
            graphicsContext->clearColorAndDepthBuffers(colour);
            window->getNativeContext()->swapBuffers();
        }
        calls->clear();
    }

    // One frame of the window through its callback, swapped and read back.
    std::vector<uint32_t> renderAndReadBack()
    {
        window->renderFrame(*graphicsContext);
        window->getNativeContext()->swapBuffers();
        return readWindowPixels(windowDisplay().getNative(), window->getNativeWindowHandle(), width(), height());
    }

    uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) const
    {
        return pixels.at(static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x));
    }

    static bool allAre(const std::vector<uint32_t>& pixels, uint32_t colour)
    {
        return !pixels.empty()
               && std::all_of(pixels.begin(), pixels.end(), [colour](uint32_t p) { return p == colour; });
    }

    // The 640 × 480 picture shown by the compo callback, in the colour.
    PictureGenerator* showPicture(const glm::vec4& colour)
    {
        shown = new PictureGenerator();
        shown->picture.color.setValue(colour.r, colour.g, colour.b, colour.a);
        callback->compoCallback.layerGenerator.set(shown.get(), false);
        return shown.get();
    }

    // An output covering the whole window, fitting what it is given inside.
    WindowVideoOutputDevice* addScreen(const juce::String& name, bool initialized = true)
    {
        auto* screen = addDevice<WindowVideoOutputDevice>(name, initialized);
        screen->resolution.width.setValue(width(), false);
        screen->resolution.height.setValue(height(), false);
        screen->fitMode.setValue(kavel::FitMode::fitInside);
        return screen;
    }

    kavel::RenderingEngineGraphicsOutputCallback* callback = nullptr;
    qix::Ref<PictureGenerator> shown;
    std::unique_ptr<GLCallLog> calls;
};

TEST_F(GraphicsOutputWindows, AWindowWithItsOutputOffKeepsWhatItShowed)
{
    fillWindow({1.0f, 0.0f, 0.0f, 1.0f});
    window->configuration.enableOutput.setValue(false, false);
    showPicture({0.0f, 1.0f, 0.0f, 1.0f});
    addScreen("Screen");

    const std::vector<uint32_t> pixels = renderAndReadBack();
    EXPECT_TRUE(allAre(pixels, red));
    EXPECT_TRUE(calls->viewports.isEmpty());
    EXPECT_TRUE(calls->clears.isEmpty());
}

TEST_F(GraphicsOutputWindows, AWindowWithItsOutputOnClearsToOpaqueBlack)
{
    fillWindow({1.0f, 0.0f, 0.0f, 1.0f});
    const std::vector<uint32_t> pixels = renderAndReadBack();
    EXPECT_TRUE(allAre(pixels, black));
    EXPECT_EQ(calls->viewports.joinIntoString(","), "0 0 64 48");
    EXPECT_EQ(calls->clears.joinIntoString(","), "0 0 0 1");
}

// A 640 × 480 picture fitted inside a 1920 × 1080 output fills the middle
// 1440 × 1080 of the window; a device that is not initialised or is muted
// draws nothing.
TEST_F(GraphicsOutputWindows, TheShownPictureFillsTheMiddleOfAFittingOutput)
{
    resizeWindow(1920, 1080);
    struct Case
    {
        const char* name;
        bool initialized;
        bool muted;
        bool drawn;
    };
    const Case cases[] = {{"Shown", true, false, true}, {"Asleep", false, false, false}, {"Muted", true, true, false}};
    showPicture({0.0f, 1.0f, 0.0f, 1.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->devices.clear(true);
        WindowVideoOutputDevice* screen = addScreen(c.name, c.initialized);
        screen->mute.setValue(c.muted, false);
        fillWindow({1.0f, 0.0f, 0.0f, 1.0f});

        const std::vector<uint32_t> pixels = renderAndReadBack();
        ASSERT_EQ(pixels.size(), 1920u * 1080u);
        EXPECT_EQ(screen->numPresents, c.drawn ? 1 : 0);
        if (!c.drawn)
        {
            EXPECT_TRUE(allAre(pixels, black));
            continue;
        }
        int wrong = 0;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                if (at(pixels, x, y) != (x >= 240 && x < 1680 ? green : black))
                    ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(GraphicsOutputWindows, WithAProjectTheShownPictureIsNotDrawn)
{
    auto* project = new kavel::Project();
    rendering().dataSpace.setRootObject(project, false);
    callback->projectCallback.project.set(project, false);
    showPicture({0.0f, 1.0f, 0.0f, 1.0f});
    WindowVideoOutputDevice* screen = addScreen("Screen");
    fillWindow({1.0f, 0.0f, 0.0f, 1.0f});

    const std::vector<uint32_t> pixels = renderAndReadBack();
    EXPECT_TRUE(allAre(pixels, black));
    EXPECT_EQ(screen->numPresents, 1);
    EXPECT_EQ(callback->compoCallback.renderer.get(), nullptr);
    EXPECT_EQ(calls->clears.joinIntoString(","), "0 0 0 1");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
