#pragma once

#include <KavelSDK/Graphics/BlendingModeTechnique.kglsl.h>

#include <qix/core/ClassDeclaration.h>

namespace kavel
{
// What composites a draw over its target for one blending mode; its dialect
// interface blends premultiplied colours.
class BlendingModeTechnique : public qix::Object
{
public:
    QIX_CLASS(BlendingModeTechnique, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_BlendingModeTechnique},
                             {"shaderSourceCodeOrigin", "\"Graphics/BlendingModeTechnique.kglsl\""}})
};
} // namespace kavel
