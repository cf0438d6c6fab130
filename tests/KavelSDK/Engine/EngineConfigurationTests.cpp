#include "EngineModelTestSupport.h"
#include "KavelSDK/CatalogueTestSupport.h"

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingEngine.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using enginemodeltest::EngineModelTest;
using enginemodeltest::ModelControlDevice;
using kavel::EngineConfiguration;

namespace
{
qix::Ref<EngineConfiguration> makeConfigurationByName()
{
    qix::Class* c = qix::findClass("EngineConfiguration");
    return qix::Ref<EngineConfiguration>(c != nullptr ? dynamic_cast<EngineConfiguration*>(c->createObject())
                                                      : nullptr);
}

// Counts the changes that reach the observed configuration.
class EngineConfigurationChangeCounter : public qix::View
{
public:
    explicit EngineConfigurationChangeCounter(qix::Object& observed) { observe(&observed); }
    ~EngineConfigurationChangeCounter() override { unobserveAll(); }
    void objectChanged(qix::Object*, qix::Object*) override { ++count; }
    int count = 0;
};

template <class T>
T* appendConfiguration(qix::OwnedVector<T>& vector, const juce::String& name)
{
    auto* configuration = new T();
    configuration->setName(name, false);
    vector.append(configuration, true);
    return configuration;
}

kavel::VideoOutputDeviceConfiguration* appendOutput(EngineConfiguration& configuration, const juce::String& name,
                                                    const juce::String& factory)
{
    auto* output = appendConfiguration(configuration.builtinVideoOutputs, name);
    if (factory.isNotEmpty())
        output->deviceIdentifier.set(new kavel::StringDeviceIdentifier(factory, name), true);
    return output;
}

std::vector<juce::String> outputNames(const EngineConfiguration& configuration)
{
    std::vector<juce::String> names;
    for (qix::Object* element : configuration.builtinVideoOutputs.getElements())
        names.push_back(dynamic_cast<kavel::DeviceConfiguration*>(element)->getName());
    return names;
}

using EngineConfigurations = EngineModelTest;

TEST_F(EngineConfigurations, DeclaresItsMembersInOrderWithTheirTypes)
{
    const sdktest::MemberRow members[] = {{"general", "EngineGeneralConfiguration"},
                                          {"builtinVideoOutputs", "OwnedVector(VideoOutputDeviceConfiguration)"},
                                          {"additionalVideoOutputs", "OwnedVector(VideoOutputDeviceConfiguration)"},
                                          {"graphicsWindows", "OwnedVector(GraphicsWindowConfiguration)"},
                                          {"videoInputs", "OwnedVector(VideoInputDeviceConfiguration)"},
                                          {"controlInputs", "ControlInputsConfiguration"},
                                          {"clockInputs", "ClockInputsConfiguration"},
                                          {"audioInput", "AudioInputConfiguration"},
                                          {"audioOutput", "AudioOutputConfiguration"},
                                          {"network", "OwnedVector(NetworkDeviceConfiguration)"}};
    sdktest::expectMemberRows(qix::findClass("EngineConfiguration"), members);
    const sdktest::MemberRow general[] = {{"profile", "Boolean"},
                                          {"onAir", "Boolean"},
                                          {"disableAeroOnStartup", "Boolean"},
                                          {"graphicsContextConfiguration", "GraphicsContextConfiguration"},
                                          {"requestedFrameRate", "Frequency"},
                                          {"visualizedFrameRefreshRate", "StrictlyPositiveInteger"},
                                          {"autoWindowGlobalBounds", "Boolean"},
                                          {"enableAutomaticPreviews", "Boolean"},
                                          {"currentCanvasUnit", "CanvasUnit"},
                                          {"runServer", "Boolean"},
                                          {"nameInNetwork", "String"},
                                          {"disableEdidManagement", "Boolean"},
                                          {"flushStrategy", "FlushStrategy"},
                                          {"frameTimeMesurementAfterSwap", "Boolean"},
                                          {"updateAfterRender", "Boolean"},
                                          {"useImperfectClock", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("EngineGeneralConfiguration"), general);

    const qix::Class* c = qix::findClass("EngineConfiguration");
    const auto attribute = [c](const char* member, const char* name) {
        const qix::State* s = c->getVariableDeclaration(c->findVariableIndex(member))->attributes.getState(name);
        return s != nullptr ? s->toString() : juce::String("<none>");
    };
    EXPECT_EQ(attribute("builtinVideoOutputs", "editable"), qix::State(false).toString());
    EXPECT_EQ(attribute("graphicsWindows", "editable"), qix::State(false).toString());
    EXPECT_EQ(attribute("additionalVideoOutputs", "editable"), "<none>");
    EXPECT_EQ(attribute("network", "visible"), qix::State(false).toString());
    EXPECT_EQ(attribute("controlInputs", "defaultEditor"), qix::State("DeviceConfigurationVectorEditor").toString());
    EXPECT_EQ(attribute("clockInputs", "defaultEditor"), "<none>");
}

TEST_F(EngineConfigurations, StartWithTheDeclaredDefaultsByClassAndByConstructor)
{
    const auto byName = makeConfigurationByName();
    ASSERT_NE(byName.get(), nullptr);
    const qix::Ref<EngineConfiguration> byConstructor(new EngineConfiguration());
    for (const EngineConfiguration* made : {byName.get(), byConstructor.get()})
    {
        SCOPED_TRACE(made == byName.get() ? "by class" : "by constructor");
        ASSERT_EQ(made->graphicsWindows.size(), 1);
        const graphics::GraphicsWindowConfiguration* window = made->graphicsWindows[0];
        EXPECT_EQ(window->getName(), "Window");
        EXPECT_EQ(window->bounds.toString(), qix::PixelRectangle(0, 0, 1280, 720).toString());
        const kavel::EngineGeneralConfiguration& general = made->general;
        EXPECT_EQ(general.nameInNetwork.getValue(), "Kavel Server");
        EXPECT_DOUBLE_EQ(general.requestedFrameRate.getValue(), 50.0);
        EXPECT_EQ(general.visualizedFrameRefreshRate.getValue(), 1);
        EXPECT_FALSE(general.profile.getValue());
        EXPECT_FALSE(general.onAir.getValue());
        EXPECT_FALSE(general.disableAeroOnStartup.getValue());
        EXPECT_TRUE(general.autoWindowGlobalBounds.getValue());
        EXPECT_TRUE(general.enableAutomaticPreviews.getValue());
        EXPECT_TRUE(general.disableEdidManagement.getValue());
        EXPECT_FALSE(general.runServer.getValue());
        EXPECT_EQ(general.currentCanvasUnit.getValue(), kavel::CanvasUnit::percents);
        EXPECT_EQ(general.flushStrategy.getValue(), kavel::FlushStrategy::none);
        EXPECT_EQ(made->audioInput.getName(), "Audio Input");
        EXPECT_EQ(made->audioOutput.getName(), "Audio Output");
        EXPECT_TRUE(made->builtinVideoOutputs.isEmpty());
        EXPECT_TRUE(made->additionalVideoOutputs.isEmpty());
        EXPECT_TRUE(made->videoInputs.isEmpty());
        EXPECT_TRUE(made->controlInputs.isEmpty());
        EXPECT_TRUE(made->clockInputs.isEmpty());
        EXPECT_TRUE(made->network.isEmpty());
    }
    EXPECT_TRUE(byName->isEqual(*byConstructor));
}

TEST_F(EngineConfigurations, EditsInsideAnElementReachTheConfigurationOnlyThroughPropagatingMembers)
{
    struct Case
    {
        const char* member;
        bool reaches;
        std::function<qix::NameableObject*(EngineConfiguration&)> element;
    };
    const Case cases[] = {
        {"graphicsWindows", true, [](EngineConfiguration& c) { return c.graphicsWindows[0]; }},
        {"videoInputs", true, [](EngineConfiguration& c) { return appendConfiguration(c.videoInputs, "in"); }},
        {"network", true, [](EngineConfiguration& c) { return appendConfiguration(c.network, "net"); }},
        {"controlInputs", true, [](EngineConfiguration& c) { return appendConfiguration(c.controlInputs, "c"); }},
        {"clockInputs", true, [](EngineConfiguration& c) { return appendConfiguration(c.clockInputs, "k"); }},
        {"audioOutput", true, [](EngineConfiguration& c) { return &c.audioOutput; }},
        {"builtinVideoOutputs", false,
         [](EngineConfiguration& c) { return appendConfiguration(c.builtinVideoOutputs, "b"); }},
        {"additionalVideoOutputs", false,
         [](EngineConfiguration& c) { return appendConfiguration(c.additionalVideoOutputs, "a"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        const auto configuration = makeConfigurationByName();
        qix::NameableObject* element = c.element(*configuration);
        EngineConfigurationChangeCounter counter(*configuration);
        element->setName("edited", true);
        EXPECT_EQ(counter.count > 0, c.reaches);
    }
    // Adding or removing a video output is a change of the configuration.
    const auto configuration = makeConfigurationByName();
    EngineConfigurationChangeCounter counter(*configuration);
    appendConfiguration(configuration->additionalVideoOutputs, "added");
    EXPECT_GT(counter.count, 0);
}

TEST_F(EngineConfigurations, HiddenMembersAreNotVisibleButSavedAndLoaded)
{
    const auto configuration = makeConfigurationByName();
    kavel::EngineGeneralConfiguration& general = configuration->general;
    for (int i = 0; i < general.getNumVariables(); ++i)
    {
        const qix::Object* member = general.getVariable(i);
        const juce::String name = general.getVariableDeclaration(i)->name;
        const bool hidden =
            name == "profile" || name == "runServer" || name == "nameInNetwork" || name == "disableEdidManagement";
        EXPECT_EQ(member->isVisible(), !hidden) << name;
    }
    EXPECT_FALSE(configuration->network.isVisible());
    EXPECT_TRUE(configuration->videoInputs.isVisible());

    general.profile.setValue(true);
    general.runServer.setValue(true);
    general.nameInNetwork.setValue("Stage Left");
    general.disableEdidManagement.setValue(false);
    const juce::String text = configuration->exportToState(true)->toText();
    for (const char* name : {"profile", "runServer", "nameInNetwork", "disableEdidManagement"})
        EXPECT_TRUE(text.contains(name)) << name << "\n" << text;
}

TEST_F(EngineConfigurations, EveryMemberSurvivesAStateTextRoundTrip)
{
    const auto saved = makeConfigurationByName();
    kavel::EngineGeneralConfiguration& general = saved->general;
    general.profile.setValue(true);
    general.onAir.setValue(true);
    general.disableAeroOnStartup.setValue(true);
    general.graphicsContextConfiguration.useShaderCache.setValue(false);
    general.requestedFrameRate.setValue(60.0);
    general.visualizedFrameRefreshRate.setValue(3);
    general.autoWindowGlobalBounds.setValue(false);
    general.enableAutomaticPreviews.setValue(false);
    general.currentCanvasUnit.setValue(kavel::CanvasUnit::meters);
    general.runServer.setValue(true);
    general.nameInNetwork.setValue("Booth");
    general.disableEdidManagement.setValue(false);
    general.flushStrategy.setValue(kavel::FlushStrategy::afterSwap);
    general.frameTimeMesurementAfterSwap.setValue(true);
    general.updateAfterRender.setValue(true);
    general.useImperfectClock.setValue(true);
    appendOutput(*saved, "Main", "Standard Video Output");
    appendConfiguration(saved->additionalVideoOutputs, "Side");
    appendConfiguration(saved->graphicsWindows, "Second");
    appendConfiguration(saved->videoInputs, "Camera");
    appendConfiguration(saved->controlInputs, "Keys");
    appendConfiguration(saved->clockInputs, "Clock");
    saved->audioInput.setName("Mic");
    saved->audioOutput.setName("Speakers");
    appendConfiguration(saved->network, "Peer");

    const juce::String text = saved->exportToState(false)->toText();
    EXPECT_TRUE(text.contains("frameTimeMesurementAfterSwap")) << text;

    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr parsed = qix::State::parse(context, text, "engine.configuration");
    ASSERT_NE(parsed, nullptr) << report;
    const auto loaded = makeConfigurationByName();
    EXPECT_TRUE(loaded->loadFromState(context, *parsed)) << report;
    EXPECT_EQ(report, "");
    EXPECT_EQ(loaded->exportToState(false)->toText(), text);
    EXPECT_TRUE(loaded->general.isEqual(saved->general));
    EXPECT_EQ(loaded->general.flushStrategy.getValue(), 2);
    EXPECT_EQ(loaded->general.nameInNetwork.getValue(), "Booth");
    EXPECT_EQ(kavel::getDeviceConfigurationNames(loaded->controlInputs), juce::StringArray("Keys"));
}

TEST_F(EngineConfigurations, AFlushStrategyReadsBackByItsIdentifier)
{
    const char* identifiers[] = {"none",
                                 "beforeSwap",
                                 "afterSwap",
                                 "beforeGraphicsOutput",
                                 "afterGraphicsOutput",
                                 "beforePipelineRender",
                                 "afterPipelineRender",
                                 "beforeFrameBufferRender",
                                 "afterFrameBufferRender"};
    for (int value = 0; value < static_cast<int>(std::size(identifiers)); ++value)
    {
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr parsed = qix::State::parse(
            context, "{general = {flushStrategy = \"" + juce::String(identifiers[value]) + "\"}}", "saved");
        ASSERT_NE(parsed, nullptr) << report;
        const auto loaded = makeConfigurationByName();
        loaded->general.flushStrategy.setValue(value == 0 ? 1 : 0);
        loaded->loadFromState(context, *parsed);
        EXPECT_EQ(loaded->general.flushStrategy.getValue(), value) << identifiers[value] << report;
    }
}

TEST_F(EngineConfigurations, EnsuringTheBuiltinOutputKeepsExactlyOneStandardOutput)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> outputs; // name, factory ("" for no identifier)
        std::vector<juce::String> expected;
        bool firstKept;
    };
    const Case cases[] = {
        {"none", {}, {"Tarn Output"}, false},
        {"one standard output with a name of its own", {{"Main", "Standard Video Output"}}, {"Main"}, true},
        {"two standard outputs",
         {{"Main", "Standard Video Output"}, {"Other", "Standard Video Output"}},
         {"Main"},
         true},
        {"one of another factory", {{"Main", "Tarn Video Output"}}, {"Tarn Output"}, false},
        {"one without identifier", {{"Main", ""}}, {"Tarn Output"}, false},
        {"a standard output after another",
         {{"Main", "Other"}, {"Second", "Standard Video Output"}},
         {"Tarn Output"},
         false},
        {"a factory name in another case", {{"Main", "standard video output"}}, {"Tarn Output"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto configuration = makeConfigurationByName();
        for (const auto& [name, factory] : c.outputs)
            appendOutput(*configuration, name, factory);
        // Held, so that a dropped first output's address is not reused by a new one.
        const qix::Ref<qix::Object> first(configuration->builtinVideoOutputs.getElement(0));
        configuration->ensureBuiltinVideoOutput();
        EXPECT_EQ(outputNames(*configuration), c.expected);
        ASSERT_EQ(configuration->builtinVideoOutputs.size(), 1);
        const qix::Ref<kavel::VideoOutputDeviceConfiguration> kept(configuration->builtinVideoOutputs[0]);
        EXPECT_EQ(kept.get() == first.get(), c.firstKept);
        EXPECT_TRUE(kavel::isStandardVideoOutputConfiguration(*kept));
        EXPECT_FALSE(configuration->hasNonStandardBuiltinVideoOutput());
        // A second call changes nothing.
        configuration->ensureBuiltinVideoOutput();
        EXPECT_EQ(configuration->builtinVideoOutputs[0], kept.get());
    }
}

TEST_F(EngineConfigurations, CollectsDeviceConfigurationsInMemberThenVectorOrder)
{
    const auto configuration = makeConfigurationByName();
    const auto names = [&] {
        juce::StringArray collected;
        for (const kavel::DeviceConfiguration* device : configuration->collectDeviceConfigurations())
            collected.add(device->getName());
        return collected;
    };
    EXPECT_EQ(names(), juce::StringArray("Audio Input", "Audio Output"));

    appendConfiguration(configuration->network, "net");
    appendConfiguration(configuration->clockInputs, "clock");
    appendConfiguration(configuration->controlInputs, "control 1");
    appendConfiguration(configuration->controlInputs, "control 2");
    appendConfiguration(configuration->videoInputs, "camera");
    appendConfiguration(configuration->additionalVideoOutputs, "side");
    appendOutput(*configuration, "main", "Standard Video Output");
    appendConfiguration(configuration->graphicsWindows, "second window");
    EXPECT_EQ(names(), juce::StringArray({"main", "side", "camera", "control 1", "control 2", "clock", "Audio Input",
                                          "Audio Output", "net"}));
}

TEST_F(EngineConfigurations, TheConfigurationNameOfADeviceIsThatOfTheConfigurationResolvingToIt)
{
    kavel::EngineConfiguration& configuration = engine->configuration;
    auto* keys = appendConfiguration(configuration.controlInputs, "Keys");
    keys->deviceIdentifier.set(new kavel::StringDeviceIdentifier("Model", "keys"), true);
    auto* resolved = addDevice<ModelControlDevice>("Model", "keys");
    auto* unconfigured = addDevice<ModelControlDevice>("Model", "pad");

    EXPECT_EQ(configuration.findDeviceConfiguration(resolved), keys);
    EXPECT_EQ(configuration.getDeviceConfigurationName(resolved), "Keys");
    EXPECT_EQ(configuration.getDeviceConfigurationName(unconfigured), "");
    EXPECT_EQ(configuration.getDeviceConfigurationName(nullptr), "");
}

TEST_F(EngineConfigurations, WindowsAreFoundByTheirExactName)
{
    const auto configuration = makeConfigurationByName();
    graphics::GraphicsWindowConfiguration* defaultWindow = configuration->graphicsWindows[0];
    auto* screen = appendConfiguration(configuration->graphicsWindows, "Screen");
    appendConfiguration(configuration->graphicsWindows, "Screen");

    EXPECT_EQ(configuration->findGraphicsWindowByName("Window"), defaultWindow);
    EXPECT_EQ(configuration->findGraphicsWindowByName("window"), nullptr);
    EXPECT_EQ(configuration->findGraphicsWindowByName("Screen"), screen);
    EXPECT_EQ(configuration->findGraphicsWindowByName("Screen "), nullptr);
    EXPECT_EQ(configuration->findGraphicsWindowByName(""), nullptr);
}

// Without a registered "Standard Video Output" factory.
class EngineConfigurationsWithoutStandardOutputs : public EngineModelTest
{
protected:
    void SetUp() override
    {
        withStandardVideoOutputFactory = false;
        EngineModelTest::SetUp();
    }
};

TEST_F(EngineConfigurationsWithoutStandardOutputs, EnsuringTheBuiltinOutputLeavesAnEmptyList)
{
    for (const char* factory : {"", "Tarn Video Output"})
    {
        SCOPED_TRACE(factory);
        const auto configuration = makeConfigurationByName();
        if (juce::String(factory).isNotEmpty())
            appendOutput(*configuration, "Main", factory);
        configuration->ensureBuiltinVideoOutput();
        EXPECT_TRUE(configuration->builtinVideoOutputs.isEmpty());
        configuration->addStandardVideoOutput("Tarn Output");
        EXPECT_TRUE(configuration->builtinVideoOutputs.isEmpty());
    }
}

// A program whose rendering service keeps what its start was handed, and
// whose stored configuration switches onAir as the test says.
class EngineConfigurationRecordingService : public sdktest::BaseWorkRenderingService
{
public:
    EngineConfigurationRecordingService() : BaseWorkRenderingService(true) {}

    bool threadStarted(const qix::Object* configuration) override
    {
        className = configuration != nullptr ? configuration->getClassName() : juce::String();
        if (const auto* engineConfiguration = dynamic_cast<const EngineConfiguration*>(configuration))
            onAir = engineConfiguration->general.onAir.getValue();
        return BaseWorkRenderingService::threadStarted(configuration);
    }

    juce::String className;
    bool onAir = false;
};

class EngineConfigurationTestProgram : public sdktest::SdkTestProgram
{
public:
    bool loadedOnAir = false;

protected:
    qix::Service* makeRenderingService(bool) override { return new EngineConfigurationRecordingService(); }
    bool loadEngineConfiguration(qix::ExecutionContext&, qix::Object& configuration) override
    {
        if (auto* engineConfiguration = dynamic_cast<EngineConfiguration*>(&configuration))
            engineConfiguration->general.onAir.setValue(loadedOnAir);
        return true;
    }
};

using ProgramEngineConfiguration = sdktest::SdkTest;

TEST_F(ProgramEngineConfiguration, RenderingOnTheCallingThreadStartsOnAirWithARealConfiguration)
{
    for (const bool loadedOnAir : {false, true})
    {
        SCOPED_TRACE(loadedOnAir);
        endProgram();
        auto* recording = new EngineConfigurationTestProgram();
        recording->loadedOnAir = loadedOnAir;
        program.reset(recording);
        program->createServices(false, false);
        ASSERT_TRUE(program->startRenderingService(false));
        const auto* service = dynamic_cast<EngineConfigurationRecordingService*>(program->rendering());
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->className, "EngineConfiguration");
        EXPECT_TRUE(service->onAir);
        program->stopRenderingService(false);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
