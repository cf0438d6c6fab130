#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the masks and colour selectors; its classes join it as they are
// built.
class LayerMaskLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Mask"; }
};

qix::Library* createLayerMaskLibrary();
} // namespace kavel
