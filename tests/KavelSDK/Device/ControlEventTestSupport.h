#pragma once

// Control events as the views of a control device receive them.

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <vector>

namespace devicetest
{
// One event as the views receive it, read back from its State.
struct ReceivedControlEvent
{
    juce::String identifier;
    juce::String deviceChoice;
    juce::String value;
    double timestamp = 0.0;
};

// The class-tagged state an owned member of the event points at.
inline const qix::State* pointedEventMember(const qix::State& event, const char* name)
{
    const qix::StatePtr member = event.findVariable(name);
    if (member == nullptr || member->getKind() != qix::State::Kind::OwnedPointer)
        return nullptr;
    return member->getPointedState().get();
}

inline ReceivedControlEvent readControlEventState(const qix::State& event)
{
    ReceivedControlEvent read;
    qix::ExecutionContext context;
    if (const qix::State* id = pointedEventMember(event, "controllerIdentifier"))
    {
        const qix::Ref<qix::Object> made(qix::Object::createObjectFromState(context, *id, nullptr, 0, nullptr));
        if (auto* identifier = dynamic_cast<kavel::ControllerIdentifier*>(made.get()))
        {
            read.identifier = identifier->toString();
            read.deviceChoice = identifier->deviceChoice.getValue();
        }
    }
    if (const qix::State* value = pointedEventMember(event, "value"))
    {
        const qix::Ref<qix::Object> made(qix::Object::createObjectFromState(context, *value, nullptr, 0, nullptr));
        if (made)
            read.value = made->toString();
    }
    if (const qix::StatePtr time = event.findVariable("timestamp"))
        read.timestamp = time->getReal();
    return read;
}

// Keeps the events it is told, on the thread it registered for.
class ControlEventRecorder : public kavel::ControlDeviceView
{
public:
    ~ControlEventRecorder() override { stopObservingAll(); }
    void controllerChanged(const qix::State& event) override { events.push_back(new qix::State(event)); }
    std::vector<qix::StatePtr> events;
};

// What the recorder was told, read back.
inline std::vector<ReceivedControlEvent> readControlEvents(const ControlEventRecorder& recorder)
{
    std::vector<ReceivedControlEvent> read;
    for (const qix::StatePtr& e : recorder.events)
        read.push_back(readControlEventState(*e));
    return read;
}
} // namespace devicetest
