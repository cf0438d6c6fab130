#include <Plugins/Tool/Link/Target/LinkTargets.h>

#include <Plugins/Tool/Link/ControllerIdentifierUse.h>

#include <KavelSDK/Device/ControlDevice.h>

#include <qix/core/VariableDependencies.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
namespace
{
// The element the object belongs to: itself, else the nearest element among its owners.
const Element* holdingElement(const qix::Object* object)
{
    for (const qix::Object* o = object; o != nullptr; o = o->getOwner())
        if (const auto* element = dynamic_cast<const Element*>(o))
            return element;
    return nullptr;
}

// Keeps a copy of the value: copied into the held object of its class, else
// a clone in its place.
void keepCopy(qix::ObjectOwnedPointer& holder, const qix::Object& value)
{
    if (qix::Object* held = holder.get(); held != nullptr && held->getClass() == value.getClass())
    {
        value.copyTo(*held);
        return;
    }
    holder.set(value.clone(), true);
}
} // namespace

// --- parameter target ----------------------------------------------------------------------

qix::Class* ParameterLinkTarget::getValueClass() const
{
    const qix::Object* driven = target.get();
    return driven != nullptr ? driven->getClass() : nullptr;
}

void ParameterLinkTarget::setValue(const qix::Object& value)
{
    qix::Object* driven = target.get();
    if (driven == nullptr)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(driven);
    if (value.equals(*driven))
        driven->changed();
    else
        value.copyTo(*driven);
}

juce::String ParameterLinkTarget::getDefaultFriendlyName() const
{
    const qix::Object* driven = target.get();
    return driven != nullptr ? Element::getVariableDisplayName(driven) : juce::String("<Disconnected>");
}

void ParameterLinkTarget::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    if (const Element* holder = holdingElement(target.get()))
        holder->declareFriendlyNameDependencies(declarator);
    declarator.declare(const_cast<qix::ObjectWeakPointer*>(&target));
}

// --- device target -------------------------------------------------------------------------

qix::Class* SinglePrecisionDeviceLinkTarget::getValueClass() const
{
    const ControllerIdentifier* id = controllerIdentifier.get();
    return id != nullptr ? id->getValueClass() : nullptr;
}

bool SinglePrecisionDeviceLinkTarget::isTargetOfEvent(const ControlEvent& event) const
{
    return isEventOfController(controllerIdentifier.get(), event);
}

void SinglePrecisionDeviceLinkTarget::onControlEvent(const ControlEvent& event)
{
    if (!isTargetOfEvent(event))
        return;
    if (const qix::Object* reported = event.value.get())
        keepCopy(lastSetValue, *reported);
    else
        lastSetValue.set(nullptr, true);
}

void SinglePrecisionDeviceLinkTarget::setValue(const qix::Object& value)
{
    ControllerIdentifier* id = controllerIdentifier.get();
    if (id == nullptr)
        return;
    ControlDevice* device = id->getDevice();
    if (device == nullptr)
        return;
    device->sendValue(*id, value);
    keepCopy(lastSetValue, value);
}

void SinglePrecisionDeviceLinkTarget::refreshDevice()
{
    resetControllerDevice(controllerIdentifier);
}

juce::String SinglePrecisionDeviceLinkTarget::getDefaultFriendlyName() const
{
    return getControllerName(controllerIdentifier);
}

void SinglePrecisionDeviceLinkTarget::declareFriendlyNameDependencies(
    qix::VariableDependenciesDeclarator& declarator) const
{
    declareControllerNameDependencies(controllerIdentifier, declarator);
}

bool SinglePrecisionDeviceLinkTarget::checkValidity(qix::SuccessStatus& result)
{
    if (!LinkTarget::checkValidity(result))
        return false;
    ControllerIdentifier* id = controllerIdentifier.get();
    return id == nullptr || id->checkValidity(result);
}
} // namespace kavel
