#include "KavelSDK/Device/DeviceTestSupport.h"
#include "KavelSDK/Device/TimeZoneTestSupport.h"
#include "KavelSDK/Engine/EngineDevicesTestSupport.h"
#include "KavelSDK/Tool/LinkTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Link/Source/LinkSources.h>

#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/VariableDependencies.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using devicetest::TestControlDevice;
using kavel::ClockLinkSource;
using kavel::DoublePrecisionDeviceLinkSource;
using kavel::ParameterLinkSource;
using kavel::SinglePrecisionDeviceLinkSource;

// Keeps what is declared to it.
struct DeclaredToSource : qix::VariableDependenciesDeclarator
{
    void declare(qix::Object* object) override { objects.push_back(object); }
    bool contains(const qix::Object* object) const
    {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }
    std::vector<qix::Object*> objects;
};

// The source's check and the message it leaves.
juce::String checkOf(kavel::LinkSource& source)
{
    qix::SuccessStatus status;
    const bool valid = source.checkValidity(status);
    return valid ? juce::String("valid") : status.getMessage();
}

class ParameterSourceClasses : public qix::Library
{
public:
    ParameterSourceClasses() { declare<linktest::TestLinkTarget>(); }
    juce::String getName() const override { return "LinkSourceTest"; }
};

// A parameter source in a link of its own; the objects it reads are members
// of test targets, whose label makes their path.
class ParameterSources : public toolplugintest::ToolPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new ParameterSourceClasses(); }

    void SetUp() override
    {
        ToolPluginTest::SetUp();
        link = new kavel::Link();
        source = new ParameterLinkSource();
        link->source.set(source, false);
        first = new linktest::TestLinkTarget();
        first->label.setValue("Fader", false);
        second = new linktest::TestLinkTarget();
        second->label.setValue("Knob", false);
    }

    void TearDown() override
    {
        link = {};
        first = {};
        second = {};
        ToolPluginTest::TearDown();
    }

    qix::Ref<kavel::Link> link;
    ParameterLinkSource* source = nullptr;
    qix::Ref<linktest::TestLinkTarget> first;
    qix::Ref<linktest::TestLinkTarget> second;
    kavel::FrameInformation frame;
};

TEST_F(ParameterSources, EachReadCountsAndAnswersTheTarget)
{
    EXPECT_EQ(source->getValueClass(), nullptr);
    EXPECT_EQ(source->getValue(frame), nullptr);
    EXPECT_EQ(source->numChanges.getValue(), 1) << "a read without target counts too";
    source->target.set(&first->driven, false);
    EXPECT_EQ(source->getValueClass(), qix::Percentage::getStaticClass());
    for (int read = 2; read <= 4; ++read)
    {
        EXPECT_EQ(source->getValue(frame), &first->driven);
        EXPECT_EQ(source->numChanges.getValue(), read);
    }

    source->setValue(qix::Percentage(0.75));
    EXPECT_DOUBLE_EQ(first->driven.getValue(), 0.75);
    source->setValue(qix::Real(0.25));
    EXPECT_DOUBLE_EQ(first->driven.getValue(), 0.25) << "converted to the target's class";
    source->target.set(nullptr, false);
    source->setValue(qix::Percentage(0.5));
    EXPECT_DOUBLE_EQ(first->driven.getValue(), 0.25) << "nothing without target";
}

TEST_F(ParameterSources, ItObservesItsTargetFromActivationAndMarksItsLink)
{
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool marks;
    } steps[] = {
        {"a target loaded, not yet observed", [this] { source->target.set(&first->driven, false); }, false},
        {"its change before activation", [this] { first->driven.setValue(0.1, true); }, false},
        {"activation, which observes it", [this] { ASSERT_TRUE(source->onActivate()); }, false},
        {"its change", [this] { first->driven.setValue(0.2, true); }, true},
        {"a change to the same value", [this] { first->driven.setValue(0.2, true); }, false},
        {"another target", [this] { source->target.set(&second->driven, true); }, true},
        {"the old target's change", [this] { first->driven.setValue(0.3, true); }, false},
        {"the new target's change", [this] { second->driven.setValue(0.4, true); }, true},
        {"no target", [this] { source->target.set(nullptr, true); }, false},
        {"the last target's change", [this] { second->driven.setValue(0.5, true); }, false},
    };
    for (const Step& step : steps)
    {
        link->pending = false;
        step.change();
        EXPECT_EQ(link->pending, step.marks) << step.what;
    }
}

