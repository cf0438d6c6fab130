#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"

#include <Plugins/Control/ControlLibrary.h>
#include <Plugins/Control/NullDevices.h>

#include <KavelSDK/Device/AudioDeviceInformation.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/Integer.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const char* const controlSubLibraryNames[] = {"Keyboard", "Midi",  "Dmx",     "ArtNet",     "Osc",
                                              "PJLink",   "Clock", "Network", "VideoOutput"};

const sdktest::CatalogueRow controlRows[] = {{"NullAudioDevice", "AudioDevice"},
                                             {"NullVideoInputDevice", "VideoInputDevice"},
                                             {"NullVideoOutputDevice", "VideoOutputDevice"},
                                             {"NullControlDevice", "ControlDevice"},
                                             {"NullAudioDeviceFactory", "SingleDeviceFactory"},
                                             {"NullVideoInputDeviceFactory", "SingleDeviceFactory"},
                                             {"NullVideoOutputDeviceFactory", "SingleDeviceFactory"},
                                             {"NullControlDeviceFactory", "SingleDeviceFactory"}};

// The SDK's modules, then the control plug-in as the program adds it.
class ControlPlugin : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        kavel::PluginLibrary* control = kavel::createControlLibrary();
        control->initialize();
        qix::TopLevelLibrary::getInstance().addSubLibrary(control);
    }

    void TearDown() override
    {
        removeControl();
        SdkTest::TearDown();
    }

    void removeControl()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("Control");
    }

    static qix::Library* control() { return qix::TopLevelLibrary::getInstance().findSubLibrary("Control"); }

    static kavel::DeviceFactory* factory(const juce::String& className)
    {
        return dynamic_cast<kavel::DeviceFactory*>(
            kavel::DeviceFactories::getInstance().findInstanceOfClassNamed(className));
    }
};

// Keeps the control events it is told.
class NullControlEventRecorder : public kavel::ControlDeviceView
{
public:
    ~NullControlEventRecorder() override { stopObservingAll(); }
    void controllerChanged(const qix::State& /*event*/) override { ++events; }
    int events = 0;
};
} // namespace

TEST_F(ControlPlugin, ItsRegistryHoldsTheNineFamiliesThenTheNullDevicesAndTheirFactories)
{
    qix::Library* library = control();
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->getNumSubLibraries(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(library->getSubLibrary(i)->getName(), controlSubLibraryNames[i]);
    sdktest::expectCatalogueRows(*library, controlRows);
    EXPECT_EQ(kavel::NullAudioDevice::getStaticClass(), qix::findClass("NullAudioDevice"));
    EXPECT_EQ(kavel::NullControlDeviceFactory::getStaticClass(), qix::findClass("NullControlDeviceFactory"));
}

TEST_F(ControlPlugin, OnlyTheRegistryHasALocalizedNameAndOnlyForUsEnglish)
{
    struct Case
    {
        const char* language;
        const char* name;
    };
    const Case cases[] = {{"us-en", "Control devices"}, {"en-us", ""}, {"US-EN", ""}, {"fr-fr", ""}, {"", ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(control()->getLocalizedName(c.language), c.name) << c.language;
        for (int i = 0; i < control()->getNumSubLibraries(); ++i)
            EXPECT_EQ(control()->getSubLibrary(i)->getLocalizedName(c.language), "")
                << control()->getSubLibrary(i)->getName();
    }
    EXPECT_EQ(control()->getName(), "Control");
    EXPECT_EQ(control()->toString(), "Control");
}

TEST_F(ControlPlugin, EachNullFactoryListsAndMakesOneNullDeviceOfItsKind)
{
    struct Case
    {
        const char* factoryClass;
        const char* factoryName;
        const char* deviceBaseClass;
        const char* deviceClass;
    };
    const Case cases[] = {
        {"NullAudioDeviceFactory", "Null Audio", "AudioDevice", "NullAudioDevice"},
        {"NullVideoInputDeviceFactory", "Null Video Input", "VideoInputDevice", "NullVideoInputDevice"},
        {"NullVideoOutputDeviceFactory", "Null Video Output", "VideoOutputDevice", "NullVideoOutputDevice"},
        {"NullControlDeviceFactory", "Null Control", "ControlDevice", "NullControlDevice"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factoryClass);
        kavel::DeviceFactory* f = factory(c.factoryClass);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getName(), c.factoryName);
        EXPECT_EQ(kavel::DeviceFactories::getInstance().findByName(c.factoryName), f);
        ASSERT_NE(f->getDeviceBaseClass(), nullptr);
        EXPECT_EQ(f->getDeviceBaseClass()->getName(), c.deviceBaseClass);
        EXPECT_TRUE(f->hasDeviceList());
        ASSERT_EQ(f->getNumDevices(), 1);
        const qix::Ref<kavel::DeviceIdentifier> id = f->getDeviceIdentifier(0);
        ASSERT_NE(id.get(), nullptr);
        const qix::Ref<kavel::Device> device = f->createDevice(*id);
        ASSERT_NE(device.get(), nullptr);
        EXPECT_EQ(device->getClass()->getName(), c.deviceClass);
        ASSERT_TRUE(device->initialize());
        EXPECT_EQ(device->status.getMessage(), "Initialized");
        device->deinitialize();
        EXPECT_EQ(device->status.getMessage(), "Deinitialized");
    }
}

TEST_F(ControlPlugin, ANullAudioDeviceHasItsTwoChannelsFromTheStartAndItsFactoryDescribesThem)
{
    kavel::DeviceFactory* f = factory("NullAudioDeviceFactory");
    ASSERT_NE(f, nullptr);
    auto* information = dynamic_cast<kavel::AudioDeviceInformation*>(f->getDeviceInformation(0));
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->inputChannels.getStringArray(), juce::StringArray("Null Input"));
    EXPECT_EQ(information->outputChannels.getStringArray(), juce::StringArray("Null Output"));

    for (const qix::Ref<qix::Object>& made : {qix::Ref<qix::Object>(qix::findClass("NullAudioDevice")->createObject()),
                                              qix::Ref<qix::Object>(f->createDevice(*f->getDeviceIdentifier(0)).get())})
    {
        auto* device = dynamic_cast<kavel::NullAudioDevice*>(made.get());
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->inputChannels.size(), 1);
        ASSERT_EQ(device->outputChannels.size(), 1);
        EXPECT_EQ(device->inputChannels.getElement(0)->getName(), "Null Input");
        EXPECT_EQ(device->outputChannels.getElement(0)->getName(), "Null Output");
        // Callbacks and channel choices are taken and forgotten.
        device->setActiveChannels({0}, {0});
        device->addCallback(nullptr);
        device->removeCallback(nullptr);
        EXPECT_EQ(device->inputChannels.size(), 1);
    }
}

