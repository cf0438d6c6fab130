#include "Plugins/Control/VideoOutput/VideoOutputTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/runtime/Service.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
// A configurable output with a fixed table of offers, its frequency choice
// and its resolution choice.
class OfferingConfigurableOutput : public kavel::ConfigurableVideoOutputDevice
{
public:
    kavel::VideoOutputFrequencyChoice frequencyChoice;
    kavel::VideoOutputResolutionChoice resolutionChoice;

    std::vector<double> getOfferedFrequencies() const override
    {
        std::vector<double> frequencies;
        for (const auto& [frequency, sizes] : offers)
            frequencies.push_back(frequency);
        return frequencies;
    }

    std::vector<std::pair<int, int>> getOfferedResolutions(double frequency) const override
    {
        // The choice's text is read back as a number: near enough is the offer.
        for (const auto& [offered, sizes] : offers)
            if (std::abs(offered - frequency) < 1e-9)
                return sizes;
        return {};
    }

    const kavel::VideoOutputFrequencyChoice* getFrequencyChoice() const override { return &frequencyChoice; }
    void present(kavel::GraphicsRenderer& /*renderer*/, kavel::Texture& /*texture*/) override {}

    std::map<double, std::vector<std::pair<int, int>>> offers{
        {50.0, {{1280, 720}}}, {59.94, {{1920, 1080}}}, {60.0, {{1920, 1080}, {1366, 768}, {1000, 999}}}};

    QIX_CLASS(OfferingConfigurableOutput, ConfigurableVideoOutputDevice,
              .members = {{QIX_MEMBER(frequencyChoice)}, {QIX_MEMBER(resolutionChoice)}})
};

class OfferingOutputLibrary : public qix::Library
{
public:
    OfferingOutputLibrary() { declare<OfferingConfigurableOutput>(); }
    ~OfferingOutputLibrary() override { removeEverything(); }
    juce::String getName() const override { return "OfferingOutputTest"; }
};

// The SDK's program, which also finds the services a test adds to it, as a
// program with a user interface finds its own.
class UserInterfaceTestProgram : public sdktest::SdkTestProgram
{
public:
    qix::Service* getServiceByThreadId(qix::ThreadId threadId) const override
    {
        qix::Service* service = SdkTestProgram::getServiceByThreadId(threadId);
        return service != nullptr ? service : qix::Program::getServiceByThreadId(threadId);
    }
};

class StandardVideoOutputs : public videooutputtest::VideoOutputPluginTest
{
protected:
    void SetUp() override
    {
        VideoOutputPluginTest::SetUp();
        // Only the first program of the process is the running one.
        program.reset();
        program = std::make_unique<UserInterfaceTestProgram>();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new OfferingOutputLibrary());
        factory = dynamic_cast<kavel::StandardVideoOutputDeviceFactory*>(
            kavel::DeviceFactories::getInstance().findInstanceOfClassNamed("StandardVideoOutputDeviceFactory"));
        ASSERT_NE(factory, nullptr);
    }

    void TearDown() override
    {
        endProgram();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("OfferingOutputTest");
        VideoOutputPluginTest::TearDown();
    }

    qix::Ref<kavel::StandardVideoOutputDevice> makeDevice(const juce::String& window = "Window", int index = 1)
    {
        kavel::StandardVideoOutputDeviceIdentifier identifier;
        identifier.factory.setValue("Standard Video Output");
        identifier.graphicsWindow.setValue(window);
        identifier.outputIndex.setValue(index);
        const qix::Ref<kavel::Device> made = factory->createDevice(identifier);
        return qix::Ref<kavel::StandardVideoOutputDevice>(dynamic_cast<kavel::StandardVideoOutputDevice*>(made.get()));
    }

    static std::pair<int, int> positionOf(const kavel::StandardVideoOutputDevice& device)
    {
        return {device.position.x.getValue(), device.position.y.getValue()};
    }

    static juce::StringArray choicesOf(const qix::ConfigurableString& choice)
    {
        juce::StringArray choices{"stale"};
        choice.getChoices(choices);
        return choices;
    }

    kavel::StandardVideoOutputDeviceFactory* factory = nullptr;
};

