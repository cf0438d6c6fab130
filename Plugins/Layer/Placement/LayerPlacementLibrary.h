#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the 2D placements and warps, the placement
// scales, the Bezier control points and the grid container.
class LayerPlacementLibrary : public qix::Library
{
public:
    LayerPlacementLibrary();
    ~LayerPlacementLibrary() override;

    juce::String getName() const override { return "Placement"; }
};

qix::Library* createLayerPlacementLibrary();
} // namespace kavel
