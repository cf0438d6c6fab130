#pragma once

namespace kavel
{
class GraphicsRenderer;

// An object that draws guides of its own (lines, points, outlines) in a view
// while it is selected.
class BuiltinHelpersRenderer
{
public:
    virtual ~BuiltinHelpersRenderer() = default;
    virtual void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) = 0;
    virtual void renderExtraHelpers(GraphicsRenderer& /*renderer*/) {}
};

// Begins a helper draw in opaque white when selected, runs draw and ends it.
template <class Draw>
void drawHelper(GraphicsRenderer& renderer, bool selected, Draw&& draw);
} // namespace kavel

#include <KavelSDK/Graphics/GraphicsRenderer.h>

namespace kavel
{
template <class Draw>
void drawHelper(GraphicsRenderer& renderer, bool selected, Draw&& draw)
{
    if (!selected || !renderer.beginUniformColorDraw(glm::vec4(1.0f)))
        return;
    draw();
    renderer.endColorDraw();
}
} // namespace kavel
