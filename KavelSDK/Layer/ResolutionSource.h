#pragma once

#include <juce_core/juce_core.h>

namespace qix
{
class Object;
}

namespace kavel
{
class Canvas;
class Element;

// The canvas whose resolution an object inherits, and in `name` what to call
// it ("Device", "Parent", "Content Map", "Layer Generator", "Parent Compo",
// "Scene Target"); none, with an empty name, when nothing fits.
const Canvas* findResolutionSource(const qix::Object* object, juce::String& name);
// The same for a modifier: the source of the first element above its
// modifier stack.
const Canvas* findModifierResolutionSource(const Element* modifier, juce::String& name);
} // namespace kavel
