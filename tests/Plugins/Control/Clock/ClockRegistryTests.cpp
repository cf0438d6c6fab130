#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Control/ControlPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Control/Clock/ClockDevices.h>

#include <KavelSDK/Animation/AnimationTransport.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/DeviceIdentifier.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
// A stream clock a test can make, to load the stored settings of one.
class ClockTestStreamReceiver : public kavel::StreamClockDevice
{
public:
    QIX_CLASS(ClockTestStreamReceiver, StreamClockDevice)
};

class ClockTestClasses : public qix::Library
{
public:
    ClockTestClasses() { declare<ClockTestStreamReceiver>(); }
    juce::String getName() const override { return "ClockTest"; }
};

// The control plug-in without running services: nothing serves an engine.
class ClockRegistry : public controltest::ControlPluginTest
{
protected:
    void SetUp() override
    {
        ControlPluginTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ClockTestClasses());
    }

    void TearDown() override
    {
        qix::TopLevelLibrary::getInstance().removeSubLibrary("ClockTest");
        ControlPluginTest::TearDown();
    }

    // The next frame, of 40 ms.
    const kavel::FrameInformation& nextFrame()
    {
        frame.number.setValue(frame.number.getValue() + 1, false);
        frame.deltaTime.setValue(0.04, false);
        return frame;
    }

    kavel::FrameInformation frame;
};

const sdktest::CatalogueRow clockRows[] = {{"CurrentTimeClockDevice", "ClockDevice"},
                                           {"CurrentTimeClockDeviceFactory", "SingleDeviceFactory"},
                                           {"ClockDeviceWithPlayableTransport", "ClockDevice", true},
                                           {"ManualClockDevice", "ClockDeviceWithPlayableTransport"},
                                           {"ManualClockDeviceFactory", "SingleDeviceFactory"},
                                           {"StreamClockDevice", "ClockDeviceWithPlayableTransport", true}};

TEST_F(ClockRegistry, DeclaresItsClassesInOrderAndUndeclaresThemInReverse)
{
    qix::Library* library = moduleLibrary("Clock");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Clock");
    sdktest::expectCatalogueRows(*library, clockRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);

    const sdktest::MemberRow streamRows[] = {{"transport", "StandalonePlayableCueTransport"},
                                             {"transmissionDelay", "Real"},
                                             {"globalOffset", "Real"},
                                             {"noSignalThreshold", "PositiveReal"},
                                             {"resyncNow", "Trigger"},
                                             {"receptionWarnings", "PositiveReal", true},
                                             {"manualOverride", "Boolean"}};
    const qix::Class* stream = qix::findClass("StreamClockDevice");
    sdktest::expectMemberRows(stream, streamRows, stream->getNumVariables() - 7);
    const sdktest::MemberAttributeRow attributes[] = {{"ManualClockDevice", "transport", "default", "{length = +oo}"},
                                                      {"StreamClockDevice", "transmissionDelay", "unit", "\"ms\""},
                                                      {"StreamClockDevice", "noSignalThreshold", "default", "100.0"},
                                                      {"StreamClockDevice", "noSignalThreshold", "unit", "\"ms\""}};
    sdktest::expectMemberAttributes(attributes);

    // The base's defaults, and a transport without end.
    const qix::Ref<kavel::ManualClockDevice> manual = make<kavel::ManualClockDevice>();
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->timeBase.toString(), "25/1");
    EXPECT_EQ(manual->time.getValue(), 0.0);
    EXPECT_FALSE(manual->playing.getValue());
    EXPECT_EQ(manual->transport.length.getValue(), kavel::CueTransport::endless);
    EXPECT_EQ(manual->getTransport(), nullptr);

    const juce::StringArray order = sdktest::recordDeinitialisation([] { removeControl(); });
    sdktest::expectDeinitialisedInReverse(order, clockRows);
    for (const sdktest::CatalogueRow& row : clockRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(ClockRegistry, EachFactoryListsAndMakesItsOneClock)
{
    struct Case
    {
        const char* factory;
        const char* device;
    };
    for (const Case c :
         {Case{"Current Time Clock", "CurrentTimeClockDevice"}, Case{"Manual Clock", "ManualClockDevice"}})
    {
        SCOPED_TRACE(c.factory);
        kavel::DeviceFactory* factory = kavel::DeviceFactories::getInstance().findByName(c.factory);
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->hasDeviceList());
        EXPECT_EQ(factory->getNumDevices(), 1);
        EXPECT_EQ(factory->getDeviceBaseClass(), qix::findClass("ClockDevice"));
        const qix::Ref<kavel::DeviceIdentifier> id = factory->getDeviceIdentifier(0);
        ASSERT_TRUE(id);
        EXPECT_EQ(id->toString(), c.factory);
        const qix::Ref<kavel::Device> device = factory->createDevice(*id);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->getClass()->getName(), c.device);
        EXPECT_EQ(device->getIdentifier()->toString(), c.factory);
    }
}

