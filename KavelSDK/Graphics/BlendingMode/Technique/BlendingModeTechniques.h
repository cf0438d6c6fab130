#pragma once

#include <KavelSDK/Graphics/BlendingMode/Technique/NormalBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/LinearDodgeBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/ScreenBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/DissolveBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/BlendingModeTechniques.h>

namespace kavel
{
// Source over target.
class NormalBlendingModeTechnique : public NativeBlendingModeTechniqueWithShader<StraightBlendFragmentShader>
{
public:
    void getBlendingFunction(int32_t&, int32_t&, int32_t& sourceRgb, int32_t& destinationRgb, int32_t&,
                             int32_t&) override
    {
        sourceRgb = graphics::BlendingFactor::sourceAlpha;
        destinationRgb = graphics::BlendingFactor::oneMinusSourceAlpha;
    }

    QIX_CLASS(NormalBlendingModeTechnique, NativeBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_NormalBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/NormalBlendingModeTechnique.kglsl\""}})
};

// The weighted source added to the target, unclamped.
class LinearDodgeBlendingModeTechnique : public NativeBlendingModeTechniqueWithShader<StraightBlendFragmentShader>
{
public:
    void getBlendingFunction(int32_t&, int32_t&, int32_t& sourceRgb, int32_t& destinationRgb, int32_t&,
                             int32_t&) override
    {
        sourceRgb = graphics::BlendingFactor::sourceAlpha;
        destinationRgb = graphics::BlendingFactor::one;
    }

    QIX_CLASS(LinearDodgeBlendingModeTechnique, NativeBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_LinearDodgeBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/LinearDodgeBlendingModeTechnique.kglsl\""}})
};

// One minus the product of the inverted colours.
class ScreenBlendingModeTechnique : public NativeBlendingModeTechniqueWithShader<AlphaPremulBlendFragmentShader>
{
public:
    void getBlendingFunction(int32_t&, int32_t&, int32_t& sourceRgb, int32_t& destinationRgb, int32_t&,
                             int32_t&) override
    {
        sourceRgb = graphics::BlendingFactor::one;
        destinationRgb = graphics::BlendingFactor::oneMinusSourceColor;
    }

    QIX_CLASS(ScreenBlendingModeTechnique, NativeBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_ScreenBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/ScreenBlendingModeTechnique.kglsl\""}})
};

// Target times source. Its blend function reads the second colour of its
// shader, whose binding comes with its formula: until then it makes no
// instance, so that nothing draws with unset factors.
class MultiplyBlendingModeTechnique : public NativeBlendingModeTechniqueWithShader<MultiplyBlendFragmentShader>
{
public:
    void getBlendingFunction(int32_t&, int32_t&, int32_t& sourceRgb, int32_t& destinationRgb, int32_t&,
                             int32_t&) override
    {
        sourceRgb = graphics::BlendingFactor::oneMinusDestinationAlpha;
        destinationRgb = graphics::BlendingFactor::source1Color;
    }

    QIX_CLASS(MultiplyBlendingModeTechnique, NativeBlendingModeTechnique, .abstract = true)
};

// The opaque source where the position's noise is below its alpha, the
// target elsewhere.
class DissolveBlendingModeTechnique : public NativeBlendingModeTechniqueWithShader<DissolveBlendFragmentShader>
{
public:
    void getBlendingFunction(int32_t&, int32_t&, int32_t& sourceRgb, int32_t& destinationRgb, int32_t&,
                             int32_t&) override
    {
        sourceRgb = graphics::BlendingFactor::sourceAlpha;
        destinationRgb = graphics::BlendingFactor::oneMinusSourceAlpha;
    }

    QIX_CLASS(DissolveBlendingModeTechnique, NativeBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_DissolveBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/DissolveBlendingModeTechnique.kglsl\""}})
};

// The shader and per-component techniques make no instance until their
// formulas join them.
class DarkenBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(DarkenBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class ColorBurnBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(ColorBurnBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class LinearBurnBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(LinearBurnBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class DarkerColorBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(DarkerColorBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class LightenBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(LightenBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class ColorDodgeBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(ColorDodgeBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class LighterColorBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(LighterColorBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class OverlayBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(OverlayBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class SoftLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(SoftLightBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class HardLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(HardLightBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class VividLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(VividLightBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class LinearLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(LinearLightBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class PinLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(PinLightBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class HardMixBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(HardMixBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class DifferenceBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(DifferenceBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class ExclusionBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(ExclusionBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class SubtractBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(SubtractBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class DivideBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(DivideBlendingModeTechnique, PerComponentBlendingModeTechnique, .abstract = true)
};

class HueBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(HueBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class SaturationBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(SaturationBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class ColorBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(ColorBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class LuminosityBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(LuminosityBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

class AlphaBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(AlphaBlendingModeTechnique, ShaderBlendingModeTechnique, .abstract = true)
};

} // namespace kavel
