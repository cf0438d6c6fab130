#include "EngineModelTestSupport.h"
#include "KavelSDK/CatalogueTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/CanvasValue.h>

#include <graphics/GraphicsWindow.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using enginemodeltest::EngineModelTest;
using enginemodeltest::ModelAudioDevice;
using enginemodeltest::ModelControlDevice;
using enginemodeltest::ModelNetworkDevice;
using enginemodeltest::ModelVideoOutputDevice;

namespace
{
qix::Ref<kavel::Engine> makeEngineByName()
{
    qix::Class* c = qix::findClass("Engine");
    return qix::Ref<kavel::Engine>(c != nullptr ? dynamic_cast<kavel::Engine*>(c->createObject()) : nullptr);
}

template <class T>
T* appendDevice(kavel::Engine& engine, const juce::String& value)
{
    auto* device = new T(kavel::StringDeviceIdentifier("Model", value));
    engine.devices.append(device, true);
    return device;
}

std::vector<juce::String> deviceValues(const kavel::Engine& engine)
{
    std::vector<juce::String> values;
    for (qix::Object* element : engine.devices.getElements())
        values.push_back(dynamic_cast<kavel::Device*>(element)->getIdentifier()->toString());
    return values;
}

// A canvas of 1920 x 1080 pixels and 2 x 1 meters, provided to the values it holds.
class EngineUnitCanvasHolder : public qix::Object, public kavel::CanvasProvider, public kavel::Canvas
{
public:
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return this; }
    glm::vec2 getResolution() const override { return {1920.0f, 1080.0f}; }
    glm::vec2 getSize() const override { return {2.0f, 1.0f}; }
    qix::Object* getObject() const override { return const_cast<EngineUnitCanvasHolder*>(this); }
};

using EngineModel = EngineModelTest;

TEST_F(EngineModel, TheEngineDeclaresItsNineteenMembersInOrderAndTheirTypesResolve)
{
    const sdktest::MemberRow members[] = {{"configuration", "EngineConfiguration"},
                                          {"cpuRamUsage", "BoundedMemorySize", true},
                                          {"videoRamUsage", "BoundedMemorySize", true},
                                          {"renderingContext", "RenderingContext"},
                                          {"devices", "OwnedVector(Device)"},
                                          {"midiFilesControlDevice", "MidiFilesControlDevice"},
                                          {"graphicsWindows", "OwnedVector(GraphicsWindow)", true},
                                          {"pipeGraphicsOutputs", "OwnedVector(PipeGraphicsOutput)"},
                                          {"flushUnreferencedObjects", "Trigger"},
                                          {"shouldRestart", "Trigger"},
                                          {"invalidateConfiguration", "Trigger"},
                                          {"working", "Boolean", true},
                                          {"tasks", "GroupTask"},
                                          {"issues", "GroupIssue"},
                                          {"memoryBlockDescription", "MemoryBlockDescription", true},
                                          {"currentlyDiffusedLayerGenerator", "WeakPointer(LayerGenerator)"},
                                          {"mirroringTimeCurve", "SampledRealFunction"},
                                          {"updateTimeCurve", "SampledRealFunction"},
                                          {"renderTimeCurve", "SampledRealFunction"}};
    const qix::Class* c = qix::findClass("Engine");
    sdktest::expectMemberRows(c, members);
    for (int i = 0; i < c->getNumVariables(); ++i)
        EXPECT_EQ(c->getVariableDeclaration(i)->attributes.size(), 0) << members[i].name;

    // Declared again on a scratch class object: no type fails to parse.
    qix::Class* const registered = kavel::Engine::staticClassSlot();
    juce::String report;
    {
        qix::DeclaredClass<kavel::Engine> scratch;
        qix::ToStringExecutionContext context(&report);
        scratch.declareVariables(context);
    }
    kavel::Engine::staticClassSlot() = registered;
    EXPECT_FALSE(report.contains("Could not parse class name")) << report;

    // The running engine presents itself as class "Engine".
    EXPECT_EQ(engine->getClass(), c);
    EXPECT_EQ(engine->getVariableByName("devices"), &engine->devices);
}

