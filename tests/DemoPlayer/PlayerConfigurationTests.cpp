// The player's engine and data configurations, built in code by its own
// overrides over the registries it loads: the real "Juce Audio" on ALSA's
// null default PCM and the X server's display list, or, for the failures,
// registries without a plug-in, a test audio factory without a device and a
// display list given by the test.

#include "qix/ProgramTestSupport.h"

#include <DemoPlayer/KavelDemoPlayerProgram.h>

#include <Plugins/Audio/AudioLibrary.h>
#include <Plugins/Control/ControlLibrary.h>

#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/DeviceIdentifier.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Program/PluginLibrary.h>
#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsLibrary.h>

#include <platform/Process.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/runtime/Service.h>
#include <qix/state/History.h>
#include <qix/state/Message.h>
#include <qix/state/ObjectSpace.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using runtime_test::RecordingView;

namespace
{
// An audio factory that finds no device, as "Juce Audio" does on a machine
// without sound: "Player Test Silent Audio".
class PlayerTestSilentAudioDeviceFactory : public kavel::DeviceFactory
{
public:
    qix::Ref<kavel::Device> createDevice(const kavel::DeviceIdentifier&) override { return {}; }
    bool hasDeviceList() const override { return false; }
    qix::Ref<kavel::DeviceIdentifier> createDefaultDeviceIdentifier() const override { return {}; }

    QIX_CLASS(PlayerTestSilentAudioDeviceFactory, DeviceFactory)
};

class SilentAudioLibrary : public qix::Library
{
public:
    SilentAudioLibrary() { declare<PlayerTestSilentAudioDeviceFactory>(); }
    juce::String getName() const override { return "PlayerConfigurationTest"; }
};

// The player, with the display list and the audio factory replaced when a
// test gives them.
class TestPlayer : public kavel::KavelDemoPlayerProgram
{
public:
    std::optional<juce::Array<juce::Rectangle<int>>> displays;
    std::optional<juce::String> audioFactory;

    juce::Array<juce::Rectangle<int>> getDisplayAreas() const override
    {
        return displays ? *displays : KavelDemoPlayerProgram::getDisplayAreas();
    }
    juce::String getAudioFactoryName() const override
    {
        return audioFactory ? *audioFactory : KavelDemoPlayerProgram::getAudioFactoryName();
    }
};

// Keeps every batch of edits that leaves the space.
struct SentBatches : qix::MessageProcessor
{
    SentBatches() : qix::MessageProcessor("sent") {}
    void processMessages(const qix::MessageBatch& batch, qix::Object*) override { batches.push_back(batch); }
    std::vector<qix::MessageBatch> batches;
};

// A space whose edits are kept in one history, as a document's are.
class HistorySpace : public qix::ObjectSpace
{
public:
    using qix::ObjectSpace::ObjectSpace;
    qix::History* getHistory(qix::Object*) override { return history; }
    qix::History* history = nullptr;
};

enum class Registries
{
    asThePlayerLoadsThem,
    withoutAudio,
    withSilentAudio,
    withoutVideoOutput,
};

class PlayerConfiguration : public ::testing::Test
{
protected:
    void SetUp() override { qix::initializeCoreLibraries(); }

    void TearDown() override
    {
        if (engine.get() != nullptr)
            detachEngine();
        engine = {};
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        if (program != nullptr)
            program->unloadLibraries(top);
        top.removeSubLibrary("PlayerConfigurationTest");
        program.reset();
        qix::shutdownCoreLibraries();
    }

    void load(Registries registries)
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        program = std::make_unique<TestPlayer>();
        if (registries == Registries::asThePlayerLoadsThem)
        {
            program->loadLibraries(top);
            return;
        }
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        std::vector<kavel::PluginLibrary* (*)()> plugins;
        if (registries == Registries::withSilentAudio)
        {
            top.addSubLibrary(new SilentAudioLibrary());
            program->audioFactory = "Player Test Silent Audio";
        }
        if (registries == Registries::withoutVideoOutput)
            plugins.push_back(kavel::createAudioLibrary);
        else
            plugins.push_back(kavel::createControlLibrary);
        for (auto create : plugins)
        {
            kavel::PluginLibrary* library = create();
            ASSERT_NE(library, nullptr);
            library->initialize();
            top.addSubLibrary(library);
        }
    }

