#include "KavelSDK/Device/DeviceTestSupport.h"
#include "KavelSDK/Engine/EngineDevicesTestSupport.h"
#include "KavelSDK/Tool/LinkTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Link/Target/LinkTargets.h>

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>

#include <qix/core/View.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using devicetest::TestControlDevice;
using kavel::ParameterLinkTarget;
using kavel::SinglePrecisionDeviceLinkTarget;

// A real that counts the copies made from it.
class CountedCopyReal : public qix::Real
{
public:
    CountedCopyReal() = default;
    explicit CountedCopyReal(double v) : Real(v) {}
    void copyTo(qix::Object& target) const override
    {
        ++copies;
        Real::copyTo(target);
    }
    mutable int copies = 0;

    QIX_CLASS(CountedCopyReal, Real)
};

// Counts the notifications of the object it observes.
class ChangeCounter : public qix::View
{
public:
    explicit ChangeCounter(qix::Object& observed) : object(observed) { object.addObserver(this); }
    ~ChangeCounter() override { object.removeObserver(this); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { ++changes; }
    int changes = 0;

private:
    qix::Object& object;
};

// Keeps what is declared to it.
struct DeclaredObjects : qix::VariableDependenciesDeclarator
{
    void declare(qix::Object* object) override { objects.push_back(object); }
    bool contains(const qix::Object* object) const
    {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }
    std::vector<qix::Object*> objects;
};

class LinkTargetClasses : public qix::Library
{
public:
    LinkTargetClasses()
    {
        declare<CountedCopyReal>();
        declare<linktest::TestLinkTarget>();
    }
    juce::String getName() const override { return "LinkTargetTest"; }
};

class ParameterTargets : public toolplugintest::ToolPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new LinkTargetClasses(); }
};

TEST_F(ParameterTargets, TheSameValueAppliedTwiceNotifiesTwiceAndCopiesOnce)
{
    CountedCopyReal driven(0.25);
    qix::Ref<ParameterLinkTarget> target(new ParameterLinkTarget());
    target->target.set(&driven, false);
    EXPECT_EQ(target->getValueClass(), CountedCopyReal::getStaticClass());
    EXPECT_EQ(target->getTarget(), &driven);
    const ChangeCounter counter(driven);
    CountedCopyReal value(0.75);
    target->setValue(value);
    target->setValue(value);
    EXPECT_DOUBLE_EQ(driven.getValue(), 0.75);
    EXPECT_EQ(counter.changes, 2) << "each apply notifies";
    EXPECT_EQ(value.copies, 1) << "the second finds the value in place";

    target->target.set(nullptr, false);
    target->setValue(value);
    EXPECT_EQ(counter.changes, 2) << "without target nothing happens";
    EXPECT_EQ(target->getValueClass(), nullptr);
}

TEST_F(ParameterTargets, ItIsNamedByWhatItDrivesAndDisconnectedWithoutIt)
{
    qix::Ref<linktest::TestLinkTarget> holder(new linktest::TestLinkTarget());
    holder->label.setValue("Fader", false);
    qix::Ref<ParameterLinkTarget> target(new ParameterLinkTarget());
    EXPECT_EQ(target->getFriendlyName(), "<Disconnected>");
    target->target.set(&holder->driven, false);
    EXPECT_EQ(target->getFriendlyName(), "Fader Driven");

    // The holder's label and the pointer are what the name depends on.
    DeclaredObjects declared;
    target->declareFriendlyNameDependencies(declared);
    EXPECT_TRUE(declared.contains(&holder->label));
    EXPECT_TRUE(declared.contains(&target->target));
}

