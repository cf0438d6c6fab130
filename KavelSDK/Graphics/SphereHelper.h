#pragma once

namespace qix
{
class Object;
}

namespace kavel
{
class GraphicsRenderer;

// The helper of sphere-shaped elements: when selected, the standard sphere in
// opaque white, placed by the model matrix the caller pushed; nothing when
// not selected or when the draw cannot begin. The object is not looked at:
// the helper has the form of every element's helper drawing.
void drawSphereHelper(qix::Object* object, GraphicsRenderer& renderer, bool selected);
} // namespace kavel
