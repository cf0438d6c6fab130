#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the layer generators, the shader textures
// they draw with and their supporting classes, in one fixed order.
class LayerGeneratorLibrary : public qix::Library
{
public:
    LayerGeneratorLibrary();
    ~LayerGeneratorLibrary() override;

    juce::String getName() const override { return "Generator"; }
};

qix::Library* createLayerGeneratorLibrary();
} // namespace kavel
