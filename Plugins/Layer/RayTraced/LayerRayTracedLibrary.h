#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The layer plug-in's registry of the ray-traced renderables and their
// textures, each texture ahead of its renderable.
class LayerRayTracedLibrary : public qix::Library
{
public:
    LayerRayTracedLibrary();
    ~LayerRayTracedLibrary() override;

    juce::String getName() const override { return "RayTraced"; }
};

qix::Library* createLayerRayTracedLibrary();
} // namespace kavel
