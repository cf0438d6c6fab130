#pragma once

#include <KavelSDK/Graphics/BlendingModeTechnique.kglsl.h>

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>

namespace graphics
{
class FrameBuffer;
class GraphicsContext;
} // namespace graphics

namespace kavel
{
class BlendFragmentShader;

// What composites a draw over its target for one blending mode; its dialect
// interface blends premultiplied colours. One technique serves one draw at a
// time, on the rendering thread.
class BlendingModeTechnique : public qix::Object
{
public:
    // Prepares the blend state (and what the technique reads of the target)
    // for a draw into `target`, none for a window's own frame buffer.
    virtual void begin(graphics::GraphicsContext& context, graphics::FrameBuffer* target) = 0;
    // Undoes the draw's bindings.
    virtual void end(graphics::GraphicsContext& /*context*/) {}
    // The top fragment stage of the draw, owned by the technique; the same
    // one for every call within a draw.
    virtual BlendFragmentShader* getBlendFragmentShader() = 0;
    // Frees the technique's graphics-context objects; the next begin makes
    // them again.
    virtual void release(graphics::GraphicsContext& /*context*/) {}

    QIX_CLASS(BlendingModeTechnique, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_BlendingModeTechnique},
                             {"shaderSourceCodeOrigin", "\"Graphics/BlendingModeTechnique.kglsl\""}})
};
} // namespace kavel
