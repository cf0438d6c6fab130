#pragma once

#include <qix/core/Object.h>

namespace kavel
{
// The label a parameter is shown with: the friendly name of the element that
// holds it, a space and its name below that element (the owners between
// joined with " -> "); outside any element, its own friendly name.
juce::String getParameterLabel(const qix::Object* object);
} // namespace kavel
