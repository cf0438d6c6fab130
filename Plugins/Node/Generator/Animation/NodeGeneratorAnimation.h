#pragma once

#include <KavelSDK/Element/Element.h>

namespace kavel
{
class BufferArrayGeometry;
class Geometry;

// Deforms the geometry a file-referenced generator extracted (a point cache
// replayed over the mesh, for instance). The generator asks an active
// animation each time it gives its geometry; a non-empty answer replaces the
// extracted one. Rendering-service thread.
class NodeGeneratorAnimation : public Element
{
public:
    // The animated geometry, owned by the animation; none to leave the
    // geometry as it is.
    virtual Geometry* animateGeometry(BufferArrayGeometry& geometry) = 0;

    QIX_CLASS(NodeGeneratorAnimation, Element, .abstract = true)
};
} // namespace kavel
