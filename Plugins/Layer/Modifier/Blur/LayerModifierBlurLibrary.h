#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The modifier module's blur family; its classes join it as they are built.
class LayerModifierBlurLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Blur"; }
};

qix::Library* createLayerModifierBlurLibrary();
} // namespace kavel
