#pragma once

#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <graphics/ShaderSourceCode.h>

// The ambient occlusion with its blocks: registered in
// their places so that they resolve and can be made and stored; they have
// no shading yet and modify nothing.

namespace kavel
{
class AmbientOcclusionTexture : public LeafTexture
{
public:
    QIX_CLASS(AmbientOcclusionTexture, LeafTexture)
};

class AmbientOcclusionBlurMergerTexture : public ModifiedTexture
{
public:
    QIX_CLASS(AmbientOcclusionBlurMergerTexture, ModifiedTexture, .attributes = {{"baseLookupCost", "1.0"}})
};

class AmbientOcclusionLayerModifier : public LayerModifier
{
public:
    Texture* modify(const LayerTexture& /*input*/) override { return nullptr; }

    QIX_CLASS(AmbientOcclusionLayerModifier, LayerModifier)
};
} // namespace kavel
