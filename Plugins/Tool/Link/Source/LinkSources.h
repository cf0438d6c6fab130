#pragma once

#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// The link sources with their members, so that documents holding them load
// and keep them. Until their reading lands they produce no value and have
// no value class: a link from one of them applies nothing and its check
// fails with "Source doesn't have a type".
class StagedLinkSource : public LinkSource
{
public:
    qix::Class* getValueClass() const override { return nullptr; }
    qix::Object* getValue(const FrameInformation& /*frame*/) override { return nullptr; }
    void setValue(const qix::Object& /*value*/) override {}
};

// Reads an object of the document.
class ParameterLinkSource : public StagedLinkSource
{
public:
    qix::ObjectWeakPointer target;
    qix::PositiveInteger numChanges;

    QIX_CLASS(ParameterLinkSource, LinkSource, .members = {{QIX_MEMBER(target)}, {QIX_MEMBER(numChanges)}})
};

// Reads one controller of a control device.
class SinglePrecisionDeviceLinkSource : public DeviceLinkSource
{
public:
    qix::OwnedPointer<ControllerIdentifier> controllerIdentifier;
    qix::ObjectOwnedPointer lastSetValue;

    qix::Class* getValueClass() const override { return nullptr; }
    qix::Object* getValue(const FrameInformation& /*frame*/) override { return nullptr; }
    void setValue(const qix::Object& /*value*/) override {}
    void refreshDevice() override {}

    QIX_CLASS(SinglePrecisionDeviceLinkSource, DeviceLinkSource,
              .members = {
                  {QIX_MEMBER(controllerIdentifier)},
                  {QIX_MEMBER(lastSetValue), .readOnly = true, .attributes = {{"propagateChildrenChanges", "True"}}}})
};

// Reads two controllers combined into one wider integer.
class DoublePrecisionDeviceLinkSource : public SinglePrecisionDeviceLinkSource
{
public:
    qix::Boolean switchHighAndLowParts;
    qix::OwnedPointer<ControllerIdentifier> secondControllerIdentifier;
    qix::ObjectOwnedPointer lastSetValueSecond;

    QIX_CLASS(DoublePrecisionDeviceLinkSource, SinglePrecisionDeviceLinkSource,
              .members = {{QIX_MEMBER(switchHighAndLowParts), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(secondControllerIdentifier)},
                          {QIX_MEMBER(lastSetValueSecond), .readOnly = true,
                           .attributes = {{"propagateChildrenChanges", "True"}}}})
};

// Reads the time of a clock device.
class ClockLinkSource : public StagedLinkSource
{
public:
    ClockInputChoice clockChoice;
    qix::Seconds startTimeCode;
    qix::Seconds outputValue;

    QIX_CLASS(ClockLinkSource, LinkSource,
              .members = {
                  {QIX_MEMBER(clockChoice)}, {QIX_MEMBER(startTimeCode)}, {QIX_MEMBER(outputValue), .readOnly = true}})
};
} // namespace kavel
