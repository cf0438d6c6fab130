// The player's run step and main loop in the test process, on an X server of
// the suite's own: keys are pressed through XTEST and the window is read back
// from the server. Every end of the process is recorded instead of ending it.

#include "DemoPlayer/PlayerRunTestSupport.h"
#include "DemoPlayer/ScreenWindows.h"
#include "KavelSDK/Engine/WindowReadBack.h"
#include "Plugins/Control/Keyboard/FakeKeyboard.h"

#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>

#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>

#include <graphics/GLXGraphicsSystem.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/GlxGraphics.h>

#include <qix/runtime/LoggerExecutionContextView.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using playertest::TestPlayer;

// The loading composition's progress: its parameter bank's first value, and
// the opacity of the bar that the value drives. -1 for what is missing.
double progressValue(kavel::Compo& loading)
{
    auto* bank = dynamic_cast<kavel::ParameterBank*>(loading.tools.isEmpty() ? nullptr : loading.tools.getElement(0));
    if (bank == nullptr || bank->parameters.isEmpty())
        return -1.0;
    auto* value = dynamic_cast<qix::Percentage*>(bank->parameters.getElement(0)->getVariableByName("value"));
    return value != nullptr ? value->getValue() : -1.0;
}

double progressBarOpacity(kavel::Compo& loading)
{
    auto* bar =
        dynamic_cast<kavel::Layer*>(loading.renderables.size() < 2 ? nullptr : loading.renderables.getElement(1));
    auto* renderer = bar != nullptr ? dynamic_cast<kavel::SingleLayerRenderer*>(bar->renderer.get()) : nullptr;
    return renderer != nullptr ? renderer->opacity.getValue() : -1.0;
}

constexpr uint32_t white = 0xFFFFFF, blue = 0x0000FF;

// A player over a folder of the test's, under a data home of its own.
class PlayerRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = home.directory.getChildFile("Player Media " + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        player = std::make_unique<TestPlayer>();
        player->folder = folder;
    }

    void TearDown() override
    {
        if (player != nullptr)
        {
            EXPECT_EQ(player->shutdown(), 0);
        }
        player.reset();
        TestPlayer::releaseLoadTask();
    }

    // Our own compositions and pictures: the loading composition is white
    // with its green progress bar hidden until the load task shows progress;
    // the demo's background is blue.
    void writeCompositions(bool withLoading = true, bool withDemo = true)
    {
        const juce::File assets(KAVEL_DEMO_ASSETS_DIRECTORY);
        for (const char* name : {"a.png", "b.png"})
        {
            ASSERT_TRUE(assets.getChildFile(name).copyFileTo(folder.getChildFile(name))) << name;
        }
        if (withLoading)
        {
            ASSERT_TRUE(assets.getChildFile("loading.compo").copyFileTo(folder.getChildFile("loading.compo")));
        }
        if (withDemo)
        {
            ASSERT_TRUE(assets.getChildFile("demo.compo").copyFileTo(folder.getChildFile("demo.compo")));
        }
    }

    juce::File logFile(const juce::String& view) const
    {
        const auto files =
            home.directory.getChildFile("Kavel Demo Player/logs")
                .findChildFiles(juce::File::findFiles, false, "Kavel Demo Player tessel5863 " + view + " *.txt");
        return files.size() == 1 ? files[0] : juce::File();
    }

    // The player's window as the X server shows it.
    std::vector<uint32_t> windowPixels() const
    {
        auto* engine = dynamic_cast<kavel::RenderingEngine*>(player->engine());
        if (engine == nullptr || engine->graphicsWindows.isEmpty())
            return {};
        auto* window = dynamic_cast<graphics::X11GraphicsWindow*>(engine->graphicsWindows.getElement(0));
        if (window == nullptr)
            return {};
        return renderingenginetest::readWindowPixels(
            player->renderingSide()->getNativeContextHost()->getDisplay().getNative(), window->getNativeWindowHandle(),
            1920, 1080);
    }

    // The demo's background, away from its pictures.
    static bool showsTheDemo(const std::vector<uint32_t>& pixels)
    {
        return pixels.size() == 1920u * 1080u && pixels[54u * 1920u + 96u] == blue
               && pixels[972u * 1920u + 960u] == blue;
    }

    static bool allOf(const std::vector<uint32_t>& pixels, uint32_t colour)
    {
        if (pixels.size() != 1920u * 1080u)
            return false;
        for (int y = 0; y < 1080; y += 60)
            for (int x = 0; x < 1920; x += 60)
                if (pixels[static_cast<size_t>(y) * 1920u + static_cast<size_t>(x)] != colour)
                    return false;
        return true;
    }

    runtime_test::TemporaryDataHome home;
    juce::File folder;
    std::unique_ptr<TestPlayer> player;
};

