#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <qix/values/EnumerationTypes.h>

namespace kavel
{
// How a gradient between many points mixes the points' colours.
class MultiPointGradientInterpolator : public qix::Enumeration
{
public:
    enum : int32_t
    {
        blend = 0,
        discriminate = 1
    };

    QIX_ENUMERATION(MultiPointGradientInterpolator, .elements = {{"blend", blend}, {"discriminate", discriminate}})
};

// One coloured point of a gradient between many points.
class MultiPointGradientPoint : public qix::Object
{
public:
    QIX_CLASS(MultiPointGradientPoint, Object, .attributes = {{"friendlyName", "\"N-Points Gradient Point\""}})
};

// The border of a gradient between many points.
class MultiPointGradientBorder : public qix::Object
{
public:
    QIX_CLASS(MultiPointGradientBorder, Object)
};

// The texture of a gradient between many points.
class MultiPointGradientTexture : public LeafTexture
{
public:
    QIX_CLASS(MultiPointGradientTexture, LeafTexture, .attributes = {{"baseLookupCost", "2.0"}})
};

// A gradient between any number of coloured points.
class MultiPointGradientLayerGenerator : public ShaderBasedLayerGenerator
{
public:
    QIX_CLASS(MultiPointGradientLayerGenerator, ShaderBasedLayerGenerator,
              .attributes = {{"friendlyName", "\"N-Points Gradient\""}})
};
} // namespace kavel
