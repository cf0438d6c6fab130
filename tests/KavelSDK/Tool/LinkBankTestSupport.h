#pragma once

// Control devices of named faders, device sources and targets that count
// what the link bank asks of them, and an annotated element to hold banks:
// for the link bank's tests and its benchmark.

#include "KavelSDK/Tool/LinkTestSupport.h"

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Tool/Link.h>
#include <KavelSDK/Tool/LinkBank.h>
#include <KavelSDK/Type/NumberAccess.h>

#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

namespace linkbanktest
{
// A fader of a test desk, named as the desk names it ("fader 1").
class BankTestFaderIdentifier : public kavel::ControllerIdentifier
{
public:
    BankTestFaderIdentifier() = default;
    explicit BankTestFaderIdentifier(const juce::String& name) { fader.setValue(name, false); }

    qix::StringObject fader;

    qix::Class* getValueClass() const override { return qix::Real::getStaticClass(); }
    juce::String toString() const override { return fader.getValue(); }

    QIX_CLASS(BankTestFaderIdentifier, ControllerIdentifier, .members = {{QIX_MEMBER(fader)}})
};

// A desk of faders, as a control input runs it.
class BankTestFaderDevice : public kavel::ControlDevice
{
public:
    BankTestFaderDevice() = default;
    explicit BankTestFaderDevice(const kavel::DeviceIdentifier& id) : ControlDevice(id) {}

    QIX_CLASS(BankTestFaderDevice, ControlDevice, .attributes = {{"controllerIdentifier", "BankTestFaderIdentifier"}})
};

// The source of one fader: it keeps the fader's last value and counts the
// events it is handed and the times it is told to find its device again.
class BankTestFaderSource : public kavel::DeviceLinkSource
{
public:
    qix::StringObject fader;
    qix::Real lastValue;
    qix::Boolean held;

    bool isSourceOfEvent(const kavel::ControlEvent& event) const override
    {
        const auto* id = qix::Object::castTo<BankTestFaderIdentifier>(event.controllerIdentifier.get());
        return id != nullptr && id->fader.getValue() == fader.getValue();
    }
    void onControlEvent(const kavel::ControlEvent& event) override
    {
        ++heard;
        if (!isSourceOfEvent(event))
            return;
        lastValue.setValue(kavel::getNumber(event.value.get()), false);
        held.setValue(true, false);
        lastDevice = event.device.get();
        kavel::requestLinkHostUpdate(*this);
    }
    void refreshDevice() override { ++refreshes; }
    qix::Class* getValueClass() const override { return qix::Real::getStaticClass(); }
    qix::Object* getValue(const kavel::FrameInformation& /*frame*/) override
    {
        return held.getValue() ? &lastValue : nullptr;
    }
    void setValue(const qix::Object& /*value*/) override {}

    int heard = 0;
    int refreshes = 0;
    kavel::ControlDevice* lastDevice = nullptr;

    QIX_CLASS(BankTestFaderSource, DeviceLinkSource,
              .members = {{QIX_MEMBER(fader)},
                          {QIX_MEMBER(lastValue)},
                          {QIX_MEMBER(held), .attributes = {{"default", "False"}}}})
};

// A target of a device output: a percentage, and a count of the times it is
// told to find its device again.
class BankTestDeviceTarget : public kavel::DeviceLinkTarget
{
public:
    qix::Percentage driven;

    qix::Class* getValueClass() const override { return qix::Percentage::getStaticClass(); }
    qix::Object* getTarget() const override { return const_cast<qix::Percentage*>(&driven); }
    void setValue(const qix::Object& value) override { value.copyTo(driven); }
    void refreshDevice() override { ++refreshes; }

    int refreshes = 0;

    QIX_CLASS(BankTestDeviceTarget, DeviceLinkTarget, .members = {{QIX_MEMBER(driven)}})
};

// An annotated element whose tools hold the banks.
class BankTestElement : public kavel::AnnotatedElement
{
public:
    QIX_CLASS(BankTestElement, AnnotatedElement)
};

class BankTestLibrary : public linktest::LinkTestLibrary
{
public:
    BankTestLibrary()
    {
        declare<BankTestFaderIdentifier>();
        declare<BankTestFaderDevice>();
        declare<BankTestFaderSource>();
        declare<BankTestDeviceTarget>();
        declare<BankTestElement>();
    }
    juce::String getName() const override { return "BankTest"; }
};

// A link from a new source of the fader to a new Percentage test target.
inline kavel::Link* makeFaderLink(const juce::String& fader)
{
    auto* link = new kavel::Link();
    auto* source = new BankTestFaderSource();
    source->fader.setValue(fader, false);
    link->source.set(source, false);
    link->targets.append(new linktest::TestLinkTarget(), false);
    return link;
}

inline BankTestFaderSource* faderSourceOf(const kavel::Link& link)
{
    return static_cast<BankTestFaderSource*>(link.source.get());
}
} // namespace linkbanktest
