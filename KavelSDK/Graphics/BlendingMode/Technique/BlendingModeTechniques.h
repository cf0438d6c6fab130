#pragma once

#include <KavelSDK/Graphics/BlendingMode/Technique/NormalBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/LinearDodgeBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/ScreenBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/DissolveBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/MultiplyBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/DarkenBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/ColorBurnBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/LinearBurnBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/DarkerColorBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/LightenBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/ColorDodgeBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/LighterColorBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/OverlayBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/SoftLightBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/HardLightBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/VividLightBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/LinearLightBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/PinLightBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/HardMixBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/DifferenceBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/ExclusionBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/SubtractBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/DivideBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/HueBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/SaturationBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/ColorBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/LuminosityBlendingModeTechnique.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/AlphaBlendingModeTechnique.kglsl.h>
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
// shader. That blend can feed one colour target only: into a frame buffer
// with more render targets it draws the first one alone, and the others
// keep what they hold.
class MultiplyBlendingModeTechnique : public NativeBlendingModeTechniqueWithShader<MultiplyBlendFragmentShader>
{
public:
    void begin(graphics::GraphicsContext& context, graphics::FrameBuffer* target) override;
    void end(graphics::GraphicsContext& context) override;
    void getBlendingFunction(int32_t&, int32_t&, int32_t& sourceRgb, int32_t& destinationRgb, int32_t&,
                             int32_t&) override
    {
        sourceRgb = graphics::BlendingFactor::oneMinusDestinationAlpha;
        destinationRgb = graphics::BlendingFactor::source1Color;
    }

    QIX_CLASS(MultiplyBlendingModeTechnique, NativeBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_MultiplyBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/MultiplyBlendingModeTechnique.kglsl\""}})

private:
    // The target of the draw whose other render targets are set aside
    // until end.
    graphics::FrameBuffer* narrowedTarget = nullptr;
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

// The shader and per-component techniques: blending off, the formula in
// the fragment stage against the copy of the target.

// The darker of source and target, channel by channel.
class DarkenBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(DarkenBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_DarkenBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/DarkenBlendingModeTechnique.kglsl\""}})
};

// Darkens the target towards the source.
class ColorBurnBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(ColorBurnBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_ColorBurnBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/ColorBurnBlendingModeTechnique.kglsl\""}})
};

// Source plus target less one, never below zero.
class LinearBurnBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(LinearBurnBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_LinearBurnBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/LinearBurnBlendingModeTechnique.kglsl\""}})
};

// Whichever of source and target has the lower luminance, on top.
class DarkerColorBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(DarkerColorBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_DarkerColorBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/DarkerColorBlendingModeTechnique.kglsl\""}})
};

// The lighter of source and target, channel by channel.
class LightenBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(LightenBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_LightenBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/LightenBlendingModeTechnique.kglsl\""}})
};

// Brightens the target towards the source.
class ColorDodgeBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(ColorDodgeBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_ColorDodgeBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/ColorDodgeBlendingModeTechnique.kglsl\""}})
};

// Whichever of source and target has the higher luminance, on top.
class LighterColorBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(LighterColorBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_LighterColorBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/LighterColorBlendingModeTechnique.kglsl\""}})
};

// Multiply where the target is dark, screen where it is light.
class OverlayBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(OverlayBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_OverlayBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/OverlayBlendingModeTechnique.kglsl\""}})
};

// A gentle overlay on the straight colours.
class SoftLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(SoftLightBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_SoftLightBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/SoftLightBlendingModeTechnique.kglsl\""}})
};

// Multiply where the source is dark, screen where it is light.
class HardLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(HardLightBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_HardLightBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/HardLightBlendingModeTechnique.kglsl\""}})
};

// Colour burn or colour dodge with the doubled source.
class VividLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(VividLightBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_VividLightBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/VividLightBlendingModeTechnique.kglsl\""}})
};

// Linear burn or linear dodge with the doubled source.
class LinearLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(LinearLightBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_LinearLightBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/LinearLightBlendingModeTechnique.kglsl\""}})
};

// Darken or lighten with the doubled source.
class PinLightBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(PinLightBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_PinLightBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/PinLightBlendingModeTechnique.kglsl\""}})
};

// Each channel full or nothing.
class HardMixBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(HardMixBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_HardMixBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/HardMixBlendingModeTechnique.kglsl\""}})
};

// The distance between source and target.
class DifferenceBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(DifferenceBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_DifferenceBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/DifferenceBlendingModeTechnique.kglsl\""}})
};

// Difference with less contrast.
class ExclusionBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(ExclusionBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_ExclusionBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/ExclusionBlendingModeTechnique.kglsl\""}})
};

// The target less the source, never below zero.
class SubtractBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(SubtractBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_SubtractBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/SubtractBlendingModeTechnique.kglsl\""}})
};

// The straight target divided by the straight source.
class DivideBlendingModeTechnique : public PerComponentBlendingModeTechnique
{
    QIX_CLASS(DivideBlendingModeTechnique, PerComponentBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_DivideBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/DivideBlendingModeTechnique.kglsl\""}})
};

// The source's hue with the target's saturation and luminance.
class HueBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(HueBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_HueBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/HueBlendingModeTechnique.kglsl\""}})
};

// The source's saturation with the target's hue and luminance.
class SaturationBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(SaturationBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_SaturationBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/SaturationBlendingModeTechnique.kglsl\""}})
};

// The source's hue and saturation with the target's luminance.
class ColorBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(ColorBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_ColorBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/ColorBlendingModeTechnique.kglsl\""}})
};

// The source's luminance with the target's hue and saturation.
class LuminosityBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(LuminosityBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_LuminosityBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/LuminosityBlendingModeTechnique.kglsl\""}})
};

// The target, its alpha scaled by the source's luminance.
class AlphaBlendingModeTechnique : public ShaderBlendingModeTechnique
{
    QIX_CLASS(AlphaBlendingModeTechnique, ShaderBlendingModeTechnique,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_Technique_AlphaBlendingModeTechnique},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/BlendingMode/Technique/AlphaBlendingModeTechnique.kglsl\""}})
};
} // namespace kavel
