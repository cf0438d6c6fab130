#pragma once

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Device/DeviceIdentifier.h>

#include <qix/core/ClassRegistry.h>

#include <mutex>

namespace qix
{
class ObjectSpace;
}

namespace kavel
{
class EngineConfiguration;
class RenderingEngine;

// A singleton that knows one family of devices. Its name, which identifiers
// carry, comes from its class name; a concrete class declares what the base
// reads as class attributes: `deviceBaseClass`, `deviceClass`,
// `deviceIdentifierClass`, `deviceInformation` and `deviceIdentifier`.
class DeviceFactory : public qix::Object
{
public:
    // Called once when the rendering service starts: false with a message
    // for a failure, true with a message for a warning.
    virtual bool initialize(RenderingEngine* engine, juce::String& message);
    virtual void applyConfiguration() {}
    // Called once at stop, after every device was de-initialised.
    virtual void deinitialize() {}
    // A new device for the identifier, none when the factory cannot make it.
    virtual qix::Ref<Device> createDevice(const DeviceIdentifier& deviceIdentifier) = 0;
    // Whether the factory's devices are the ones it enumerates.
    virtual bool hasDeviceList() const = 0;
    virtual int getNumDevices() const { return 0; }
    virtual qix::Object* getDeviceInformation(int /*index*/) { return nullptr; }
    virtual qix::Ref<DeviceIdentifier> getDeviceIdentifier(int /*index*/) const { return {}; }
    // A default instance of the identifier class, none without one.
    virtual qix::Ref<DeviceIdentifier> createDefaultDeviceIdentifier() const;
    // The default identifier for that engine configuration; the one above
    // unless the factory's default depends on the configuration.
    virtual qix::Ref<DeviceIdentifier> createDefaultDeviceIdentifier(const EngineConfiguration& configuration) const;

    // "Juce Audio" for JuceAudioDeviceFactory.
    juce::String getName() const;
    qix::Class* getDeviceBaseClass() const;
    qix::Class* getDeviceIdentifierClass() const;

    // The space the factory's devices are created in; set by the rendering
    // service before the factory is initialised.
    void setObjectSpace(qix::ObjectSpace* space) noexcept { objectSpace = space; }
    qix::ObjectSpace* getObjectSpace() const noexcept { return objectSpace; }

    // The class name cut before its first "DeviceFactory", made readable;
    // empty when the name holds no "DeviceFactory".
    static juce::String makeFactoryName(const juce::String& className);

private:
    qix::ObjectSpace* objectSpace = nullptr;

    QIX_CLASS(DeviceFactory, Object)
};

// A factory of exactly one device: its class, identifier and information
// come from the class attributes.
class SingleDeviceFactory : public DeviceFactory
{
public:
    SingleDeviceFactory() = default;
    ~SingleDeviceFactory() override;

    // Only for a StringDeviceIdentifier; the value is not compared with the
    // factory's own.
    qix::Ref<Device> createDevice(const DeviceIdentifier& deviceIdentifier) override;
    bool hasDeviceList() const override { return true; }
    int getNumDevices() const override { return 1; }
    // Built once from `deviceInformation`, then the same object every time.
    qix::Object* getDeviceInformation(int index) override;
    // The factory's name and the `deviceIdentifier` attribute, or the name
    // again without one.
    qix::Ref<DeviceIdentifier> getDeviceIdentifier(int index) const override;

private:
    std::mutex informationLock;
    bool informationMade = false;
    qix::Ref<qix::Object> deviceInformation;

    QIX_CLASS(SingleDeviceFactory, DeviceFactory, .abstract = true)
};

// The process's factories, one per concrete factory class, in the order
// their classes were completed. Deleted with the device module, made again
// by the next getInstance.
class DeviceFactories : public qix::AutoDeclaredSingletons
{
public:
    static DeviceFactories& getInstance();
    static DeviceFactories* getInstanceIfExists();
    ~DeviceFactories() override;

    int getSize() const noexcept { return getNumInstances(); }
    DeviceFactory* get(int index) const;
    // The first factory of exactly that name, letter case included.
    DeviceFactory* findByName(const juce::String& name) const;
    // The factory the identifier names, and the index of the first device it
    // enumerates that equals the identifier.
    bool findDevice(const DeviceIdentifier& deviceIdentifier, DeviceFactory*& factory, int& index) const;
    // The information of the enumerated device found by findDevice.
    qix::Object* getDeviceInformation(const DeviceIdentifier& deviceIdentifier) const;

private:
    DeviceFactories() : AutoDeclaredSingletons("DeviceFactory") {}
};
} // namespace kavel
