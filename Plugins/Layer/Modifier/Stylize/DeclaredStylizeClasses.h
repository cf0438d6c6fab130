#pragma once

#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <graphics/ShaderSourceCode.h>

// The sparkles with their blocks: registered in their places so that they
// resolve and can be made and stored; they have no shading yet and modify
// nothing.

namespace kavel
{
class SparklesGeometryShader : public graphics::GeometryShader
{
public:
    QIX_CLASS(SparklesGeometryShader, GeometryShader,
              .attributes = {{"inputGeometryType", "\"points\""}, {"outputGeometryType", "\"triangles\""}})
};

class SparklesFragmentColorShader : public FragmentColorShader
{
public:
    QIX_CLASS(SparklesFragmentColorShader, FragmentColorShader)
};

class SparklesFinalTexture : public Texture
{
public:
    QIX_CLASS(SparklesFinalTexture, Texture, .attributes = {{"baseLookupCost", "0.5"}})
};

class SparklesLayerModifier : public LayerModifier
{
public:
    Texture* modify(const LayerTexture& /*input*/) override { return nullptr; }

    QIX_CLASS(SparklesLayerModifier, LayerModifier)
};
} // namespace kavel
