#pragma once

#include <cstdint>

namespace graphics
{
class GeometryShader;
}

namespace kavel
{
class FragmentColorShader;
class Geometry;
class GraphicsRenderer;
class Renderable;
class SceneTarget;
class SingleLayerRenderer;
class Texture;
class VideoRasterizer;

// Tells the renderables met during one 3D render pass how to behave in it:
// whether flat layers draw, where a layer's texture goes, whether geometry
// draws and whether the pass writes depth only. Built on the stack for the
// pass; owns nothing.
class LayerInterpreter
{
public:
    virtual ~LayerInterpreter() = default;

    // Flat (2D) layer renderers may draw in this pass.
    virtual bool drawsFlatRenderers() const = 0;
    // A layer renderer bound to the target may draw in this pass.
    virtual bool acceptsSceneTarget(SceneTarget& target) const = 0;
    // Composites a layer's final texture.
    virtual bool drawLayer(GraphicsRenderer& renderer, SingleLayerRenderer& layerRenderer, Texture* texture,
                           double opacity) = 0;
    // The rasterizer that runs the pass, or none.
    virtual VideoRasterizer* getOwner() const = 0;
    // A composition layer that cannot draw in this pass has the composition's
    // content rendered straight into it.
    virtual bool rendersCompositionsIn3d() const { return true; }
    // 3D layer renderers and geometry may draw in this pass.
    virtual bool draws3dRenderers() const = 0;
    // Colour writes off and no light bound.
    virtual bool isDepthOnly() const { return false; }
    // Draws the geometry for the pass (a graphics::GeometryType value) with
    // the shaders; the triangles pass draws the faces `side` selects (a
    // SurfaceSide value). Inside the camera, entered for the draw when the
    // renderer is not in it already. False when nothing was drawn.
    virtual bool drawGeometry(GraphicsRenderer& renderer, Geometry& geometry, int32_t pass,
                              FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader, int32_t side);
};

// Renders the element in the pass inside its GPU timing, which ends however
// the render ends.
void renderElement(LayerInterpreter& interpreter, GraphicsRenderer& renderer, Renderable& element);
} // namespace kavel
