// The rendering service started as the player starts it, with the devices of
// the built-in plug-ins: the real "Juce Audio" over ALSA's null default PCM
// (ALSA_CONFIG_PATH names tools/alsa-null.conf) and the real "Standard Video
// Output" behind "Tarn Output". The window is read back from the X server.
// The player itself over a folder holding its own files shows its demo
// composition as the player does.

#include "KavelSDK/Engine/RenderingEngineTestSupport.h"
#include "KavelSDK/Engine/RenderingServiceTestSupport.h"
#include "KavelSDK/Engine/WindowReadBack.h"
#include "graphics/GLContextTestSupport.h"
#include "qix/ProgramTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <DemoPlayer/KavelDemoPlayerLibrary.h>
#include <DemoPlayer/KavelDemoPlayerProgram.h>
#include <DemoPlayer/LoadDemoTask.h>

#include <Plugins/Audio/JuceAudioDevice.h>
#include <Plugins/Control/VideoOutput/StandardVideoOutputDevice.h>
#include <Plugins/Layer/Modifier/Color/LutColorModifiers.h>

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Program/PluginLibrary.h>

#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsLibrary.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/GlxGraphics.h>

#include <qix/core/Class.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/state/TransactionBuilder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
namespace glx = platform::glx;

// The shown picture's generator, the one test class.
class PictureLibrary : public qix::Library
{
public:
    PictureLibrary() { declare<renderingenginetest::PictureGenerator>(); }
    juce::String getName() const override { return "RealPluginsRenderingTest"; }
};

// The program's registries and the player's built-in plug-ins loaded as the
// player loads them, and the rendering services' test program, whose engine
// configuration is filled as the player fills it: its "Juce Audio" and
// "Standard Video Output" are the plug-ins' own.
class RealPluginsRendering : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        kavel::loadBuiltinPluginLibraries(top);
        top.addSubLibrary(new PictureLibrary());
        if (!graphicstest::keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
        program = std::make_unique<renderingservicetest::ServiceTestProgram>();
        program->audioFactoryName = "Juce Audio";
    }

    void TearDown() override
    {
        if (program != nullptr)
        {
            program->stopRenderingService(false);
            program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
            program.reset();
        }
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("RealPluginsRenderingTest");
        kavel::unloadPluginLibraries(top);
        top.removeSubLibrary("KavelSDK");
        top.removeSubLibrary("Graphics");
        qix::shutdownCoreLibraries();
    }

    bool startService()
    {
        program->createServices(false, false);
        program->rendering()->getExecutionContext().addView(new renderingservicetest::ServiceLog(log));
        if (!program->startDataService({}, {}))
            return false;
        return program->startRenderingService(false);
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }
    kavel::RenderingEngine* engine()
    {
        return dynamic_cast<kavel::RenderingEngine*>(rendering().engineSpace.getEngine());
    }

    template <class T>
    T* findDevice()
    {
        for (int i = 0; i < engine()->devices.size(); ++i)
            if (auto* device = dynamic_cast<T*>(engine()->devices.getElement(i)))
                return device;
        return nullptr;
    }

    runtime_test::TemporaryDataHome home;
    std::unique_ptr<renderingservicetest::ServiceTestProgram> program;
    juce::StringArray log;
};

