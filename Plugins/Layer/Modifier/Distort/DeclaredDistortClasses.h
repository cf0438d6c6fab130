#pragma once

#include <Plugins/Layer/Modifier/Distort/DistortTransforms.h>
#include <Plugins/Layer/Modifier/PositionModifier.h>

// The modifiers made from the distort family's shader transforms: each is
// declared on its transform's generated class and offers the transform's
// members as its own. The displacement modifier, which adds a member and
// behaviour, lives beside its transform.

namespace kavel
{
#define KAVEL_DECLARED_DISTORT_CLASS(Name, Base, ...)                                                                  \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, Base __VA_OPT__(, ) __VA_ARGS__)                                                               \
    };

KAVEL_DECLARED_DISTORT_CLASS(FlipLayerModifier, ShaderPositionLayerModifier)
KAVEL_DECLARED_DISTORT_CLASS(KaleidoscopeLayerModifier, ShaderPositionLayerModifier)
KAVEL_DECLARED_DISTORT_CLASS(
    ScrollLayerModifier, ShaderPositionLayerModifier,
    .attributes = {
        {"deprecated", "True"},
        {"deprecationMessage", "\"Use a 2D Transform with a loop on its X or Y position to obtain the same effect\""}})
KAVEL_DECLARED_DISTORT_CLASS(SwirlLayerModifier, ShaderPositionLayerModifier)
KAVEL_DECLARED_DISTORT_CLASS(PolarCoordinatesLayerModifier, ShaderPositionLayerModifier)
KAVEL_DECLARED_DISTORT_CLASS(DrosteLayerModifier, ShaderPositionLayerModifier)

#undef KAVEL_DECLARED_DISTORT_CLASS
} // namespace kavel