    // A new engine configuration, in a space whose edits go out as batches
    // and whose undoable edits go into a history.
    kavel::EngineConfiguration& makeEngineConfiguration()
    {
        qix::Class* c = qix::findClass("EngineConfiguration");
        EXPECT_NE(c, nullptr);
        engine = qix::Ref<kavel::EngineConfiguration>(dynamic_cast<kavel::EngineConfiguration*>(c->createObject()));
        service = std::make_unique<qix::Service>("rendering");
        service->setThreadId(platform::getCurrentThreadId());
        program->addService(service.get());
        space = std::make_unique<HistorySpace>("rendering data");
        service->addObjectSpace(space.get());
        space->setRootObject(engine.get(), true);
        history = qix::Ref<qix::History>(static_cast<qix::History*>(qix::findClass("History")->createObject()));
        history->attach(space.get(), nullptr, nullptr);
        history->clear("Open");
        space->history = history.get();
        space->enableTransactions(&sent);
        return *engine;
    }

    void detachEngine()
    {
        space->history = nullptr;
        history = {};
        // The space holds the root until it goes.
        engine = {};
        service->removeObjectSpace(space.get());
        space.reset();
        program->removeService(service.get());
        service.reset();
    }

    bool configure()
    {
        qix::ExecutionContext context;
        context.addView(new RecordingView(reports));
        return program->loadEngineConfiguration(context, *engine);
    }

    std::unique_ptr<TestPlayer> program;
    qix::Ref<kavel::EngineConfiguration> engine;
    std::unique_ptr<qix::Service> service;
    std::unique_ptr<HistorySpace> space;
    qix::Ref<qix::History> history;
    SentBatches sent;
    std::vector<juce::String> reports;
};

juce::Array<juce::Rectangle<int>> displaysOf(const std::vector<juce::Rectangle<int>>& areas)
{
    juce::Array<juce::Rectangle<int>> list;
    for (const auto& area : areas)
        list.add(area);
    return list;
}

// The names of the variables of a state, in order.
std::vector<juce::String> namesOf(const qix::State& state)
{
    std::vector<juce::String> names;
    for (int i = 0; i < state.getNumVariables(); ++i)
        names.push_back(state.getVariableEntry(i).name);
    return names;
}

void expectGeneralSet(const kavel::EngineConfiguration& c)
{
    EXPECT_TRUE(c.general.onAir.getValue());
    EXPECT_FALSE(c.general.profile.getValue());
    EXPECT_EQ(c.general.requestedFrameRate.getValue(), 60.0);
    EXPECT_FALSE(c.general.enableAutomaticPreviews.getValue());
    EXPECT_FALSE(c.general.graphicsContextConfiguration.useShaderCache.getValue());
}

// The first window as the class default gives it.
void expectDefaultWindow(const kavel::EngineConfiguration& c)
{
    const qix::Ref<kavel::EngineConfiguration> fresh(
        dynamic_cast<kavel::EngineConfiguration*>(qix::findClass("EngineConfiguration")->createObject()));
    ASSERT_EQ(c.graphicsWindows.size(), 1);
    ASSERT_EQ(fresh->graphicsWindows.size(), 1);
    EXPECT_TRUE(c.graphicsWindows.getElement(0)->equals(*fresh->graphicsWindows.getElement(0)));
    EXPECT_EQ(c.graphicsWindows.getElement(0)->bounds.size.width.getValue(), 1280u);
}

