#pragma once

#include <Plugins/Layer/Modifier/PositionModifier.h>

#include <KavelSDK/Graphics/Transform2d.h>

#include <qix/values/EnumerationTypes.h>

// The shader transforms of the distort family and the modifiers made from
// them: registered in their places, they resolve and can be made and
// stored; the transforms have no members or shading of their own yet. The
// modifiers are declared on their transform's generated class.

namespace kavel
{
#define KAVEL_DECLARED_DISTORT_CLASS(Name, Base, ...)                                                                  \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, Base __VA_OPT__(, ) __VA_ARGS__)                                                               \
    };

KAVEL_DECLARED_DISTORT_CLASS(Flip2dTransform, Transform2d)
KAVEL_DECLARED_DISTORT_CLASS(FlipLayerModifier, ShaderPositionLayerModifier)
KAVEL_DECLARED_DISTORT_CLASS(Kaleidoscope2dTransform, Transform2d)
KAVEL_DECLARED_DISTORT_CLASS(KaleidoscopeLayerModifier, ShaderPositionLayerModifier)
KAVEL_DECLARED_DISTORT_CLASS(Scroll2dTransform, Transform2d)
KAVEL_DECLARED_DISTORT_CLASS(
    ScrollLayerModifier, ShaderPositionLayerModifier,
    .attributes = {
        {"deprecated", "True"},
        {"deprecationMessage", "\"Use a 2D Transform with a loop on its X or Y position to obtain the same effect\""}})
KAVEL_DECLARED_DISTORT_CLASS(Swirl2dTransform, Transform2d)
KAVEL_DECLARED_DISTORT_CLASS(SwirlLayerModifier, ShaderPositionLayerModifier)
KAVEL_DECLARED_DISTORT_CLASS(Displace2dTransform, Transform2d)
KAVEL_DECLARED_DISTORT_CLASS(DisplaceLayerModifier, ShaderPositionLayerModifier)
KAVEL_DECLARED_DISTORT_CLASS(PolarCoordinates2dTransform, Transform2d)
KAVEL_DECLARED_DISTORT_CLASS(PolarCoordinatesLayerModifier, ShaderPositionLayerModifier)
KAVEL_DECLARED_DISTORT_CLASS(Droste2dTransform, Transform2d)
KAVEL_DECLARED_DISTORT_CLASS(DrosteLayerModifier, ShaderPositionLayerModifier)

#undef KAVEL_DECLARED_DISTORT_CLASS

// How the displacement modifier reads its map.
class DisplacementMapType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        heightMap = 0,
        normalMap = 1
    };

    QIX_ENUMERATION(DisplacementMapType, .elements = {{"heightMap", heightMap}, {"normalMap", normalMap}})
};
} // namespace kavel
