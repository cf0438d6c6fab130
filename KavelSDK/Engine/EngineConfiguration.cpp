#include <KavelSDK/Engine/EngineConfiguration.h>

#include <KavelSDK/Device/DeviceFactory.h>

namespace kavel
{
namespace
{
const char* const standardVideoOutputFactoryName = "Standard Video Output";
} // namespace

bool EngineGeneralConfiguration::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &profile || variable == &runServer || variable == &nameInNetwork
        || variable == &disableEdidManagement)
        return false;
    return qix::Object::isVariableVisible(variable);
}

EngineConfiguration::EngineConfiguration()
{
    // Editing inside a window, a video input or a network device is an edit
    // of the configuration; editing inside a video output is not, only
    // adding or removing one.
    graphicsWindows.setFlag(PropagateChildrenChanges);
    videoInputs.setFlag(PropagateChildrenChanges);
    network.setFlag(PropagateChildrenChanges);

    auto* window = new graphics::GraphicsWindowConfiguration();
    window->setName("Window", false);
    qix::PixelRectangle(0, 0, 1280, 720).copyTo(window->bounds);
    graphicsWindows.append(window, false);
}

bool isStandardVideoOutputConfiguration(const DeviceConfiguration& configuration)
{
    const DeviceIdentifier* identifier = configuration.deviceIdentifier.get();
    return identifier != nullptr && identifier->getFactoryName() == standardVideoOutputFactoryName;
}

void EngineConfiguration::ensureBuiltinVideoOutput()
{
    keepSingleStandardVideoOutput("Tarn Output");
}

void EngineConfiguration::keepSingleStandardVideoOutput(const juce::String& name)
{
    if (builtinVideoOutputs.size() > 1)
        builtinVideoOutputs.resize(1, true);
    if (builtinVideoOutputs.size() != 1 || hasNonStandardBuiltinVideoOutput())
        builtinVideoOutputs.clear(true);
    if (builtinVideoOutputs.isEmpty())
        addStandardVideoOutput(name);
}

void EngineConfiguration::addStandardVideoOutput(const juce::String& name)
{
    const DeviceFactory* factory = DeviceFactories::getInstance().findByName(standardVideoOutputFactoryName);
    if (factory == nullptr)
        return;
    const qix::Ref<DeviceIdentifier> identifier = factory->createDefaultDeviceIdentifier(*this);
    addBuiltinVideoOutput(name, identifier.get());
}

void EngineConfiguration::addBuiltinVideoOutput(const juce::String& name, DeviceIdentifier* identifier)
{
    qix::Class* configurationClass = VideoOutputDeviceConfiguration::getStaticClass();
    qix::Ref<VideoOutputDeviceConfiguration> configuration(
        configurationClass != nullptr
            ? dynamic_cast<VideoOutputDeviceConfiguration*>(configurationClass->createObject())
            : nullptr);
    if (!configuration)
    {
        // Holds the identifier it was handed, as the configuration would have.
        const qix::Ref<DeviceIdentifier> dropped(identifier);
        return;
    }
    configuration->setName(name, true);
    configuration->deviceIdentifier.set(identifier, true);
    builtinVideoOutputs.append(configuration.get(), true);
}

bool EngineConfiguration::hasNonStandardBuiltinVideoOutput() const
{
    for (qix::Object* element : builtinVideoOutputs.getElements())
    {
        const auto* configuration = dynamic_cast<const DeviceConfiguration*>(element);
        if (configuration == nullptr || !isStandardVideoOutputConfiguration(*configuration))
            return true;
    }
    return false;
}

std::vector<DeviceConfiguration*> EngineConfiguration::collectDeviceConfigurations() const
{
    std::vector<DeviceConfiguration*> collected;
    const int count = getNumVariables();
    for (int i = 0; i < count; ++i)
    {
        qix::Object* variable = getVariable(i);
        if (auto* configuration = dynamic_cast<DeviceConfiguration*>(variable))
            collected.push_back(configuration);
        else if (const auto* vector = dynamic_cast<const qix::ObjectOwnedVector*>(variable))
            for (qix::Object* element : vector->getElements())
                if (auto* inVector = dynamic_cast<DeviceConfiguration*>(element))
                    collected.push_back(inVector);
    }
    return collected;
}

DeviceConfiguration* EngineConfiguration::findDeviceConfiguration(const Device* device) const
{
    if (device == nullptr)
        return nullptr;
    for (DeviceConfiguration* configuration : collectDeviceConfigurations())
        if (configuration->getDevice() == device)
            return configuration;
    return nullptr;
}

juce::String EngineConfiguration::getDeviceConfigurationName(const Device* device) const
{
    const DeviceConfiguration* configuration = findDeviceConfiguration(device);
    return configuration != nullptr ? configuration->getName() : juce::String();
}

graphics::GraphicsWindowConfiguration* EngineConfiguration::findGraphicsWindowByName(const juce::String& name) const
{
    for (qix::Object* element : graphicsWindows.getElements())
        if (element != nullptr && element->getFriendlyName() == name)
            return dynamic_cast<graphics::GraphicsWindowConfiguration*>(element);
    return nullptr;
}
} // namespace kavel