TEST_F(PlayerConfiguration, FillsTheEngineForTheFirstDisplayAndTheDefaultAudioDeviceInOneVolatileEdit)
{
    load(Registries::asThePlayerLoadsThem);
    kavel::EngineConfiguration& c = makeEngineConfiguration();
    const int historyBefore = history->getNumTransactions();
    ASSERT_TRUE(configure())
        << juce::StringArray(reports.data(), static_cast<int>(reports.size())).joinIntoString("\n");
    EXPECT_TRUE(reports.empty());
    expectGeneralSet(c);

    ASSERT_NE(c.audioOutput.deviceIdentifier.get(), nullptr);
    EXPECT_EQ(c.audioOutput.deviceIdentifier.get()->getFactoryName(), "Juce Audio");
    const qix::StatePtr& audio = c.audioOutput.deviceVariables.getState();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(namesOf(*audio), (std::vector<juce::String>{"bufferSize", "sampleRate", "samplesBlockSize"}));
    EXPECT_EQ(audio->getVariableState(0).getKind(), qix::State::Kind::String);
    EXPECT_EQ(audio->getVariableState(0).getString(), "1024");
    EXPECT_EQ(audio->getVariableState(1).getKind(), qix::State::Kind::String);
    EXPECT_EQ(audio->getVariableState(1).getString(), "44100");
    EXPECT_EQ(audio->getVariableState(2).getKind(), qix::State::Kind::Integer);
    EXPECT_EQ(audio->getVariableState(2).getInteger(), 1024);

    ASSERT_EQ(c.builtinVideoOutputs.size(), 1);
    const kavel::VideoOutputDeviceConfiguration* output = c.builtinVideoOutputs.getElement(0);
    EXPECT_EQ(output->getName(), "Tarn Output");
    ASSERT_NE(output->deviceIdentifier.get(), nullptr);
    EXPECT_EQ(output->deviceIdentifier.get()->getFactoryName(), "Standard Video Output");
    const qix::StatePtr& video = output->deviceVariables.getState();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(namesOf(*video), (std::vector<juce::String>{"monitor", "resolution", "fitMode"}));
    EXPECT_EQ(video->getVariableState(0).getString(), "Fit to monitor 1: 0 0 1920 1080");
    qix::ExecutionContext context;
    kavel::ImageResolution resolution;
    ASSERT_TRUE(resolution.loadFromState(context, video->getVariableState(1)));
    EXPECT_EQ(resolution.getResolution(), glm::ivec2(1920, 1080));
    kavel::FitMode fitMode;
    fitMode.setValue(kavel::FitMode::stretch);
    ASSERT_TRUE(fitMode.loadFromState(context, video->getVariableState(2)));
    EXPECT_EQ(fitMode.getValue(), kavel::FitMode::fitInside);

    ASSERT_EQ(c.graphicsWindows.size(), 1);
    const graphics::GraphicsWindowConfiguration* window = c.graphicsWindows.getElement(0);
    EXPECT_EQ(window->bounds.position.x.getValue(), 0);
    EXPECT_EQ(window->bounds.position.y.getValue(), 0);
    EXPECT_EQ(window->bounds.size.width.getValue(), 1920u);
    EXPECT_EQ(window->bounds.size.height.getValue(), 1080u);
    EXPECT_TRUE(window->enableOutput.getValue());
    EXPECT_TRUE(window->ejectMouseCursor.getValue());
    EXPECT_EQ(window->verticalSynchronization.getValue(), graphics::VerticalSynchronizationInterval::active);

    // Sent to the other side, nothing to undo.
    EXPECT_FALSE(sent.batches.empty());
    EXPECT_EQ(history->getNumTransactions(), historyBefore);
}

