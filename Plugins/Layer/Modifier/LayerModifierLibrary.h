#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the layer modifiers; its classes join it as they are
// built.
class LayerModifierLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Modifier"; }
};

qix::Library* createLayerModifierLibrary();
} // namespace kavel
