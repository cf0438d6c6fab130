#include <Plugins/Tool/Link/ControllerIdentifierUse.h>

#include <KavelSDK/Device/ControlDevice.h>

#include <qix/core/VariableDependencies.h>

namespace kavel
{
bool isEventOfController(ControllerIdentifier* identifier, const ControlEvent& event)
{
    const ControllerIdentifier* eventId = event.controllerIdentifier.get();
    if (identifier == nullptr || eventId == nullptr)
        return false;
    ControlDevice* device = identifier->getDevice();
    return device != nullptr && event.device.get() == device && ControllerIdentifier::matches(*identifier, *eventId);
}

void resetControllerDevice(const qix::OwnedPointer<ControllerIdentifier>& holder)
{
    if (ControllerIdentifier* id = holder.get())
        id->resetDevice();
}

juce::String getControllerName(const qix::OwnedPointer<ControllerIdentifier>& holder)
{
    const ControllerIdentifier* id = holder.get();
    return id != nullptr ? id->toString() : juce::String("<null>");
}

void declareControllerNameDependencies(const qix::OwnedPointer<ControllerIdentifier>& holder,
                                       qix::VariableDependenciesDeclarator& declarator)
{
    declarator.declare(const_cast<qix::OwnedPointer<ControllerIdentifier>*>(&holder));
    if (ControllerIdentifier* id = holder.get())
        declarator.declare(id);
}
} // namespace kavel