// Each failure answers no with its text, and leaves what was done before it.
TEST_F(PlayerConfiguration, EachMissingPieceIsReportedAndLeavesTheConfigurationAsFarAsItGot)
{
    const juce::Array<juce::Rectangle<int>> oneDisplay = displaysOf({{0, 0, 1920, 1080}});
    struct Case
    {
        const char* name;
        Registries registries;
        juce::Array<juce::Rectangle<int>> displays;
        const char* error;
        bool audioSet;
        int numVideoOutputs;
    };
    const Case cases[] = {
        {"no audio plug-in", Registries::withoutAudio, oneDisplay, kavel::KavelDemoPlayerProgram::noAudioFactoryError,
         false, 0},
        {"an audio factory without device", Registries::withSilentAudio, oneDisplay,
         kavel::KavelDemoPlayerProgram::noAudioDeviceError, false, 0},
        {"no display", Registries::asThePlayerLoadsThem, {}, kavel::KavelDemoPlayerProgram::noMonitorError, true, 1},
        {"no video output, a display", Registries::withoutVideoOutput, oneDisplay,
         kavel::KavelDemoPlayerProgram::noMonitorError, true, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        load(test.registries);
        program->displays = test.displays;
        kavel::EngineConfiguration& c = makeEngineConfiguration();
        reports.clear();
        EXPECT_FALSE(configure());
        EXPECT_EQ(reports, std::vector<juce::String>{juce::String("error ") + test.error});
        expectGeneralSet(c);
        EXPECT_EQ(c.audioOutput.deviceIdentifier.get() != nullptr, test.audioSet);
        EXPECT_EQ(c.builtinVideoOutputs.size(), test.numVideoOutputs);
        if (test.numVideoOutputs > 0)
        {
            EXPECT_EQ(c.builtinVideoOutputs.getElement(0)->deviceVariables.getState(), nullptr);
        }
        expectDefaultWindow(c);
        TearDown();
        SetUp();
    }
}

// The first display listed is the one covered, wherever it lies; its number
// in the text is always 1.
TEST_F(PlayerConfiguration, TheWindowCoversTheFirstDisplayListedWhereverItLies)
{
    struct Case
    {
        std::vector<juce::Rectangle<int>> displays;
        const char* monitor;
    };
    const Case cases[] = {
        {{{-1280, -24, 1280, 1024}, {0, 0, 1920, 1080}}, "Fit to monitor 1: -1280 -24 1280 1024"},
        {{{1920, 0, 800, 600}, {0, 0, 1920, 1080}}, "Fit to monitor 1: 1920 0 800 600"},
        {{{0, 0, 0, 1080}, {0, 0, 640, 480}}, "Fit to monitor 1: 0 0 640 480"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.monitor);
        load(Registries::asThePlayerLoadsThem);
        program->displays = displaysOf(test.displays);
        kavel::EngineConfiguration& c = makeEngineConfiguration();
        EXPECT_TRUE(configure());
        ASSERT_EQ(c.builtinVideoOutputs.size(), 1);
        const qix::StatePtr& video = c.builtinVideoOutputs.getElement(0)->deviceVariables.getState();
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->getVariableState(0).getString(), test.monitor);
        const juce::Rectangle<int> first = test.displays[0].isEmpty() ? test.displays[1] : test.displays[0];
        const graphics::GraphicsWindowConfiguration* window = c.graphicsWindows.getElement(0);
        EXPECT_EQ(window->bounds.position.x.getValue(), first.getX());
        EXPECT_EQ(window->bounds.position.y.getValue(), first.getY());
        EXPECT_EQ(window->bounds.size.width.getValue(), static_cast<uint64_t>(first.getWidth()));
        EXPECT_EQ(window->bounds.size.height.getValue(), static_cast<uint64_t>(first.getHeight()));
        TearDown();
        SetUp();
    }
}

TEST_F(PlayerConfiguration, TheDataSideServesTheExecutablesFolderReadOnlyWithoutSaving)
{
    load(Registries::asThePlayerLoadsThem);
    qix::Class* c = qix::findClass("DataServiceConfiguration");
    ASSERT_NE(c, nullptr);
    qix::Ref<kavel::DataServiceConfiguration> data(dynamic_cast<kavel::DataServiceConfiguration*>(c->createObject()));
    ASSERT_NE(data.get(), nullptr);
    data->mediaDirectoriesConfiguration.experimentalSupportOfAudioVideoFormats.setValue(false, false);
    qix::ExecutionContext context;
    context.addView(new RecordingView(reports));
    EXPECT_TRUE(program->loadDataConfiguration(context, *data, {"Builtin"}, juce::File("/nowhere")));
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(data->autoSave.enable.getValue());
    EXPECT_TRUE(data->mediaDirectoriesConfiguration.experimentalSupportOfAudioVideoFormats.getValue());
    ASSERT_EQ(data->mediaDirectories.size(), 1);
    const kavel::MediaDirectoryConfiguration* media = data->mediaDirectories.getElement(0);
    EXPECT_TRUE(media->readOnly.getValue());
    EXPECT_EQ(media->directory.getValue(), program->getUserDataDirectory());
    EXPECT_EQ(media->directory.getValue(), juce::File(juce::String(platform::getExecutableDirectory())));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
