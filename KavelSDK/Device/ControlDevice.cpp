#include <KavelSDK/Device/ControlDevice.h>

#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Engine/Engine.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/values/Enumeration.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kavel
{
namespace
{
double readControlDeviceClock()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void combineControllerHash(size_t& h, size_t part)
{
    h ^= part + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

// Equal for identifiers that ControllerIdentifier::matches: the class and
// every member but the device choice.
size_t hashControllerKey(const ControllerIdentifier& identifier)
{
    size_t h = std::hash<const void*>{}(identifier.getClass());
    const int n = identifier.getNumVariables();
    for (int i = 0; i < n; ++i)
    {
        const qix::Object* v = identifier.getVariable(i);
        if (v == nullptr || v == &identifier.deviceChoice)
            continue;
        if (const auto* number = dynamic_cast<const qix::Number*>(v))
        {
            const double x = number->getNumericValue();
            combineControllerHash(h, std::isnan(x) ? size_t{0x7ff8} : std::hash<double>{}(x));
        }
        else if (const auto* enumeration = dynamic_cast<const qix::Enumeration*>(v))
            combineControllerHash(h, std::hash<int64_t>{}(enumeration->getValue()));
        else
            combineControllerHash(h, static_cast<size_t>(v->toString().hash()));
    }
    return h;
}
// The object's class-tagged state as its owner writes it, so that the
// event's State loads as a ControlEvent.
// Sets the identifier's "deviceChoice" in its owned state, or adds it.
void nameControlInputInIdentifierState(qix::State& owned, const juce::String& choiceName)
{
    const qix::StatePtr& pointed = owned.getPointedState();
    if (pointed == nullptr
        || (pointed->getKind() != qix::State::Kind::Variables && pointed->getKind() != qix::State::Kind::Void))
        return;
    qix::State& identifierState = *pointed;
    const qix::StatePtr choice(new qix::State(choiceName));
    for (int i = 0; i < identifierState.getNumVariables(); ++i)
        if (identifierState.getVariableEntry(i).name == "deviceChoice")
        {
            identifierState.setVariable(i, choice);
            return;
        }
    identifierState.addVariable("deviceChoice", choice);
}

qix::StatePtr ownedStateOf(const qix::Object& object)
{
    qix::StatePtr owned(new qix::State());
    owned->setOwnedPointer(qix::exportObjectToState(object, 0));
    return owned;
}
} // namespace

ControlDevice::ControlDevice() : messageHistorySize(defaultMessageHistorySize), counter(&readControlDeviceClock)
{
}

ControlDevice::ControlDevice(const DeviceIdentifier& deviceIdentifier)
    : Device(deviceIdentifier), messageHistorySize(defaultMessageHistorySize), counter(&readControlDeviceClock)
{
}

ControlDevice::~ControlDevice() = default;

void ControlDevice::setCounter(FrameInformation::Counter newCounter)
{
    counter = newCounter != nullptr ? std::move(newCounter) : FrameInformation::Counter(&readControlDeviceClock);
}

qix::Class* ControlDevice::getControllerIdentifierClass() const
{
    const qix::Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("controllerIdentifier") : nullptr;
}

bool ControlDevice::sendValue(const ControllerIdentifier& /*identifier*/, const qix::Object& /*value*/)
{
    return false;
}

bool ControlDevice::sendValues(const ControllerIdentifier* const* identifiers, const qix::Object* const* values,
                               int count)
{
    for (int i = 0; i < count; ++i)
    {
        // A missing pair is refused like a value the controller does not take.
        if (identifiers[i] == nullptr || values[i] == nullptr || !sendValue(*identifiers[i], *values[i]))
            return false;
    }
    return true;
}

void ControlDevice::receiveControllerValue(const ControllerIdentifier& identifier, const qix::Object& value)
{
    const ControllerIdentifier* identifiers[] = {&identifier};
    const qix::Object* values[] = {&value};
    receiveControllerValues(identifiers, values, 1);
}

void ControlDevice::receiveControllerValues(const ControllerIdentifier* const* identifiers,
                                            const qix::Object* const* values, int count)
{
    const double time = counter() / 1000.0;
    const juce::ScopedLock sl(queueLock);
    for (int i = 0; i < count; ++i)
        if (identifiers[i] != nullptr && values[i] != nullptr)
            queueControllerValue(time, *identifiers[i], *values[i]);
    messageStatistics.addEvent(time);
}

void ControlDevice::queueControllerValue(double time, const ControllerIdentifier& identifier, const qix::Object& value)
{
    const size_t key = hashControllerKey(identifier);
    const auto candidates = pendingIndex.equal_range(key);
    for (auto candidate = candidates.first; candidate != candidates.second; ++candidate)
    {
        ControlMessage& pending = pendingMessages[candidate->second];
        if (!ControllerIdentifier::matches(*pending.identifier, identifier))
            continue;
        ++pending.mergedCount;
        pending.timestamp = time;
        // A value of another class than the one kept (a controller that
        // changed its mind about its type) cannot be copied into it.
        if (pending.value->getClass() == value.getClass())
            value.copyTo(*pending.value);
        else if (qix::Object* replacement = value.clone())
            pending.value = qix::Ref<qix::Object>(replacement);
        return;
    }
    qix::Ref<ControllerIdentifier> identifierCopy(dynamic_cast<ControllerIdentifier*>(identifier.clone()));
    qix::Ref<qix::Object> valueCopy(value.clone());
    // Only a class the registry no longer knows gives no copy.
    if (!identifierCopy || !valueCopy)
        return;
    pendingIndex.emplace(key, pendingMessages.size());
    pendingMessages.push_back({time, std::move(identifierCopy), std::move(valueCopy), 0});
}

std::vector<ControlDevice::PendingMessageDescription> ControlDevice::describePendingMessages() const
{
    const juce::ScopedLock sl(queueLock);
    std::vector<PendingMessageDescription> described;
    described.reserve(pendingMessages.size());
    for (const ControlMessage& m : pendingMessages)
        described.push_back({m.timestamp, m.identifier->toString(), m.value->toString(), m.mergedCount});
    return described;
}

void ControlDevice::update(const FrameInformation& frame)
{
    Device::update(frame);
    // Not initialised: what was queued waits for the first update after.
    if (!isInitialized())
        return;

    const double frameStart = frame.getMeasuredTime();
    const auto historySize = static_cast<uint64_t>(std::max(0, messageHistorySize.getValue()));
    IntervalStatistics statistics;
    {
        const juce::ScopedLock sl(queueLock);
        // The device thread gets back the room of the list taken last frame.
        std::swap(takenMessages, pendingMessages);
        pendingIndex.clear();
        statistics = messageStatistics.takeForFrame(frameStart, statisticsResetSeconds, historySize);
    }

    messageCountAndRate.updateFrom(statistics);
    if (!isMuted() && !takenMessages.empty())
    {
        const juce::String choiceName = findOwnControlInputName();
        for (const ControlMessage& message : takenMessages)
            deliver(message, choiceName);
        const ControlMessage& last = takenMessages.back();
        lastReceivedMessage.setValue(last.identifier->toString() + " = " + last.value->toString(), true);
    }
    takenMessages.clear();
}

juce::String ControlDevice::findOwnControlInputName() const
{
    const Engine* engine = findEngine(this);
    const ControlInputConfiguration* input =
        engine != nullptr ? engine->configuration.controlInputs.findByDeviceUid(getUid()) : nullptr;
    return input != nullptr ? input->getName() : juce::String();
}

void ControlDevice::deliver(const ControlMessage& message, const juce::String& choiceName)
{
    qix::StatePtr deviceReference(new qix::State());
    deviceReference->addUnnamedVariable(qix::StatePtr(new qix::State(juce::String("engine"))));
    deviceReference->addUnnamedVariable(qix::State::makeWeakPointer(getUid()));

    qix::StatePtr event(new qix::State());
    event->setClass(ControlEvent::getStaticClass());
    event->addVariable("device", deviceReference);
    qix::StatePtr identifierState = ownedStateOf(*message.identifier);
    if (choiceName.isNotEmpty())
        nameControlInputInIdentifierState(*identifierState, choiceName);
    event->addVariable("controllerIdentifier", identifierState);
    event->addVariable("value", ownedStateOf(*message.value));
    event->addVariable("timestamp", qix::StatePtr(new qix::State(message.timestamp)));
    postNotification(new ControllerChangedNotification(std::move(event)));
}

void ControlDevice::deinitialize()
{
    const DeviceIdentifier* id = identifier.get();
    const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(),
                                           (id != nullptr ? id->toString() : juce::String())
                                               + " deactivation with message(s) count: "
                                               + messageCountAndRate.count.toString());
    Device::deinitialize();
}

juce::String ControlEvent::toString() const
{
    juce::String text;
    if (const ControlDevice* live = device.get())
        text << live->getFriendlyName() << " ";
    const juce::String identifierText =
        controllerIdentifier.get() != nullptr ? controllerIdentifier.get()->toString() : juce::String();
    text << identifierText;
    const juce::String valueText = value.get() != nullptr ? value.get()->toString() : juce::String();
    if (valueText.isNotEmpty())
    {
        if (identifierText.isNotEmpty())
            text << "=";
        text << valueText;
    }
    return text;
}

void ControllerChangedNotification::notify(qix::MTView* view)
{
    if (auto* controlView = dynamic_cast<ControlDeviceView*>(view))
        controlView->controllerChanged(*event);
}
} // namespace kavel