TEST_F(ParameterSources, ItIsNamedByTheTargetsPathCutTo30Characters)
{
    EXPECT_EQ(source->getFriendlyName(), "<null>");
    source->target.set(&first->driven, false);
    EXPECT_EQ(source->getFriendlyName(), "Fader -> Driven");
    first->label.setValue("The Main Stage Fader Number 7", false);
    EXPECT_EQ(source->getFriendlyName(), "Driven") << "leading segments dropped past 30 characters";

    DeclaredToSource declared;
    source->declareFriendlyNameDependencies(declared);
    EXPECT_TRUE(declared.contains(&source->target));
}

// A factory of the test control device: "Knobs Control".
class KnobsControlDeviceFactory : public enginedevicestest::DevicesTestFactoryBase<TestControlDevice>
{
    QIX_CLASS(KnobsControlDeviceFactory, DeviceFactory)
};

class KnobsClasses : public qix::Library
{
public:
    KnobsClasses() { declare<KnobsControlDeviceFactory>(); }
    juce::String getName() const override { return "KnobsTest"; }
};

// The engine of the shared rendering service runs a test control device for
// the control input "Knobs" and a test clock for the clock input "Wall"; the
// device sources name controllers of channel 1 on the knobs, each in a link
// of its own.
class DeviceSources : public enginedevicestest::EngineDevicesTest
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new devicetest::DeviceTestLibrary());
        top.addSubLibrary(new KnobsClasses());
        ASSERT_NE(toolplugintest::addToolPlugin(top), nullptr);
    }

    void SetUp() override
    {
        EngineDevicesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        knobs = addConfiguration(configuration().controlInputs, "Knobs", identifier("Knobs Control", "Knobs 1"));
        wall = addConfiguration(configuration().clockInputs, "Wall", identifier("Devices Test Clock", "Wall Clock"));
        apply();
        device = dynamic_cast<TestControlDevice*>(knobs->getDevice());
        ASSERT_NE(device, nullptr);
        clock = dynamic_cast<kavel::ClockDevice*>(wall->getDevice());
        ASSERT_NE(clock, nullptr);

        singleLink = new kavel::Link();
        single = new SinglePrecisionDeviceLinkSource();
        single->controllerIdentifier.set(controller(7), false);
        singleLink->source.set(single, false);
        doubleLink = new kavel::Link();
        combined = new DoublePrecisionDeviceLinkSource();
        combined->controllerIdentifier.set(controller(7), false);
        combined->secondControllerIdentifier.set(controller(39), false);
        doubleLink->source.set(combined, false);
    }

    void TearDown() override
    {
        singleLink = {};
        doubleLink = {};
        EngineDevicesTest::TearDown();
    }

    static kavel::MidiControllerIdentifier* controller(int number, const juce::String& choice = "Knobs")
    {
        auto* id = new kavel::MidiControllerIdentifier(kavel::MidiMessageKind::controlChange, 1, number);
        id->deviceChoice.setValue(choice, false);
        return id;
    }

    // An event of the device for the controller, with the value or none.
    static qix::Ref<kavel::ControlEvent> event(kavel::ControlDevice* from, int number, const qix::Object* value)
    {
        qix::Ref<kavel::ControlEvent> made(new kavel::ControlEvent());
        made->device.set(from, false);
        made->controllerIdentifier.set(controller(number), false);
        if (value != nullptr)
            made->value.set(value->clone(), false);
        return made;
    }

    static juce::String held(const qix::ObjectOwnedPointer& holder)
    {
        const qix::Object* value = holder.get();
        return value != nullptr ? value->getClass()->getName() + " " + value->toString() : juce::String("none");
    }

    juce::String combinedValue()
    {
        const qix::Object* value = combined->getValue(frame);
        return value != nullptr ? value->getClass()->getName() + " " + value->toString() : juce::String("none");
    }

    kavel::ControlInputConfiguration* knobs = nullptr;
    kavel::ClockInputConfiguration* wall = nullptr;
    TestControlDevice* device = nullptr;
    kavel::ClockDevice* clock = nullptr;
    qix::Ref<kavel::Link> singleLink;
    SinglePrecisionDeviceLinkSource* single = nullptr;
    qix::Ref<kavel::Link> doubleLink;
    DoublePrecisionDeviceLinkSource* combined = nullptr;
    kavel::FrameInformation frame;
};

