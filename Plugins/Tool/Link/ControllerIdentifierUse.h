#pragma once

#include <KavelSDK/Device/ControllerIdentifier.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace qix
{
class VariableDependenciesDeclarator;
}

namespace kavel
{
class ControlEvent;

// What the device sources and targets do alike with the identifier of the
// controller they name.

// Whether the event comes from the identifier's device and matches the
// identifier; false without identifier or device.
bool isEventOfController(ControllerIdentifier* identifier, const ControlEvent& event);
// Forgets the identifier's device, when there is an identifier.
void resetControllerDevice(const qix::OwnedPointer<ControllerIdentifier>& holder);
// The identifier's text, "<null>" without one.
juce::String getControllerName(const qix::OwnedPointer<ControllerIdentifier>& holder);
// The name depends on the pointer and on the identifier it holds.
void declareControllerNameDependencies(const qix::OwnedPointer<ControllerIdentifier>& holder,
                                       qix::VariableDependenciesDeclarator& declarator);
} // namespace kavel
