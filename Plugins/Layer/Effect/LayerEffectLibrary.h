#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the layer effects; its classes join it as they are
// built.
class LayerEffectLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Effect"; }
};

qix::Library* createLayerEffectLibrary();
} // namespace kavel
