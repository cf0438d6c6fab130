#pragma once

// A layer interpreter whose answers a test sets, for the renderables and
// geometries that a pass asks.

#include <KavelSDK/Layer/LayerInterpreter.h>

namespace layertest
{
// Answers what the interface leaves to each interpreter, as a test sets it;
// the rest is the base's.
class StubLayerInterpreter : public kavel::LayerInterpreter
{
public:
    bool drawsFlatRenderers() const override { return drawsFlat; }
    bool acceptsSceneTarget(kavel::SceneTarget& /*target*/) const override { return true; }
    bool drawLayer(kavel::GraphicsRenderer& /*renderer*/, kavel::SingleLayerRenderer& /*layerRenderer*/,
                   kavel::Texture* /*texture*/, double /*opacity*/) override
    {
        return false;
    }
    kavel::VideoRasterizer* getOwner() const override { return nullptr; }
    bool draws3dRenderers() const override { return draws3d; }

    bool drawsFlat = true;
    bool draws3d = true;
};

// A stub whose pass may also write depth only.
class TestLayerInterpreter : public StubLayerInterpreter
{
public:
    bool isDepthOnly() const override { return depthOnly; }

    bool depthOnly = false;
};
} // namespace layertest
