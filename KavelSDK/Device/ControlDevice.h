#pragma once

#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/CountAndRate.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/MTNotification.h>
#include <qix/core/Model.h>
#include <qix/core/State.h>
#include <qix/values/StringObject.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kavel
{
// The base of devices that turn an outside controller's messages into
// control events. Device threads queue values at any rate; between two
// frames only the latest value of each controller is kept, and the
// rendering thread takes the queue once per frame in `update` and posts one
// event per controller that moved to the device's views. The device also
// measures how many messages arrive and how regularly.
class ControlDevice : public Device
{
public:
    ControlDevice();
    explicit ControlDevice(const DeviceIdentifier& deviceIdentifier);
    ~ControlDevice() override;

    qix::PositiveInteger messageHistorySize;
    CountAndRate messageCountAndRate;
    qix::StringObject lastReceivedMessage;

    // The class named by the `controllerIdentifier` class attribute, or none.
    virtual qix::Class* getControllerIdentifierClass() const;
    // The way back, from link targets to the controller. The base refuses.
    virtual bool sendValue(const ControllerIdentifier& identifier, const qix::Object& value);
    // Stops at the first refusal, undoing nothing; true for a count of 0.
    virtual bool sendValues(const ControllerIdentifier* const* identifiers, const qix::Object* const* values,
                            int count);

    // For device threads: queue copies of the values; the caller keeps what
    // it passes. The values of one call share one arrival time.
    void receiveControllerValue(const ControllerIdentifier& identifier, const qix::Object& value);
    void receiveControllerValues(const ControllerIdentifier* const* identifiers, const qix::Object* const* values,
                                 int count);

    // Publishes the pending status, then, once initialised, delivers what
    // was queued since the last frame; messages queued before the device is
    // initialised wait for the first update after it.
    void update(const FrameInformation& frame) override;
    void deinitialize() override;

    // What waits for the next frame, one record per controller in first
    // arrival order, as texts.
    struct PendingMessageDescription
    {
        double timestamp = 0.0;
        juce::String identifier;
        juce::String value;
        int32_t mergedCount = 0;
    };
    std::vector<PendingMessageDescription> describePendingMessages() const;

    // The arrival times read this millisecond counter; tests give their own.
    // Set it before device threads start.
    void setCounter(FrameInformation::Counter newCounter);

    // Without activity for this long the rate starts again from nothing.
    static constexpr double statisticsResetSeconds = 3.0;
    static constexpr int defaultMessageHistorySize = 256;

private:
    // One controller that moved since the last frame, with its latest value.
    struct ControlMessage
    {
        double timestamp = 0.0;
        qix::Ref<ControllerIdentifier> identifier;
        qix::Ref<qix::Object> value;
        int32_t mergedCount = 0;
    };

    FrameInformation::Counter counter;
    // Guards pendingMessages and messageStatistics; held by device threads
    // only for a merge or an append, by the rendering thread for a swap and
    // a copy.
    mutable juce::CriticalSection queueLock;
    std::vector<ControlMessage> pendingMessages;
    // The records of pendingMessages by the hash of their controller, so
    // that a message finds its controller's record without walking the
    // list: a desk of a thousand faders sends thousands of messages a frame.
    std::unordered_multimap<size_t, size_t> pendingIndex;
    // Rendering thread only: the list taken at the last update, emptied but
    // keeping its room for the next swap.
    std::vector<ControlMessage> takenMessages;
    IntervalStatistics messageStatistics;

    // Under queueLock.
    void queueControllerValue(double time, const ControllerIdentifier& identifier, const qix::Object& value);
    // With a non-empty name, the event's identifier names that control
    // input.
    void deliver(const ControlMessage& message, const juce::String& choiceName);
    // The name of the engine's control input that runs this device.
    juce::String findOwnControlInputName() const;

    QIX_CLASS(ControlDevice, Device, .abstract = true,
              .members = {{QIX_MEMBER(messageHistorySize),
                           .attributes = {{"default", juce::String(defaultMessageHistorySize)}}},
                          {QIX_MEMBER(messageCountAndRate), .readOnly = true},
                          {QIX_MEMBER(lastReceivedMessage), .readOnly = true}})
};

// One value of one controller of a control device, as links receive it.
class ControlEvent : public qix::Object
{
public:
    qix::WeakPointer<ControlDevice> device;
    qix::OwnedPointer<ControllerIdentifier> controllerIdentifier;
    qix::ObjectOwnedPointer value;
    qix::Seconds timestamp;

    // The live device's name, the identifier, "=" and the value.
    juce::String toString() const override;

    QIX_CLASS(ControlEvent, Object,
              .members = {{QIX_MEMBER(device)},
                          {QIX_MEMBER(controllerIdentifier)},
                          {QIX_MEMBER(value)},
                          {QIX_MEMBER(timestamp)}})
};

// A view of a control device, told every event the device delivers.
class ControlDeviceView : public qix::MTView
{
public:
    // The state of a control event.
    virtual void controllerChanged(const qix::State& event) = 0;
};

// Carries one event's state to the device's views, on each view's thread.
class ControllerChangedNotification : public qix::MTNotification
{
public:
    explicit ControllerChangedNotification(qix::StatePtr eventState) : event(std::move(eventState)) {}

    void notify(qix::MTView* view) override;
    const qix::StatePtr& getEvent() const noexcept { return event; }

private:
    const qix::StatePtr event;
};

// Art-Net control devices: only declared, to fix the identifiers that name
// their controllers.
class ArtNetControlDevice : public ControlDevice
{
public:
    ArtNetControlDevice() = default;
    explicit ArtNetControlDevice(const DeviceIdentifier& deviceIdentifier) : ControlDevice(deviceIdentifier) {}

    QIX_CLASS(ArtNetControlDevice, ControlDevice, .abstract = true,
              .attributes = {{"controllerIdentifier", "ArtNetControllerIdentifier"}})
};
} // namespace kavel
