#pragma once

#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Renderable/ModifiableRenderable.h>
#include <KavelSDK/Renderable/RayTracedTexture.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
// The base of the renderables that cast a ray per pixel: a texture traces
// the rays from the eye through each pixel of the view, carried into the
// renderable's space, and is drawn over the view through the modifiers.
class RayTracedRenderable : public ModifiableRenderable
{
public:
    // The canvas of the modifiers: the target's resolution, set before each draw.
    SimpleCanvas canvas;

    // The texture that traces the rays of this draw, or none.
    virtual RayTracedTexture* getRayTracedTexture(GraphicsRenderer& renderer) = 0;
    // The depth state of the draw.
    virtual void getDepthState(bool& depthTest, bool& depthWrite) const = 0;
    // Whether the renderable also draws under a projection without
    // perspective (orthographic or none).
    virtual bool rendersWithoutPerspective() const { return true; }
    // What carries the renderable's space into the eye's.
    virtual glm::mat4 getModelViewMatrix(GraphicsRenderer& renderer) const;

    // In passes that draw 3D renderers; in a depth-only pass only when the
    // draw writes depth.
    void render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter) override;
    void collectSceneTargets(SceneTargetSet& /*targets*/, bool /*activeOnly*/) override {}
    bool writesDepth() const override;

    QIX_CLASS(RayTracedRenderable, ModifiableRenderable, .abstract = true)
};

// Whether the projection has no perspective: each of its first three
// columns, normalised, has its largest x, y or z component at 1 or its
// smallest at -1 (within 0.001).
bool isProjectionWithoutPerspective(const glm::mat4& projection);
} // namespace kavel
