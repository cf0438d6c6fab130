#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Layer/FragmentModifier.kglsl.h>

namespace kavel
{
// A piece of fragment-shader code that renderers push for their draws: every
// fragment passes through it after its colour, and it may change the
// fragment's attributes or drop the fragment. It draws helpers as every
// element does (an element is a BuiltinHelpersRenderer).
class FragmentModifier : public AnnotatedElement
{
public:
    QIX_CLASS(FragmentModifier, AnnotatedElement, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Layer_FragmentModifier},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/FragmentModifier.kglsl\""}})
};
} // namespace kavel
