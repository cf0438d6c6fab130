#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the layer generators and their textures; its classes join it as they are
// built.
class LayerGeneratorLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Generator"; }
};

qix::Library* createLayerGeneratorLibrary();
} // namespace kavel
