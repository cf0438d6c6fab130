#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the layer renderer effects: the border,
// the soft frame edges and the drop shadow, each after the geometry or
// shading block it draws with.
class LayerEffectLibrary : public qix::Library
{
public:
    LayerEffectLibrary();
    ~LayerEffectLibrary() override;

    juce::String getName() const override { return "Effect"; }
};

qix::Library* createLayerEffectLibrary();
} // namespace kavel
