#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The modifier module's distort family; its classes join it as they are built.
class LayerModifierDistortLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Distort"; }
};

qix::Library* createLayerModifierDistortLibrary();
} // namespace kavel
