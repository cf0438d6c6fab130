#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Tool/FramePerSecond.h>

#include <Plugins/Layer/Generator/FormulaTextures.h>
#include <Plugins/Layer/Generator/NoiseTextures.h>
#include <Plugins/Layer/Generator/ProceduralTextures.h>

#include <qix/containers/ObjectOption.h>
#include <qix/values/Integer.h>

// The shader-based generators of the module's procedural textures. Each
// hosts its texture with the texture's members past `resolution`.
namespace kavel
{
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

// Shows its texture's colour in time, on and off at a frequency or every
// given number of frames, by writing the texture's `glitch` at each update.
class GlitchLayerGenerator : public ShaderBasedLayerGenerator
{
public:
    GlitchLayerGenerator();

    FramePerSecond frequency{50.0};
    qix::Option<qix::StrictlyPositiveInteger> periodInFrames;

    // Whether the colour shows in the frame: every other period of
    // `periodInFrames` frames when it is enabled, else every other period
    // of the frequency along the frame time.
    bool isShownIn(const FrameInformation& frame) const;

    void update(const FrameInformation& frame) override;
    // The frequency counts only while no period in frames is set.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(GlitchLayerGenerator, ShaderBasedLayerGenerator,
              .members = {{QIX_MEMBER(frequency), .attributes = {{"default", "50.0"}}},
                          {QIX_MEMBER(periodInFrames), .attributes = {{"default", "{enabled=False,value=1}"}}}})
};
KAVEL_SHADER_TEXTURE_GENERATOR(RadialGradientLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(SoftEdgeLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(WhiteNoiseLayerGenerator)

// Summed octaves of a noise; unlabelled, it is named after its noise.
class NoiseLayerGenerator : public ShaderBasedLayerGenerator
{
public:
    // The noise function's friendly name and " Noise"; the element's
    // default without a function.
    juce::String getDefaultFriendlyName() const override;
    // The texture's function first, so that another function renames it.
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(NoiseLayerGenerator, ShaderBasedLayerGenerator)
};
KAVEL_SHADER_TEXTURE_GENERATOR(CheckerBoardLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(BrickLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(WoodLayerGenerator, .attributes = {{"deprecated", "True"}})
KAVEL_SHADER_TEXTURE_GENERATOR(MarbleLayerGenerator, .attributes = {{"deprecated", "True"}})
KAVEL_SHADER_TEXTURE_GENERATOR(MandelbrotFractalsLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(DotsLayerGenerator, .attributes = {{"baseLookupCost", "0.5"}})
KAVEL_SHADER_TEXTURE_GENERATOR(FunctionCurveLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(RadialFunctionLayerGenerator)
KAVEL_SHADER_TEXTURE_GENERATOR(MonjoriLayerGenerator, .attributes = {{"deprecated", "True"}})

#undef KAVEL_SHADER_TEXTURE_GENERATOR
} // namespace kavel
