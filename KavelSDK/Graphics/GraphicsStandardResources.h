#pragma once

#include <qix/core/ClassDeclaration.h>
#include <qix/core/Object.h>

namespace kavel
{
// The pool of drawing resources shared by the renderers of one rendering
// service (shaders, geometries, blending techniques), reached through a
// renderer. Its class carries the standard shader include files.
class GraphicsStandardResources : public qix::Object
{
public:
    QIX_CLASS(GraphicsStandardResources, Object, .abstract = true)
};
} // namespace kavel
