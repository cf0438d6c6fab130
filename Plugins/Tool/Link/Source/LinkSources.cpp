#include <Plugins/Tool/Link/Source/LinkSources.h>

#include <Plugins/Tool/Link/ControllerIdentifierUse.h>

#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Device/ControlDevice.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/SuccessStatus.h>

#include <algorithm>
#include <cstdint>

namespace kavel
{
namespace
{
constexpr int friendlyPathLength = 30;

// Two controller values combined: the high one shifted by 8 bits, or-ed with
// the low 8 bits of the low one, in 32 bits.
int combineParts(int high, int low)
{
    const uint32_t combined = (static_cast<uint32_t>(high) << 8) | (static_cast<uint32_t>(low) & 0xFFu);
    return static_cast<int>(combined);
}
} // namespace

// --- parameter source ----------------------------------------------------------------------

ParameterLinkSource::~ParameterLinkSource()
{
    unobserveAll();
}

qix::Class* ParameterLinkSource::getValueClass() const
{
    const qix::Object* read = target.get();
    return read != nullptr ? read->getClass() : nullptr;
}

qix::Object* ParameterLinkSource::getValue(const FrameInformation& /*frame*/)
{
    numChanges.setValue(numChanges.getValue() + 1, true);
    return target.get();
}

void ParameterLinkSource::setValue(const qix::Object& value)
{
    qix::Object* written = target.get();
    if (written == nullptr)
        return;
    if (value.getClass() == written->getClass())
        value.copyTo(*written);
    else
        qix::ObjectConverters::getInstance().convert(value, *written);
}

void ParameterLinkSource::observeTarget()
{
    qix::Object* now = target.get();
    qix::Object* before = observedTarget.get();
    if (now == before)
        return;
    switchObserved(before, now);
    observedTarget.set(now, false);
}

juce::String ParameterLinkSource::getDefaultFriendlyName() const
{
    const qix::Object* read = target.get();
    return read != nullptr ? getObjectPath(read, friendlyPathLength) : juce::String("<null>");
}

void ParameterLinkSource::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::ObjectWeakPointer*>(&target));
    LinkSource::declareFriendlyNameDependencies(declarator);
}

bool ParameterLinkSource::onActivate()
{
    observeTarget();
    return LinkSource::onActivate();
}

void ParameterLinkSource::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &target)
    {
        observeTarget();
        if (target.get() != nullptr)
            requestLinkHostUpdate(*this);
    }
    LinkSource::variableChanged(variable, origin);
}

void ParameterLinkSource::objectChanged(qix::Object* observed, qix::Object* /*origin*/)
{
    if (observed != nullptr && observed == observedTarget.get())
        requestLinkHostUpdate(*this);
}

// --- single-precision device source ----------------------------------------------------------

qix::Class* SinglePrecisionDeviceLinkSource::getValueClass() const
{
    const ControllerIdentifier* id = controllerIdentifier.get();
    return id != nullptr ? id->getValueClass() : nullptr;
}

qix::Object* SinglePrecisionDeviceLinkSource::getValue(const FrameInformation& /*frame*/)
{
    return lastSetValue.get();
}

void SinglePrecisionDeviceLinkSource::setValue(const qix::Object& value)
{
    ControllerIdentifier* id = controllerIdentifier.get();
    if (id == nullptr)
        return;
    ControlDevice* device = id->getDevice();
    if (device == nullptr)
        return;
    rememberValue(lastSetValue, &value);
    device->sendValue(*id, value);
}

bool SinglePrecisionDeviceLinkSource::isSourceOfEvent(const ControlEvent& event) const
{
    return isEventOfController(controllerIdentifier.get(), event);
}

void SinglePrecisionDeviceLinkSource::onControlEvent(const ControlEvent& event)
{
    if (!isEventOfController(controllerIdentifier.get(), event))
        return;
    rememberValue(lastSetValue, event.value.get());
    requestLinkHostUpdate(*this);
}

void SinglePrecisionDeviceLinkSource::refreshDevice()
{
    resetControllerDevice(controllerIdentifier);
}

juce::String SinglePrecisionDeviceLinkSource::getDefaultFriendlyName() const
{
    return getControllerName(controllerIdentifier);
}

void SinglePrecisionDeviceLinkSource::declareFriendlyNameDependencies(
    qix::VariableDependenciesDeclarator& declarator) const
{
    declareControllerNameDependencies(controllerIdentifier, declarator);
    DeviceLinkSource::declareFriendlyNameDependencies(declarator);
}

bool SinglePrecisionDeviceLinkSource::checkValidity(qix::SuccessStatus& result)
{
    if (!DeviceLinkSource::checkValidity(result))
        return false;
    ControllerIdentifier* id = controllerIdentifier.get();
    return id == nullptr || id->checkValidity(result);
}

// --- double-precision device source ----------------------------------------------------------

qix::Object* DoublePrecisionDeviceLinkSource::getValue(const FrameInformation& /*frame*/)
{
    auto* first = qix::Object::castTo<qix::Integer>(lastSetValue.get());
    if (first == nullptr)
        return nullptr;
    const auto* second = qix::Object::castTo<qix::Integer>(lastSetValueSecond.get());
    if (second == nullptr)
        return first;
    const bool switched = switchHighAndLowParts.getValue();
    const int high = switched ? second->getValue() : first->getValue();
    const int low = switched ? first->getValue() : second->getValue();
    combinedValue = new qix::Integer(combineParts(high, low));
    return combinedValue.get();
}

bool DoublePrecisionDeviceLinkSource::isSourceOfEvent(const ControlEvent& event) const
{
    return isEventOfController(controllerIdentifier.get(), event)
           || isEventOfController(secondControllerIdentifier.get(), event);
}

void DoublePrecisionDeviceLinkSource::onControlEvent(const ControlEvent& event)
{
    if (isEventOfController(controllerIdentifier.get(), event))
    {
        rememberValue(lastSetValue, event.value.get());
        requestLinkHostUpdate(*this);
    }
    if (isEventOfController(secondControllerIdentifier.get(), event))
    {
        rememberValue(lastSetValueSecond, event.value.get());
        requestLinkHostUpdate(*this);
    }
}

void DoublePrecisionDeviceLinkSource::refreshDevice()
{
    SinglePrecisionDeviceLinkSource::refreshDevice();
    resetControllerDevice(secondControllerIdentifier);
}

bool DoublePrecisionDeviceLinkSource::checkValidity(qix::SuccessStatus& result)
{
    if (!SinglePrecisionDeviceLinkSource::checkValidity(result))
        return false;
    ControllerIdentifier* second = secondControllerIdentifier.get();
    return second == nullptr || second->checkValidity(result);
}

// --- clock source ------------------------------------------------------------------------------

qix::Class* ClockLinkSource::getValueClass() const
{
    return qix::Seconds::getStaticClass();
}

qix::Object* ClockLinkSource::getValue(const FrameInformation& /*frame*/)
{
    const ClockDevice* clock = clockChoice.getClockDevice();
    if (clock == nullptr)
        return nullptr;
    outputValue.setValue(std::max(0.0, clock->getTimeOfDay() - startTimeCode.getValue()), true);
    return &outputValue;
}

void ClockLinkSource::update(const FrameInformation& frame)
{
    LinkSource::update(frame);
    requestLinkHostUpdate(*this);
}

bool ClockLinkSource::checkValidity(qix::SuccessStatus& result)
{
    if (!LinkSource::checkValidity(result))
        return false;
    return checkClockDeviceChoice(clockChoice, true, result);
}
} // namespace kavel
