#pragma once

#include <KavelSDK/Graphics/BlendingMode/AlphaPremulBlendFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/DissolveBlendFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/MultiplyBlendFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/BlendingMode/StraightBlendFragmentShader.kglsl.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Layer/FragmentModifier.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectSelection.h>

namespace kavel
{
// The top fragment stage of the renderer's draws: it runs the draw's colour
// shader, then its fragment modifiers, and writes what its technique blends.
// The renderer sets the colour shader for one draw and the modifiers before
// each draw call; it owns neither.
class BlendFragmentShader : public graphics::FragmentShader
{
public:
    qix::WeakPointer<FragmentColorShader> colorShader;
    qix::Selection<FragmentModifier> fragmentModifiers;

    QIX_CLASS(BlendFragmentShader, FragmentShader, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_BlendingMode_BlendFragmentShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/BlendingMode/BlendFragmentShader.kglsl\""}},
              .members = {{QIX_MEMBER(colorShader)}, {QIX_MEMBER(fragmentModifiers)}})
};

// Writes the straight colour.
class StraightBlendFragmentShader : public BlendFragmentShader
{
    QIX_CLASS(StraightBlendFragmentShader, BlendFragmentShader,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_StraightBlendFragmentShader},
                  {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/BlendingMode/StraightBlendFragmentShader.kglsl\""}})
};

// Writes the premultiplied colour.
class AlphaPremulBlendFragmentShader : public BlendFragmentShader
{
    QIX_CLASS(AlphaPremulBlendFragmentShader, BlendFragmentShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_BlendingMode_AlphaPremulBlendFragmentShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/BlendingMode/AlphaPremulBlendFragmentShader.kglsl\""}})
};

// Writes the premultiplied colour and, as a second colour, the factor that
// multiplies the target.
class MultiplyBlendFragmentShader : public BlendFragmentShader
{
public:
    // Its second colour, read by the factor source1Color.
    juce::String getSecondSourceOutputName() const override { return "color1"; }

    QIX_CLASS(MultiplyBlendFragmentShader, BlendFragmentShader,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_MultiplyBlendFragmentShader},
                  {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/BlendingMode/MultiplyBlendFragmentShader.kglsl\""}})
};

// Writes the straight colour, opaque, where the position's noise is below
// the alpha; transparent black elsewhere.
class DissolveBlendFragmentShader : public BlendFragmentShader
{
    QIX_CLASS(DissolveBlendFragmentShader, BlendFragmentShader,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_BlendingMode_DissolveBlendFragmentShader},
                  {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/BlendingMode/DissolveBlendFragmentShader.kglsl\""}})
};
} // namespace kavel
