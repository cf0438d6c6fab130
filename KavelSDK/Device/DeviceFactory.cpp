#include <KavelSDK/Device/DeviceFactory.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/state/ObjectSpace.h>

#include <atomic>

namespace kavel
{
namespace
{
std::atomic<DeviceFactories*> theDeviceFactories{nullptr};
std::mutex deviceFactoriesCreationLock;
} // namespace

bool DeviceFactory::initialize(RenderingEngine* /*engine*/, juce::String& /*message*/)
{
    return true;
}

qix::Ref<DeviceIdentifier> DeviceFactory::createDefaultDeviceIdentifier() const
{
    qix::Class* c = getDeviceIdentifierClass();
    if (c == nullptr)
        return {};
    qix::Ref<qix::Object> made(c->createObject(nullptr));
    return qix::Ref<DeviceIdentifier>(dynamic_cast<DeviceIdentifier*>(made.get()));
}

qix::Ref<DeviceIdentifier>
DeviceFactory::createDefaultDeviceIdentifier(const EngineConfiguration& /*configuration*/) const
{
    return createDefaultDeviceIdentifier();
}

juce::String DeviceFactory::makeFactoryName(const juce::String& className)
{
    const int at = className.indexOf("DeviceFactory");
    if (at < 0)
        return {};
    return qix::Class::makeFriendlyName(className.substring(0, at), true);
}

juce::String DeviceFactory::getName() const
{
    return makeFactoryName(getClassName());
}

qix::Class* DeviceFactory::getDeviceBaseClass() const
{
    const qix::Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("deviceBaseClass") : nullptr;
}

qix::Class* DeviceFactory::getDeviceIdentifierClass() const
{
    const qix::Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("deviceIdentifierClass") : nullptr;
}

SingleDeviceFactory::~SingleDeviceFactory() = default;

qix::Ref<Device> SingleDeviceFactory::createDevice(const DeviceIdentifier& deviceIdentifier)
{
    if (qix::Object::castTo<StringDeviceIdentifier>(&deviceIdentifier) == nullptr)
        return {};
    const qix::Class* factoryClass = getClass();
    qix::Class* deviceClass = factoryClass != nullptr ? factoryClass->getClassAttribute("deviceClass") : nullptr;
    if (deviceClass == nullptr || deviceClass->isAbstract())
        return {};
    qix::ObjectSpace* space = getObjectSpace();
    qix::Ref<qix::Object> made(space != nullptr ? space->createInstance(deviceClass, nullptr)
                                                : deviceClass->createObject(nullptr));
    qix::Ref<Device> device(dynamic_cast<Device*>(made.get()));
    if (device)
        device->identifier.set(dynamic_cast<DeviceIdentifier*>(deviceIdentifier.clone()), true);
    return device;
}

qix::Object* SingleDeviceFactory::getDeviceInformation(int /*index*/)
{
    const std::lock_guard<std::mutex> guard(informationLock);
    if (!informationMade)
    {
        informationMade = true;
        const qix::Class* c = getClass();
        const qix::StatePtr state = c != nullptr ? c->getAttribute("deviceInformation") : nullptr;
        if (state != nullptr)
            deviceInformation = qix::Ref<qix::Object>(
                qix::Object::createObjectFromState(qix::getCurrentExecutionContext(), *state, nullptr, 0, nullptr));
    }
    return deviceInformation.get();
}

qix::Ref<DeviceIdentifier> SingleDeviceFactory::getDeviceIdentifier(int /*index*/) const
{
    const juce::String name = getName();
    const qix::Class* c = getClass();
    juce::String value = c != nullptr ? c->getTextAttribute("deviceIdentifier") : juce::String();
    if (value.isEmpty())
        value = name;
    return qix::Ref<DeviceIdentifier>(new StringDeviceIdentifier(name, value));
}

DeviceFactories& DeviceFactories::getInstance()
{
    if (DeviceFactories* existing = theDeviceFactories.load())
        return *existing;
    const std::lock_guard<std::mutex> guard(deviceFactoriesCreationLock);
    if (theDeviceFactories.load() == nullptr)
        theDeviceFactories.store(new DeviceFactories());
    return *theDeviceFactories.load();
}

DeviceFactories* DeviceFactories::getInstanceIfExists()
{
    return theDeviceFactories.load();
}

DeviceFactories::~DeviceFactories()
{
    DeviceFactories* expected = this;
    theDeviceFactories.compare_exchange_strong(expected, nullptr);
}

DeviceFactory* DeviceFactories::get(int index) const
{
    if (index < 0 || index >= getSize())
        return nullptr;
    return dynamic_cast<DeviceFactory*>(AutoDeclaredSingletons::getInstance(index));
}

DeviceFactory* DeviceFactories::findByName(const juce::String& name) const
{
    for (int i = 0; i < getSize(); ++i)
        if (DeviceFactory* f = get(i); f != nullptr && f->getName() == name)
            return f;
    return nullptr;
}

bool DeviceFactories::findDevice(const DeviceIdentifier& deviceIdentifier, DeviceFactory*& factory, int& index) const
{
    factory = findByName(deviceIdentifier.getFactoryName());
    index = -1;
    if (factory == nullptr)
        return false;
    const int n = factory->getNumDevices();
    for (int i = 0; i < n; ++i)
    {
        const qix::Ref<DeviceIdentifier> listed = factory->getDeviceIdentifier(i);
        if (listed && listed->equals(deviceIdentifier))
        {
            index = i;
            return true;
        }
    }
    return false;
}

qix::Object* DeviceFactories::getDeviceInformation(const DeviceIdentifier& deviceIdentifier) const
{
    DeviceFactory* factory = nullptr;
    int index = -1;
    if (!findDevice(deviceIdentifier, factory, index))
        return nullptr;
    return factory->getDeviceInformation(index);
}
} // namespace kavel