TEST_F(StandardVideoOutputs, TheFactoryMakesDevicesAtTheirDefaultsForAnyIdentifier)
{
    juce::String message;
    EXPECT_TRUE(factory->initialize(nullptr, message));
    EXPECT_TRUE(message.isEmpty());
    // No service with a graphics context runs on the test thread.
    EXPECT_EQ(factory->getRememberedGraphicsContext(), nullptr);

    const qix::Ref<kavel::StandardVideoOutputDevice> device = makeDevice("Window", 1);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getClass(), qix::findClass("StandardVideoOutputDevice"));
    EXPECT_EQ(device->getFriendlyName(), "Window 1");
    EXPECT_EQ(device->getDeviceGraphicsContext(), factory->getRememberedGraphicsContext());
    EXPECT_EQ(positionOf(*device), std::make_pair(0, 0));
    EXPECT_EQ(device->monitor.getValue(), "Custom size and position");
    EXPECT_DOUBLE_EQ(device->level.getValue(), 1.0);
    EXPECT_EQ(device->resolution.getResolution(), glm::ivec2(1280, 720));
    EXPECT_EQ(device->fitPosition.getPoint(), glm::vec2(0.5f, 0.5f));
    EXPECT_FALSE(device->isNotReferenceCounted());

    const kavel::StringDeviceIdentifier foreign("Somewhere Else", "screen");
    const qix::Ref<kavel::Device> other = factory->createDevice(foreign);
    ASSERT_TRUE(other);
    EXPECT_NE(dynamic_cast<kavel::StandardVideoOutputDevice*>(other.get()), nullptr);
    EXPECT_EQ(other->getFriendlyName(), "screen");
}

TEST_F(StandardVideoOutputs, TheDefaultIdentifierFollowsTheWindowsAndTheAdditionalOutputs)
{
    struct Case
    {
        int outputsWithIdentifier;
        int outputsWithout;
        bool keepWindows;
        int expectedIndex;
        const char* expectedWindow;
    };
    const Case cases[] = {
        {0, 0, true, 1, "Window"}, {2, 0, true, 3, "Window"}, {2, 1, true, 3, "Window"}, {1, 0, false, 2, ""}};
    for (const Case& c : cases)
    {
        kavel::EngineConfiguration configuration;
        for (int i = 0; i < c.outputsWithIdentifier + c.outputsWithout; ++i)
        {
            auto* output = new kavel::VideoOutputDeviceConfiguration();
            if (i < c.outputsWithIdentifier)
                output->deviceIdentifier.set(new kavel::StringDeviceIdentifier("Other", "x"), false);
            configuration.additionalVideoOutputs.append(output, false);
        }
        if (!c.keepWindows)
            configuration.graphicsWindows.clear(false);
        const qix::Ref<kavel::DeviceIdentifier> made = factory->createDefaultDeviceIdentifier(configuration);
        const auto* identifier = dynamic_cast<kavel::StandardVideoOutputDeviceIdentifier*>(made.get());
        ASSERT_NE(identifier, nullptr);
        EXPECT_EQ(identifier->getFactoryName(), "Standard Video Output");
        EXPECT_EQ(identifier->outputIndex.getValue(), c.expectedIndex);
        EXPECT_EQ(identifier->graphicsWindow.getValue(), c.expectedWindow);
    }

    // The engine configuration's built-in output asks the factory the same.
    kavel::EngineConfiguration configuration;
    configuration.ensureBuiltinVideoOutput();
    ASSERT_EQ(configuration.builtinVideoOutputs.size(), 1);
    const auto* builtin = dynamic_cast<kavel::DeviceConfiguration*>(configuration.builtinVideoOutputs.getElement(0));
    ASSERT_NE(builtin, nullptr);
    ASSERT_NE(builtin->deviceIdentifier.get(), nullptr);
    EXPECT_EQ(builtin->deviceIdentifier->toString(), "Window 1");
}

