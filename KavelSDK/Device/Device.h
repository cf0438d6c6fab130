#pragma once

#include <KavelSDK/Device/DeviceIdentifier.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/Model.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
class FrameInformation;

// The base of every input and output device. The engine initialises a
// device, updates it once per frame on the rendering thread while it is
// initialised, and de-initialises it. Device threads never touch `status`:
// they leave a pending status that the next update publishes, so that status
// changes are seen, and reported, on the rendering thread only.
class Device : public qix::Model
{
public:
    Device();
    // Keeps a copy of the identifier.
    explicit Device(const DeviceIdentifier& deviceIdentifier);
    ~Device() override;

    qix::OwnedPointer<DeviceIdentifier> identifier;
    qix::Boolean initialized;
    qix::SuccessStatus status;
    qix::Boolean mute;

    // Publishes what device threads left. Overrides call it.
    virtual void update(const FrameInformation& frame);
    // Opens the device's resources; the base only marks the status.
    virtual bool initialize();
    virtual void deinitialize();

    // The engine's entries: each acts only when the device is not already
    // in the state asked for.
    void callInitialize();
    void callDeinitialize();

    // For the rendering thread: the status now, and the pending one too, so
    // that the next update does not bring back an older status.
    void setStatus(const qix::SuccessStatus& newStatus);
    // For device threads: seen at the next update.
    void setStatusFromDeviceThread(const qix::SuccessStatus& newStatus);

    bool isInitialized() const noexcept { return initialized.getValue(); }
    bool isMuted() const noexcept { return mute.getValue(); }
    DeviceIdentifier* getIdentifier() const noexcept { return identifier.get(); }

    // The identifier's text, or the class's friendly name without one.
    juce::String getFriendlyName() const override;
    // Reports a new warning or error message of the status, once, on the
    // rendering thread.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    // A plain copy, so that device threads never run change notifications.
    struct PendingStatus
    {
        int64_t state = qix::SuccessState::success;
        juce::String message;
    };

    juce::CriticalSection statusLock;
    PendingStatus pendingStatus;

    QIX_CLASS(Device, Model, .abstract = true,
              .members = {{QIX_MEMBER(identifier), .readOnly = true},
                          {QIX_MEMBER(initialized), .readOnly = true, .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(status), .readOnly = true},
                          {QIX_MEMBER(mute), .attributes = {{"default", "False"}}}})
};

// The base of devices reached over the network. The implementing devices
// keep `connected` up to date and deliver the messages handed to them.
class NetworkDevice : public Device
{
public:
    NetworkDevice() = default;
    explicit NetworkDevice(const DeviceIdentifier& deviceIdentifier) : Device(deviceIdentifier) {}

    qix::Boolean connected;

    // Hands a zero-terminated message text to the device; false when the
    // device does not take it. The base takes none.
    virtual bool sendMessage(const juce::MemoryBlock& /*message*/) { return false; }

    QIX_CLASS(NetworkDevice, Device, .abstract = true, .attributes = {{"friendlyName", "\"Network Device\""}},
              .members = {{QIX_MEMBER(connected), .readOnly = true, .attributes = {{"default", "False"}}}})
};
} // namespace kavel