// The loading composition comes first, while the load task is held back
// behind a task of the test's; the demo follows once it has finished, and
// never the other way round. Escape then ends the process with code 1.
TEST_F(PlayerRun, ShowsTheLoadingCompositionWhileTheTaskWorksThenTheDemoUntilEscape)
{
    writeCompositions();
    keyboardtest::FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.isAvailable());
    player->holdTheLoadTask = true;

    enum class Shown
    {
        nothing,
        loading,
        demo,
        other
    };
    std::vector<Shown> sequence;
    bool sawLoadingWhileHeld = false, sawDemo = false, pressed = false;
    int demoFrames = 0;
    const auto started = std::chrono::steady_clock::now();
    player->beforeIteration = [&](kavel::DemoPlayerLoop& loop, int) {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(120))
            return false;
        qix::Object* shown = player->shown();
        const Shown now = shown == nullptr                        ? Shown::nothing
                          : shown == loop.loadingCompoShown.get() ? Shown::loading
                          : shown == loop.demoCompoShown.get()    ? Shown::demo
                                                                  : Shown::other;
        if (sequence.empty() || sequence.back() != now)
            sequence.push_back(now);
        if (now == Shown::loading && !sawLoadingWhileHeld)
        {
            // Frames until the server shows the window.
            const std::vector<uint32_t> pixels = windowPixels();
            if (allOf(pixels, white))
            {
                sawLoadingWhileHeld = true;
                EXPECT_EQ(progressValue(*loop.loadingCompoShown), 0.0);
                EXPECT_NE(loop.task->state.getValue(), kavel::TaskState::terminated);
                TestPlayer::releaseLoadTask();
            }
        }
        if (now == Shown::demo && !pressed && showsTheDemo(windowPixels()))
        {
            sawDemo = true;
            // A few frames of the demo, then Escape.
            if (++demoFrames == 3)
            {
                EXPECT_EQ(progressValue(*loop.loadingCompoShown), 1.0);
                EXPECT_EQ(progressBarOpacity(*loop.loadingCompoShown), 1.0);
                EXPECT_EQ(loop.task->state.getValue(), kavel::TaskState::terminated);
                EXPECT_FALSE(loop.task->status.isError());
                pressed = keyboard.press("Escape");
            }
        }
        return true;
    };

    EXPECT_TRUE(player->initialise({}));
    keyboard.release("Escape");
    EXPECT_TRUE(sawLoadingWhileHeld);
    EXPECT_TRUE(sawDemo);
    EXPECT_EQ(player->exitCodes, std::vector<int>{1});
    EXPECT_EQ(sequence, (std::vector<Shown>{Shown::nothing, Shown::loading, Shown::demo}));

    EXPECT_EQ(player->shutdown(), 0);
    player.reset();
    // Each service reported to a log of its own.
    for (const char* view : {"Program", "data", "rendering"})
        EXPECT_TRUE(logFile(view).existsAsFile()) << view;
    EXPECT_TRUE(logFile("rendering").loadFileAsString().contains("Create graphics windows"));
}

// Alt alone, then F4 alone, leave the loop going; Alt held with F4 ends it.
TEST_F(PlayerRun, AltWithF4EndsTheProcessButNeitherAlone)
{
    writeCompositions();
    keyboardtest::FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.isAvailable());
    player->beforeIteration = [&](kavel::DemoPlayerLoop&, int iteration) {
        // The keys change at set iterations; each state lasts five of them.
        switch (iteration)
        {
            case 5: EXPECT_TRUE(keyboard.press("Alt_L")); break;
            case 10:
                keyboard.release("Alt_L");
                EXPECT_TRUE(keyboard.press("F4"));
                break;
            case 15:
                EXPECT_TRUE(player->exitCodes.empty());
                EXPECT_TRUE(keyboard.press("Alt_L"));
                break;
            default: break;
        }
        return iteration < 40;
    };
    EXPECT_TRUE(player->initialise({}));
    keyboard.release("F4");
    keyboard.release("Alt_L");
    EXPECT_EQ(player->exitCodes, std::vector<int>{1});
    EXPECT_EQ(player->iterations, 15);
}

// Escape held before the run: the loop's first iteration ends the process
// before it renders a frame or shows anything.
TEST_F(PlayerRun, EscapeHeldBeforeTheRunEndsItBeforeTheLoopsFirstFrame)
{
    writeCompositions();
    keyboardtest::FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.isAvailable());
    ASSERT_TRUE(keyboard.press("Escape"));
    EXPECT_TRUE(player->initialise({}));
    keyboard.release("Escape");
    EXPECT_EQ(player->exitCodes, std::vector<int>{1});
    EXPECT_EQ(player->iterations, 1);
    EXPECT_EQ(player->shown(), nullptr);
}