TEST_F(ParameterTargets, ItsCheckWantsATarget)
{
    qix::Ref<ParameterLinkTarget> target(new ParameterLinkTarget());
    qix::SuccessStatus status;
    EXPECT_FALSE(target->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Missing target");
    qix::Real driven(1.0);
    target->target.set(&driven, false);
    qix::SuccessStatus passing;
    EXPECT_TRUE(target->checkValidity(passing)) << passing.getMessage();
    target->target.set(nullptr, false);
}

// A factory of the test control device: "Pad Control".
class PadControlDeviceFactory : public enginedevicestest::DevicesTestFactoryBase<TestControlDevice>
{
    QIX_CLASS(PadControlDeviceFactory, DeviceFactory)
};

class PadClasses : public qix::Library
{
public:
    PadClasses() { declare<PadControlDeviceFactory>(); }
    juce::String getName() const override { return "PadTest"; }
};

// The engine of the shared rendering service runs a test control device
// for the control input "Pad"; the device targets name controller 7 of
// channel 1 on it.
class DeviceTargets : public enginedevicestest::EngineDevicesTest
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new devicetest::DeviceTestLibrary());
        top.addSubLibrary(new PadClasses());
        ASSERT_NE(toolplugintest::addToolPlugin(top), nullptr);
    }

    void SetUp() override
    {
        EngineDevicesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        pad = addConfiguration(configuration().controlInputs, "Pad", identifier("Pad Control", "Pad 1"));
        apply();
        device = dynamic_cast<TestControlDevice*>(pad->getDevice());
        ASSERT_NE(device, nullptr);
        target = new SinglePrecisionDeviceLinkTarget();
        target->controllerIdentifier.set(controller("Pad", 7), false);
    }

    void TearDown() override
    {
        target = {};
        EngineDevicesTest::TearDown();
    }

    static kavel::MidiControllerIdentifier* controller(const juce::String& choice, int number)
    {
        auto* id = new kavel::MidiControllerIdentifier(kavel::MidiMessageKind::controlChange, 1, number);
        id->deviceChoice.setValue(choice, false);
        return id;
    }

    // An event of the device for the controller, with the value or none.
    qix::Ref<kavel::ControlEvent> event(kavel::ControlDevice* from, int number, const qix::Object* value)
    {
        qix::Ref<kavel::ControlEvent> made(new kavel::ControlEvent());
        made->device.set(from, false);
        made->controllerIdentifier.set(controller("Pad", number), false);
        if (value != nullptr)
            made->value.set(value->clone(), false);
        return made;
    }

    juce::String lastSetValue() const
    {
        const qix::Object* held = target->lastSetValue.get();
        return held != nullptr ? held->getClass()->getName() + " " + held->toString() : juce::String("none");
    }

    kavel::ControlInputConfiguration* pad = nullptr;
    TestControlDevice* device = nullptr;
    qix::Ref<SinglePrecisionDeviceLinkTarget> target;
};

TEST_F(DeviceTargets, ASetValueIsSentToTheControllerAndKept)
{
    EXPECT_EQ(target->getValueClass(), qix::PositiveInteger7Bits::getStaticClass());
    EXPECT_EQ(target->getFriendlyName(), "Channel 1 - Control Change 7");
    target->setValue(qix::PositiveInteger7Bits(64));
    ASSERT_EQ(device->sent.size(), 1u);
    EXPECT_EQ(device->sent[0], "Channel 1 - Control Change 7=64");
    EXPECT_EQ(lastSetValue(), "PositiveInteger7Bits 64");
    const qix::Object* kept = target->lastSetValue.get();
    target->setValue(qix::PositiveInteger7Bits(65));
    EXPECT_EQ(target->lastSetValue.get(), kept) << "copied into the object of the same class";
    target->setValue(qix::Real(0.5));
    EXPECT_EQ(lastSetValue(), "Real 0.5") << "replaced by a value of another class";
    EXPECT_EQ(device->sent.size(), 3u);
    EXPECT_EQ(target->getTarget(), target->lastSetValue.get());

    // Its name follows the identifier pointer and the identifier.
    DeclaredObjects declared;
    target->declareFriendlyNameDependencies(declared);
    EXPECT_TRUE(declared.contains(&target->controllerIdentifier));
    EXPECT_TRUE(declared.contains(target->controllerIdentifier.get()));
}