TEST_F(ClockRegistry, AStoredStreamClockLoadsItsSettings)
{
    const qix::Ref<ClockTestStreamReceiver> receiver = make<ClockTestStreamReceiver>();
    ASSERT_TRUE(receiver);
    EXPECT_DOUBLE_EQ(receiver->noSignalThreshold.getValue(), 100.0);
    ASSERT_TRUE(load(*receiver, "{transmissionDelay = 12.5, globalOffset = -40.0, noSignalThreshold = 250.0, "
                                "resyncNow = 3, receptionWarnings = 7.0, manualOverride = True}"));
    EXPECT_DOUBLE_EQ(receiver->transmissionDelay.getValue(), 12.5);
    EXPECT_DOUBLE_EQ(receiver->globalOffset.getValue(), -40.0);
    EXPECT_DOUBLE_EQ(receiver->noSignalThreshold.getValue(), 250.0);
    EXPECT_EQ(receiver->resyncNow.getCount(), 3u);
    EXPECT_DOUBLE_EQ(receiver->receptionWarnings.getValue(), 7.0);
    EXPECT_TRUE(receiver->manualOverride.getValue());
    // Nothing makes the stream clock itself.
    EXPECT_EQ(qix::Ref<qix::Object>(qix::findClass("StreamClockDevice")->createObject()).get(), nullptr);
}

// No service runs: no engine is found at initialisation.
TEST_F(ClockRegistry, AManualClockWithoutEngineStartsWithAPlayerItNeitherLoadsNorActivates)
{
    const qix::Ref<kavel::ManualClockDevice> manual = make<kavel::ManualClockDevice>();
    ASSERT_TRUE(manual);
    manual->callInitialize();
    EXPECT_TRUE(manual->isInitialized());
    EXPECT_EQ(manual->status.message.getValue(), "Initialized");
    kavel::StandalonePlayer* player = manual->transport.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getOwner(), &manual->transport.player);
    EXPECT_EQ(player->getTargetTransport(), &manual->transport);
    EXPECT_FALSE(player->isLoaded());
    EXPECT_FALSE(player->isActive());

    // A second start keeps the player it has.
    manual->deinitialize();
    manual->initialize();
    EXPECT_EQ(manual->transport.getPlayer(), player);

    manual->transport.setState(kavel::AnimationState::playing, true);
    manual->update(nextFrame());
    EXPECT_TRUE(manual->playing.getValue());
    manual->callDeinitialize();
    EXPECT_FALSE(manual->playing.getValue());
    EXPECT_EQ(manual->status.message.getValue(), "Deinitialized");

    const qix::Ref<kavel::CurrentTimeClockDevice> wall = make<kavel::CurrentTimeClockDevice>();
    wall->callInitialize();
    wall->update(nextFrame());
    EXPECT_TRUE(wall->playing.getValue());
    wall->callDeinitialize();
    EXPECT_FALSE(wall->playing.getValue());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