// The audio device opens the null PCM and runs; "Tarn Output" fits the
// 640 × 480 picture of the shown generator inside the 1920 × 1080 window that
// covers the first display: the middle 1440 × 1080, black on both sides.
TEST_F(RealPluginsRendering, StartsTheRealAudioAndVideoOutputAndShowsThePictureFittedInTheWindow)
{
    ASSERT_TRUE(startService()) << log.joinIntoString("\n");
    for (const char* scope : {"Create graphics windows", "Initialize Devices", "Registering device factory Juce Audio",
                              "Registering device factory Standard Video Output"})
        EXPECT_TRUE(log.contains(scope)) << scope << "\n" << log.joinIntoString("\n");

    kavel::RenderingEngine* started = engine();
    ASSERT_NE(started, nullptr);
    auto* audio = findDevice<kavel::JuceAudioDevice>();
    ASSERT_NE(audio, nullptr) << log.joinIntoString("\n");
    EXPECT_TRUE(audio->isInitialized());
    ASSERT_TRUE(audio->hasNativeDevice());
    EXPECT_TRUE(audio->getNativeDevice()->isOpen());
    EXPECT_TRUE(audio->getNativeDevice()->isPlaying());

    auto* output = findDevice<kavel::StandardVideoOutputDevice>();
    ASSERT_NE(output, nullptr) << log.joinIntoString("\n");
    EXPECT_TRUE(output->isInitialized());
    EXPECT_EQ(output->getResolution(), glm::vec2(1920.0f, 1080.0f));

    ASSERT_EQ(started->graphicsWindows.size(), 1);
    auto* window = dynamic_cast<graphics::X11GraphicsWindow*>(started->graphicsWindows.getElement(0));
    ASSERT_NE(window, nullptr);
    const glx::Display& display = rendering().getNativeContextHost()->getDisplay();
    int x = -1, y = -1;
    unsigned int width = 0, height = 0;
    EXPECT_TRUE(glx::getWindowGeometry(display, window->getNativeWindowHandle(), x, y, width, height));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 1920u);
    EXPECT_EQ(height, 1080u);

    const qix::Ref<renderingenginetest::PictureGenerator> shown(new renderingenginetest::PictureGenerator());
    shown->picture.color.setValue(0.0f, 1.0f, 0.0f, 1.0f);
    started->currentlyDiffusedLayerGenerator.set(shown.get(), false);

    // The server shows the window once it has mapped it: frames until it can
    // be read back.
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(servicetest::eventually([&] {
        EXPECT_TRUE(rendering().stepOnce());
        pixels =
            renderingenginetest::readWindowPixels(display.getNative(), window->getNativeWindowHandle(), 1920, 1080);
        return !pixels.empty();
    }));
    ASSERT_EQ(pixels.size(), 1920u * 1080u);
    constexpr uint32_t black = 0x000000, green = 0x00FF00;
    int wrong = 0;
    for (int row = 0; row < 1080; ++row)
        for (int column = 0; column < 1920; ++column)
            if (pixels[static_cast<size_t>(row) * 1920u + static_cast<size_t>(column)]
                != (column >= 240 && column < 1680 ? green : black))
                ++wrong;
    EXPECT_EQ(wrong, 0);

    started->currentlyDiffusedLayerGenerator.set(nullptr, false);
}

// The player over a folder of the test's, which holds the player's files.
class FolderPlayer : public kavel::KavelDemoPlayerProgram
{
public:
    juce::File folder;
    juce::File getUserDataDirectory() const override { return folder; }
};

// The player's registries, configurations and services, on this thread as
// the player runs them, over a copy of assets/.
class PlayerPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        program = std::make_unique<FolderPlayer>();
        program->loadLibraries(qix::TopLevelLibrary::getInstance());
        program->folder = home.directory.getChildFile("Player Picture");
        ASSERT_TRUE(program->folder.createDirectory());
        for (const char* name : {"loading.compo", "demo.compo", "a.png", "b.png", "LUT/Ambient/Default.cube"})
        {
            const juce::File copy = program->folder.getChildFile(name);
            ASSERT_TRUE(copy.getParentDirectory().createDirectory());
            ASSERT_TRUE(juce::File(KAVEL_DEMO_ASSETS_DIRECTORY).getChildFile(name).copyFileTo(copy));
        }
        if (!graphicstest::keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
    }

    void TearDown() override
    {
        if (program != nullptr)
        {
            program->stopRenderingService(false);
            program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
            auto& top = qix::TopLevelLibrary::getInstance();
            top.releasePrototypes();
            program->unloadLibraries(top);
            program.reset();
        }
        qix::shutdownCoreLibraries();
    }

    runtime_test::TemporaryDataHome home;
    std::unique_ptr<FolderPlayer> program;
};