TEST_F(EngineModel, AnObjectFindsTheRealEngineByItsSpaceItsOwnersAndTheCallingThreadsService)
{
    // In the space "engine" even with another engine among its owners.
    const auto ownerEngine = makeEngineByName();
    ASSERT_NE(ownerEngine.get(), nullptr);
    qix::Ref<qix::Object> inEngineSpace(qix::findClass("Trigger")->createObject());
    inEngineSpace->attach(engineSpace, nullptr, ownerEngine.get());
    EXPECT_EQ(kavel::findEngine(inEngineSpace.get()), engine);
    inEngineSpace->detach();

    // Outside the space: the nearest engine among the owners, however far up.
    EXPECT_EQ(kavel::findEngine(&ownerEngine->configuration.general.onAir), ownerEngine.get());
    EXPECT_EQ(kavel::findEngine(&ownerEngine->renderingContext.frameInformation), ownerEngine.get());

    // Nothing else: the calling thread's service's engine, none on a plain thread.
    qix::Ref<qix::Object> loose(qix::findClass("Trigger")->createObject());
    EXPECT_EQ(kavel::findEngine(loose.get()), engine);
    kavel::Engine* onPlainThread = engine;
    std::thread plain([&] { onPlainThread = kavel::findEngine(loose.get()); });
    plain.join();
    EXPECT_EQ(onPlainThread, nullptr);
}

TEST_F(EngineModel, FindDeviceAnswersTheFirstDeviceWithAnEqualIdentifier)
{
    const kavel::StringDeviceIdentifier wanted("Model", "B");
    EXPECT_EQ(engine->findDevice(wanted), nullptr) << "no devices";

    addDevice<ModelControlDevice>("Model", "A");
    auto* first = addDevice<ModelControlDevice>("Model", "B");
    addDevice<ModelControlDevice>("Model", "B");
    EXPECT_EQ(engine->findDevice(wanted), first) << "an equal copy, not the same object";

    struct Case
    {
        const char* factory;
        const char* value;
    };
    for (const Case& c : {Case{"Other", "B"}, Case{"Model", "b"}, Case{"Model", ""}})
        EXPECT_EQ(engine->findDevice(kavel::StringDeviceIdentifier(c.factory, c.value)), nullptr)
            << c.factory << " " << c.value;
    EXPECT_EQ(engine->findDevice(kavel::PositiveIntegerDeviceIdentifier("Model", 0)), nullptr);
}

TEST_F(EngineModel, AWindowsConfigurationIsTheOneAtTheWindowsIndex)
{
    auto* second = new graphics::GraphicsWindowConfiguration();
    engine->configuration.graphicsWindows.append(second, true);
    auto* windowA = new graphics::GraphicsWindow();
    auto* windowB = new graphics::GraphicsWindow();
    auto* windowC = new graphics::GraphicsWindow();
    engine->graphicsWindows.append(windowA, true);
    engine->graphicsWindows.append(windowB, true);
    engine->graphicsWindows.append(windowC, true);

    EXPECT_EQ(engine->findGraphicsWindowConfiguration(windowA), engine->configuration.graphicsWindows[0]);
    EXPECT_EQ(engine->findGraphicsWindowConfiguration(windowB), second);
    EXPECT_EQ(engine->findGraphicsWindowConfiguration(windowC), nullptr) << "no third configuration";
    const qix::Ref<graphics::GraphicsWindow> elsewhere(new graphics::GraphicsWindow());
    EXPECT_EQ(engine->findGraphicsWindowConfiguration(elsewhere.get()), nullptr);
    EXPECT_EQ(engine->findGraphicsWindowConfiguration(nullptr), nullptr);
}

