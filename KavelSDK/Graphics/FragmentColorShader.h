#pragma once

#include <KavelSDK/Graphics/ColorAttributesFragmentColorShader.kglsl.h>
#include <KavelSDK/Graphics/FragmentColorShader.kglsl.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/TextureFragmentColorShader.kglsl.h>
#include <KavelSDK/Graphics/UniformFragmentColorShader.kglsl.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Color.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

namespace kavel
{
// What gives a draw's fragments their colour: its dialect interface
// computes the colour from the fragment's attributes.
class FragmentColorShader : public qix::Object
{
public:
    QIX_CLASS(FragmentColorShader, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_FragmentColorShader},
                             {"shaderSourceCodeOrigin", "\"Graphics/FragmentColorShader.kglsl\""}})
};

// One colour for every fragment.
class UniformFragmentColorShader : public FragmentColorShader
{
public:
    qix::ColorWithAlpha color{0.0, 0.0, 0.0, 1.0};

    QIX_CLASS(UniformFragmentColorShader, FragmentColorShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_UniformFragmentColorShader},
                             {"shaderSourceCodeOrigin", "\"Graphics/UniformFragmentColorShader.kglsl\""}},
              .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=0., green=0., blue=0., alpha=1.}"}}}})
};

// The colour the fragment's attributes carry.
class ColorAttributesFragmentColorShader : public FragmentColorShader
{
public:
    QIX_CLASS(ColorAttributesFragmentColorShader, FragmentColorShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_ColorAttributesFragmentColorShader},
                             {"shaderSourceCodeOrigin", "\"Graphics/ColorAttributesFragmentColorShader.kglsl\""}})
};

// A texture sampled at the fragment's coordinates, its alpha scaled by the
// opacity.
class TextureFragmentColorShader : public FragmentColorShader
{
public:
    qix::WeakPointer<Texture> texture;
    qix::PositiveReal opacity{1.0};

    QIX_CLASS(TextureFragmentColorShader, FragmentColorShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_TextureFragmentColorShader},
                             {"shaderSourceCodeOrigin", "\"Graphics/TextureFragmentColorShader.kglsl\""}},
              .members = {{QIX_MEMBER(texture)}, {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}}}})
};
} // namespace kavel
