#pragma once

// Note events as a MIDI device delivers them to the link sources, an
// element that holds link banks, a target that keeps a percentage, and an
// engine made by its class for the elements to load into.

#include "Plugins/Control/Midi/MidiTestSupport.h"

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace miditest
{
// An element whose tools hold the link banks of the tests.
class MidiTestHolder : public kavel::AnnotatedElement
{
public:
    QIX_CLASS(MidiTestHolder, AnnotatedElement)
};

// Keeps the last percentage a link wrote.
class MidiTestPercentTarget : public kavel::LinkTarget
{
public:
    qix::Percentage driven;

    qix::Class* getValueClass() const override { return qix::Percentage::getStaticClass(); }
    qix::Object* getTarget() const override { return const_cast<qix::Percentage*>(&driven); }
    void setValue(const qix::Object& value) override
    {
        value.copyTo(driven);
        ++writes;
    }

    int writes = 0;

    QIX_CLASS(MidiTestPercentTarget, LinkTarget, .members = {{QIX_MEMBER(driven)}})
};

// A control device that is no MIDI device.
class MidiTestDesk : public kavel::ControlDevice
{
public:
    MidiTestDesk() = default;
    explicit MidiTestDesk(const kavel::DeviceIdentifier& id) : ControlDevice(id) {}

    QIX_CLASS(MidiTestDesk, ControlDevice)
};

// A window profile for spreading samples: 1 everywhere.
class MidiTestFlatWindow : public kavel::FunctionShape
{
public:
    double evaluate(double /*x*/) const override { return 1.0; }

    QIX_CLASS(MidiTestFlatWindow, FunctionShape)
};

class MidiSourceTestClasses : public qix::Library
{
public:
    MidiSourceTestClasses()
    {
        declare<MidiTestHolder>();
        declare<MidiTestPercentTarget>();
        declare<MidiTestDesk>();
        declare<MidiTestFlatWindow>();
    }
    juce::String getName() const override { return "MidiSourceTest"; }
};

// A note-on (velocity above 0) or note-off event of the note on the channel,
// with its 7-bit velocity, as the MIDI devices make them.
inline qix::Ref<kavel::ControlEvent> noteEvent(bool on, int channel, int note, int velocity = 127)
{
    qix::Ref<kavel::ControlEvent> event(new kavel::ControlEvent());
    event->controllerIdentifier.set(
        new kavel::MidiControllerIdentifier(on ? kavel::MidiMessageKind::noteOn : kavel::MidiMessageKind::noteOff,
                                            channel, note),
        false);
    event->value.set(new qix::PositiveInteger7Bits(velocity), false);
    return event;
}

// The test classes, the rendering service on the test thread, an engine by
// its class and frames of 0.01 s in its rendering context.
class MidiElementTest : public MidiPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new MidiSourceTestClasses(); }

    void SetUp() override
    {
        MidiPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        startServices();
        ASSERT_FALSE(HasFatalFailure());
        const qix::Ref<qix::Object> made(qix::findClass("Engine")->createObject());
        engine = qix::Ref<kavel::Engine>(dynamic_cast<kavel::Engine*>(made.get()));
        ASSERT_TRUE(engine);
        frame().deltaTime.setValue(0.01, false);
    }

    void TearDown() override
    {
        for (const qix::Ref<kavel::Element>& element : started)
            element->deactivateAndUnload();
        started.clear();
        engine = {};
        MidiPluginTest::TearDown();
    }

    bool start(kavel::Element& element)
    {
        started.emplace_back(&element);
        element.preload(engine.get());
        return element.activate();
    }

    kavel::FrameInformation& frame() { return engine->renderingContext.frameInformation; }

    qix::Ref<kavel::Engine> engine;
    std::vector<qix::Ref<kavel::Element>> started;
};
} // namespace miditest
