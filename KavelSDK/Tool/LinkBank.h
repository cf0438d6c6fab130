#pragma once

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Tool/Bank.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/core/View.h>

namespace kavel
{
// The links of an element, kept at its content root. While active it
// watches the engine's control devices (the MIDI-file device and the device
// of every configured control input) and hands each of their events to the
// sources of its active links; each frame it carries the values of the
// links whose sources got one. While preloaded it watches the configured
// control inputs, so that device sources and targets find their devices
// again when that list changes.
//
// Everything runs on the rendering thread: the devices post their events
// from their frame update, and the bank receives them on the thread it
// observes from. Only the set of observed devices is guarded (by the view
// base's own lock), so that observing may come from another thread.
class LinkBank : public Bank, public ControlDeviceView, public qix::View
{
public:
    ~LinkBank() override;

    qix::OwnedVector<Link> links;

    qix::ObjectOwnedVector& getBankElements() override { return links; }

    // Observes the engine's MIDI-file device and the device of every
    // configured control input.
    void observeControlDevices();
    // Every device source and device target of the links finds its device again.
    void refreshDevices();

    uint32_t getTypeColour() const override;
    // Older documents called the links "rules".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // Evaluates the active links that are pending, and nothing else: the
    // element base's check does not run here.
    void update(const FrameInformation& frame) override;
    bool onPreload() override;
    void onUnload() override;
    bool onActivate() override;
    void onDeactivate() override;

    // An event of an observed device: its state becomes a control event,
    // handed to the source of every active link that has a typed source.
    void controllerChanged(const qix::State& event) override;
    // A change of the configured control inputs.
    void objectChanged(qix::Object* observed, qix::Object* origin) override;

private:
    // The configured control inputs observed since the preload.
    qix::Object* observedControlInputs = nullptr;

    QIX_CLASS(LinkBank, Bank, .attributes = {{"friendlyName", "\"Links\""}}, .members = {{QIX_MEMBER(links)}})
};

// The link banks an operation on a control event looks at: those of the
// root's nearest annotated element that are enabled and in edition mode.

// Removes every link of those banks whose source is a source of the event;
// the link list of a bank that lost links notifies its change once.
void removeLinksOfEvent(const Element& root, const ControlEvent& event);
// Whether a link of those banks has a source of the event.
bool hasLinkOfEvent(const Element& root, const ControlEvent& event);
} // namespace kavel