// Whatever goes wrong once both services run ends the process with code 1.
TEST_F(PlayerRun, AFailedWaitATaskErrorOrAFailedFrameEndsTheProcessWithCodeOne)
{
    struct Case
    {
        const char* name;
        bool withDemo;
        std::function<void(TestPlayer&)> onceDataRuns;
        int failFrameAtIteration;
        const char* loggedError;
    };
    const Case cases[] = {
        {"the data service stopped before the wait", true, [](TestPlayer& p) { p.dataService.get()->stop(15000); }, 0,
         "has exited prematurely - "},
        {"no demo document: the load task ends in error", false, nullptr, 0, nullptr},
        {"a frame fails", true, nullptr, 3, nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        folder.getChildFile("demo.compo").deleteFile();
        writeCompositions(true, test.withDemo);
        player.reset();
        player = std::make_unique<TestPlayer>();
        player->folder = folder;
        player->onceDataRuns = test.onceDataRuns;
        const auto started = std::chrono::steady_clock::now();
        player->beforeIteration = [&](kavel::DemoPlayerLoop&, int iteration) {
            if (iteration == test.failFrameAtIteration)
                player->rendering->framesBeforeFailure = 1;
            return std::chrono::steady_clock::now() - started < std::chrono::seconds(120);
        };
        EXPECT_TRUE(player->initialise({}));
        EXPECT_EQ(player->exitCodes, std::vector<int>{1});
        if (test.failFrameAtIteration != 0)
        {
            EXPECT_EQ(player->iterations, test.failFrameAtIteration);
        }
        EXPECT_EQ(player->shutdown(), 0);
        player.reset();
        if (test.loggedError != nullptr)
        {
            EXPECT_TRUE(logFile("rendering").loadFileAsString().contains(test.loggedError));
        }
        for (const juce::File& log : home.directory.getChildFile("Kavel Demo Player/logs")
                                         .findChildFiles(juce::File::findFiles, false, "*.txt"))
            log.deleteFile();
    }
}

// A service that does not start makes the run step answer no: the program
// ends in order with code 0, and the rendering service started on this
// thread is stopped here, its window gone from the screen.
TEST_F(PlayerRun, AServiceThatDoesNotStartEndsTheProgramInOrderWithCodeZero)
{
    writeCompositions();
    struct Case
    {
        const char* name;
        bool failRendering;
        bool failData;
    };
    const Case cases[] = {
        {"the rendering service", true, false},
        {"the data service", false, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        player.reset();
        player = std::make_unique<TestPlayer>();
        player->folder = folder;
        player->rendering->failStart = test.failRendering;
        player->failDataStart = test.failData;
        const std::shared_ptr<playertest::RenderingRecord> record = player->rendering;
        EXPECT_EQ(player->getName(), "Kavel Demo Player");
        EXPECT_EQ(player->getBranchText(), "tessel5863");
        EXPECT_EQ(player->getSoftwareVersion().toString(), "0.0.0");

        EXPECT_FALSE(player->initialise("--demo"));
        // The window was made, and is still there until the shutdown.
        EXPECT_TRUE(playertest::hasMappedWindowAt(0, 0, 1920, 1080));
        EXPECT_EQ(player->shutdown(), 0);
        EXPECT_TRUE(player->exitCodes.empty());
        EXPECT_EQ(player->iterations, 0);
        EXPECT_TRUE(record->stopWorkRan);
        EXPECT_EQ(player->renderingService.get(), nullptr);
        EXPECT_EQ(player->dataService.get(), nullptr);
        player.reset();
        EXPECT_FALSE(playertest::hasMappedWindowAt(0, 0, 1920, 1080));

        const juce::File log = logFile("Program");
        ASSERT_TRUE(log.existsAsFile());
        const juce::String text = log.loadFileAsString();
        EXPECT_TRUE(text.contains("Program: Kavel Demo Player, launched at "));
        EXPECT_TRUE(text.contains("Branch: tessel5863 version: 0.0.0.\r\n"));
        EXPECT_TRUE(text.contains("\tProgram\r\n"));
        EXPECT_TRUE(text.contains("  Information: Command Line: \"--demo\"\r\n"));
        EXPECT_TRUE(text.endsWith(qix::LoggerExecutionContextView::byeBanner));
        for (const juce::File& file : home.directory.getChildFile("Kavel Demo Player/logs")
                                          .findChildFiles(juce::File::findFiles, false, "*.txt"))
            file.deleteFile();
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
