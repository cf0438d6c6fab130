#pragma once

#include <juce_core/juce_core.h>

namespace qix
{
class Class;
class Object;
} // namespace qix

namespace kavel
{
// Loads into a member of a new object the default its class declares for
// it, as the class prototype does, so that `new` agrees with the registry
// where the default names a class only a plug-in registers. Nothing happens
// while the class is not declared.
void loadDeclaredDefault(const qix::Class* classObject, const juce::String& memberName, qix::Object& member);
} // namespace kavel
