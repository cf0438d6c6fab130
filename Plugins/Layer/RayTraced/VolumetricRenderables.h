#pragma once

#include <KavelSDK/Renderable/RayTracedRenderable.h>
#include <KavelSDK/Renderable/RayTracedTexture.h>

namespace kavel
{
// The rays of the light shafts of the scene's lights.
class VolumetricLightTexture : public RayTracedTexture
{
public:
    QIX_CLASS(VolumetricLightTexture, RayTracedTexture, .attributes = {{"baseLookupCost", "10.0"}})
};

// Light shafts over the view. Its texture's shading comes with its
// drawing: until then it has no texture to draw, and neither tests nor
// writes depth.
class VolumetricLightRenderable : public RayTracedRenderable
{
public:
    RayTracedTexture* getRayTracedTexture(GraphicsRenderer& /*renderer*/) override { return nullptr; }
    void getDepthState(bool& test, bool& write) const override { test = write = false; }

    QIX_CLASS(VolumetricLightRenderable, RayTracedRenderable)
};

// The rays through a cloud of noise.
class VolumetricNoiseTexture : public RayTracedTexture
{
public:
    QIX_CLASS(VolumetricNoiseTexture, RayTracedTexture, .attributes = {{"baseLookupCost", "10.0"}})
};

// A cloud of noise over the view; as the light shafts, no texture to draw yet.
class VolumetricNoiseRenderable : public RayTracedRenderable
{
public:
    RayTracedTexture* getRayTracedTexture(GraphicsRenderer& /*renderer*/) override { return nullptr; }
    void getDepthState(bool& test, bool& write) const override { test = write = false; }

    QIX_CLASS(VolumetricNoiseRenderable, RayTracedRenderable)
};
} // namespace kavel