// "demo.compo" fills the 1920 x 1080 window at scale 1.5: blue around, a.png
// inverted at the left (cyan over black), the red square at 0.8 over blue at
// the top, and b.png turned half a turn at the right (yellow left of green).
TEST_F(PlayerPicture, TheDemoCompositionShowsItsLayersOverBlue)
{
    program->createServices(false, false);
    ASSERT_TRUE(program->startRenderingService(false));
    ASSERT_TRUE(program->startDataService({}, {}));
    auto* data = dynamic_cast<kavel::DataService*>(program->dataService.get());
    ASSERT_NE(data, nullptr);
    const juce::String mediaName = program->folder.getFileName();
    // The player's load task, run on the data side: it loads both documents
    // and the pictures there.
    data->runOnServiceThread([&] {
        qix::Class* taskClass = qix::findClass("LoadDemoTask");
        auto* task = taskClass != nullptr ? dynamic_cast<kavel::LoadDemoTask*>(taskClass->createObject()) : nullptr;
        ASSERT_NE(task, nullptr);
        task->mediaDirectory.setValue(program->folder, true);
        task->loadingCompoFile.setValue(program->folder.getChildFile("loading.compo"), true);
        task->demoCompoFile.setValue(program->folder.getChildFile("demo.compo"), true);
        data->getDataRoot()->tasks.tasks.append(task, true);
    });

    auto* started = dynamic_cast<kavel::RenderingService*>(program->renderingService.get());
    ASSERT_NE(started, nullptr);
    kavel::RenderingService& rendering = *started;
    kavel::Document* demo = nullptr;
    ASSERT_TRUE(servicetest::eventually([&] {
        EXPECT_TRUE(rendering.stepOnce());
        kavel::DataRootDirectory* root = rendering.dataSpace.getDataRoot();
        auto* media =
            root != nullptr ? dynamic_cast<kavel::MediaDirectory*>(root->findFile(mediaName, nullptr)) : nullptr;
        demo = media != nullptr ? dynamic_cast<kavel::Document*>(media->findChild("demo.compo")) : nullptr;
        return demo != nullptr;
    })) << "the demo document is mirrored";
    // The look-up-table modifier's default path names a table of the
    // player's own files, relative to its compositions.
    EXPECT_TRUE(servicetest::eventually([&] {
        EXPECT_TRUE(rendering.stepOnce());
        return dynamic_cast<kavel::ColorLutFile*>(rendering.dataSpace.getDataRoot()->findFile(
                   kavel::ReferencedLutFileLayerModifier::defaultPath, demo))
               != nullptr;
    })) << "the default colour table is found beside the demo";
    demo->addGraphicsUser();
    kavel::Compo* compo = nullptr;
    ASSERT_TRUE(servicetest::eventually([&] {
        EXPECT_TRUE(rendering.stepOnce());
        compo = dynamic_cast<kavel::Compo*>(demo->getContent());
        return compo != nullptr;
    })) << "its composition is loaded";
    auto* engine = dynamic_cast<kavel::RenderingEngine*>(rendering.engineSpace.getEngine());
    ASSERT_NE(engine, nullptr);
    {
        const qix::ScopedVolatileTransaction edit(engine);
        engine->currentlyDiffusedLayerGenerator.set(compo, true);
    }
    ASSERT_EQ(engine->graphicsWindows.size(), 1);
    auto* window = dynamic_cast<graphics::X11GraphicsWindow*>(engine->graphicsWindows.getElement(0));
    ASSERT_NE(window, nullptr);
    const glx::Display& display = rendering.getNativeContextHost()->getDisplay();

    struct Point
    {
        int x;
        int y;
        uint32_t colour;
    };
    const Point points[] = {{96, 54, 0x0000FF},   {960, 972, 0x0000FF},  {480, 472, 0x00FFFF}, {480, 607, 0x000000},
                            {960, 216, 0xCC0033}, {1320, 540, 0xFFFF00}, {1560, 540, 0x00FF00}};
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    std::vector<uint32_t> pixels;
    // The pictures arrive after the first frames: until every point shows.
    const bool shown = servicetest::eventually([&] {
        EXPECT_TRUE(rendering.stepOnce());
        pixels =
            renderingenginetest::readWindowPixels(display.getNative(), window->getNativeWindowHandle(), 1920, 1080);
        if (pixels.size() != 1920u * 1080u)
            return false;
        for (const Point& p : points)
            if (!near(pixels[static_cast<size_t>(p.y) * 1920u + static_cast<size_t>(p.x)] & 0xFFFFFF, p.colour))
                return false;
        return true;
    });
    ASSERT_EQ(pixels.size(), 1920u * 1080u);
    for (const Point& p : points)
        EXPECT_TRUE(near(pixels[static_cast<size_t>(p.y) * 1920u + static_cast<size_t>(p.x)] & 0xFFFFFF, p.colour))
            << p.x << ", " << p.y << ": " << std::hex
            << pixels[static_cast<size_t>(p.y) * 1920u + static_cast<size_t>(p.x)];
    EXPECT_TRUE(shown);
    {
        const qix::ScopedVolatileTransaction edit(engine);
        engine->currentlyDiffusedLayerGenerator.set(nullptr, true);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
