#pragma once

#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/View.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// Reads an object of the document: a parameter's value, a member of an
// element. From its activation on it observes the object and asks its link
// for a pass when the object changes, or when it is given another object.
class ParameterLinkSource : public LinkSource, public qix::View
{
public:
    ~ParameterLinkSource() override;

    qix::ObjectWeakPointer target;
    // How many times the value was read.
    qix::PositiveInteger numChanges;

    qix::Class* getValueClass() const override;
    // Counts the read; the target itself, none without one.
    qix::Object* getValue(const FrameInformation& frame) override;
    // Copies the value into the target; nothing without one.
    void setValue(const qix::Object& value) override;

    // Observes the target in place of the object observed before, when they differ.
    void observeTarget();

    // The target's path, cut to 30 characters; "<null>" without target.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    bool onActivate() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void objectChanged(qix::Object* observed, qix::Object* origin) override;

private:
    // The object observed now; never saved nor copied.
    qix::ObjectWeakPointer observedTarget;

    QIX_CLASS(ParameterLinkSource, LinkSource, .members = {{QIX_MEMBER(target)}, {QIX_MEMBER(numChanges)}})
};

// Reads one controller of a control device: keeps the last value the
// controller sent, or the last value sent to it.
class SinglePrecisionDeviceLinkSource : public DeviceLinkSource
{
public:
    qix::OwnedPointer<ControllerIdentifier> controllerIdentifier;
    qix::ObjectOwnedPointer lastSetValue;

    // The identifier's value class; none without identifier.
    qix::Class* getValueClass() const override;
    // The last value; none before the first.
    qix::Object* getValue(const FrameInformation& frame) override;
    // Keeps the value and sends it to the controller; nothing without the
    // identifier's device.
    void setValue(const qix::Object& value) override;
    // Events of the identifier's device whose identifier matches it.
    bool isSourceOfEvent(const ControlEvent& event) const override;
    // Keeps the event's value and asks the link for a pass.
    void onControlEvent(const ControlEvent& event) override;
    // Forgets the identifier's device: the next use looks it up again.
    void refreshDevice() override;

    // The identifier's text, "<null>" without one.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(SinglePrecisionDeviceLinkSource, DeviceLinkSource,
              .members = {
                  {QIX_MEMBER(controllerIdentifier)},
                  {QIX_MEMBER(lastSetValue), .readOnly = true, .attributes = {{"propagateChildrenChanges", "True"}}}})
};

// Reads two controllers combined into one wider integer: the high part
// shifted by 8 bits, or-ed with the low 8 bits of the low part.
class DoublePrecisionDeviceLinkSource : public SinglePrecisionDeviceLinkSource
{
public:
    qix::Boolean switchHighAndLowParts;
    qix::OwnedPointer<ControllerIdentifier> secondControllerIdentifier;
    qix::ObjectOwnedPointer lastSetValueSecond;

    // None before the first controller's integer; that integer alone until
    // the second's arrives; then their combination.
    qix::Object* getValue(const FrameInformation& frame) override;
    // Nothing is sent to two controllers.
    void setValue(const qix::Object& /*value*/) override {}
    bool isSourceOfEvent(const ControlEvent& event) const override;
    // An event of both identifiers sets both values.
    void onControlEvent(const ControlEvent& event) override;
    void refreshDevice() override;
    bool checkValidity(qix::SuccessStatus& result) override;

    const qix::Integer* getCombinedValue() const noexcept { return combinedValue.get(); }

private:
    qix::Ref<qix::Integer> combinedValue;

    QIX_CLASS(DoublePrecisionDeviceLinkSource, SinglePrecisionDeviceLinkSource,
              .members = {{QIX_MEMBER(switchHighAndLowParts), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(secondControllerIdentifier)},
                          {QIX_MEMBER(lastSetValueSecond), .readOnly = true,
                           .attributes = {{"propagateChildrenChanges", "True"}}}})
};

// Reads the time of a clock device from `startTimeCode` on, never below 0.
// Its link runs at every frame while it is active.
class ClockLinkSource : public LinkSource
{
public:
    ClockInputChoice clockChoice;
    qix::Seconds startTimeCode;
    qix::Seconds outputValue;

    qix::Class* getValueClass() const override;
    // `outputValue` brought up to the clock's time of day; none without a clock.
    qix::Object* getValue(const FrameInformation& frame) override;
    void setValue(const qix::Object& /*value*/) override {}

    void update(const FrameInformation& frame) override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(ClockLinkSource, LinkSource,
              .members = {
                  {QIX_MEMBER(clockChoice)}, {QIX_MEMBER(startTimeCode)}, {QIX_MEMBER(outputValue), .readOnly = true}})
};
} // namespace kavel
