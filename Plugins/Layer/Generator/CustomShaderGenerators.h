#pragma once

#include <Plugins/Layer/Generator/DeclaredLayerGenerators.h>

#include <KavelSDK/Graphics/Texture/Texture.h>

namespace kavel
{
// The texture of a shader the user writes.
class CustomShaderTexture : public LeafTexture
{
public:
    QIX_CLASS(CustomShaderTexture, LeafTexture)
};

// A picture drawn by a shader the user writes.
class ShaderLayerGenerator : public DeclaredConfigurableResolutionLayerGenerator
{
public:
    QIX_CLASS(ShaderLayerGenerator, ConfigurableResolutionLayerGenerator)
};

// The texture of a shader written as for ShaderToy.
class ShaderToyTexture : public Texture
{
public:
    QIX_CLASS(ShaderToyTexture, Texture, .attributes = {{"baseLookupCost", "5.0"}})
};

// A picture drawn by a shader written as for ShaderToy.
class ShaderToyLayerGenerator : public DeclaredConfigurableResolutionLayerGenerator
{
public:
    QIX_CLASS(ShaderToyLayerGenerator, ConfigurableResolutionLayerGenerator)
};
} // namespace kavel
