#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <Plugins/Layer/Generator/ProceduralTextures.h>

// The shader-based generators of the module's procedural textures. Each
// hosts its texture with the texture's members past `resolution`. The
// textures still without members or shading (noise, wood, marble, fractals,
// glitch, Monjori) are registered with their lookup cost and show nothing.
namespace kavel
{
#define KAVEL_DECLARED_TEXTURE(Name, Base, cost)                                                                       \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, Base, .attributes = {{"baseLookupCost", cost}})                                                \
    };

#define KAVEL_SHADER_TEXTURE_GENERATOR(Name, ...)                                                                      \
    class Name : public ShaderBasedLayerGenerator                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, ShaderBasedLayerGenerator __VA_OPT__(, ) __VA_ARGS__)                                          \
    };

// A gradient along a segment; older documents stored the segment's ends as
// "beginPosition" and "endPosition".
class LinearGradientLayerGenerator : public ShaderBasedLayerGenerator
{
public:
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(LinearGradientLayerGenerator, ShaderBasedLayerGenerator)
};

KAVEL_DECLARED_TEXTURE(GlitchTexture, LeafTexture, "0.2")
KAVEL_SHADER_TEXTURE_GENERATOR(GlitchLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(RadialGradientLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(SoftEdgeLayerGenerator)
KAVEL_DECLARED_TEXTURE(WhiteNoiseTexture, LeafTexture, "1.8")
KAVEL_SHADER_TEXTURE_GENERATOR(WhiteNoiseLayerGenerator)
KAVEL_DECLARED_TEXTURE(NoiseTexture, SingleComponentTexture, "0.7")
KAVEL_SHADER_TEXTURE_GENERATOR(NoiseLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(CheckerBoardLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(BrickLayerGenerator)
KAVEL_DECLARED_TEXTURE(WoodTexture, SingleComponentTexture, "0.7")
KAVEL_SHADER_TEXTURE_GENERATOR(WoodLayerGenerator, .attributes = {{"deprecated", "True"}})
KAVEL_DECLARED_TEXTURE(MarbleTexture, SingleComponentTexture, "0.5")
KAVEL_SHADER_TEXTURE_GENERATOR(MarbleLayerGenerator, .attributes = {{"deprecated", "True"}})
KAVEL_DECLARED_TEXTURE(MandelbrotFractalsTexture, SingleComponentTexture, "0.3")
KAVEL_SHADER_TEXTURE_GENERATOR(MandelbrotFractalsLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(DotsLayerGenerator, .attributes = {{"baseLookupCost", "0.5"}})
KAVEL_SHADER_TEXTURE_GENERATOR(FunctionCurveLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(RadialFunctionLayerGenerator)
KAVEL_DECLARED_TEXTURE(MonjoriTexture, LeafTexture, "2.4")
KAVEL_SHADER_TEXTURE_GENERATOR(MonjoriLayerGenerator, .attributes = {{"deprecated", "True"}})

#undef KAVEL_DECLARED_TEXTURE
#undef KAVEL_SHADER_TEXTURE_GENERATOR
} // namespace kavel
