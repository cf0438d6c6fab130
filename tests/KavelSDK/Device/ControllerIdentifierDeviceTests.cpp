#include "KavelSDK/Engine/EngineDevicesTestSupport.h"

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
// An engine with a control input of MIDI controllers, "Faders", and one of
// DMX channels, "Lights", applied once.
class ControllerIdentifierDevices : public enginedevicestest::EngineDevicesTest
{
protected:
    void SetUp() override
    {
        EngineDevicesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        fillAsPlayer();
        faders = addConfiguration(configuration().controlInputs, "Faders",
                                  identifier("Devices Test Midi Control", "Faders Box"));
        lights = addConfiguration(configuration().controlInputs, "Lights",
                                  identifier("Devices Test Dmx Control", "Lights Desk"));
        apply();
    }

    static kavel::ControlDevice* controlDeviceOf(kavel::DeviceConfiguration& input)
    {
        return dynamic_cast<kavel::ControlDevice*>(input.getDevice());
    }

    kavel::ControlInputConfiguration* faders = nullptr;
    kavel::ControlInputConfiguration* lights = nullptr;
};

TEST_F(ControllerIdentifierDevices, ValidityAndCompatibilityAgainstTheEngine)
{
    const struct
    {
        const char* what;
        std::function<kavel::ControllerIdentifier*()> make;
        const char* choice;
        bool compatible;
        bool valid;
        const char* message;
    } cases[] = {
        {"midi on an unknown input", [] { return new kavel::MidiControllerIdentifier(); }, "Nope", true, false,
         "Unknown Control Input Nope"},
        {"midi without input", [] { return new kavel::MidiControllerIdentifier(); }, "", true, false,
         "Control Input not set"},
        {"midi on midi", [] { return new kavel::MidiControllerIdentifier(); }, "Faders", true, true, ""},
        {"midi on dmx", [] { return new kavel::MidiControllerIdentifier(); }, "Lights", false, false,
         "Device is not compatible with specified controller"},
        {"dmx on midi", [] { return new kavel::DmxControllerIdentifier(3); }, "Faders", false, false,
         "Device is not compatible with specified controller"},
        {"dmx on dmx", [] { return new kavel::DmxControllerIdentifier(3); }, "Lights", true, true, ""},
        {"art-net channel on dmx", [] { return new kavel::ArtNetControllerIdentifier(0, 1, 2); }, "Lights", true, true,
         ""},
        {"art-net universe on dmx", [] { return new kavel::ArtNetUniverseIdentifier(0, 1); }, "Lights", false, false,
         "Device is not compatible with specified controller"},
    };
    for (const auto& c : cases)
    {
        const qix::Ref<kavel::ControllerIdentifier> id(c.make());
        id->deviceChoice.setValue(c.choice, true);
        EXPECT_EQ(id->isCompatibleWithDevice(), c.compatible) << c.what;
        qix::SuccessStatus status;
        EXPECT_EQ(id->checkValidity(status), c.valid) << c.what;
        EXPECT_EQ(status.getMessage(), c.message) << c.what;
    }
}

TEST_F(ControllerIdentifierDevices, ANewDeviceChoiceIsAskedAgainAnOtherEditIsNot)
{
    kavel::MidiControllerIdentifier id(kavel::MidiMessageKind::controlChange, 1, 7);
    id.deviceChoice.setValue("Faders", true);
    kavel::ControlDevice* first = id.getDevice();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, controlDeviceOf(*faders));

    // Another input takes the name; the old device lives on.
    faders->setName("Old Faders", true);
    addConfiguration(configuration().controlInputs, "Faders", identifier("Devices Test Midi Control", "New Box"));
    apply();
    kavel::ControlDevice* second = controlDeviceOf(*configuration().controlInputs.findByName("Faders"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);

    // A live device found once is not searched again.
    id.channel.setValue(2, true);
    EXPECT_EQ(id.getDevice(), first);
    // A new choice is.
    id.deviceChoice.setValue("Lights", true);
    EXPECT_EQ(id.getDevice(), controlDeviceOf(*lights));
    id.deviceChoice.setValue("Faders", true);
    EXPECT_EQ(id.getDevice(), second);
}

// A choice asked before its input had a device, or whose device was made
// again, reaches the device that runs now.
TEST_F(ControllerIdentifierDevices, AnswersOfNoneOrOfGoneDevicesAreAskedAgain)
{
    kavel::MidiControllerIdentifier early;
    early.deviceChoice.setValue("Later", true);
    EXPECT_EQ(early.getDevice(), nullptr);
    kavel::ControlInputConfiguration* later =
        addConfiguration(configuration().controlInputs, "Later", identifier("Devices Test Midi Control", "Later Box"));
    apply();
    ASSERT_NE(controlDeviceOf(*later), nullptr);
    EXPECT_EQ(early.getDevice(), controlDeviceOf(*later));

    kavel::MidiControllerIdentifier resolved;
    resolved.deviceChoice.setValue("Faders", true);
    const kavel::ControlDevice* old = resolved.getDevice();
    ASSERT_NE(old, nullptr);
    faders->deviceIdentifier.set(identifier("Devices Test Midi Control", "Replacement Box"), true);
    apply();
    kavel::ControlDevice* replacement = controlDeviceOf(*faders);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->getFriendlyName(), "Replacement Box");
    EXPECT_EQ(resolved.getDevice(), replacement);
}

// Keeps the events of the device it observes.
class ControllerIdentifierEventRecorder : public kavel::ControlDeviceView
{
public:
    ~ControllerIdentifierEventRecorder() override { stopObservingAll(); }
    void controllerChanged(const qix::State& event) override { events.push_back(new qix::State(event)); }
    std::vector<qix::StatePtr> events;
};

juce::String controllerIdentifierEventChoice(const qix::State& event)
{
    const qix::StatePtr member = event.findVariable("controllerIdentifier");
    if (member == nullptr || member->getKind() != qix::State::Kind::OwnedPointer)
        return "<no identifier>";
    qix::ExecutionContext context;
    const qix::Ref<qix::Object> made(
        qix::Object::createObjectFromState(context, *member->getPointedState(), nullptr, 0, nullptr));
    const auto* id = dynamic_cast<const kavel::ControllerIdentifier*>(made.get());
    return id != nullptr ? id->deviceChoice.getValue() : juce::String("<not an identifier>");
}

TEST_F(ControllerIdentifierDevices, EventsNameTheInputWhoseDeviceDeliveredThem)
{
    kavel::ControlDevice* device = controlDeviceOf(*faders);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->isInitialized());
    ControllerIdentifierEventRecorder recorder;
    recorder.observe(device);

    kavel::MidiControllerIdentifier unnamed(kavel::MidiMessageKind::controlChange, 1, 7);
    kavel::MidiControllerIdentifier elsewhere(kavel::MidiMessageKind::controlChange, 1, 8);
    elsewhere.deviceChoice.setValue("Lights", true);
    device->receiveControllerValue(unnamed, qix::Integer(10));
    device->receiveControllerValue(elsewhere, qix::Integer(20));
    kavel::FrameInformation frame;
    frame.update(false);
    device->update(frame);

    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(controllerIdentifierEventChoice(*recorder.events[0]), "Faders");
    EXPECT_EQ(controllerIdentifierEventChoice(*recorder.events[1]), "Faders");
    recorder.stopObservingAll();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