TEST_F(ControlPlugin, ANullControlDeviceDeliversNoEventAndRefusesEveryValueSentBack)
{
    kavel::DeviceFactory* f = factory("NullControlDeviceFactory");
    ASSERT_NE(f, nullptr);
    const qix::Ref<kavel::Device> made = f->createDevice(*f->getDeviceIdentifier(0));
    auto* device = dynamic_cast<kavel::NullControlDevice*>(made.get());
    ASSERT_NE(device, nullptr);
    NullControlEventRecorder recorder;
    recorder.observe(device);
    ASSERT_TRUE(device->initialize());

    kavel::FrameInformation frame;
    for (int i = 0; i < 1000; ++i)
    {
        frame.update(false);
        device->update(frame);
    }
    EXPECT_EQ(recorder.events, 0);
    EXPECT_TRUE(device->describePendingMessages().empty());
    EXPECT_TRUE(device->lastReceivedMessage.getValue().isEmpty());

    const kavel::MidiControllerIdentifier controllers[] = {{0, 1, 7}, {1, 16, 60}, {4, 3, 0}};
    for (const auto& controller : controllers)
        EXPECT_FALSE(device->sendValue(controller, qix::Integer(64))) << controller.toString();
    const kavel::ControllerIdentifier* ids[] = {&controllers[0], &controllers[1]};
    const qix::Integer value(1);
    const qix::Object* values[] = {&value, &value};
    EXPECT_FALSE(device->sendValues(ids, values, 2));
    device->deinitialize();
    recorder.stopObservingAll();
}

TEST_F(ControlPlugin, UnloadingLeavesNoClassNoFactoryAndNoSubLibraryOfThePlugin)
{
    removeControl();
    EXPECT_EQ(control(), nullptr);
    for (const sdktest::CatalogueRow& row : controlRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::NullAudioDevice::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::NullControlDeviceFactory::getStaticClass(), nullptr);
    for (const char* name : controlSubLibraryNames)
        EXPECT_EQ(qix::TopLevelLibrary::getInstance().findLibraryByPath(juce::String("Control/") + name), nullptr);
    EXPECT_EQ(factory("NullAudioDeviceFactory"), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
