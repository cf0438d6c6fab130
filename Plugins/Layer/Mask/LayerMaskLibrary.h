#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the 2D masks, their mask textures and the
// colour selectors.
class LayerMaskLibrary : public qix::Library
{
public:
    LayerMaskLibrary();
    ~LayerMaskLibrary() override;

    juce::String getName() const override { return "Mask"; }
};

qix::Library* createLayerMaskLibrary();
} // namespace kavel