TEST_F(StandardVideoOutputs, PositionsStayWithinRangeWhenSetAndWhenLoaded)
{
    struct Case
    {
        int x, y;
        int expectedX, expectedY;
    };
    const Case cases[] = {{20000, -20000, 16384, -16384},
                          {16384, -16384, 16384, -16384},
                          {-16385, 16385, -16384, 16384},
                          {100, -50, 100, -50},
                          {2147483647, -2147483647 - 1, 16384, -16384}};
    for (const Case& c : cases)
    {
        const auto set = makeDevice();
        set->position.x.setValue(c.x);
        set->position.y.setValue(c.y);
        EXPECT_EQ(positionOf(*set), std::make_pair(c.expectedX, c.expectedY)) << c.x << " " << c.y;

        const auto loaded = makeDevice();
        const juce::String state = "{position={x=" + juce::String(c.x) + ", y=" + juce::String(c.y) + "}}";
        EXPECT_TRUE(load(*loaded, state)) << state;
        EXPECT_EQ(positionOf(*loaded), std::make_pair(c.expectedX, c.expectedY)) << state;
    }
}

TEST_F(StandardVideoOutputs, AFormerBoundsRectangleLoadsAsPositionAndResolution)
{
    struct Case
    {
        const char* state;
        std::pair<int, int> position;
        glm::ivec2 resolution;
    };
    const Case cases[] = {
        {"{bounds={position={x=100, y=50}, size={width=800, height=600}}}", {100, 50}, {800, 600}},
        {"{bounds={position={x=-30000, y=30000}, size={width=640, height=480}}}", {-16384, 16384}, {640, 480}},
        {"{level=0.5, bounds={position={x=1, y=2}, size={width=1920, height=1080}}}", {1, 2}, {1920, 1080}}};
    for (const Case& c : cases)
    {
        const auto device = makeDevice();
        EXPECT_TRUE(load(*device, c.state)) << c.state;
        EXPECT_EQ(positionOf(*device), c.position) << c.state;
        EXPECT_EQ(device->resolution.getResolution(), c.resolution) << c.state;
        // Saved again, the placement is in its present members only.
        const qix::StatePtr saved = device->exportToState(false);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->findVariable("bounds"), nullptr) << c.state;
        EXPECT_NE(saved->findVariable("position"), nullptr) << c.state;
    }
}

TEST_F(StandardVideoOutputs, MonitorChoicesListTheDesktopsDisplays)
{
    const auto device = makeDevice();
    EXPECT_EQ(choicesOf(device->monitor),
              (juce::StringArray{"Custom size and position", "Fit to monitor 1: 0 0 1920 1080"}));
    EXPECT_EQ(kavel::makeVideoMonitorChoiceText(1, {-1280, 0, 1280, 1024}), "Fit to monitor 2: -1280 0 1280 1024");
}

TEST_F(StandardVideoOutputs, EdidChoicesAreTheBinaryFilesOfTheUsersEdidFolder)
{
    kavel::VideoOutputEdidChoice choice;
    EXPECT_TRUE(choicesOf(choice).isEmpty()) << "no folder yet";

    const juce::File folder = kavel::VideoOutputEdidChoice::getEdidDirectory();
    ASSERT_EQ(folder, program->getUserDataDirectory().getChildFile("Edids"));
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("panel.bin").replaceWithText("edid"));
    ASSERT_TRUE(folder.getChildFile("panel.txt").replaceWithText("notes"));
    ASSERT_TRUE(folder.getChildFile("projector.bin").replaceWithText("edid"));
    ASSERT_TRUE(folder.getChildFile("folder.bin").createDirectory());
    ASSERT_TRUE(folder.getChildFile("nested").createDirectory());
    ASSERT_TRUE(folder.getChildFile("nested/inner.bin").replaceWithText("edid"));
    EXPECT_EQ(choicesOf(choice), (juce::StringArray{"panel", "projector"}));
}

