#pragma once

#include <Plugins/Layer/Generator/DeclaredLayerGenerators.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>

namespace kavel
{
// One element of a lens flare.
class LensFlare : public AnnotatedElement
{
public:
    QIX_CLASS(LensFlare, AnnotatedElement, .abstract = true,
              .attributes = {{"mainValue", "\"opacity\""}, {"secondValue", "\"blendingMode\""}})
};

// A flare of light along the line through the light's position.
class LightLensFlare : public LensFlare
{
public:
    QIX_CLASS(LightLensFlare, LensFlare)
};

// A trail of flares along the line through the light's position.
class TrailLensFlare : public LensFlare
{
public:
    QIX_CLASS(TrailLensFlare, LensFlare)
};

// A picture of lens flares.
class LensFlareLayerGenerator : public DeclaredConfigurableResolutionLayerGenerator
{
public:
    QIX_CLASS(LensFlareLayerGenerator, ConfigurableResolutionLayerGenerator)
};

// What colours the fragments of one flare.
class LensFlareFragmentColorShader : public FragmentColorShader
{
public:
    QIX_CLASS(LensFlareFragmentColorShader, FragmentColorShader)
};
} // namespace kavel