TEST_F(DeviceTargets, ItMirrorsWhatItsControllerReportsWithoutSendingAnything)
{
    const qix::PositiveInteger7Bits reported(100);
    const auto ofItsController = event(device, 7, &reported);
    EXPECT_TRUE(target->isTargetOfEvent(*ofItsController));
    target->onControlEvent(*ofItsController);
    EXPECT_EQ(lastSetValue(), "PositiveInteger7Bits 100");

    struct Case
    {
        const char* what;
        kavel::ControlDevice* from;
        int number;
    } others[] = {{"another controller", device, 8}, {"another device", nullptr, 7}};
    for (const Case& c : others)
    {
        const qix::PositiveInteger7Bits other(3);
        const auto foreign = event(c.from, c.number, &other);
        EXPECT_FALSE(target->isTargetOfEvent(*foreign)) << c.what;
        target->onControlEvent(*foreign);
        EXPECT_EQ(lastSetValue(), "PositiveInteger7Bits 100") << c.what;
    }

    target->onControlEvent(*event(device, 7, nullptr));
    EXPECT_EQ(lastSetValue(), "none") << "an event without value empties it";
    EXPECT_TRUE(device->sent.empty());
}

TEST_F(DeviceTargets, WithoutItsDeviceItIgnoresValues)
{
    target->setValue(qix::PositiveInteger7Bits(64));
    target->controllerIdentifier.get()->deviceChoice.setValue("Nowhere", true);
    target->setValue(qix::PositiveInteger7Bits(10));
    EXPECT_EQ(device->sent.size(), 1u);
    EXPECT_EQ(lastSetValue(), "PositiveInteger7Bits 64") << "kept as it was";
    EXPECT_FALSE(target->isTargetOfEvent(*event(device, 7, nullptr)));

    target->controllerIdentifier.set(nullptr, true);
    target->setValue(qix::PositiveInteger7Bits(11));
    EXPECT_EQ(device->sent.size(), 1u);
    EXPECT_EQ(target->getFriendlyName(), "<null>");
}

// The device found once is kept until the target forgets it; the next use
// finds the device that runs under the name then.
TEST_F(DeviceTargets, RefreshingForgetsTheDeviceAndTheNextUseFindsItAgain)
{
    target->setValue(qix::PositiveInteger7Bits(1));
    pad->setName("Old Pad", true);
    kavel::ControlInputConfiguration* newPad =
        addConfiguration(configuration().controlInputs, "Pad", identifier("Pad Control", "Pad 2"));
    apply();
    auto* second = dynamic_cast<TestControlDevice*>(newPad->getDevice());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, device);

    target->setValue(qix::PositiveInteger7Bits(2));
    EXPECT_EQ(device->sent.size(), 2u) << "the device found first";
    target->refreshDevice();
    target->setValue(qix::PositiveInteger7Bits(3));
    EXPECT_EQ(device->sent.size(), 2u);
    ASSERT_EQ(second->sent.size(), 1u);
    EXPECT_EQ(second->sent[0], "Channel 1 - Control Change 7=3");
}

TEST_F(DeviceTargets, ItsCheckWantsAValueThenAnIdentifier)
{
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool valid;
        const char* message;
    } steps[] = {
        {"no value yet", [] {}, false, "Missing target"},
        {"a value sent", [this] { target->setValue(qix::PositiveInteger7Bits(5)); }, true, ""},
        {"an identifier of no input",
         [this] { target->controllerIdentifier.get()->deviceChoice.setValue("Nowhere", true); }, false,
         "Unknown Control Input Nowhere"},
        {"no identifier", [this] { target->controllerIdentifier.set(nullptr, true); }, false, "Could not compute type"},
    };
    for (const Step& step : steps)
    {
        step.change();
        qix::SuccessStatus status;
        EXPECT_EQ(target->checkValidity(status), step.valid) << step.what;
        EXPECT_EQ(status.getMessage(), step.message) << step.what;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
