#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the ray-traced renderables; its classes join it as they are
// built.
class LayerRayTracedLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "RayTraced"; }
};

qix::Library* createLayerRayTracedLibrary();
} // namespace kavel
