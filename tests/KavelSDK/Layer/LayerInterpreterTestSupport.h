#pragma once

// A layer interpreter whose answers a test sets, for the renderables and
// geometries that a pass asks.

#include <KavelSDK/Layer/LayerInterpreter.h>

namespace layertest
{
class TestLayerInterpreter : public kavel::LayerInterpreter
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
    bool isDepthOnly() const override { return depthOnly; }

    bool drawsFlat = true;
    bool draws3d = true;
    bool depthOnly = false;
};
} // namespace layertest
