#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>

// The procedural textures of the module and the shader-based generators
// that show them. Their members and shading come with each family; until
// then each texture is registered with its lookup cost, and each generator
// hosts its texture with the texture's members past `resolution` (for the
// single-component textures, their colour gradient).
namespace kavel
{
#define KAVEL_DECLARED_TEXTURE(Name, Base, cost)                                                                       \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, Base, .attributes = {{"baseLookupCost", cost}})                                                \
    };

#define KAVEL_DECLARED_TEXTURE_WITHOUT_COST(Name, Base)                                                                \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, Base)                                                                                          \
    };

#define KAVEL_SHADER_TEXTURE_GENERATOR(Name, ...)                                                                      \
    class Name : public ShaderBasedLayerGenerator                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, ShaderBasedLayerGenerator __VA_OPT__(, ) __VA_ARGS__)                                          \
    };

KAVEL_DECLARED_TEXTURE(GlitchTexture, LeafTexture, "0.2")
KAVEL_SHADER_TEXTURE_GENERATOR(GlitchLayerGenerator)
KAVEL_DECLARED_TEXTURE(LinearGradientTexture, SingleComponentTexture, "0.7")
KAVEL_SHADER_TEXTURE_GENERATOR(LinearGradientLayerGenerator)
KAVEL_DECLARED_TEXTURE(CircularGradientTexture, SingleComponentTexture, "0.1")
KAVEL_SHADER_TEXTURE_GENERATOR(RadialGradientLayerGenerator)
KAVEL_DECLARED_TEXTURE(SoftEdgeTexture, SingleComponentTexture, "1.0")
KAVEL_SHADER_TEXTURE_GENERATOR(SoftEdgeLayerGenerator)
KAVEL_DECLARED_TEXTURE(WhiteNoiseTexture, LeafTexture, "1.8")
KAVEL_SHADER_TEXTURE_GENERATOR(WhiteNoiseLayerGenerator)
KAVEL_DECLARED_TEXTURE(NoiseTexture, SingleComponentTexture, "0.7")
KAVEL_SHADER_TEXTURE_GENERATOR(NoiseLayerGenerator)
KAVEL_DECLARED_TEXTURE(CheckerBoardTexture, LeafTexture, "1.2")
KAVEL_SHADER_TEXTURE_GENERATOR(CheckerBoardLayerGenerator)
KAVEL_DECLARED_TEXTURE(BrickTexture, SingleComponentTexture, "0.9")
KAVEL_SHADER_TEXTURE_GENERATOR(BrickLayerGenerator)
KAVEL_DECLARED_TEXTURE(WoodTexture, SingleComponentTexture, "0.7")
KAVEL_SHADER_TEXTURE_GENERATOR(WoodLayerGenerator, .attributes = {{"deprecated", "True"}})
KAVEL_DECLARED_TEXTURE(MarbleTexture, SingleComponentTexture, "0.5")
KAVEL_SHADER_TEXTURE_GENERATOR(MarbleLayerGenerator, .attributes = {{"deprecated", "True"}})
KAVEL_DECLARED_TEXTURE(MandelbrotFractalsTexture, SingleComponentTexture, "0.3")
KAVEL_SHADER_TEXTURE_GENERATOR(MandelbrotFractalsLayerGenerator)
KAVEL_DECLARED_TEXTURE(DotsTexture, SingleComponentTexture, "0.7")
KAVEL_SHADER_TEXTURE_GENERATOR(DotsLayerGenerator, .attributes = {{"baseLookupCost", "0.5"}})
KAVEL_DECLARED_TEXTURE_WITHOUT_COST(FunctionCurveTexture, SingleComponentTexture)
KAVEL_SHADER_TEXTURE_GENERATOR(FunctionCurveLayerGenerator)
KAVEL_DECLARED_TEXTURE(RadialFunctionTexture, SingleComponentTexture, "1.1")
KAVEL_SHADER_TEXTURE_GENERATOR(RadialFunctionLayerGenerator)
KAVEL_DECLARED_TEXTURE(MonjoriTexture, LeafTexture, "2.4")
KAVEL_SHADER_TEXTURE_GENERATOR(MonjoriLayerGenerator, .attributes = {{"deprecated", "True"}})

#undef KAVEL_DECLARED_TEXTURE
#undef KAVEL_DECLARED_TEXTURE_WITHOUT_COST
#undef KAVEL_SHADER_TEXTURE_GENERATOR
} // namespace kavel
