#pragma once

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Device/DeviceIdentifier.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/containers/StringVector.h>
#include <qix/core/StateObject.h>
#include <qix/core/View.h>
#include <qix/values/StringObject.h>

#include <vector>

namespace qix
{
class ExecutionContext;
}

namespace kavel
{
class ControlDevice;
class Engine;

// The saved description of one device the engine runs: its name, the
// identifier of the device and the values of the device's adjustable
// variables. Once the engine has created a device with an equal identifier
// the configuration holds it, records every edit of its writable variables
// and hands the recorded values to the next device created for it.
class DeviceConfiguration : public qix::NameableObject, public qix::View
{
public:
    // The name and the text of the default identifier, which names both the
    // factory and the device.
    DeviceConfiguration(const juce::String& initialName, const juce::String& defaultIdentifierText);
    ~DeviceConfiguration() override;

    qix::OwnedPointer<DeviceIdentifier> deviceIdentifier;
    qix::WeakPointer<Device> devicePointer;
    qix::StateObject deviceVariables;

    // Called when `devicePointer` changes; the configurations here do nothing.
    virtual void onDeviceChanged(Device* /*device*/, bool /*notify*/) {}
    // The identifier used while `deviceIdentifier` is empty.
    virtual const DeviceIdentifier& getDefaultIdentifier() const { return defaultIdentifier; }

    // The chosen identifier, else the default one.
    const DeviceIdentifier& getIdentifier() const;
    // The device of the serving engine whose identifier equals ours, stored
    // in `devicePointer`; none without engine or such a device.
    Device* resolveDevice();
    // The live device, resolved first when none is held.
    Device* getDevice();

    // Whether the device has variables of its own and none are recorded yet.
    bool needsDefaultDeviceVariables(const Device& device) const;
    // Records the defaults of `mute` and of every variable of the device's
    // own classes, read-only ones included.
    void storeDefaultDeviceVariables(const Device& device);
    // Records the current values of `mute` and of the device's own writable
    // variables.
    void storeDeviceVariables(const Device& device);
    // Writes the recorded values into the device's writable variables. A
    // recorded read-only variable is left as the device has it: what a
    // device reports of its hardware, and its identifier and life-cycle
    // state, are not the user's to set. A name the device lacks is warned
    // and skipped, to the given context or the calling thread's. True when
    // nothing was skipped for an unknown name.
    bool applyDeviceVariables(Device& device);
    bool applyDeviceVariables(Device& device, qix::ExecutionContext& context);

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void attachVariables() override;
    void detachVariables() override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isTransactionUnit() const override { return true; }

    // View
    void objectChanged(qix::Object* observed, qix::Object* origin) override;

private:
    const StringDeviceIdentifier defaultIdentifier;

    // The device list of the serving engine, none without engine.
    qix::ObjectOwnedVector* findEngineDevices() const;
    void storeVariables(const Device& device, bool defaults);

    QIX_CLASS(DeviceConfiguration, NameableObject, .abstract = true,
              .members = {{QIX_MEMBER(deviceIdentifier)},
                          {QIX_MEMBER(devicePointer), .readOnly = true},
                          {QIX_MEMBER(deviceVariables)}})
};

// An audio device's configuration: it lists the channels the chosen device
// offers, as its factory enumerates them, before the device exists.
class AudioDeviceConfiguration : public DeviceConfiguration
{
public:
    explicit AudioDeviceConfiguration(const juce::String& initialName);

    qix::StringVector channels;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;

protected:
    // The input channels for an input, the output channels otherwise.
    virtual bool listsInputChannels() const { return false; }

private:
    void updateChannels();

    QIX_CLASS(AudioDeviceConfiguration, DeviceConfiguration, .abstract = true,
              .members = {{QIX_MEMBER(channels), .readOnly = true}})
};

class AudioInputConfiguration : public AudioDeviceConfiguration
{
public:
    AudioInputConfiguration() : AudioDeviceConfiguration("Audio Input") {}

protected:
    bool listsInputChannels() const override { return true; }