TEST_F(DeviceSources, ASingleSourceTakesTheEventsOfItsControllerOnItsDevice)
{
    EXPECT_EQ(single->getValueClass(), qix::PositiveInteger7Bits::getStaticClass());
    EXPECT_EQ(single->getFriendlyName(), "Channel 1 - Control Change 7");
    EXPECT_EQ(single->getValue(frame), nullptr) << "nothing before the first value";
    struct Case
    {
        const char* what;
        kavel::ControlDevice* from;
        int number;
        int value;
        bool accepted;
        const char* kept;
    } cases[] = {
        {"its controller", device, 7, 100, true, "PositiveInteger7Bits 100"},
        {"another controller", device, 8, 3, false, "PositiveInteger7Bits 100"},
        {"another device", nullptr, 7, 4, false, "PositiveInteger7Bits 100"},
        {"its controller again", device, 7, 101, true, "PositiveInteger7Bits 101"},
    };
    for (const Case& c : cases)
    {
        const qix::PositiveInteger7Bits value(c.value);
        const auto e = event(c.from, c.number, &value);
        singleLink->pending = false;
        EXPECT_EQ(single->isSourceOfEvent(*e), c.accepted) << c.what;
        single->onControlEvent(*e);
        EXPECT_EQ(held(single->lastSetValue), c.kept) << c.what;
        EXPECT_EQ(singleLink->pending, c.accepted) << c.what;
    }
    EXPECT_EQ(single->getValue(frame), single->lastSetValue.get());
    EXPECT_TRUE(device->sent.empty()) << "receiving sends nothing";

    DeclaredToSource declared;
    single->declareFriendlyNameDependencies(declared);
    EXPECT_TRUE(declared.contains(&single->controllerIdentifier));
    EXPECT_TRUE(declared.contains(single->controllerIdentifier.get()));
}

TEST_F(DeviceSources, ASingleSourceSendsThroughItsDeviceOnlyWhenThereIsOne)
{
    single->setValue(qix::PositiveInteger7Bits(64));
    ASSERT_EQ(device->sent.size(), 1u);
    EXPECT_EQ(device->sent[0], "Channel 1 - Control Change 7=64");
    EXPECT_EQ(held(single->lastSetValue), "PositiveInteger7Bits 64");

    single->controllerIdentifier.get()->deviceChoice.setValue("Nowhere", true);
    single->setValue(qix::PositiveInteger7Bits(10));
    EXPECT_EQ(device->sent.size(), 1u) << "no device, nothing sent";
    EXPECT_EQ(held(single->lastSetValue), "PositiveInteger7Bits 64") << "and nothing kept";
    const qix::PositiveInteger7Bits value(5);
    EXPECT_FALSE(single->isSourceOfEvent(*event(device, 7, &value))) << "nor any event accepted";

    single->controllerIdentifier.set(nullptr, true);
    single->setValue(qix::PositiveInteger7Bits(11));
    EXPECT_EQ(device->sent.size(), 1u);
    EXPECT_EQ(single->getFriendlyName(), "<null>");
    EXPECT_EQ(single->getValueClass(), nullptr);
}

TEST_F(DeviceSources, RefreshingForgetsTheDevicesOfBothIdentifiers)
{
    single->setValue(qix::PositiveInteger7Bits(1));
    const qix::PositiveInteger value(1);
    ASSERT_TRUE(combined->isSourceOfEvent(*event(device, 39, &value)));
    knobs->setName("Old Knobs", true);
    kavel::ControlInputConfiguration* newKnobs =
        addConfiguration(configuration().controlInputs, "Knobs", identifier("Knobs Control", "Knobs 2"));
    apply();
    auto* second = dynamic_cast<TestControlDevice*>(newKnobs->getDevice());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, device);

    single->setValue(qix::PositiveInteger7Bits(2));
    EXPECT_EQ(device->sent.size(), 2u) << "the device found first";
    single->refreshDevice();
    single->setValue(qix::PositiveInteger7Bits(3));
    EXPECT_EQ(device->sent.size(), 2u);
    EXPECT_EQ(second->sent.size(), 1u);

    combined->refreshDevice();
    for (const int number : {7, 39})
    {
        EXPECT_TRUE(combined->isSourceOfEvent(*event(second, number, &value))) << number;
        EXPECT_FALSE(combined->isSourceOfEvent(*event(device, number, &value))) << number;
    }
}