TEST_F(StandardVideoOutputs, FrequencyAndResolutionChoicesComeFromTheOwningConfigurableOutput)
{
    const qix::Ref<OfferingConfigurableOutput> output = make<OfferingConfigurableOutput>();
    ASSERT_TRUE(output);
    EXPECT_EQ(choicesOf(output->frequencyChoice),
              (juce::StringArray{juce::String(50.0), juce::String(59.94), juce::String(60.0)}));
    EXPECT_EQ(juce::String(59.94), "59.94");

    const juce::String fullHd =
        kavel::ImageResolution::getPresetDisplayName(kavel::ImageResolution::findPreset(1920, 1080));
    const juce::String wide =
        kavel::ImageResolution::getPresetDisplayName(kavel::ImageResolution::findPreset(1366, 768));
    struct Case
    {
        const char* frequency;
        juce::StringArray expected;
    };
    const Case cases[] = {{"60", {fullHd + " - 1920x1080 - 16:9", wide + " - 1366x768", "Custom - 1000x999"}},
                          {"59.94", {fullHd + " - 1920x1080 - 16:9"}},
                          {"50",
                           {kavel::ImageResolution::getPresetDisplayName(kavel::ImageResolution::findPreset(1280, 720))
                            + " - 1280x720 - 16:9"}},
                          {"", {}},
                          {"24", {}}};
    for (const Case& c : cases)
    {
        output->frequencyChoice.setValue(c.frequency);
        EXPECT_EQ(choicesOf(output->resolutionChoice), c.expected) << c.frequency;
    }

    // Owned by anything else, or by nothing, the choices offer nothing.
    kavel::VideoOutputFrequencyChoice looseFrequency;
    kavel::VideoOutputResolutionChoice looseResolution;
    looseFrequency.setValue("60");
    EXPECT_TRUE(choicesOf(looseFrequency).isEmpty());
    EXPECT_TRUE(choicesOf(looseResolution).isEmpty());
    EXPECT_TRUE(choicesOf(*make<kavel::VideoOutputResolutionChoice>()).isEmpty());
}

TEST_F(StandardVideoOutputs, TheMonitorChoiceAndThePlacementFollowEachOtherOnlyOnTheUserInterfaceThread)
{
    const auto device = makeDevice();
    const juce::String firstMonitor = "Fit to monitor 1: 0 0 1920 1080";

    // Off the user interface's thread the members stay as they are set.
    device->monitor.setValue(firstMonitor);
    EXPECT_EQ(positionOf(*device), std::make_pair(0, 0));
    EXPECT_EQ(device->resolution.getResolution(), glm::ivec2(1280, 720));
    device->position.x.setValue(7);
    EXPECT_EQ(device->monitor.getValue(), firstMonitor);
    device->position.x.setValue(0);
    device->monitor.setValue("Custom size and position");

    qix::Service userInterface("userinterface");
    const qix::Integer serviceConfiguration(0);
    program->addService(&userInterface);
    ASSERT_TRUE(userInterface.start(&serviceConfiguration));
    ASSERT_TRUE(servicetest::eventually([&] { return userInterface.isRunning(); }));
    const auto onUserInterface = [&](const std::function<void()>& edit) {
        std::atomic<bool> done{false};
        userInterface.runOnServiceThread([&] {
            edit();
            done = true;
        });
        EXPECT_TRUE(servicetest::eventually([&] { return done.load(); }));
    };

    device->position.x.setValue(300);
    device->position.y.setValue(200);
    onUserInterface([&] { device->monitor.setValue(firstMonitor); });
    EXPECT_EQ(positionOf(*device), std::make_pair(0, 0));
    EXPECT_EQ(device->resolution.getResolution(), glm::ivec2(1920, 1080));
    EXPECT_EQ(device->monitor.getValue(), firstMonitor);

    onUserInterface([&] { device->position.x.setValue(1); });
    EXPECT_EQ(device->monitor.getValue(), "Custom size and position");
    onUserInterface([&] { device->position.x.setValue(0); });
    EXPECT_EQ(device->monitor.getValue(), firstMonitor) << "back on the display's area";
    onUserInterface([&] { device->resolution.setSize(1920, 1079, true); });
    EXPECT_EQ(device->monitor.getValue(), "Custom size and position");

    // A choice that names no present display changes nothing.
    onUserInterface([&] { device->monitor.setValue("Fit to monitor 2: 1920 0 1280 1024"); });
    EXPECT_EQ(positionOf(*device), std::make_pair(0, 0));
    EXPECT_EQ(device->resolution.getResolution(), glm::ivec2(1920, 1079));

    userInterface.stop(20000);
    EXPECT_FALSE(userInterface.isRunning());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