    QIX_CLASS(AudioInputConfiguration, AudioDeviceConfiguration)
};

class AudioOutputConfiguration : public AudioDeviceConfiguration
{
public:
    AudioOutputConfiguration() : AudioDeviceConfiguration("Audio Output") {}

    QIX_CLASS(AudioOutputConfiguration, AudioDeviceConfiguration)
};

class ControlInputConfiguration : public DeviceConfiguration
{
public:
    ControlInputConfiguration() : DeviceConfiguration("Control Input", "Null Control") {}

    QIX_CLASS(ControlInputConfiguration, DeviceConfiguration)
};

class VideoInputDeviceConfiguration : public DeviceConfiguration
{
public:
    VideoInputDeviceConfiguration() : DeviceConfiguration("Video Input", "Null Video Input") {}

    QIX_CLASS(VideoInputDeviceConfiguration, DeviceConfiguration)
};

// Video outputs change their variables between versions: a stored name the
// class no longer has is dropped quietly.
class VideoOutputDeviceConfiguration : public DeviceConfiguration
{
public:
    VideoOutputDeviceConfiguration() : DeviceConfiguration("Video Output", "Null Video Output") {}

    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(VideoOutputDeviceConfiguration, DeviceConfiguration)
};

// The clock input's default names the null audio device, which is no clock:
// a fresh clock input resolves to no clock device until one is chosen.
class ClockInputConfiguration : public DeviceConfiguration
{
public:
    ClockInputConfiguration() : DeviceConfiguration("Clock Input", "Null Audio") {}

    QIX_CLASS(ClockInputConfiguration, DeviceConfiguration)
};

class NetworkDeviceConfiguration : public DeviceConfiguration
{
public:
    NetworkDeviceConfiguration() : DeviceConfiguration("Network Device", "Null Network") {}

    QIX_CLASS(NetworkDeviceConfiguration, DeviceConfiguration)
};

// The first configuration of the vector whose name is the text exactly, or none.
DeviceConfiguration* findDeviceConfigurationByName(const qix::ObjectOwnedVector& configurations,
                                                   const juce::String& name);
// The names of the vector's configurations, in order.
juce::StringArray getDeviceConfigurationNames(const qix::ObjectOwnedVector& configurations);

// The control inputs of the engine configuration. Edits inside an input are
// edits of the vector's owner.
class ControlInputsConfiguration : public qix::OwnedVector<ControlInputConfiguration>
{
public:
    ControlInputsConfiguration() { setFlag(PropagateChildrenChanges); }

    ControlInputConfiguration* findByName(const juce::String& name) const
    {
        return dynamic_cast<ControlInputConfiguration*>(findDeviceConfigurationByName(*this, name));
    }
    juce::StringArray getNames() const { return getDeviceConfigurationNames(*this); }
    // The first input whose device, as the serving engine finds it by the
    // input's identifier, has the uid; none without engine.
    ControlInputConfiguration* findByDeviceUid(uint64_t uid) const;
    // The control devices of the engine's inputs: of the input of that name,
    // or of every input for an empty name; each device once, in input order.
    std::vector<ControlDevice*> collectControlDevices(const Engine& engine, const juce::String& name) const;

    QIX_CLASS(ControlInputsConfiguration, qix::OwnedVector<ControlInputConfiguration>)
};

// The clock inputs of the engine configuration, propagating as the control
// inputs do.
class ClockInputsConfiguration : public qix::OwnedVector<ClockInputConfiguration>
{
public:
    ClockInputsConfiguration() { setFlag(PropagateChildrenChanges); }

    ClockInputConfiguration* findByName(const juce::String& name) const
    {
        return dynamic_cast<ClockInputConfiguration*>(findDeviceConfigurationByName(*this, name));
    }
    juce::StringArray getNames() const { return getDeviceConfigurationNames(*this); }

    QIX_CLASS(ClockInputsConfiguration, qix::OwnedVector<ClockInputConfiguration>)
};
} // namespace kavel
