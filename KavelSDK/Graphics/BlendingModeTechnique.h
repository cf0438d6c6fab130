#pragma once

#include <qix/core/ClassDeclaration.h>

namespace kavel
{
// What composites a draw over its target for one blending mode; its dialect
// interface blends premultiplied colours.
class BlendingModeTechnique : public qix::Object
{
public:
    QIX_CLASS(BlendingModeTechnique, Object, .abstract = true)
};
} // namespace kavel