TEST_F(DeviceSources, TwoControllersCombineIntoOneWiderInteger)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> events; // (controller, value)
        bool switched;
        const char* expected;
    } cases[] = {
        {"nothing received", {}, false, "none"},
        {"the second alone", {{39, 255}}, false, "none"},
        {"the first alone", {{7, 1}}, false, "PositiveInteger 1"},
        {"high 1 and low 255", {{7, 1}, {39, 255}}, false, "Integer 511"},
        {"switched", {{7, 1}, {39, 255}}, true, "Integer 65281"},
        {"high 2 and low 10", {{7, 2}, {39, 10}}, false, "Integer 522"},
        {"a low part of 300 gives its low 8 bits", {{7, 0}, {39, 300}}, false, "Integer 44"},
        {"a later first value", {{7, 1}, {39, 255}, {7, 3}}, false, "Integer 1023"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        combined->lastSetValue.set(nullptr, false);
        combined->lastSetValueSecond.set(nullptr, false);
        combined->switchHighAndLowParts.setValue(c.switched, false);
        for (const auto& [number, v] : c.events)
        {
            const qix::PositiveInteger value(v);
            const auto e = event(device, number, &value);
            doubleLink->pending = false;
            EXPECT_TRUE(combined->isSourceOfEvent(*e));
            combined->onControlEvent(*e);
            EXPECT_TRUE(doubleLink->pending);
        }
        EXPECT_EQ(combinedValue(), c.expected);
    }
    EXPECT_EQ(combined->getValueClass(), qix::PositiveInteger7Bits::getStaticClass()) << "the first identifier's";
    combined->setValue(qix::PositiveInteger7Bits(5));
    EXPECT_TRUE(device->sent.empty()) << "nothing is sent to two controllers";
}

TEST_F(DeviceSources, AnEventOfBothIdentifiersSetsBothValues)
{
    combined->secondControllerIdentifier.set(controller(7), false);
    const qix::PositiveInteger value(2);
    combined->onControlEvent(*event(device, 7, &value));
    EXPECT_EQ(held(combined->lastSetValue), "PositiveInteger 2");
    EXPECT_EQ(held(combined->lastSetValueSecond), "PositiveInteger 2");
    EXPECT_EQ(combinedValue(), "Integer 514");
    const qix::PositiveInteger other(9);
    EXPECT_FALSE(combined->isSourceOfEvent(*event(device, 39, &other)));
}

