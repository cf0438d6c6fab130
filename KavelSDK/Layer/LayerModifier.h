#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Layer/Mask.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Real.h>

namespace kavel
{
// One step of a stack of 2D modifiers: it turns the picture below it into a
// new one, as strongly as its intensity and masks let it.
class LayerModifier : public AnnotatedElement
{
public:
    qix::Percentage intensity{1.0};
    qix::OwnedVector<Mask> masks;

    QIX_CLASS(
        LayerModifier, AnnotatedElement, .abstract = true,
        .attributes = {{"friendlyName", "\"2D Modifier\""}, {"extension", "\"2dm\""}, {"mainValue", "\"intensity\""}},
        .members = {{QIX_MEMBER(intensity),
                     .attributes = {{"default", "1.0"}, {"excludeFromPresets", "True"}, {"oftenAnimated", "True"}}},
                    {QIX_MEMBER(masks), .attributes = {{"excludeFromPresets", "True"}}}})
};
} // namespace kavel