TEST_F(EngineModel, APlainEngineOrdersItsDevicesByKindTheGreaterNameFirst)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> kinds; // created in this order
        std::vector<juce::String> expected;
    };
    const Case cases[] = {
        {"three kinds", {"audio", "videoOutput", "control"}, {"videoOutput0", "control0", "audio0"}},
        // Network devices sort by their kind's name like any other kind, and
        // devices of one kind keep the order they were added in.
        {"network devices among them",
         {"network", "audio", "control", "videoOutput", "network", "control"},
         {"videoOutput0", "network0", "network1", "control0", "control1", "audio0"}},
        {"network devices only", {"network", "network"}, {"network0", "network1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto plain = makeEngineByName();
        ASSERT_NE(plain.get(), nullptr);
        std::map<juce::String, int> made;
        for (const char* kind : c.kinds)
        {
            const juce::String value = juce::String(kind) + juce::String(made[kind]++);
            if (juce::String(kind) == "audio")
                appendDevice<ModelAudioDevice>(*plain, value);
            else if (juce::String(kind) == "videoOutput")
                appendDevice<ModelVideoOutputDevice>(*plain, value);
            else if (juce::String(kind) == "control")
                appendDevice<ModelControlDevice>(*plain, value);
            else
                appendDevice<ModelNetworkDevice>(*plain, value);
        }
        EXPECT_EQ(deviceValues(*plain), c.expected);
        // Sorted already: a change of the list keeps it as it is.
        plain->devices.changed();
        EXPECT_EQ(deviceValues(*plain), c.expected);
    }

    const ModelAudioDevice audio;
    const ModelNetworkDevice network;
    EXPECT_EQ(kavel::Engine::getDeviceKindName(audio), "AudioDevice");
    EXPECT_EQ(kavel::Engine::getDeviceKindName(network), "NetworkDevice");
}

TEST_F(EngineModel, TheRenderingEngineKeepsItsDevicesInCreationOrder)
{
    addDevice<ModelAudioDevice>("Model", "audio");
    addDevice<ModelNetworkDevice>("Model", "network");
    addDevice<ModelVideoOutputDevice>("Model", "videoOutput");
    addDevice<ModelControlDevice>("Model", "control");
    EXPECT_EQ(deviceValues(*engine), (std::vector<juce::String>{"audio", "network", "videoOutput", "control"}));
}

TEST_F(EngineModel, CanvasValuesShowInTheUnitOfTheEnginesConfiguration)
{
    const auto plain = makeEngineByName();
    ASSERT_NE(plain.get(), nullptr);
    EngineUnitCanvasHolder holder;
    holder.setOwner(plain.get());
    kavel::HorizontalCanvasValue value;
    value.setOwner(&holder);

    for (const int64_t unit : {kavel::CanvasUnit::pixels, kavel::CanvasUnit::meters, kavel::CanvasUnit::percents})
    {
        plain->configuration.general.currentCanvasUnit.setValue(unit);
        EXPECT_EQ(value.getDisplayUnit(), unit);
    }
    value.setOwner(nullptr);
    holder.setOwner(nullptr);
}

TEST_F(EngineModel, WindowBoundsAreNotEditableWhileTheEnginePlacesTheWindows)
{
    graphics::GraphicsWindowConfiguration* window = engine->configuration.graphicsWindows[0];
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(engine->configuration.general.autoWindowGlobalBounds.getValue());
    EXPECT_FALSE(window->bounds.isEditable());
    EXPECT_TRUE(window->topMost.isEditable());
    engine->configuration.general.autoWindowGlobalBounds.setValue(false);
    EXPECT_TRUE(window->bounds.isEditable());
}

TEST_F(EngineModel, TheFrameClockRunsAtTheConfiguredRate)
{
    engine->configuration.general.requestedFrameRate.setValue(25.0);
    EXPECT_DOUBLE_EQ(engine->renderingContext.frameInformation.getRequestedFrameRate(), 25.0);
    engine->configuration.general.requestedFrameRate.setValue(0.0);
    EXPECT_GT(engine->renderingContext.frameInformation.getRequestedFrameRate(), 0.0) << "a rate of 0 has no period";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