TEST_F(DeviceSources, TheClockSourceReadsTheTimeOfDayFromItsStart)
{
    const timezonetest::PinnedTimeZone zone(timezonetest::utc);
    const qix::Ref<kavel::Link> clockLink(new kavel::Link());
    auto* source = new ClockLinkSource();
    clockLink->source.set(source, false);
    EXPECT_EQ(source->getValueClass(), qix::Seconds::getStaticClass());
    struct Case
    {
        const char* what;
        const char* choice;
        double time;
        double start;
        double expected; // below 0: no value
    } cases[] = {
        {"an hour and a bit from 600 s", "Wall", 3600.5, 600.0, 3000.5},
        {"a start later than the clock", "Wall", 3600.5, 4000.0, 0.0},
        {"a date reads its time of day", "Wall", 90000.0, 600.0, 3000.0},
        {"no clock", "", 3600.5, 0.0, -1.0},
        {"an unknown clock", "X", 3600.5, 0.0, -1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        source->clockChoice.setValue(c.choice, false);
        source->startTimeCode.setValue(c.start, false);
        clock->time.setValue(c.time, false);
        const qix::Object* value = source->getValue(frame);
        if (c.expected < 0.0)
        {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_EQ(value, &source->outputValue);
        EXPECT_DOUBLE_EQ(source->outputValue.getValue(), c.expected);
    }

    // Its link runs at every frame.
    source->clockChoice.setValue("Wall", false);
    for (int i = 0; i < 3; ++i)
    {
        clockLink->pending = false;
        source->update(frame);
        EXPECT_TRUE(clockLink->pending) << "frame " << i;
    }
}

TEST_F(DeviceSources, ChecksWantATypeThenTheirIdentifiersOrClock)
{
    const qix::Ref<ParameterLinkSource> parameter(new ParameterLinkSource());
    const qix::Ref<ClockLinkSource> clockSource(new ClockLinkSource());
    qix::Real read(0.5);
    struct Step
    {
        const char* what;
        kavel::LinkSource* source;
        std::function<void()> change;
        const char* message;
    } steps[] = {
        {"a parameter source without target", parameter.get(), [] {}, "Source doesn't have a type"},
        {"a parameter source with one", parameter.get(), [&] { parameter->target.set(&read, false); }, "valid"},
        {"a single source", single, [] {}, "valid"},
        {"a single source of no input", single,
         [this] { single->controllerIdentifier.get()->deviceChoice.setValue("Nowhere", true); },
         "Unknown Control Input Nowhere"},
        {"a single source without identifier", single, [this] { single->controllerIdentifier.set(nullptr, true); },
         "Source doesn't have a type"},
        {"a double source", combined, [] {}, "valid"},
        {"a double source whose second names no input", combined,
         [this] { combined->secondControllerIdentifier.get()->deviceChoice.setValue("Nowhere", true); },
         "Unknown Control Input Nowhere"},
        {"a double source without second identifier", combined,
         [this] { combined->secondControllerIdentifier.set(nullptr, true); }, "valid"},
        {"a double source without identifier", combined, [this] { combined->controllerIdentifier.set(nullptr, true); },
         "Source doesn't have a type"},
        {"a clock source without clock", clockSource.get(), [] {}, "No configured clock"},
        {"a clock source of an unknown clock", clockSource.get(),
         [&] { clockSource->clockChoice.setValue("X", false); }, "Could not find clock device X"},
        {"a clock source of its clock", clockSource.get(), [&] { clockSource->clockChoice.setValue("Wall", false); },
         "valid"},
    };
    for (const Step& step : steps)
    {
        step.change();
        EXPECT_EQ(checkOf(*step.source), step.message) << step.what;
    }
    parameter->target.set(nullptr, false);
}

// Documents of the rule era named the clock and single-precision sources as rule sources.
TEST_F(DeviceSources, OlderDocumentsLoadTheirRuleSources)
{
    const qix::Ref<kavel::Link> clockLink(new kavel::Link());
    ASSERT_TRUE(toolplugintest::loadText(*clockLink, "{source = => 'ClockRuleSource {clockChoice = \"Wall\", "
                                                     "startTimeCode = 12.5}}"));
    const auto* clockSource = dynamic_cast<ClockLinkSource*>(clockLink->source.get());
    ASSERT_NE(clockSource, nullptr);
    EXPECT_EQ(clockSource->clockChoice.getValue(), "Wall");
    EXPECT_DOUBLE_EQ(clockSource->startTimeCode.getValue(), 12.5);

    const qix::Ref<kavel::Link> deviceLink(new kavel::Link());
    ASSERT_TRUE(toolplugintest::loadText(
        *deviceLink, "{source = => 'SinglePrecisionDeviceRuleSource {controllerIdentifier = "
                     "=> 'MidiControllerIdentifier {deviceChoice = \"Knobs\", channel = 1, controller = 7}}}"));
    auto* deviceSource = dynamic_cast<SinglePrecisionDeviceLinkSource*>(deviceLink->source.get());
    ASSERT_NE(deviceSource, nullptr);
    ASSERT_NE(deviceSource->controllerIdentifier.get(), nullptr);
    EXPECT_EQ(deviceSource->getFriendlyName(), "Channel 1 - Control Change 7");
    EXPECT_EQ(deviceSource->controllerIdentifier.get()->getDevice(), device);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
