#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the 2D shapes and their signed distances.
class LayerShapeLibrary : public qix::Library
{
public:
    LayerShapeLibrary();
    ~LayerShapeLibrary() override;

    juce::String getName() const override { return "Shape"; }
};

qix::Library* createLayerShapeLibrary();
} // namespace kavel
