#pragma once

#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// Writes the linked value into an object of the document: a parameter's
// value, a member of an element. Each write is mirrored but is no undo step
// of its own, and notifies the object's observers even when the value is
// the one it held.
class ParameterLinkTarget : public LinkTarget
{
public:
    qix::ObjectWeakPointer target;

    qix::Class* getValueClass() const override;
    qix::Object* getTarget() const override { return target.get(); }
    void setValue(const qix::Object& value) override;

    // "<Disconnected>" without target, else the target's display name.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(ParameterLinkTarget, LinkTarget,
              .attributes = {{"friendlyName", "\"Parameter Target\""}, {"mainValue", "\"target\""}},
              .members = {{QIX_MEMBER(target)}})
};

// Sends the linked value to one controller of a control device, and mirrors
// that controller: it keeps the last value sent to it or reported by it.
class SinglePrecisionDeviceLinkTarget : public DeviceLinkTarget
{
public:
    qix::OwnedPointer<ControllerIdentifier> controllerIdentifier;
    qix::ObjectOwnedPointer lastSetValue;

    qix::Class* getValueClass() const override;
    // Events of the identifier's device whose identifier matches it.
    bool isTargetOfEvent(const ControlEvent& event) const override;
    // Takes the reported value (an event without value empties it); sends nothing.
    void onControlEvent(const ControlEvent& event) override;
    qix::Object* getTarget() const override { return lastSetValue.get(); }
    // Nothing without identifier or device; else sends the value and keeps it.
    void setValue(const qix::Object& value) override;
    // Forgets the identifier's device: the next use looks it up again.
    void refreshDevice() override;

    // The identifier's text, "<null>" without one.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(SinglePrecisionDeviceLinkTarget, DeviceLinkTarget, .attributes = {{"mainValue", "\"lastSetValue\""}},
              .members = {{QIX_MEMBER(controllerIdentifier)}, {QIX_MEMBER(lastSetValue), .readOnly = true}})
};
} // namespace kavel
