#include <KavelSDK/Engine/ProxyEngineObjectSpace.h>

#include <KavelSDK/Device/VideoOutputDevice.h>

namespace kavel
{
namespace
{
// A new proxy of the class, with the owner, reference counted.
template <class Proxy>
qix::Object* makeProxy(qix::Class& classObject, qix::Object* owner)
{
    auto* proxy = new Proxy();
    proxy->createExtraVariables(classObject);
    proxy->setOwner(owner);
    proxy->enableReferenceCounting();
    return proxy;
}
} // namespace

// A proxy is never initialised; it says so quietly as it goes.
DeviceProxy::~DeviceProxy()
{
    initialized.setValue(false, false);
}

ControlDeviceProxy::~ControlDeviceProxy()
{
    initialized.setValue(false, false);
}

AudioDeviceProxy::~AudioDeviceProxy()
{
    initialized.setValue(false, false);
}

qix::Class* ControlDeviceProxy::getControllerIdentifierClass() const
{
    const qix::Class* reported = getClass();
    return reported != nullptr ? reported->getClassAttribute("controllerIdentifier") : nullptr;
}

qix::Object* ProxyEngineObjectSpace::createInstance(qix::Class* classObject, qix::Object* owner)
{
    if (classObject == nullptr)
        return nullptr;
    if (classObject->inheritsFrom(AudioDevice::getStaticClass()))
        return makeProxy<AudioDeviceProxy>(*classObject, owner);
    if (classObject->inheritsFrom(ControlDevice::getStaticClass()))
        return makeProxy<ControlDeviceProxy>(*classObject, owner);
    if (!classObject->inheritsFrom(Device::getStaticClass())
        || classObject->inheritsFrom(VideoOutputDevice::getStaticClass())
        || classObject->inheritsFrom(NetworkDevice::getStaticClass()))
    {
        qix::Object* made = qix::ObjectSpace::createInstance(classObject, owner);
        if (made != nullptr)
            made->enableReferenceCounting();
        return made;
    }
    return makeProxy<DeviceProxy>(*classObject, owner);
}
} // namespace kavel
